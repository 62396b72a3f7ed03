/*
 * Stores each page content once and hands out ids for it. Intern turns uniform pages into fill ids
 * that need no entry, looks other content up by hash and then by full compare, and makes a private
 * copy only on a miss. Share adds entries that point into the caller's bytes instead. Reference
 * counts decide when a private copy goes and its slot returns to the free list, while shared
 * entries stay in their hash chains at zero references.
 */
#include "hw/PageStore.h"

#include <cstring>

namespace sim {

PageStore::PageStore(uint32_t pageBytes) : pageBytes_(pageBytes) {}

// A 64-bit multiply-mix over 8-byte words; uniform pages never reach the
// table.
uint64_t PageStore::Hash(const uint8_t* p, size_t n, bool* uniform) {
    // Uniform pages (erased ones above all) need no hash: a page equals
    // itself shifted by one byte exactly when every byte is the first.
    *uniform = n < 2 || std::memcmp(p, p + 1, n - 1) == 0;
    // This 0 is not a hash; callers must test uniform before they use the result.
    if (*uniform) return 0;
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = 0xCBF29CE484222325ull ^ n;
    size_t i = 0;
    // memcpy allows p to have any alignment. A 4314-byte page takes 539 words here and leaves 2
    // bytes to the next loop.
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * kMul;
    return h ^ (h >> 32);
}

PageId PageStore::Find(uint64_t h, const uint8_t* data) const {
    auto it = byHash_.find(h);
    if (it == byHash_.end()) return kFillBase;
    for (PageId id = it->second; id != kFillBase; id = entries_[id].nextSameHash)
        if (std::memcmp(entries_[id].data, data, pageBytes_) == 0) return id;
    return kFillBase;
}

PageId PageStore::NewEntry(uint64_t h, const uint8_t* data, std::unique_ptr<uint8_t[]> own) {
    PageId id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        id = PageId(entries_.size());
        entries_.emplace_back();
    }
    // The reference holds only until entries_ grows again. Ids stay valid, so chains and callers
    // keep ids.
    Entry& e = entries_[id];
    e.own = std::move(own);
    e.data = data;
    e.hash = h;
    e.refs = 0;
    // If h is already a key, emplace changes nothing and it->second is the old head, which becomes
    // the new entry's successor.
    auto [it, fresh] = byHash_.emplace(h, id);
    e.nextSameHash = fresh ? kFillBase : it->second;
    it->second = id;
    return id;
}

PageId PageStore::Intern(const uint8_t* data) {
    // Gang programming hands over the same content once per socket in a row.
    if (last_ != kFillBase && entries_[last_].refs && std::memcmp(entries_[last_].data, data, pageBytes_) == 0) {
        ++entries_[last_].refs;
        return last_;
    }
    bool uniform = false;
    const uint64_t h = Hash(data, pageBytes_, &uniform);
    if (uniform) return Fill(data[0]);

    PageId id = Find(h, data);
    if (id == kFillBase) {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[pageBytes_]);
        std::memcpy(copy.get(), data, pageBytes_);
        // Taken before the move, since copy is empty afterwards.
        const uint8_t* bytes = copy.get();
        id = NewEntry(h, bytes, std::move(copy));
        ++owned_;
    }
    // live_ moves only on the step from 0 to 1, so a shared page counts from its first use and
    // three interns of one page count once.
    if (entries_[id].refs++ == 0) ++live_;
    last_ = id;
    return id;
}

void PageStore::Share(const uint8_t* data, uint64_t pages) {
    for (uint64_t p = 0; p < pages; ++p) {
        const uint8_t* page = data + p * pageBytes_;
        bool uniform = false;
        const uint64_t h = Hash(page, pageBytes_, &uniform);
        if (uniform || Find(h, page) != kFillBase) continue;
        NewEntry(h, page, nullptr);
        ++shared_;
    }
}

void PageStore::Ref(PageId id) {
    if (!IsFill(id)) ++entries_[id].refs;
}

void PageStore::Unref(PageId id) {
    if (IsFill(id)) return;
    Entry& e = entries_[id];
    if (--e.refs != 0) return;
    --live_;
    // A shared image page stays known; only the store's own copies go.
    if (!e.own) return;
    // Unlink from its hash chain.
    auto it = byHash_.find(e.hash);
    if (it->second == id) {
        if (e.nextSameHash == kFillBase) byHash_.erase(it);
        else it->second = e.nextSameHash;
    } else {
        PageId p = it->second;
        while (entries_[p].nextSameHash != id) p = entries_[p].nextSameHash;
        entries_[p].nextSameHash = e.nextSameHash;
    }
    e.own.reset();
    e.data = nullptr;
    e.nextSameHash = kFillBase;
    // last_ may still name this slot. Its zero reference count stops Intern's shortcut before that
    // compares against the null data.
    free_.push_back(id);
    --owned_;
}

void PageStore::Copy(PageId id, uint8_t* out) const {
    if (IsFill(id)) std::memset(out, FillByte(id), pageBytes_);
    else std::memcpy(out, entries_[id].data, pageBytes_);
}

const uint8_t* PageStore::Data(PageId id) const { return IsFill(id) ? nullptr : entries_[id].data; }

uint64_t PageStore::FootprintBytes() const {
    return owned_ * pageBytes_ + entries_.capacity() * sizeof(Entry) + free_.capacity() * sizeof(PageId) +
           byHash_.size() * (sizeof(uint64_t) + sizeof(PageId) + 2 * sizeof(void*));
}

}  // namespace sim
