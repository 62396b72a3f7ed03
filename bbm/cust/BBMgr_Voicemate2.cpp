#include "cust/BBMgr_Voicemate2.h"

#include "os/ose.h"

namespace {
// Logical 79 (the address table) and 80 (its check words).
const Voicemate2Mgmt::FixedSlot kFixed[2] = {{79, 90, 92}, {80, 91, 93}};
}  // namespace

BBMgr_Voicemate2::BBMgr_Voicemate2(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                   u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                   u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                   u32 dev_area_size, u32 bb_mark_offset)
    : Voicemate2Mgmt(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                     dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                     bb_mark_offset, "BBMgr_Voicemate2") {}

BBMgr_Voicemate2::~BBMgr_Voicemate2() { dbgprintf("BBMgr_Voicemate2: dtor\n"); }

BadBlockMgr* BBMgr_Voicemate2::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Voicemate2>(p, 0); }

const Voicemate2Mgmt::FixedSlot& BBMgr_Voicemate2::FixedSlotAt(u32 k) const { return kFixed[k]; }

void BBMgr_Voicemate2::SetUpLayout() {
    m_groups = 3;
    // Three groups, then 330 blocks of skip area at the top.
    m_G0 = m_dev_blocks >= 1524 ? m_dev_blocks - 1524 : 0;
    m_groupSlot0 = 0;
    m_slots = 100;
}

void BBMgr_Voicemate2::StoreConstantEntries(u32 s) {
    Store_Address_Into_Managment_Block(s, 1, 65);
    Store_Address_Into_Managment_Block(s, 19, 193);
    Store_Address_Into_Managment_Block(s, 21, 449);
    Store_Address_Into_Managment_Block(s, 23, 513);
    Store_Address_Into_Managment_Block(s, 24, m_dev_blocks - 330);
    Store_Address_Into_Managment_Block(s, 25, m_dev_blocks);
}

void BBMgr_Voicemate2::FindFixedRuns(u32 s) {
    Store_Address_Into_Managment_Block(s, 0, FirstGood(s, 1));
    u32 x = 65;
    for (u32 k = 0; k < 7; ++k) {
        const u32 p = FirstRun(s, x, 2);
        m_dwRunStart[s][k] = p;
        Store_Address_Into_Managment_Block(s, 2 * (k + 1), p);
        Store_Address_Into_Managment_Block(s, 2 * (k + 1) + 1, p + 2);
        x = p + 2;
    }
    const u32 t = FirstRun(s, x, 3);
    m_dwRunStart[s][7] = t;
    Store_Address_Into_Managment_Block(s, 16, t);
    Store_Address_Into_Managment_Block(s, 17, t + 3);
    Store_Address_Into_Managment_Block(s, 18, t + 3);
    Store_Address_Into_Managment_Block(s, 20, FirstGood(s, 193));
    Store_Address_Into_Managment_Block(s, 22, FirstGood(s, 449));
}

void BBMgr_Voicemate2::FixedTranslate(u32 l, u32* phys) {
    const u32 n = m_dev_blocks;
    if (l == 0) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = FirstGood(s, 0);
    } else if (l <= 64) {
        SkipClip(l, phys, 1, 64);
    } else if (l <= 78) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwRunStart[s][(l - 65) / 2] + (l - 65) % 2;
    } else if (l <= 81) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwRunStart[s][7] + (l - 79);
    } else if (l <= 192) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = 192;
    } else if (l <= 448) {
        SkipClip(l, phys, 193, 448);
    } else if (l <= 512) {
        SkipClip(l, phys, 449, 512);
    } else if (l < m_G0) {
        SkipClip(l, phys, 513, m_G0 - 1);
    } else {
        // The top 330 blocks, above the groups.
        BBMgr_Skip::BlockNumTranslate(l, phys, n - 330);
    }
}

void BBMgr_Voicemate2::PatchFixedTables() {
    // Every address of logical 79 moves into the third block of the
    // socket's triple, at its own offset within the block.
    u8* tab[kMaxSockets];
    u8* ecc[kMaxSockets];
    for (u32 s = 0; s < kMaxSockets; ++s) {
        tab[s] = FixedCopy(0, s);
        ecc[s] = FixedCopy(1, s);
    }
    PatchTable(Slot(kFixed[0].imageSlot), tab, ecc, [this](u32, u32* phys) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwRunStart[s][7] + 2;
    });
}

BB_SCHEME_REGISTER(0x33, "Voicemate2", "BBMgr_Voicemate2.cpp", BBMgr_Voicemate2)
