// The FlashFX 3.0 map-page design shared by its schemes (see Ffx3MapScheme.h).
#include "ffx/Ffx3MapScheme.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "os/ose.h"

namespace {

const char kFile[] = "Ffx3MapScheme.cpp";
const u8 kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};

void Put16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
void Put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}

// Column parities of one byte (bit 2j + v: the bits whose index has bit j
// equal to v) and, in bit 6, the parity of the whole byte.
struct CpTable {
    u8 v[256];
    constexpr CpTable() : v() {
        for (int c = 0; c < 256; ++c) {
            int t = 0;
            for (int j = 0; j < 3; ++j)
                for (int val = 0; val < 2; ++val) {
                    int p = 0;
                    for (int bit = 0; bit < 8; ++bit)
                        if (((bit >> j) & 1) == val) p ^= (c >> bit) & 1;
                    t |= p << (2 * j + val);
                }
            int all = 0;
            for (int bit = 0; bit < 8; ++bit) all ^= (c >> bit) & 1;
            v[c] = u8(t | (all << 6));
        }
    }
};
constexpr CpTable ECC_CP_TABLE;

// The four bits of n spread to the even bit positions of a byte.
constexpr u8 merge[16] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                          0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};

}  // namespace

Ffx3MapScheme::~Ffx3MapScheme() {
    for (u32 s = 0; s < kMaxSockets; ++s)
        for (u32 c = 0; c < 2; ++c) {
            delete[] m_pBMPBuffer[s][c];
            m_pBMPBuffer[s][c] = nullptr;
        }
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    if (m_pSpecialBBmark && api) api->MemFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
    delete[] m_pBlankPage;
    m_pBlankPage = nullptr;
}

// ---------------------------------------------------------------------------
// codes

void Ffx3MapScheme::InsertParityBit(u16& value, int parity, int bit) {
    if (bit < 0 || bit > 15) ErrorThrow(553, __LINE__, kFile, "parity bit location invalid");
    u16 v = u16(value & ~(1u << bit));
    int ones = 0;
    for (int i = 0; i < 16; ++i) ones += (v >> i) & 1;
    const bool set = parity == 1 ? (ones % 2 == 0) : (ones % 2 == 1);
    value = set ? u16(v | (1u << bit)) : v;
}

void Ffx3MapScheme::InsertParityBit(u32& value, int parity, int bit) {
    if (bit < 0 || bit > 31) ErrorThrow(553, __LINE__, kFile, "parity bit location invalid");
    u32 v = value & ~(1u << bit);
    int ones = 0;
    for (int i = 0; i < 32; ++i) ones += (v >> i) & 1;
    const bool set = parity == 1 ? (ones % 2 == 0) : (ones % 2 == 1);
    value = set ? (v | (1u << bit)) : v;
}

u32 Ffx3MapScheme::DclEccGenerate(const u8* data, u32 count) {
    u32 a = 0xFF, o = 0xFFFFFFFFu, e = 0xFFFFFFFFu;
    for (u32 i = 0; i < count; ++i) {
        const u8 t = ECC_CP_TABLE.v[data[i]];
        a ^= t;
        if (t & 0x40) {
            o ^= i;
            e ^= ~i;
        }
    }
    u32 w = 0;
    for (int n = 3; n >= 0; --n) {
        const u32 byte = u32(merge[(o >> (4 * n)) & 0xF] << 1) | merge[(e >> (4 * n)) & 0xF];
        w |= byte << (8 * n);
    }
    return (w << 6) | (a & 0x3F);
}

// ---------------------------------------------------------------------------
// set-up

void Ffx3MapScheme::Ffx3Initialize() {
    const u32 R = u32((u64(m_dev_blocks) * 24) >> 10);
    m_blk_bad_max = R;
    BadBlockMgr::Initialize();
    for (u32 s = 0; s < kMaxSockets; ++s) m_bb_listed[s] = 0;
    AllocPageBuffers();
    SetReserve(R);
    CheckLayout();
    SelectBBMBlocks();
    BuildSpecialBBmark();
    PostMaxUserSize();
}

