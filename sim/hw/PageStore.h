// Page contents of the simulated devices, stored once however often they
// occur.  A page is named by a PageId: uniform pages (every byte the same,
// the erased page among them) cost no storage at all; any other content is
// interned by its hash, so four sockets programmed with one image, or an
// image with repeated pages, hold each distinct page once.  Ids are reference
// counted by the dies that hold them.
//
// The host's image can be shared with the store: its pages are then known by
// their hash from the start, and a device page that equals one refers to the
// image's bytes instead of holding a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace sim {

using PageId = uint32_t;

class PageStore {
public:
    static constexpr PageId kFillBase = 0xFFFFFF00u;
    static constexpr PageId Fill(uint8_t b) { return kFillBase | b; }
    static constexpr PageId kErased = kFillBase | 0xFFu;
    static constexpr bool IsFill(PageId id) { return id >= kFillBase; }

    explicit PageStore(uint32_t pageBytes);
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    uint32_t PageBytes() const { return pageBytes_; }

    // The id of this content, with one reference taken for the caller.
    PageId Intern(const uint8_t* data);
    void Ref(PageId id);
    void Unref(PageId id);

    // Makes the `pages` pages at `data` (pageBytes each, back to back) known
    // to the store without copying them: content equal to one of them is
    // stored as a reference to it.  The bytes must stay in place and
    // unchanged for the store's life.
    void Share(const uint8_t* data, uint64_t pages);

    // The page's bytes into out (pageBytes).
    void Copy(PageId id, uint8_t* out) const;
    // Stored bytes of a non-uniform page; null for a uniform one.
    const uint8_t* Data(PageId id) const;
    uint8_t FillByte(PageId id) const { return uint8_t(id & 0xFF); }

    // Distinct non-uniform pages the devices hold, and their bytes (shared
    // image pages among them).
    uint64_t StoredPages() const { return live_; }
    uint64_t StoredBytes() const { return live_ * pageBytes_; }
    // Image pages the store knows without holding them.
    uint64_t SharedPages() const { return shared_; }
    // Bytes the store itself holds: its own page copies plus its bookkeeping.
    uint64_t FootprintBytes() const;

private:
    struct Entry {
        std::unique_ptr<uint8_t[]> own;  // the store's copy; null for a shared image page
        const uint8_t* data = nullptr;
        uint64_t hash = 0;
        uint32_t refs = 0;
        PageId nextSameHash = kFillBase;  // chain of entries with the same hash
    };
    static uint64_t Hash(const uint8_t* p, size_t n, bool* uniform);
    // The entry holding this content in the chain of its hash, or kFillBase.
    PageId Find(uint64_t h, const uint8_t* data) const;
    PageId NewEntry(uint64_t h, const uint8_t* data, std::unique_ptr<uint8_t[]> own);

    uint32_t pageBytes_;
    std::vector<Entry> entries_;
    std::vector<PageId> free_;
    std::unordered_map<uint64_t, PageId> byHash_;  // first entry of each hash chain
    uint64_t live_ = 0;
    uint64_t shared_ = 0;
    uint64_t owned_ = 0;
    PageId last_ = kFillBase;  // the entry interned last
};

}  // namespace sim
