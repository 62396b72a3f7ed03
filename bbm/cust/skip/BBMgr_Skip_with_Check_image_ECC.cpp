#include "cust/skip/BBMgr_Skip_with_Check_image_ECC.h"

#include <cstdio>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_with_Check_image_ECC";
}

BBMgr_Skip_with_Check_image_ECC::~BBMgr_Skip_with_Check_image_ECC() {
    dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
}

BadBlockMgr* BBMgr_Skip_with_Check_image_ECC::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Skip_with_Check_image_ECC>(p, 0);
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(u32 logical, u32* phys) {
    BlockNumTranslate(logical, phys, 0);
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(u32 logical, u32* phys, u32 start) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical == 0) {
        // The image's block 0 carries its own error-correction data: the
        // target reads it from block 0 whatever the factory mark says.
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = 0;
        return;
    }
    // A bad block 0 still counts in the skip, so physical block 1 of such
    // a socket stays unused: the later blocks sit where the plain skip puts
    // them.
    SkipTranslate(logical, phys, start, LM_Phapi::ActiveDUTMaskGet(), kFile);
}

u32 BBMgr_Skip_with_Check_image_ECC::NumBlocksProgGet() {
    return custskip::ProgBlocks(m_user_blocks, m_dev_blocks, m_blk_bad_max);
}

u32 BBMgr_Skip_with_Check_image_ECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() {
    bool noneLeft = false;
    const u64 rgbEnd = u64(m_rgb_start) + m_rgb_blocks;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 n = SocketNumChange(s + 1);
        char msg[96];
        msg[0] = '\0';
        if (m_bb_listed[s] > m_blk_bad_max) {
            // As the framework's check: "need" is every bad block found, not
            // the count the table could hold.
            std::snprintf(msg, sizeof msg, "To many bad blocks on Skt%u, need:%u blocks", n, m_bb_found[s]);
            m_bb_listed[s] = m_blk_bad_max;
        } else if (m_bb_table[s]) {
            for (u32 i = 0; i < m_bb_listed[s]; ++i) {
                const u32 b = m_bb_table[s][i].bad_block;
                // Block 0 may be bad, even inside the required-good area.
                if (b == 0) continue;
                if (b >= m_rgb_start && b < rgbEnd) {
                    std::snprintf(msg, sizeof msg, "Bad block in Required good block area on Skt%u", n);
                    break;
                }
            }
        }
        if (msg[0] && FailSocketBadBlocks(s, msg)) noneLeft = true;
    }
    return noneLeft;
}

BB_SCHEME_REGISTER(0xFE, "Skip with Check image ECC", "BBMgr_Skip_with_Check_image_ECC.cpp",
                   BBMgr_Skip_with_Check_image_ECC)