void Ffx3MapScheme::AllocPageBuffers() {
    m_dwBMPBufferBytes = (m_page_size + m_spare_sz) * m_dev_word_size;
    for (u32 s = 0; s < kMaxSockets; ++s)
        for (u32 c = 0; c < 2; ++c) {
            if (!m_pBMPBuffer[s][c]) m_pBMPBuffer[s][c] = new (std::nothrow) u8[m_dwBMPBufferBytes];
            if (!m_pBMPBuffer[s][c]) ErrorThrow(553, __LINE__, kFile, "Malloc is not successful.");
            // Erased until the first power-up builds the page.
            std::memset(m_pBMPBuffer[s][c], 0xFF, m_dwBMPBufferBytes);
        }
    if (!m_pBlankPage) m_pBlankPage = new (std::nothrow) u8[m_dwBMPBufferBytes];
    if (!m_pBlankPage) ErrorThrow(553, __LINE__, kFile, "Malloc is not successful.");
    std::memset(m_pBlankPage, 0xFF, m_dwBMPBufferBytes);
}

void Ffx3MapScheme::SetReserve(u32 blocks) {
    m_usRBABlkAmount = blocks;
    m_usRBAStartNo = blocks <= m_dev_blocks ? m_dev_blocks - blocks : 0;
    m_usUBAStartNo = 0;
    m_dwLastBlock = m_dev_blocks ? m_dev_blocks - 1 : 0;
}

void Ffx3MapScheme::CheckLayout() {
    const u32 D = m_dev_blocks;
    if (m_user_blocks > D) ErrorThrow(553, __LINE__, kFile, "Image blks exceed device blks");
    if (m_usUBAStartNo >= D) ErrorThrow(553, __LINE__, kFile, "UBA area exceeds device size.");
    if (u64(m_usRBAStartNo) + m_usRBABlkAmount > D) ErrorThrow(553, __LINE__, kFile, "RBA area exceeds device size.");
    if (m_usUBAStartNo >= m_usRBAStartNo && u64(m_usUBAStartNo) <= u64(m_usRBAStartNo) + m_usRBABlkAmount)
        ErrorThrow(553, __LINE__, kFile, "UBA start block is in RBA area.");
    // The two BBM blocks live in the reserved area; with fewer than two
    // blocks there they would land on image blocks or past the device.
    if (m_usRBABlkAmount < 2) ErrorThrow(553, __LINE__, kFile, "RBA area too small for the two BBM blocks.");
    // Every block of the reserved area needs its entry in the map page.
    if (m_mainarea_sz_bytes < kHeaderBytes || MapEntries() < m_usRBABlkAmount)
        ErrorThrow(553, __LINE__, kFile, "Map page too small for the RBA area.");
    // The image blocks are the user blocks less the reserve.
    if (m_usUBAStartNo < m_usRBAStartNo && u64(m_usUBAStartNo) + m_usRBABlkAmount > m_user_blocks)
        ErrorThrow(553, __LINE__, kFile, "User blocks do not cover the RBA area.");
}

void Ffx3MapScheme::SelectBBMBlocks() {
    m_dwBMPLogicalBlock = m_usUBAStartNo < m_usRBAStartNo ? m_user_blocks - m_usUBAStartNo - m_usRBABlkAmount
                                                          : m_user_blocks - m_usUBAStartNo;
    FlashProgAPI* api = Host();
    api->SectorSelSet(1, m_dwBMPLogicalBlock, true);
    api->SectorSelSet(1, m_dwBMPLogicalBlock + 1, true);
    api->SectorSelApply();
}

void Ffx3MapScheme::BuildSpecialBBmark() {
    if (m_pSpecialBBmark || !HasSpecialBBmark()) return;
    u16* t = static_cast<u16*>(Host()->MemAlloc(18));
    if (!t) return;  // the scan then reads the device's own mark column
    // Low bytes of spare words 0 and 2 decide; words 3 to 5 are read and
    // not judged, word 6 ends the table.
    const u16 codes[9] = {3, 0, 3, 0, 0, 0, 15, 0, 0};
    std::memcpy(t, codes, sizeof codes);
    m_pSpecialBBmark = t;
}

void Ffx3MapScheme::PostMaxUserSize() {
    const u64 bytes = u64(m_page_size + (m_prog_spare == 1 ? m_spare_sz : 0u)) * m_dev_word_size *
                      m_dwBMPLogicalBlock * m_pages_per_block;
    char msg[80];
    std::snprintf(msg, sizeof msg, "Max user data size = %llu bytes", static_cast<unsigned long long>(bytes));
    Host()->EvtLogPost(msg);
}

// ---------------------------------------------------------------------------
// translation and pages

u32 Ffx3MapScheme::ReplacementOf(u32 s, u32 b) const {
    if (s >= kMaxSockets || !m_bb_table[s]) return 0;
    for (u32 i = 0; i < m_bb_listed[s]; ++i)
        if (m_bb_table[s][i].bad_block == b) return m_bb_table[s][i].repl_block;
    return 0;
}

