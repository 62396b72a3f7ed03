// The page plan the two six-block PCB schemes share: PCBs 0, 1, 3 and 5
// blank, PCB 2 the unlocked header and map, PCB 4 the locked header,
// partition table and map, laid out by page size and bus width.  The
// 1024/2048-word record pages differ between the schemes (what fills
// sectors 2 and 3): those are left to the caller.
#pragma once

#include <cstring>

#include "pcb/PcbRecords.h"

namespace sixblockpcb {

// Hands out page `page` of PCB k (0..5) in mode/data from the per-socket
// record buffers `buf`, the per-socket build pages `build` (bufBytes
// each) and the blank page.  Answers false when it is a record page of a
// 1024/2048-word device (page 0 or 1 of PCB 2 or 4), which the caller
// builds; `upper` then says PCB 2 (unlocked) rather than PCB 4.
inline bool PageData(u32 k, u32 page, u32 pageWords, u32 busWidth, u8* const (&buf)[kPcbBufferKinds][BadBlockMgr::kMaxSockets],
                     u8* const (&build)[BadBlockMgr::kMaxSockets], u32 bufBytes, u8* blank, BadBlockMgr::DATA_MODE_E& mode,
                     u8** data, bool& upper) {
    constexpr u32 kSector = 512;
    // Blank pages of PCBs 0 and 1 (and the ends of the 16-bit small-page
    // records) are answered as one shared page; every other blank PCB page
    // per socket, so that it is programmed like the record pages beside it.
    auto answerBlank = [&](BadBlockMgr::DATA_MODE_E m) {
        mode = m;
        for (u32 s = 0; s < BadBlockMgr::kMaxSockets; ++s) data[s] = blank;
        return true;
    };
    upper = k == 2;
    if (k < 2) return answerBlank(BadBlockMgr::DATA_MODE_SHARED);
    if (k != 2 && k != 4) return answerBlank(BadBlockMgr::DATA_MODE_PER_SOCKET);
    if (pageWords == 512 && busWidth == 8) {
        u8 kind;
        if (page < 2)
            kind = upper ? kPcbUnlockedHeader : kPcbLockedHeader;
        else if (page < 4) {
            if (upper) return answerBlank(BadBlockMgr::DATA_MODE_PER_SOCKET);
            kind = kPcbPartTable;
        } else
            kind = upper ? kPcbUnlockedMap : kPcbLockedMap;
        mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < BadBlockMgr::kMaxSockets; ++s) data[s] = buf[kind][s];
        return true;
    }
    if (pageWords == 512 && busWidth == 16) {
        u8 kind;
        if (page == 0)
            kind = upper ? kPcbUnlockedHeader : kPcbLockedHeader;
        else if (page == 1) {
            if (upper) return answerBlank(BadBlockMgr::DATA_MODE_PER_SOCKET);
            kind = kPcbPartTable;
        } else if (page < 4)
            kind = upper ? kPcbUnlockedMap : kPcbLockedMap;
        else
            return answerBlank(BadBlockMgr::DATA_MODE_SHARED);
        mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < BadBlockMgr::kMaxSockets; ++s) {
            std::memcpy(build[s], buf[kind][s], bufBytes);
            std::memcpy(build[s] + kSector, buf[kind][s], kSector);
            data[s] = build[s];
        }
        return true;
    }
    if ((pageWords == 1024 || pageWords == 2048) && page >= 2) return answerBlank(BadBlockMgr::DATA_MODE_PER_SOCKET);
    return false;
}

}  // namespace sixblockpcb
