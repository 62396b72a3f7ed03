#include "cust/BBMgr_Skip_Avaya.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "ecc/Bch8Ecc.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_Avaya";
constexpr u32 kUnused = 0xFFFFFFFFu;
constexpr u32 kMagic = 0xB005F1ADu;
constexpr u32 kPartHeadAlloc = 1812;
constexpr u32 kPartHeadUsed = 4 * BBMgr_Skip_Avaya::kHeadBytes;
const char* const kNames[BBMgr_Skip_Avaya::kHeadEntries] = {"boot1", "boot2", "ctrl",  "nvdata", "k0",
                                                             "k1",    "root0", "root1", "AvayaFS"};

void PutBe32(u8* p, u32 v) {
    p[0] = u8(v >> 24), p[1] = u8(v >> 16), p[2] = u8(v >> 8), p[3] = u8(v);
}
}  // namespace

BBMgr_Skip_Avaya::~BBMgr_Skip_Avaya() {
    FlashProgAPI* api = m_flash_api_p;
    for (u8*& p : m_pHeadPage) {
        if (p && api) api->MemFree(p);
        p = nullptr;
    }
    if (m_pPartHead && api) api->MemFree(m_pPartHead);
    m_pPartHead = nullptr;
    dbgprintf("BBMgr_Skip: dtor\n");
}

BadBlockMgr* BBMgr_Skip_Avaya::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_Avaya>(p, 0); }

void BBMgr_Skip_Avaya::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    u32* S = m_dwPartitionStartBlock;
    u32* E = m_dwPartitionEndBlock;
    u32* L = m_dwPartitionLength;
    const u32 D = m_dev_blocks;
    for (u32 n = 0; n < kPartitions; ++n) {
        char name[48];
        S[n] = E[n] = kUnused;
        L[n] = 0;
        std::snprintf(name, sizeof name, "QMP Partition %d Start", int(n + 1));
        api->SFValueGet(name, &S[n]);
        std::snprintf(name, sizeof name, "QMP Partition %d End", int(n + 1));
        api->SFValueGet(name, &E[n]);
        std::snprintf(name, sizeof name, "QMP Partition %d Length", int(n + 1));
        api->SFValueGet(name, &L[n]);
    }
    // The head describes partitions 1 to 9 by their Start and End; without
    // them it would give addresses of blocks that do not exist.
    for (u32 n = 0; n < kHeadEntries; ++n)
        if (S[n] == kUnused || E[n] == kUnused)
            ErrorThrowF(553, __LINE__, kFile, "QMP Partition %d Start and End are needed for the partition head",
                        int(n + 1));
    // Every used partition must hold its image data inside the device and
    // before the next partition; otherwise the blocks taken out of the
    // selection below would be counted backwards.
    for (u32 n = 1; n < kPartitions; ++n)
        if (S[n] != kUnused && S[n - 1] == kUnused)
            ErrorThrowF(553, __LINE__, kFile, "QMP Partition %d is used but partition %d is not", int(n + 1),
                        int(n));
    for (u32 n = 0; n < kPartitions && S[n] != kUnused; ++n) {
        if (u64(S[n]) + L[n] > D || (E[n] != kUnused && (E[n] >= D || E[n] < S[n])))
            ErrorThrowF(553, __LINE__, kFile, "QMP Partition %d lies outside the device", int(n + 1));
        if (n + 1 < kPartitions && S[n + 1] != kUnused && S[n + 1] < S[n] + L[n])
            ErrorThrowF(553, __LINE__, kFile, "QMP Partition %d data reaches into partition %d", int(n + 1),
                        int(n + 2));
    }
    // The four 512-byte sectors of the head page and their 16-byte spare
    // slices must not overlap.
    if (m_mainarea_sz_bytes < 2048 || m_spare_sz_bytes < 64)
        ErrorThrow(553, __LINE__, kFile, "Skip Avaya needs pages of at least 2048 + 64 bytes");

    auto leave = [&](u32 from, u32 count) {  // blocks from-1 down to from-count
        for (u32 i = 1; i <= count; ++i) api->SectorSelSet(1, from - i, false);
    };
    for (int n = int(kPartitions) - 1; n >= 0; --n) {
        u32& gap = m_dwPartitionGap[n];
        gap = 0;
        if (S[n] == kUnused) {
            if (n >= 1 && S[n - 1] != kUnused) {
                gap = D - (S[n - 1] + L[n - 1]);
                leave(D, gap);
            }
        } else if (n == int(kPartitions) - 1) {
            leave(D, D - (S[n] + L[n]));
            gap = S[n] - (S[n - 1] + L[n - 1]);
            leave(S[n], gap);
        } else if (n >= 1) {
            gap = S[n] - (S[n - 1] + L[n - 1]);
            leave(S[n], gap);
        } else {
            gap = S[0];
            leave(S[0], gap);
        }
        api->SectorSelApply();
    }
    m_blocksize = m_pages_per_block * m_mainarea_sz_bytes;
    dbgprintf("m_blocksize = 0x%X\n", unsigned(m_blocksize));
    api->SectorSelSet(1, 0, true);
    api->SectorSelApply();

    for (u32 n = 0; n < kPartitions - 1 && S[n] != kUnused; ++n) {
        if (S[n + 1] != kUnused && S[n + 1] - 1 != E[n]) {
            api->EvtLogPost("BBMgr_Skip_Avaya::Initialize===> Partition table check failed!");
            char msg[120];
            std::snprintf(msg, sizeof msg, "Partition %d start %d not contiguous with Parition %d end %d\n",
                          int(n + 1), int(S[n + 1]), int(n), int(E[n]));
            api->EvtLogPost(msg);
            ErrorThrow(40, __LINE__, kFile, nullptr);
        }
    }

    if (!m_pPartHead) m_pPartHead = static_cast<u8*>(api->MemAlloc(kPartHeadAlloc));
    if (!m_pPartHead) ErrorThrow(553, __LINE__, kFile, "No Enough memory allocated\n");
    std::memset(m_pPartHead, 0, kPartHeadUsed);
    for (u8*& p : m_pHeadPage) {
        if (!p) p = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes + 100));
        if (!p) ErrorThrow(553, __LINE__, kFile, "No Enough memory allocated\n");
        std::memset(p, 0xFF, m_page_sz_bytes + 100);
    }
}