void Ffx3MapScheme::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    const u32 L = m_dwBMPLogicalBlock;
    if (logical == L || logical == L + 1) {
        for (u32 s = 0; s < kMaxSockets; ++s) phys[s] = m_dwBMPBlock[s] + (logical - L);
        return;
    }
    u64 b = u64(logical) + m_usUBAStartNo;
    // The image steps over the reserved area.
    if (m_usUBAStartNo <= m_usRBAStartNo && b >= m_usRBAStartNo) b += m_usRBABlkAmount;
    if (b >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        // A bad block without a replacement (its socket failed) keeps its
        // own number rather than landing on block 0.
        const u32 r = ReplacementOf(s, u32(b));
        phys[s] = r ? r : u32(b);
    }
}

u32 Ffx3MapScheme::NumBlocksProgGet() { return m_dwBMPLogicalBlock + 2; }

u32 Ffx3MapScheme::NumBlocksReadGet() { return m_dwBMPLogicalBlock; }

u32 Ffx3MapScheme::NumWordsProgPerPageGet(u32 block, u32) {
    return m_page_size + ((m_prog_spare || block >= m_dwBMPLogicalBlock) ? m_spare_sz : 0u);
}

u32 Ffx3MapScheme::NumWordsReadPerPageGet(u32, u32) { return m_page_size + (m_prog_spare ? m_spare_sz : 0u); }

void Ffx3MapScheme::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    const u32 L = m_dwBMPLogicalBlock;
    if (block < L) {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    const u32 copy = block - L;
    if (copy >= 2) ErrorThrow(32, __LINE__, kFile, "assert failed: bmp_copy<2 && bmp_copy>=0");
    if (page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (!m_pBlankPage) ErrorThrow(32, __LINE__, kFile, "not intialized");
    if (page == 0) {
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            data[s] = m_pBMPBuffer[s][copy];
            MapPagePatch(data[s]);
        }
    } else {
        mode = DATA_MODE_SHARED;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_pBlankPage;
    }
}

bool Ffx3MapScheme::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
}

void Ffx3MapScheme::NewImageDataNotify() {}

bool Ffx3MapScheme::HasSpecialBBmark() { return m_dev_word_size == 2; }

u16* Ffx3MapScheme::GetSpecialBBmark() { return m_pSpecialBBmark; }

// ---------------------------------------------------------------------------
// map pages

u32 Ffx3MapScheme::BlockSizeCode() const {
    const u64 bytes = u64(m_page_size) * m_pages_per_block * m_dev_word_size;
    for (u32 code = 15; code <= 21; ++code)
        if (bytes == (u64(1) << code)) return code;
    return u32(bytes);
}

u32 Ffx3MapScheme::PageSizeField() const {
    // 512 for small pages; a large page names its own size.
    return m_mainarea_sz_bytes <= 512 ? 512u : m_mainarea_sz_bytes;
}

Ffx3MapScheme::MapHeader Ffx3MapScheme::DefaultHeader() const {
    return MapHeader{m_usRBAStartNo, BlockSizeCode(), PageSizeField(), m_usRBABlkAmount};
}

void Ffx3MapScheme::FailSocket(u32 s, const char* msg, bool& noneLeft) {
    if (FailSocketBadBlocks(s, msg)) noneLeft = true;
}

bool Ffx3MapScheme::CheckSocketFits(u32 s, bool& noneLeft) {
    const u32 n = m_bb_listed[s];
    bool failed = false;
    char msg[96];
    if (n > m_blk_bad_max || u64(n) + 2 > m_usRBABlkAmount) {
        std::snprintf(msg, sizeof msg, "Reserved block array too small, need:%d blocks on DUT%d \n", int(n),
                      int(s + 1));
        FailSocket(s, msg, noneLeft);
        failed = true;
    }
    const u32 B = m_mainarea_sz_bytes;
    if ((B == 512 && n > 118) || (B == 2048 && n > 502) || (B == 4096 && n > 1014)) {
        std::snprintf(msg, sizeof msg, "Map table is too small for %d blocks on DUT%d \n", int(n), int(s + 1));
        FailSocket(s, msg, noneLeft);
        failed = true;
    }
    return failed;
}

