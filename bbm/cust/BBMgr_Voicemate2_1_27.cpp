#include "cust/BBMgr_Voicemate2_1_27.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Voicemate2_1_27";
// Logical 80 and 84 (address tables) and 81 and 85 (their check words).
const Voicemate2Mgmt::FixedSlot kFixed[4] = {{80, 0, 2}, {81, 1, 3}, {84, 10, 12}, {85, 11, 13}};
}  // namespace

const char* const BBMgr_Voicemate2_1::kLanguageCnt = "Voicemate2 - language cnt";

BBMgr_Voicemate2_1::BBMgr_Voicemate2_1(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                       u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                       u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                       u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : Voicemate2Mgmt(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                     dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                     bb_mark_offset, kFile),
      m_dwLanguageCnt(0) {}

BBMgr_Voicemate2_1::~BBMgr_Voicemate2_1() { dbgprintf("BBMgr_Voicemate2_1: dtor\n"); }

BadBlockMgr* BBMgr_Voicemate2_1::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Voicemate2_1>(p, 0);
}

const Voicemate2Mgmt::FixedSlot& BBMgr_Voicemate2_1::FixedSlotAt(u32 k) const { return kFixed[k]; }

void BBMgr_Voicemate2_1::SetUpLayout() {
    u32 cnt = 0;
    SFValueGetPrivate(kLanguageCnt, &cnt, __LINE__, kFile);
    if (cnt != 4 && cnt != 5) ErrorThrow(553, __LINE__, kFile, "Parameter out of range: Voicemate2 - language cnt ");
    m_dwLanguageCnt = cnt;
    m_groups = cnt;
    m_G0 = m_dev_blocks >= kGroupBlocks * cnt ? m_dev_blocks - kGroupBlocks * cnt : 0;
    m_groupSlot0 = 20;
    m_slots = 20 + 30 * cnt;
}

void BBMgr_Voicemate2_1::StoreConstantEntries(u32 s) {
    Store_Address_Into_Managment_Block(s, 1, 65);
    Store_Address_Into_Managment_Block(s, 22, 129);
    Store_Address_Into_Managment_Block(s, 24, 385);
    Store_Address_Into_Managment_Block(s, 26, 449);
}

void BBMgr_Voicemate2_1::FindFixedRuns(u32 s) {
    Store_Address_Into_Managment_Block(s, 0, FirstGood(s, 1));
    const u32 single = FirstGood(s, 65);
    m_dwRunStart[s][0] = single;
    Store_Address_Into_Managment_Block(s, 2, single);
    u32 x = single + 1;
    for (u32 k = 0; k < 7; ++k) {
        const u32 p = FirstRun(s, x, 2);
        m_dwRunStart[s][1 + k] = p;
        Store_Address_Into_Managment_Block(s, 2 * (k + 1) + 1, p);
        Store_Address_Into_Managment_Block(s, 2 * (k + 1) + 2, p + 2);
        x = p + 2;
    }
    const u32 q1 = FirstRun(s, x, 4);
    m_dwRunStart[s][8] = q1;
    Store_Address_Into_Managment_Block(s, 17, q1);
    Store_Address_Into_Managment_Block(s, 18, q1 + 4);
    const u32 q2 = FirstRun(s, q1 + 4, 4);
    m_dwRunStart[s][9] = q2;
    Store_Address_Into_Managment_Block(s, 19, q2);
    Store_Address_Into_Managment_Block(s, 20, q2 + 4);
    Store_Address_Into_Managment_Block(s, 21, q2 + 4);
    Store_Address_Into_Managment_Block(s, 23, FirstGood(s, 129));
    Store_Address_Into_Managment_Block(s, 25, FirstGood(s, 385));
}

void BBMgr_Voicemate2_1::FixedTranslate(u32 l, u32* phys) {
    if (l == 0) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = FirstGood(s, 0);
    } else if (l <= 64) {
        SkipClip(l, phys, 1, 64);
    } else if (l == 65) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwRunStart[s][0];
    } else if (l <= 79) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwRunStart[s][1 + (l - 66) / 2] + (l - 66) % 2;
    } else if (l <= 83) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwRunStart[s][8] + (l - 80);
    } else if (l <= 87) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwRunStart[s][9] + (l - 84);
    } else if (l <= 128) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = 128;
    } else if (l <= 384) {
        SkipClip(l, phys, 129, 384);
    } else if (l <= 448) {
        SkipClip(l, phys, 385, 448);
    } else {
        SkipClip(l, phys, 449, m_G0 - 1);
    }
}

void BBMgr_Voicemate2_1::PatchFixedTables() {
    // The addresses of logical 80 move into the third block of the
    // socket's first quad, those of logical 84 into that of its second.
    for (u32 q = 0; q < 2; ++q) {
        u8* tab[kMaxSockets];
        u8* ecc[kMaxSockets];
        for (u32 s = 0; s < kMaxSockets; ++s) {
            tab[s] = FixedCopy(2 * q, s);
            ecc[s] = FixedCopy(2 * q + 1, s);
        }
        PatchTable(Slot(kFixed[2 * q].imageSlot), tab, ecc, [this, q](u32, u32* phys) {
            for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwRunStart[s][8 + q] + 2;
        });
    }
}

BB_SCHEME_REGISTER(0x41, "Voicemate2", "BBMgr_Voicemate2_1_27.cpp", BBMgr_Voicemate2_1)