u32 BBMgr_Skip_Avaya::NumBlocksProgGet() {
    const u32 usable = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_user_blocks < usable ? m_user_blocks : usable;
}

u32 BBMgr_Skip_Avaya::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Skip_Avaya::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    GenerateHead();
    return false;
}

int BBMgr_Skip_Avaya::GenerateHead() {
    std::memset(m_pPartHead, 0, kPartHeadUsed);
    const u32* S = m_dwPartitionStartBlock;
    const u32* E = m_dwPartitionEndBlock;
    const u32* L = m_dwPartitionLength;
    // Physical blocks of the nine partitions' first and last blocks, per
    // socket, by the skip from block 0.  A partition that runs to the device
    // end cannot grow past it: where the skip of its last block leaves the
    // device (a device with bad blocks), the partition ends at the device's
    // last block, rather than the power-up stopping on a block that is never
    // programmed.
    u32 first[kMaxSockets], last[kHeadEntries][kMaxSockets];
    auto onDevice = [this](u32 s, u32 logical) {
        const u32 b = SkipBlock(s, logical, 0);
        return b < m_dev_blocks ? b : m_dev_blocks - 1;
    };
    for (u32 s = 0; s < kMaxSockets; ++s) {
        first[s] = onDevice(s, S[0]);
        for (u32 j = 0; j < kHeadEntries; ++j) last[j][s] = onDevice(s, E[j]);
    }
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8* h = m_pPartHead + kHeadBytes * s;
        PutBe32(h, kMagic);
        PutBe32(h + 4, kHeadEntries);
        u32 start = 0, area = 0;
        for (u32 j = 0; j < kHeadEntries; ++j) {
            if (j == 0) {
                start = first[s] * m_blocksize;
                area = (last[0][s] - first[s] + 1) * m_blocksize;
            } else {
                start += area;
                area = (last[j][s] - start / m_blocksize + 1) * m_blocksize;
            }
            u8* e = h + 8 + 28 * j;
            PutBe32(e, start);
            PutBe32(e + 4, L[j] * m_blocksize);
            PutBe32(e + 8, area);
        }
        SwapEndianBuff_4BYTE(h, kHeadBytes);
        for (u32 j = 0; j < kHeadEntries; ++j) std::strncpy(reinterpret_cast<char*>(h + 20 + 28 * j), kNames[j], 16);
    }
    return 0;
}

void BBMgr_Skip_Avaya::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    mode = DATA_MODE_SHARED;
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (block != 0 || page != 0) return;
    mode = DATA_MODE_PER_SOCKET;
    const u32 M = m_mainarea_sz_bytes, Sp = m_spare_sz_bytes;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8* p = m_pHeadPage[s];
        if (!p || !m_pPartHead) ErrorThrow(32, __LINE__, kFile, "assert failed: m_pHeadPage");
        std::memset(p, 0xFF, m_page_sz_bytes);
        std::memcpy(p, m_pPartHead + kHeadBytes * s, kHeadBytes);
        u8* spare = p + M;
        spare[1] = 0x85;
        spare[2] = 0x19;
        for (u32 k = 0; k < 4; ++k) bch_ecc(p + k * M / 4, 512, spare + 3 + k * Sp / 4, 13, 8);
        data[s] = p;
    }
}

void BBMgr_Skip_Avaya::bch_ecc(unsigned char* data, int length, unsigned char* parity, int, int) {
    ecc::bch8_parity_normal(data, size_t(length), parity);
}

void BBMgr_Skip_Avaya::SwapEndianBuff_4BYTE(unsigned char* buffer, unsigned long length) {
    for (unsigned long i = 0; i + 4 <= length; i += 4) {
        std::swap(buffer[i], buffer[i + 3]);
        std::swap(buffer[i + 1], buffer[i + 2]);
    }
}

BB_SCHEME_REGISTER(0x10B, "Skip Avaya", "BBMgr_Skip_Avaya.cpp", BBMgr_Skip_Avaya)