void Ffx3MapScheme::WriteMapPages(u32 s, const u32* map, const MapHeader& h) {
    u32 rba = h.rba_start;
    InsertParityBit(rba, 1, 31);
    // The block-size code is counted over 32 bits; its field keeps 16.
    u32 bs = h.block_size;
    InsertParityBit(bs, 1, 15);
    u16 cnt = u16(h.rba_blocks);
    InsertParityBit(cnt, 1, 15);
    const u32 N = MapEntries();
    for (u32 c = 0; c < 2; ++c) {
        u8* p = m_pBMPBuffer[s][c];
        if (!p) ErrorThrow(32, __LINE__, kFile, "not intialized");
        std::memset(p, 0xFF, m_dwBMPBufferBytes);
        std::memcpy(p, kSignature, sizeof kSignature);
        Put32(p + 8, rba);
        Put16(p + 12, bs);
        Put16(p + 14, c == 0 ? 0x0000u : 0xFFFFu);
        Put32(p + 16, rba);
        Put16(p + 20, bs);
        Put16(p + 22, h.page_size);
        Put16(p + 26, cnt);
        Put16(p + 28, cnt);
        for (u32 k = 0; k < N; ++k) Put32(p + kHeaderBytes + 4 * k, map[k]);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(p, m_dwBMPBufferBytes, nullptr, 16);
    }
}

void Ffx3MapScheme::WalkAndCheck(u32 s, u32* map, u32 fsStart, bool tiEntries, bool& noneLeft) {
    u32 unserved = kNoBlock;
    const bool served = TopDownWalk(s, map, fsStart, tiEntries, &unserved);
    if (CheckSocketFits(s, noneLeft) || served) return;
    // Within the counts the checks allow, the walk can still run out of the
    // reserved area (bad blocks inside it are passed over, and a good block
    // above a bad neighbour is given up); below it lie the image's blocks.
    char msg[120];
    if (unserved == kNoBlock)
        std::snprintf(msg, sizeof msg, "No two adjacent good blocks for the BBM on DUT%d \n", int(s + 1));
    else
        std::snprintf(msg, sizeof msg, "Reserved area of %u blocks used up: no replacement for bad block %u on DUT%d \n",
                      unsigned(m_usRBABlkAmount), unsigned(unserved), int(s + 1));
    FailSocket(s, msg, noneLeft);
}

bool Ffx3MapScheme::TopDownWalk(u32 s, u32* map, u32 fsStart, bool tiEntries, u32* unserved) {
    *unserved = kNoBlock;
    const u32 N = MapEntries();
    for (u32 k = 0; k < N; ++k) map[k] = kMapFree;
    const BadBlkTable* t = m_bb_table[s];
    const u32 n = t ? m_bb_listed[s] : 0;
    const u32 D = m_dev_blocks;
    const u32 R = m_usRBABlkAmount;  // the reserved area: D - R .. D - 1
    const u32 floor = D - R;
    // Entry k describes block D - 1 - k; only the reserved area's entries
    // are ever written (k < R <= N).
    u32 k = 0;
    auto put = [&](u32 v) {
        if (k < R) map[k] = v;
        ++k;
    };

    // The BBM pair under the bad blocks at the top.
    long long top = (long long)D - 1;
    long long i = (long long)n - 1;
    while (i >= 0) {
        const long long b = t[i].bad_block;
        if (b == top) {
            put(kMapBad);
            top -= 1;
        } else if (b == top - 1) {
            // The good block above its bad neighbour is given up.
            put(kMapBad);
            put(kMapBad);
            top -= 2;
        } else {
            break;
        }
        --i;
    }
    if (top - 1 < (long long)floor) {
        // No pair inside the reserved area: the map goes nowhere.
        m_dwBMPBlock[s] = floor;
        return false;
    }
    put(kMapBBM);
    put(kMapBBM);
    m_dwBMPBlock[s] = u32(top - 1);
    const u32 c0 = k;

    // The replacements, downward from just below the pair.
    if (n == 0 || t[0].bad_block > D - R) return true;
    u32 j = 0, c1 = 0;
    for (u32 idx = 0; idx < n && t[idx].bad_block <= D - R; ++idx) {
        const u32 b = t[idx].bad_block;
        if (b < fsStart) continue;
        long long cand = (long long)m_dwLastBlock - c0 - j - c1;
        for (long long q = (long long)n - 1; q >= 0; --q) {
            if ((long long)t[q].bad_block == cand) {
                put(kMapBad);
                ++c1;
                --cand;
            }
        }
        // Below the reserved area lie the image's own blocks.
        if (cand < (long long)floor) {
            *unserved = b;
            return false;
        }
        m_bb_table[s][idx].repl_block = u32(cand);
        if (b < D - R) {
            u32 v;
            if (tiEntries) {
                v = b - fsStart;
                InsertParityBit(v, 1, 31);
            } else {
                v = 0x80000000u + b;
            }
            put(v);
        }
        ++j;
    }
    return true;
}
