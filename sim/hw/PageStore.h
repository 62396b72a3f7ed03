// Page contents of the simulated devices, stored once however often they
// occur.  A page is named by a PageId: uniform pages (every byte the same,
// the erased page among them) cost no storage at all; any other content is
// interned by its hash, so four sockets programmed with one image, or an
// image with repeated pages, hold each distinct page once.  Ids are reference
// counted by the dies that hold them.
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

    // The page's bytes into out (pageBytes).
    void Copy(PageId id, uint8_t* out) const;
    // Stored bytes of a non-uniform page; null for a uniform one.
    const uint8_t* Data(PageId id) const;
    uint8_t FillByte(PageId id) const { return uint8_t(id & 0xFF); }

    uint64_t StoredPages() const { return live_; }
    uint64_t StoredBytes() const { return live_ * pageBytes_; }
    // Stored bytes plus the bookkeeping of the store.
    uint64_t FootprintBytes() const;

private:
    struct Entry {
        std::unique_ptr<uint8_t[]> data;
        uint64_t hash = 0;
        uint32_t refs = 0;
        PageId nextSameHash = kFillBase;  // chain of entries with the same hash
    };
    static uint64_t Hash(const uint8_t* p, size_t n, bool* uniform);

    uint32_t pageBytes_;
    std::vector<Entry> entries_;
    std::vector<PageId> free_;
    std::unordered_map<uint64_t, PageId> byHash_;  // first entry of each hash chain
    uint64_t live_ = 0;
    PageId last_ = kFillBase;  // the entry interned last
};

}  // namespace sim
