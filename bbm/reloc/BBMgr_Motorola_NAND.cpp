// Scheme 0xAE "Motorola NAND" (see BBMgr_Motorola_NAND.h).
#include "reloc/BBMgr_Motorola_NAND.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Motorola_NAND.cpp";
constexpr u32 kNoBlock = 0xFFFFFFFFu;
constexpr u32 kSector = 512;
constexpr u32 kMaxTableBlocks = 8192;
const char kTooLarge[] = "BBM table is larger than one block";
}  // namespace

const char* const BBMgr_Motorola_NAND::BBM1_MARKER = "m1Bb";
const char* const BBMgr_Motorola_NAND::BBM0_MARKER = "bB0m";
const char* const BBMgr_Motorola_NAND::BBT1_MARKER = "t1Bb";
const char* const BBMgr_Motorola_NAND::BBT0_MARKER = "bB0t";
const char* const BBMgr_Motorola_NAND::NFI_MARKER = "fN0i";

BBMgr_Motorola_NAND::~BBMgr_Motorola_NAND() {
    delete[] m_pBlankPage;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        delete[] m_buf[s].bbt;
        delete[] m_buf[s].bbm;
    }
    if (m_pSpecialBBmark && m_flash_api_p) m_flash_api_p->MemFree(m_pSpecialBBmark);
    dbgprintf("BBMgr_Motorola_NAND: dtor\n");
}

BadBlockMgr* BBMgr_Motorola_NAND::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Motorola_NAND>(p, 0);
}

void BBMgr_Motorola_NAND::Initialize() {
    FlashProgAPI* api = Host();
    BadBlockMgr::Initialize();
    const u32 D = m_dev_blocks, W = m_mainarea_sz_bytes, PB = m_page_sz_bytes;
    m_bbt_pages = (D + 4 * W - 1) / (4 * W);
    // Index pages: 2D / W, one more on wide pages of small devices (the
    // target's count); never fewer than the 2 bytes per block need.
    u32 k = 2 * D / W;
    if (k < 1024 && m_page_size > 512) ++k;
    const u32 need = (2 * D + W - 1) / W;
    m_bbm_pages = k < need ? need : k;

    if (!m_pBlankPage) {
        m_pBlankPage = new (std::nothrow) u8[PB];
        if (!m_pBlankPage) ErrorThrow(553, __LINE__, kFile, "Unable to allocate Blank Page memory");
    }
    std::memset(m_pBlankPage, 0xFF, PB);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_buf[s].bbm) {
            m_buf[s].bbm = new (std::nothrow) u8[size_t(m_bbm_pages) * PB];
            if (!m_buf[s].bbm) ErrorThrow(553, __LINE__, kFile, "Unable to allocate BBM table memory");
        }
        if (!m_buf[s].bbt) {
            m_buf[s].bbt = new (std::nothrow) u8[size_t(m_bbt_pages) * PB];
            if (!m_buf[s].bbt) ErrorThrow(553, __LINE__, kFile, "Unable to allocate BBT table memory");
        }
    }
    if (m_user_blocks > D) ErrorThrow(553, __LINE__, kFile, "Image blks exceed device blks");
    // U - 5 .. U - 1 are the table blocks: the image must leave room for
    // them above the spare region's replacements.
    if (u64(m_user_blocks) < u64(m_blk_bad_max) + 5)
        ErrorThrow(553, __LINE__, kFile, "Image blks leave no room for the Motorola table blocks");
    // Each table must fit its block, and the codes and the marker the spare.
    if (m_bbt_pages > m_pages_per_block || m_bbm_pages > m_pages_per_block)
        ErrorThrow(553, __LINE__, kFile, kTooLarge);
    if (u64(kEccAt) + 3 * (W / kSector) + m_marker_len > m_spare_sz_bytes || W < kSector)
        ErrorThrow(553, __LINE__, kFile, "Spare area too small for the Motorola table page codes");

    if (!m_pSpecialBBmark) {
        if (m_dev_width != 8 && m_dev_width != 16)
            ErrorThrow(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
        u32 valid = 0, offset = 0, masks = 0;
        api->SFValueGet("Special BB Mark Valid", &valid);
        api->SFValueGet("Bad Block Marker Offset", &offset);
        api->SFValueGet("Bad Block Mark Masks", &masks);
        // The table ends at its last entry, or earlier where the spare area
        // has fewer words: StdNand reads no code past the spare area.
        const u32 end = m_spare_sz < kMarkEntries - 1 ? m_spare_sz : kMarkEntries - 1;
        if (valid && offset >= end)
            ErrorThrowF(553, __LINE__, kFile, "Bad Block Marker Offset %u outside the mark table", unsigned(offset));
        u16* t = static_cast<u16*>(api->MemAlloc(kMarkEntries * sizeof(u16)));
        if (!t) ErrorThrow(553, __LINE__, kFile, "Unable to allocate BB mark table memory");
        for (u32 i = 0; i < kMarkEntries; ++i) t[i] = 0;
        t[kMarkEntries - 1] = 15;
        t[end] = 15;
        // 512-byte pages: 512 bus words on an 8-bit bus, 256 on a 16-bit one.
        const bool small = m_mainarea_sz_bytes == 512;
        const u16 code = m_dev_width == 8 ? 3 : 1;
        t[0] = code;
        if (small) t[5] = code;
        if (valid) {
            t[offset] = code;
            if (m_dev_width == 16 && (masks == 1 || masks == 2)) {
                const u16 m = masks == 1 ? 3 : 5;
                t[offset] = t[0] = m;
                if (small) t[5] = m;
            }
        }
        m_pSpecialBBmark = t;
    }
}

