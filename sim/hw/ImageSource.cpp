/*
 * Serves byte ranges of an image from memory or through a Fetch override. Read clips each range to
 * the size fixed at construction, so it asks Fetch only for bytes inside the image, and pads the
 * rest with 0xFF. For a file, that size comes from the same descriptor that Fetch later reads.
 */
#include "hw/ImageSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace sim {

void ImageSource::Read(uint64_t offset, uint8_t* out, size_t n) const {
    // Testing offset first keeps size_ - offset from wrapping. With size 100, offset 90 and n 20,
    // inside is 10 and the last 10 bytes are padding.
    const size_t inside = offset < size_ ? size_t(std::min<uint64_t>(n, size_ - offset)) : 0;
    if (inside) {
        if (data_) std::memcpy(out, data_ + offset, inside);
        else Fetch(offset, out, inside);
    }
    if (inside < n) std::memset(out + inside, 0xFF, n - inside);
}

void ImageSource::Fetch(uint64_t, uint8_t*, size_t) const {}

void UniformImage::Fetch(uint64_t, uint8_t* out, size_t n) const { std::memset(out, value_, n); }

namespace {

int OpenOrThrow(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open \"" + path + "\": " + std::strerror(errno));
    return fd;
}

uint64_t SizeOf(int fd, const std::string& path) {
    struct stat st {};
    // Closes fd before throwing, because ~FileImage does not run when the base initialiser fails.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::runtime_error("cannot read \"" + path + "\": not a regular file");
    }
    return uint64_t(st.st_size);
}

}  // namespace

FileImage::FileImage(const std::string& path) : FileImage(path, OpenOrThrow(path), 0) {}

FileImage::FileImage(const std::string& path, int fd, uint64_t) : ImageSource(nullptr, SizeOf(fd, path)), path_(path), fd_(fd) {
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

FileImage::~FileImage() { ::close(fd_); }

void FileImage::Fetch(uint64_t offset, uint8_t* out, size_t n) const {
    while (n) {
        // pread may return fewer bytes than asked, so the loop advances by got until n reaches
        // zero.
        const ssize_t got = ::pread(fd_, out, n, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
            throw std::runtime_error("image file \"" + path_ + "\" can no longer be read at offset " +
                                     std::to_string(offset) + (got < 0 ? std::string(": ") + std::strerror(errno)
                                                                       : std::string(": it has become shorter")));
        out += got;
        offset += uint64_t(got);
        n -= size_t(got);
    }
}

}  // namespace sim
