// Scheme 0x4C "Datalight FlashFX Pro 3.0" (see BBMgrDatalight_v3.h).
#include "ffx/BBMgrDatalight_v3.h"

#include <cstdio>
#include <cstring>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Datalight_v3.cpp";
}

BBMgrDatalight_v3::~BBMgrDatalight_v3() { dbgprintf("BBMgrDatalight_v3: dtor\n"); }

BadBlockMgr* BBMgrDatalight_v3::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgrDatalight_v3>(p, 0); }

void BBMgrDatalight_v3::Initialize() { Ffx3Initialize(); }

bool BBMgrDatalight_v3::BMPBufferGenerate() {
    FlashProgAPI* api = Host();
    const u32 N = MapEntries();
    u32* map = static_cast<u32*>(api->MemAlloc(N * 4));
    if (!map) ErrorThrow(553, __LINE__, kFile, "Malloc is not successful.");
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        std::memset(map, 0xFF, N * 4);
        const bool failed = CheckSocketFits(s, noneLeft);
        m_dwBMPBlock[s] = BlockMapGenerate(int(s), map, true, failed) - 1;
        if (!failed && !m_pair_good[s]) {
            char msg[80];
            std::snprintf(msg, sizeof msg, "No two adjacent good blocks for the BBM on DUT%d \n", int(s + 1));
            FailSocket(s, msg, noneLeft);
        }
        WriteMapPages(s, map, DefaultHeader());
    }
    api->MemFree(map);
    return noneLeft;
}

u32 BBMgrDatalight_v3::BlockMapGenerate(int socket, u32* map, bool fromTop, bool stopQuietly) {
    if (socket < 0 || u32(socket) >= kMaxSockets || !map)
        ErrorThrow(32, __LINE__, kFile, "assert failed: socket < MAX_SOCKET_NUM");
    const u32 s = u32(socket);
    const u32 N = MapEntries();
    for (u32 k = 0; k < N; ++k) map[k] = kMapFree;
    const u32 D = m_dev_blocks;
    const u32 R = m_usRBABlkAmount;
    const u32 floor = D - R;
    BadBlkTable* t = m_bb_table[s];
    const u32 n = t ? m_bb_listed[s] : 0;
    FlashProgAPI* api = Host();

    // Bad blocks of the reserved area, from the top of the list down.
    for (u32 i = n; i-- > 0;) {
        const u32 b = t[i].bad_block;
        if (b < floor) break;
        map[D - 1 - b] = kMapBad;
        char msg[64];
        std::snprintf(msg, sizeof msg, "RBA area bad blocks - Skt:%X Index:%X", s, D - 1 - b);
        api->EvtLogPost(msg);
    }

    // The BBM pair: the highest two adjacent free blocks of the area.
    u32 result = D - 1;
    bool found = false;
    for (u32 k = 0; k + 3 <= R; ++k) {
        if (map[k] == kMapFree && map[k + 1] == kMapFree) {
            map[k] = map[k + 1] = kMapBBM;
            result = D - 1 - k;
            found = true;
            break;
        }
    }
    if (!found && map[0] == kMapFree && map[1] == kMapFree) {
        // A two-block area: the pair is the whole area.
        map[0] = map[1] = kMapBBM;
        found = true;
    }
    // Without a pair of good blocks the map would go onto a bad block and
    // the replacements could take the pair's blocks: the socket is failed.
    m_pair_good[s] = found;
    if (!found) stopQuietly = true;

    long long c = fromTop ? (long long)D - 1 : (long long)result - 2;
    for (u32 i = 0; i < n; ++i) {
        const u32 b = t[i].bad_block;
        if (b >= floor) continue;
        while (c >= (long long)floor && map[D - 1 - u32(c)] != kMapFree) --c;
        if (c < (long long)floor) {
            if (stopQuietly) break;
            ErrorThrow(553, __LINE__, kFile, "BlockMapGenerate found too many blocks!\n");
        }
        t[i].repl_block = u32(c);
        map[D - 1 - u32(c)] = 0x80000000u + b;
        --c;
    }
    return result;
}

BB_SCHEME_REGISTER(0x4C, "Datalight FlashFX Pro 3.0", "BBMgr_Datalight_v3.cpp", BBMgrDatalight_v3)
