// The bytes of a job's image as the host keeps them: in memory, or in a file
// it reads a piece at a time as it needs them, as a programmer's host streams
// an image from its storage instead of holding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

class ImageSource {
public:
    virtual ~ImageSource() = default;

    uint64_t Size() const { return size_; }
    // The whole image, when it sits in memory for the source's life; null
    // for a streamed one.
    const uint8_t* Data() const { return data_; }
    // Bytes [offset, offset + n) of the image into out; the part of them
    // beyond the image's end reads 0xFF.
    void Read(uint64_t offset, uint8_t* out, size_t n) const;

protected:
    ImageSource(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
    // Bytes [offset, offset + n), all inside the image, of a streamed source.
    virtual void Fetch(uint64_t offset, uint8_t* out, size_t n) const;

private:
    const uint8_t* data_;
    uint64_t size_;
};

// An image in memory the source does not own.
class MemoryImage final : public ImageSource {
public:
    MemoryImage(const uint8_t* data, uint64_t size) : ImageSource(data, size) {}
};

// An image of one byte value throughout (the erased pattern), made where it
// is read.
class UniformImage final : public ImageSource {
public:
    UniformImage(uint8_t value, uint64_t size) : ImageSource(nullptr, size), value_(value) {}

private:
    void Fetch(uint64_t offset, uint8_t* out, size_t n) const override;
    uint8_t value_;
};

// An image file, held open and read where it is needed.  Its size is taken
// when it is opened; a read that finds the file changed under it (shorter,
// unreadable) throws std::runtime_error naming the file.
class FileImage final : public ImageSource {
public:
    // Throws std::runtime_error when the file cannot be opened.
    explicit FileImage(const std::string& path);
    ~FileImage() override;
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;

    const std::string& Path() const { return path_; }

private:
    FileImage(const std::string& path, int fd, uint64_t size);
    void Fetch(uint64_t offset, uint8_t* out, size_t n) const override;

    std::string path_;
    int fd_;
};

}  // namespace sim
