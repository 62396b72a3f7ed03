// What each socket's device has been programmed with since power-up: for
// every physical block the logical block that programmed it, and which of
// its pages are programmed since the block's last erase.
//
// A scheme's translation that sends two logical blocks to one physical
// block, or a page programmed twice without an erase, leaves the AND of two
// pages on the device; a job without verify would pass with it.  The
// program paths ask here before every page, so such a socket fails before
// the page is written.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

class LayoutGuard {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;  // no owner: the block is erased
    // Owners that are not image blocks: the scheme's generated blocks that
    // are programmed before the image, by their index.
    static constexpr uint32_t kPreProgBase = 0x80000000u;

    enum class Verdict {
        Ok,          // the page may be programmed
        OtherOwner,  // another logical block programmed this physical block
        PageAgain,   // this page is programmed already
    };

    // Sizes the records for a device; false when there is no memory for them.
    bool Size(uint32_t blocks, uint32_t pagesPerBlock) {
        const uint32_t words = (pagesPerBlock + 63) / 64;
        if (blocks == blocks_ && words == words_ && owner_) return true;
        blocks_ = words_ = 0;
        owner_.reset(new (std::nothrow) uint32_t[size_t(kSockets) * blocks]);
        pages_.reset(new (std::nothrow) uint64_t[size_t(kSockets) * blocks * words]);
        if (!owner_ || !pages_) {
            owner_.reset();
            pages_.reset();
            return false;
        }
        blocks_ = blocks;
        words_ = words;
        Clear();
        return true;
    }

    // A new job: every block of every socket counts as erased.
    void Clear() {
        for (size_t i = 0; i < size_t(kSockets) * blocks_; ++i) owner_[i] = kNone;
        for (size_t i = 0; i < size_t(kSockets) * blocks_ * words_; ++i) pages_[i] = 0;
    }

    void Erased(int s, uint32_t block) {
        if (!Covers(s, block)) return;
        owner_[Index(s, block)] = kNone;
        uint64_t* w = Pages(s, block);
        for (uint32_t i = 0; i < words_; ++i) w[i] = 0;
    }

    // Whether socket s may program page of block for owner; prev is the
    // block's present owner.
    Verdict Check(int s, uint32_t block, uint32_t page, uint32_t owner, uint32_t& prev) const {
        prev = kNone;
        if (!Covers(s, block) || page >= words_ * 64) return Verdict::Ok;
        prev = owner_[Index(s, block)];
        if (prev != kNone && prev != owner) return Verdict::OtherOwner;
        if (Pages(s, block)[page / 64] & (uint64_t(1) << (page % 64))) return Verdict::PageAgain;
        return Verdict::Ok;
    }

    void Programmed(int s, uint32_t block, uint32_t page, uint32_t owner) {
        if (!Covers(s, block) || page >= words_ * 64) return;
        uint32_t& o = owner_[Index(s, block)];
        if (o == kNone) o = owner;
        Pages(s, block)[page / 64] |= uint64_t(1) << (page % 64);
    }

private:
    static constexpr int kSockets = 4;
    bool Covers(int s, uint32_t block) const { return owner_ && s >= 0 && s < kSockets && block < blocks_; }
    size_t Index(int s, uint32_t block) const { return size_t(s) * blocks_ + block; }
    uint64_t* Pages(int s, uint32_t block) { return &pages_[Index(s, block) * words_]; }
    const uint64_t* Pages(int s, uint32_t block) const { return &pages_[Index(s, block) * words_]; }

    uint32_t blocks_ = 0, words_ = 0;
    std::unique_ptr<uint32_t[]> owner_;
    std::unique_ptr<uint64_t[]> pages_;
};
