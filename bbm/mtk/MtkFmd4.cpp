/*
 * Counts listed bad blocks in one scan, so table order is irrelevant.
 */
#include "mtk/MtkFmd4.h"

u32 MtkCountBad(const BadBlockMgr::BadBlkTable* t, u32 listed, u32 first, u32 last) {
    u32 n = 0;
    for (u32 i = 0; i < listed; ++i)
        if (t[i].bad_block >= first && t[i].bad_block <= last) ++n;
    return n;
}