void BBMgr_Motorola_NAND::BlockNumTranslate(u32 logical, u32* phys) {
    const u32 base = TableBase();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const BadBlkTable* t = m_bb_table[s];
        const u32 n = t ? m_bb_listed[s] : 0;
        if (logical < base) {
            u32 p = logical;
            for (u32 i = 0; i < n; ++i)
                if (t[i].bad_block == logical) {
                    p = t[i].repl_block;
                    break;
                }
            phys[s] = p;
        } else if (logical < U()) {
            // The (i + 1)-th good block from the device's top.
            u32 i = logical - base, b = m_dev_blocks;
            u32 p = kNoBlock;
            while (b-- > 0) {
                if (IsListedBad(s, b)) continue;
                if (i-- == 0) {
                    p = b;
                    break;
                }
            }
            phys[s] = p;
        } else {
            // Between the table blocks and the program end lies the spare
            // region: nothing of the image goes there.
            phys[s] = kNoBlock;
        }
    }
}

u32 BBMgr_Motorola_NAND::NumBlocksProgGet() {
    const u32 room = m_dev_blocks - m_blk_bad_max;
    return m_user_blocks < room ? m_user_blocks : room;
}

u32 BBMgr_Motorola_NAND::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Motorola_NAND::PageCodes(u8* page) {
    const u32 W = m_mainarea_sz_bytes;
    for (u32 j = 0; j < W / kSector; ++j) {
        u8 code[3];
        ECC_Hamming_3BYTE(page + kSector * j, code, u8(m_dev_word_size));
        for (u32 i = 0; i < 3; ++i) page[At(W + kEccAt + 3 * j + i)] = code[i];
    }
}

void BBMgr_Motorola_NAND::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    const u32 base = TableBase();
    if (block < base || block >= U()) {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    if (page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);
    const bool index = block >= U() - 2;
    const u32 pages = index ? m_bbm_pages : m_bbt_pages;
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (page >= pages) {
            data[s] = m_pBlankPage;
            continue;
        }
        u8* pg = (index ? m_buf[s].bbm : m_buf[s].bbt) + size_t(page) * m_page_sz_bytes;
        PageCodes(pg);
        if (page == 0) InsertTableMarker(block, pg);
        data[s] = pg;
    }
}

void BBMgr_Motorola_NAND::InsertTableMarker(u32 logical, u8* page) {
    const u32 u = U();
    const char* m = logical == u - 1   ? BBM1_MARKER
                    : logical == u - 2 ? BBM0_MARKER
                    : logical == u - 3 ? BBT1_MARKER
                    : logical == u - 4 ? BBT0_MARKER
                                       : NFI_MARKER;
    page[m_mainarea_sz_bytes + 1] = 0x00;
    std::memcpy(page + m_page_sz_bytes - m_marker_len, m, m_marker_len);
}

