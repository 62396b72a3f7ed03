// Scheme 0x6F "Samsung PocketMory Filesystem": programs an image prepared
// for the PocketMory flash translation layer.  Seven partitions from the
// "PocketMory N Start/End/Length/Option" settings divide each bank (1, 2 or
// 4 banks, chosen by option 1); per socket the scheme builds a block map in
// which the bad blocks of the file-system and user areas are replaced from
// the reserved area, the good block pairs of the paired area are packed,
// and the TOC and the context block move to good blocks.  Per socket and
// bank it writes the VFL context record (page 0 of the context block) and
// the four context-area status bytes (page 126 of the bank's first block),
// both with the 53-bit sector parity in the spare area.
#pragma once

#include <cstddef>

#include "BadBlockMgr.h"

// The partition layout of one job, in blocks counted inside a bank.
struct PocketMoryLayout {
    static constexpr int kParts = 7;
    static constexpr u32 kAllOnes = 0xFFFFFFFFu;
    // The VFL record lists at most this many blocks, and its bitmap covers
    // this many blocks of a bank.
    static constexpr u32 kListEntries = 800;
    static constexpr u32 kBitmapBlocks = 16384;
    static constexpr u32 kContextBlocksMax = 8;

    u32 dev_blocks = 0;
    u32 S[kParts] = {};  // "PocketMory N Start"
    u32 E[kParts] = {};  // "PocketMory N End"
    u32 L[kParts] = {};  // "PocketMory N Length"
    u32 O[kParts] = {};  // "PocketMory N Option"

    // From option 1: bits 24-27 and 28-31 each double the banks, bits 16-19
    // select two planes.
    u32 Banks() const;
    u32 Planes() const;
    u32 BankBlocks() const { return dev_blocks / Banks(); }
    u32 BankLogical(u32 k) const { return k * (E[6] + 1); }
    u32 BankPhys(u32 k) const { return k * BankBlocks(); }
    // Blocks of the gap in front of partition i + 1 (for partition 7 its
    // tail behind the image).  Only meaningful once Check passed.
    u32 Pad(int i) const;

    // The end of partition N against the device (an all-ones end passes).
    bool EndFits(int i) const { return E[i] <= dev_blocks || E[i] == kAllOnes; }
    // The rules the block map and the VFL record need of the settings; the
    // text of the first broken rule in msg, false then.
    bool Check(char* msg, size_t size) const;
};

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
public:
    // The VFL context record, as the target reads it (little-endian fields).
    static constexpr u32 kVflBytes = 2012;
    static constexpr u32 kVflBank = 0;
    static constexpr u32 kVflUserStarts = 4;
    static constexpr u32 kVflSelector = 140;
    static constexpr u32 kVflCount = 144;
    static constexpr u32 kVflPlaneCount = 150;
    static constexpr u32 kVflList = 152;
    static constexpr u32 kVflBitmap = 1752;
    static constexpr u32 kVflStatus = 2008;
    // Pages that carry the generated data.
    static constexpr u32 kStatusPage = 126;
    static constexpr u32 kContextPage = 0;

    BBMgr_SAMSUNG_Pocketmory(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                             u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                             u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                             u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_SAMSUNG_Pocketmory() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // Builds the records and the block maps from the stored bad blocks;
    // true when a socket report left no socket in the job.
    bool MapBlocks();
    // The VFL context record of every socket and bank.
    void MakeVFLCxtLs();
    // The spare area of a generated page: the parity of each 512-byte
    // sector of the main area and of the spare's own bytes (tag 0: status
    // page, tag 1: context page).
    static void MakeSpareData(const u8* main, u8* spare, u32 mainBytes, u32 spareBytes, int tag);
    // Spare bytes MakeSpareData writes for a main area of that size.
    static u32 SpareBytesNeeded(u32 mainBytes);
    // The 7-byte parity of 512 bytes: remainder by (x + 1) times the
    // generator of the 4-bit BCH code, most significant bit first.
    static void enc_reg(const u8* data, u8* parity);
    // 1 when the block is not among the socket's stored bad blocks.
    int CheckInitialBad(u32 block, u32 socket) const;

    // Read access for diagnostics.
    const PocketMoryLayout& Layout() const { return m_layout; }
    const u8* VflContext(u32 s, u32 k) const { return s < kMaxSockets && k < 4 ? m_vfl[s][k] : nullptr; }
    u32 MapEntry(u32 s, u32 logical) const;
    u32 TotalBanks() const { return m_dwTotBankNum; }

private:
    bool Bad(u32 s, u32 phys) const { return IsListedBad(s, phys); }
    bool Fail(u32 s, const char* msg);
    u8* Alloc(u32 bytes);
    // Block of the context area that takes the record of bank k on socket s.
    u32 ContextBlock(u32 s, u32 k, u32 a) const;
    void MapSocket(u32 s, bool& noneLeft);
    // Reserve blocks of each bank that a replacement took on one socket.
    typedef bool ReserveTaken[4][PocketMoryLayout::kListEntries];
    // Replaces the bad blocks m, m + 1 of each bank from the reserved area
    // for m = start, start + 2, .. up to start + length; marks in taken the
    // list entries it hands out.
    void ReplaceFromReserve(u32 s, u32 start, u32 length, bool& noneLeft, bool& reported, ReserveTaken& taken);

    u32 m_dwPad[PocketMoryLayout::kParts] = {};
    u32* m_map[kMaxSockets] = {};
    u8* m_page[kMaxSockets] = {};
    u8* m_blank = nullptr;
    PocketMoryLayout m_layout;
    u8* m_vfl[kMaxSockets][4] = {};
    u32 m_bankPhys[4] = {};
    u32 m_bankLogical[4] = {};
    u32 m_dwTotBankNum = 1;
    // Sockets whose bad blocks overflowed a record's list.
    bool m_listFull[kMaxSockets] = {};
};
