// The Voicemate2 management-block design shared by the two "Voicemate2"
// schemes (0x33 and 0x41).
//
// The device is cut into regions.  Small regions that hold tables go on
// runs of consecutive good blocks (pairs, a triple or quads) chosen per
// socket after the bad-block scan; the others are skipped from their first
// block and clipped at their last.  Language groups of 398 blocks sit at
// the top: a table pair, an ECC pair, 64 blocks after them and 330 more.
//
// Per socket the scheme writes a management page (page 0 of logical blocks
// 0 and 65): "Voicemate2", the byte address of every region start chosen
// for the socket, its bad blocks and two check words.  Image blocks that
// hold tables of byte addresses are served per socket with every address
// moved to the socket's physical block and its check word recomputed.
#pragma once

#include <cstring>

#include "BBMgr_Skip.h"

class Voicemate2Mgmt : public BBMgr_Skip {
public:
    using BBMgr_Skip::BlockNumTranslate;

    static constexpr u32 kGroupBlocks = 398;
    static constexpr u32 kMaxGroups = 6;
    static constexpr u32 kMaxRuns = 10;
    static constexpr u32 kNoBlock = 0xFFFFFFFFu;

    // One block of the fixed area whose image copy the scheme holds: its
    // logical number, its image slot and socket 0's slot (socket s: + 2s).
    struct FixedSlot {
        u32 logical;
        u32 imageSlot;
        u32 socketSlot0;
    };

    ~Voicemate2Mgmt() override;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;

    // The check word of up to 128 bytes: line parities of the index bits
    // (two per bit, only the two lowest for 4 bytes or less) and six column
    // parities of the XOR of all bytes; 24 bits in a 32-bit word.
    static u32 tools_calculate_ecc(const u8* bytes, u32 length);

    // Read access for diagnostics and tests.
    const u8* MgmtPage(u32 s) const { return s < kMaxSockets ? m_pMgmtPage[s] : nullptr; }
    u32 GroupBase() const { return m_G0; }
    u32 Groups() const { return m_groups; }
    u32 GroupPair(u32 s, u32 i, u32 which) const { return m_dwGroupPair[s][2 * i + which]; }

protected:
    Voicemate2Mgmt(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                   u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                   u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset,
                   const char* file);

    // --- the class's own layout -------------------------------------------------
    // Reads the class's settings; sets m_groups, m_G0, m_groupSlot0, m_slots.
    virtual void SetUpLayout() = 0;
    // Lowest language-group base the fixed area leaves room for.
    virtual u32 MinGroupBase() const = 0;
    virtual u32 NumFixedSlots() const = 0;
    virtual const FixedSlot& FixedSlotAt(u32 k) const = 0;
    // The constant entries of the management page.
    virtual void StoreConstantEntries(u32 s) = 0;
    // Runs and single blocks of the fixed area, their entries.
    virtual void FindFixedRuns(u32 s) = 0;
    // The fixed area's translation of logical (below the groups).
    virtual void FixedTranslate(u32 logical, u32* phys) = 0;
    // Moves the addresses of the fixed area's table blocks.
    virtual void PatchFixedTables() = 0;

    // --- shared helpers -----------------------------------------------------------
    void Store_Address_Into_Managment_Block(u32 socket, u32 entry, u32 block);
    void Store_ECC_Into_Managment_Block(u32 socket, u32 second, u32 value);
    // First good block at or after x on socket s.
    u32 FirstGood(u32 s, u32 x) const;
    // First of n consecutive good blocks at or after x on socket s.
    u32 FirstRun(u32 s, u32 x, u32 n) const;
    // The skip from `from` on for all four sockets, results above clip
    // taken down to clip.
    void SkipClip(u32 logical, u32* phys, u32 from, u32 clip);
    u8* Slot(u32 n) const { return m_pWorkBuf + u64(n) * m_blockBytes; }
    // Socket s's copy of the fixed block at FixedSlotAt(k).
    u8* FixedCopy(u32 k, u32 s) const { return Slot(FixedSlotAt(k).socketSlot0 + 2 * s); }
    // Moves every address word of a table block (image copy `table`) into
    // the physical block `target(s, c)` per socket and writes its check
    // word into the socket's ECC copy.
    template <class Target>
    void PatchTable(const u8* table, u8* const* sockTable, u8* const* sockEcc, Target target);

    u32 m_dwRunStart[kMaxSockets][kMaxRuns];
    u32 m_dwGroupPair[kMaxSockets][2 * kMaxGroups];
    u32 m_groups;      // language groups
    u32 m_G0;          // first block of group 0
    u32 m_groupSlot0;  // image slot of group 0's block 0
    u32 m_slots;       // work-buffer slots needed

private:
    u32 BlockBytesMain() const { return m_dwMainBytes * m_pages_per_block; }
    // Image slot and socket slot of a held logical block, or false.
    bool HeldSlot(u32 logical, u32 s, u32* socketSlot) const;
    void LoadSlot(u32 slot, u32 logical);

    const char* m_file;
    u8* m_pMgmtPage[kMaxSockets];
    u8* m_pWorkBuf;
    u32 m_dwMainBytes;
    u32 m_dwSpareBytes;
    u32 m_dwPageBytes;
    u32 m_blockBytes;  // one block with spare (a slot)
};

template <class Target>
void Voicemate2Mgmt::PatchTable(const u8* table, u8* const* sockTable, u8* const* sockEcc, Target target) {
    const u32 a = BlockBytesMain();
    for (u32 off = 0; off + 4 <= m_blockBytes; off += 4) {
        const u8* p = table + off;
        const u32 w = u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
        // An erased word is no address.
        if (w == 0xFFFFFFFFu) continue;
        const u32 c = w / a;
        u32 phys[kMaxSockets];
        target(c, phys);
        for (u32 s = 0; s < kMaxSockets; ++s) {
            if (phys[s] == c) continue;
            const u32 moved = w + a * (phys[s] - c);
            u8 b[4] = {u8(moved >> 24), u8(moved >> 16), u8(moved >> 8), u8(moved)};
            std::memcpy(sockTable[s] + off, b, 4);
            const u32 e = tools_calculate_ecc(b, 4);
            u8 eb[4] = {u8(e >> 24), u8(e >> 16), u8(e >> 8), u8(e)};
            std::memcpy(sockEcc[s] + off, eb, 4);
        }
    }
}
