#include "cust/skip/CustSkip.h"

#include "os/ose.h"

namespace custskip {

u16 FailInRequiredGoodArea(FlashProgAPI* api, const char* who, u16 socketMask, u32 block, u32 start,
                           u32 count, bool* noneLeft) {
    // Summed in 64 bits: an area reaching the top of the range must not wrap.
    const bool inside = block >= start && u64(block) < u64(start) + count;
    if (!inside) return socketMask;
    u16 keep = socketMask;
    for (u32 s = 0; s < BadBlockMgr::kMaxSockets; ++s) {
        if (!(socketMask & (1u << s))) continue;
        keep = u16(keep & ~(1u << s));
        dbgprintf("%s::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n", who,
                  int(block), int(start), int(start + count - 1));
        if (!api->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << s), (block << 12) + 0x800, 0) &&
            noneLeft)
            *noneLeft = true;
    }
    return keep;
}

}  // namespace custskip