bool BBMgr_Motorola_NAND::BadBlocksReadNotify() {
    FlashProgAPI* api = Host();
    if (BadBlockMgr::BadBlocksReadNotify()) {
        api->SectorSelApply();
        return true;
    }
    for (u32 b = TableBase(); b < U(); ++b) api->SectorSelSet(1, b, true);
    for (u32 b = m_dev_blocks - m_blk_bad_max; b < m_dev_blocks; ++b) {
        api->SectorSelSet(0, b, true);
        api->SectorSelSet(1, b, false);
    }
    MapTableGenerate();
    api->SectorSelApply();
    return false;
}

void BBMgr_Motorola_NAND::MapTableGenerate() {
    const u32 D = m_dev_blocks;
    if (D > kMaxTableBlocks) ErrorThrow(553, __LINE__, kFile, kTooLarge);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        std::memset(m_buf[s].bbm, 0xFF, size_t(m_bbm_pages) * m_page_sz_bytes);
        std::memset(m_buf[s].bbt, 0xFF, size_t(m_bbt_pages) * m_page_sz_bytes);
        BadBlkTable* t = m_bb_table[s];
        if (!t) continue;
        for (u32 j = 0; j < m_bb_listed[s]; ++j) {
            const u32 b = t[j].bad_block;
            UPDATE_BBT(b, m_buf[s].bbt);
            if (b < G()) {
                const u32 r = FindReplacement(b, u16(j), int(s));
                t[j].repl_block = r;
                UPDATE_BBM(b, m_buf[s].bbm, r);
            }
        }
    }
}

u32 BBMgr_Motorola_NAND::FindReplacement(u32 bad, u16 index, int socket) {
    u32 left = index;
    for (u32 b = G(); b < m_dev_blocks; ++b) {
        if (IsListedBad(u32(socket), b)) continue;
        if (left-- == 0) return b;
    }
    // Unreachable with at most M stored bad blocks (the framework's check).
    ErrorThrowF(40, __LINE__, kFile, "No replacement block for bad block %u", unsigned(bad));
}

void BBMgr_Motorola_NAND::UPDATE_BBT(u32 block, u8* bitmap) {
    const u32 W = m_mainarea_sz_bytes;
    const u32 p = block / (4 * W);
    if (p >= m_bbt_pages) ErrorThrow(553, __LINE__, kFile, "Bad BBT table");
    u8* pg = bitmap + size_t(p) * m_page_sz_bytes;
    pg[At((block / 4) % W)] &= u8(~(3u << (2 * (block % 4))));
}

void BBMgr_Motorola_NAND::UPDATE_BBM(u32 block, u8* table, u32 replacement) {
    const u32 W = m_mainarea_sz_bytes;
    const u32 p = block / (W / 2);
    if (p >= m_bbm_pages) ErrorThrow(553, __LINE__, kFile, "Bad BBM table");
    u8* pg = table + size_t(p) * m_page_sz_bytes;
    const u32 v = replacement - G();
    const u32 at = (2 * block) % W;
    pg[At(at)] = u8(v);
    pg[At(at + 1)] = u8(v >> 8);
}

void BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(const u8* sector, u8* code, u8 wordBytes) {
    u32 P = 0, N = 0;
    for (u32 i = 0; i < kSector; ++i) {
        const u8 v = sector[wordBytes == 2 ? (i ^ 1u) : i];
        for (u32 bit = 0; bit < 8; ++bit)
            if ((v >> bit) & 1u) {
                const u32 a = 8 * i + bit;
                P ^= a;
                N ^= a ^ 0xFFFu;
            }
    }
    code[0] = u8(N);
    code[1] = u8(P);
    code[2] = u8(((P >> 8) & 0xFu) << 4 | ((N >> 8) & 0xFu));
}

BB_SCHEME_REGISTER(0xAE, "Motorola NAND", "BBMgr_Motorola_NAND.cpp", BBMgr_Motorola_NAND)
