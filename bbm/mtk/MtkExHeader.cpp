#include "mtk/MtkExHeader.h"

#include <cstring>

#include "mtk/MtkPages.h"

u32 MtkExHeaderXor(const u8* ex) {
    u32 x = 0;
    for (u32 w = 0; w < kMtkExHeaderBytes / 4; ++w) x ^= MtkGetLe32(ex + 4 * w);
    return x;
}

void MtkBootHeaderCheck(u8* page, u32 x) {
    for (u32 r = 0; r < 8; ++r) MtkPutLe32(page + 64 * r + 24, MtkGetLe32(page + 64 * r + 24) ^ x);
}

void MtkExHeaderToPage(u8* main, u32 mainBytes, u32 q, const MtkExHeaderPlace& at, const u8* ex) {
    const u32 head = at.Crosses(mainBytes) ? mainBytes - at.offset : kMtkExHeaderBytes;
    if (q == at.page)
        std::memcpy(main + at.offset, ex, head);
    else if (at.Crosses(mainBytes) && q == at.page + 1)
        std::memcpy(main, ex + head, kMtkExHeaderBytes - head);
}
