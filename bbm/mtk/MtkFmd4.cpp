#include "mtk/MtkFmd4.h"

u32 MtkSkipBlock(const BadBlockMgr::BadBlkTable* t, u32 listed, u32 logical, u32 start) {
    u64 c = logical;
    u64 bound = start;
    for (;;) {
        u64 k = 0;
        for (u32 i = 0; i < listed; ++i)
            if (t[i].bad_block >= bound && t[i].bad_block <= c) ++k;
        if (k == 0) break;
        bound = c + 1;
        c += k;
        if (c > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return u32(c);
}

u32 MtkCountBad(const BadBlockMgr::BadBlkTable* t, u32 listed, u32 first, u32 last) {
    u32 n = 0;
    for (u32 i = 0; i < listed; ++i)
        if (t[i].bad_block >= first && t[i].bad_block <= last) ++n;
    return n;
}
