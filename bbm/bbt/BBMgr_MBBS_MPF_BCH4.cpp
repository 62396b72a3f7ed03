/*
 * Maps blocks per socket and keeps a bad block table, protected by check bytes, in the last two
 * logical blocks. The table search erases the per-socket page buffers, loads any table found into
 * the logical page and records it in m_BBTExist. BadBlocksReadNotify then rebuilds the maps and
 * lets CreateBBT raise the version and add the known bad blocks to that page. PageDataGet finishes
 * the page on request with signature, check bytes and interleaving. Initialize must come first,
 * because it sets the search range and allocates the maps and buffers.
 */
#include "bbt/BBMgr_MBBS_MPF_BCH4.h"

#include <cstdio>
#include <cstring>

#include "ecc/BchEncoder.h"
#include "os/ose.h"
#include "PskipCommon.h"

namespace {
const char kFile[] = "BBMgr_MBBS_MPF_BCH4";
const MbbsPartition::Lines kLines = {296, 301, 712, 713};
constexpr u32 kChunkBytes = BBMgr_MBBS_MPF_BCH4::kChunkData + BBMgr_MBBS_MPF_BCH4::kChunkCheck;  // 520
constexpr u32 kTailSpare = 32;  // spare 32..63 after the four chunks

// x^13 + x^11 + x^10 + x^9 + x^7 + x^4 + 1, t = 4, bytes most significant
// bit first; the generator (degree 52) and its table are built at compile
// time.
constexpr ecc::BchEncoder<13, 4, 1> kBch4m13(0x2E91, false);
}  // namespace

// Each mask clears one two-bit field and keeps the other three, so entries can be combined with
// AND in any order.
const u8 BBMgr_MBBS_MPF_BCH4::m_saBBMark[4] = {0xFC, 0xF3, 0xCF, 0x3F};
const char BBMgr_MBBS_MPF_BCH4::m_sTableMagic[2][5] = {"Bbt0", "1tbB"};

void BBMgr_MBBS_MPF_BCH4::BCH_4bits_m13(const unsigned char* data, unsigned char* out, int len, int nbytes) {
    if (!data || !out || len < 0 || nbytes <= 0) return;
    // The code is built in a local 8-byte buffer, so a smaller nbytes cuts it short without
    // writing past out, and a larger one is filled up with zeros. Unusable arguments return
    // earlier and leave out untouched.
    u8 code[8];
    kBch4m13.engine().msb_first(kBch4m13.remainder(data, size_t(len)), code, sizeof code);
    std::memcpy(out, code, size_t(nbytes < 8 ? nbytes : 8));
    for (int i = 8; i < nbytes; ++i) out[i] = 0;
}

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4() {
    dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n");
    FreeAll();
}

void BBMgr_MBBS_MPF_BCH4::FreeAll() {
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    MbbsPartition::FreeSocketArrays(api, m_dwBlockMap, m_pBadBlockFlags);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        pskip::FreeHost(api, m_pBbtLogicalPage[s]);
        pskip::FreeHost(api, m_pBbtPhysicalPage[s]);
    }
}

BadBlockMgr* BBMgr_MBBS_MPF_BCH4::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_MBBS_MPF_BCH4>(p, 0);
}

// ---------------------------------------------------------------------------
// set-up

void BBMgr_MBBS_MPF_BCH4::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    // The chunk layout, the signature offset and the version offset all assume exactly 2048 main
    // bytes.
    if (m_mainarea_sz_bytes != kMainBytes) ErrorThrow(553, 271, kFile, "This BBM only support large page device.");
    // Four blocks share a byte, so 2048 main bytes hold 8192 entries. Block 8191 falls in byte
    // 2047; a higher one would overwrite the check bytes in the spare area.
    if (m_dev_blocks > kMaxBlocks) ErrorThrow(553, 276, kFile, "BBTable format is wrong.");
    // The table page's spare bytes 0..63 must exist on the device.
    if (m_spare_sz_bytes < kSpareBytes)
        ErrorThrow(553, __LINE__, kFile, "This BBM needs a spare area of at least 64 bytes.");

    m_part.Read(api, kFile, kLines, true);
    m_dwBbsPartition[0] = MbbsReadBbs(api, kFile, 0, 0);
    api->SectorSelApply();
    const int b0 = m_dwBbsPartition[0];
    dbgprintf("BBS %d End block 0x%X\n", 0, b0 >= 0 ? m_part.m_dwPartitionEndBlock[b0] : 0xFFFFFFFFu);
    m_part.RequireDefined(api, kFile, b0, "the boot loader block groups");

    m_dwUbootBlocksGroup = 3;
    api->SFValueGet("MBBS BCH4: Blocks Group for U-Boot", &m_dwUbootBlocksGroup);
    // A group of no blocks could never hold a good block.
    if (m_dwUbootBlocksGroup == 0)
        ErrorThrow(553, __LINE__, kFile, "MBBS BCH4: Blocks Group for U-Boot must be at least 1.");
    // The zero check has to come before this remainder, as dividing by zero is undefined. With
    // groups of 3 a length of 9 passes, while 10 leaves 1 over and throws.
    if (b0 >= 0 && m_part.m_dwPartitionLength[b0] % m_dwUbootBlocksGroup != 0)
        ErrorThrow(553, 346, kFile, "U-Boot Size must be multiple of Blocks Group.");

    m_dwBbtInitVersion = 0;
    api->SFValueGet("MBBS BCH4: BB-Table Init Version", &m_dwBbtInitVersion);
    u32 v = 0;
    // The setting counts as a reset only when it is present and nonzero; otherwise CreateBBT
    // counts up from the version in the page.
    m_bResetBbtVersion = api->SFValueGet("MBBS BCH4: BB-Table Init Version", &v) && v != 0 ? 1 : 0;

    m_part.DeselectGaps(api, m_dev_blocks);

    m_dwBbtLocation = m_dev_blocks - 1;
    m_dwBbtReservedBlocks = 4;
    api->SFValueGet("BB-Table location", &m_dwBbtLocation);
    api->SFValueGet("BB-Table reserved block number", &m_dwBbtReservedBlocks);
    // The search runs down from the location, so that many blocks must exist at or below it. With
    // 4 reserved blocks, location 3 covers 3, 2, 1, 0 and passes, while location 2 is refused. At
    // least two are needed, one for each copy of the table.
    if (m_dwBbtLocation >= m_dev_blocks || m_dwBbtReservedBlocks < 2 ||
        u64(m_dwBbtLocation) + 1 < m_dwBbtReservedBlocks)
        ErrorThrow(553, 436, kFile, "BB-Table location or reserved block number error.");
    // Both table blocks are forced into the selection, because PageDataGet supplies their content
    // whether or not the image has any. This follows the gap pass, so the selection set here is
    // the one applied.
    for (u32 b : {m_dev_blocks - 1, m_dev_blocks - 2}) {
        if (api->SectorSelGet(1, b)) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Warning: BBT reserved block %d may be replaced with BBT information!\n",
                          int(b));
            api->EvtLogPost(msg);
        }
        api->SectorSelSet(1, b, true);
    }
    api->SectorSelApply();

    MbbsPartition::AllocSocketArrays(api, kFile, m_dev_blocks, m_dwBlockMap, m_pBadBlockFlags);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        for (u8** p : {&m_pBbtLogicalPage[s], &m_pBbtPhysicalPage[s]}) {
            // Buffers from an earlier Initialize are reused, and either way they start out erased.
            // Each holds a whole page with its full spare area.
            if (!*p) *p = static_cast<u8*>(api->MemAlloc(m_page_sz_bytes));
            if (!*p) ErrorThrow(553, __LINE__, kFile, "Not enough memory for the bad block table pages");
            std::memset(*p, 0xFF, m_page_sz_bytes);
        }
    }
}

// ---------------------------------------------------------------------------
// translation and pages

void BBMgr_MBBS_MPF_BCH4::BlockNumTranslate(u32 b, u32* phys) {
    MbbsPartition::Translate(m_flash_api_p, kFile, b, phys, m_dwBlockMap, m_dev_blocks);
}

u32 BBMgr_MBBS_MPF_BCH4::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_MBBS_MPF_BCH4::NumBlocksReadGet() { return BBMgr_Skip::NumBlocksReadGet(); }

// Works for two separate buffers only, since the pieces move to new offsets. Chunk 1, for example,
// takes main 512..1023 to 520..1031 and spare 8..15 to 1032..1039.
void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(unsigned char* physical, unsigned char* logical) {
    if (!physical || !logical) ErrorThrow(553, 1104, kFile, "ConvertLogicPageToPhysicalPage() Parameter error");
    for (u32 i = 0; i < kChunks; ++i) {
        std::memcpy(physical + i * kChunkBytes, logical + i * kChunkData, kChunkData);
        std::memcpy(physical + i * kChunkBytes + kChunkData, logical + kMainBytes + i * kChunkCheck, kChunkCheck);
    }
    // Four chunks of 520 bytes end at 2080, which is also the logical offset of spare byte 32.
    // Signature and version therefore have the same offset in both layouts.
    std::memcpy(physical + kChunks * kChunkBytes, logical + kMainBytes + kChunks * kChunkCheck, kTailSpare);
    // A larger spare area beyond the 64 bytes keeps its place.
    if (m_page_sz_bytes > kMainBytes + kSpareBytes)
        std::memcpy(physical + kMainBytes + kSpareBytes, logical + kMainBytes + kSpareBytes,
                    m_page_sz_bytes - kMainBytes - kSpareBytes);
}

// Exact inverse of the conversion above, with the destination again as the first parameter.
void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(unsigned char* logical, unsigned char* physical) {
    if (!physical || !logical) ErrorThrow(553, 1134, kFile, "ConvertPhysicalPageToLogicPage() Parameter error");
    for (u32 i = 0; i < kChunks; ++i) {
        std::memcpy(logical + i * kChunkData, physical + i * kChunkBytes, kChunkData);
        std::memcpy(logical + kMainBytes + i * kChunkCheck, physical + i * kChunkBytes + kChunkData, kChunkCheck);
    }
    std::memcpy(logical + kMainBytes + kChunks * kChunkCheck, physical + kChunks * kChunkBytes, kTailSpare);
    if (m_page_sz_bytes > kMainBytes + kSpareBytes)
        std::memcpy(logical + kMainBytes + kSpareBytes, physical + kMainBytes + kSpareBytes,
                    m_page_sz_bytes - kMainBytes - kSpareBytes);
}

// For the two table blocks the image data is replaced by the socket's own table page, which relies
// on CreateBBT having filled the logical page. The pointer handed out refers to a member buffer
// that the next table request for that socket rebuilds, so main table and mirror share it in turn.
void BBMgr_MBBS_MPF_BCH4::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    if (block >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    const bool table = block + 1 == m_dev_blocks || block + 2 == m_dev_blocks;
    const u32 j = block + 1 == m_dev_blocks ? 0 : 1;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (table) {
            mode = DATA_MODE_PER_SOCKET;
            // The table fills page 0 alone; a null entry leaves the other pages of the block
            // without data.
            if (page != 0) {
                data[s] = nullptr;
                continue;
            }
            u8* logical = m_pBbtLogicalPage[s];
            u8* physical = m_pBbtPhysicalPage[s];
            // Main table and mirror differ just in this signature. The check bytes computed next
            // cover the main bytes only, so they come out the same for both.
            std::memcpy(logical + kMagicOffset, m_sTableMagic[j], 4);
            for (u32 i = 0; i < kChunks; ++i)
                BCH_4bits_m13(logical + i * kChunkData, logical + kMainBytes + i * kChunkCheck, int(kChunkData),
                              int(kChunkCheck));
            // The check bytes must be in the logical spare area before interleaving, which copies
            // them behind their chunks. The byte order is then changed in the physical copy, so
            // the logical page stays usable for the next request.
            ConvertLogicPageToPhysicalPage(physical, logical);
            BBMgr_SwapEndian(physical, 0, physical, 0);
            data[s] = physical;
        } else if (MbbsPartition::Unmapped(m_dwBlockMap, s, block)) {
            mode = DATA_MODE_PER_SOCKET;
            data[s] = nullptr;
        }
    }
}

// ---------------------------------------------------------------------------
// power-up

bool BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify() {
    // A failure in the base checks leaves both the maps and the table pages as they were.
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool noneLeft = MapBlocks();
    CreateBBT();
    // No socket left after the mapping fails the power-up as the base
    // checks do.
    return noneLeft;
}

bool BBMgr_MBBS_MPF_BCH4::MapBlocks() {
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        MbbsPartition::ResetSocket(m_flash_api_p, kFile, *this, s, m_dev_blocks, m_dwBlockMap, m_pBadBlockFlags);
        if (MapBlocks_Branch1(s, 0, m_dwBbsPartition[0])) noneLeft = true;
        if (MapBlocks_Branch2(s, m_dwBbsPartition[0] + 1)) noneLeft = true;
        // Has to run after the two partition strategies, as it overwrites whatever they entered
        // for the last two logical blocks.
        if (MapBlocks_BBT(s, m_dwBbtReservedBlocks)) noneLeft = true;
    }
    return noneLeft;
}

bool BBMgr_MBBS_MPF_BCH4::MapBlocks_Branch1(u32 s, int first, int last) {
    u32* map = m_dwBlockMap[s];
    // A group size of 0 would keep the loop below from advancing, so it is treated as 1.
    const u32 group = m_dwUbootBlocksGroup ? m_dwUbootBlocksGroup : 1;
    for (int p = first < 0 ? 0 : first; p <= last && p < int(MbbsPartition::kSlots); ++p) {
        u64 start = 0, end = 0;
        if (!m_part.InPlaceRange(kFile, __LINE__, u32(p), m_dev_blocks, start, end))
            return MbbsPartition::FailPartition(Host(), u32(p), s);
        // With groups of 3 in a partition 0..5 and block 4 bad, blocks 3 and 5 stay mapped and 4
        // gets no block. If 3, 4 and 5 are all bad, the partition fails even though 0..2 are good.
        for (u64 gs = start; gs <= end; gs += group) {
            const u64 ge = gs + group - 1 < end ? gs + group - 1 : end;
            u32 good = 0;
            for (u64 b = gs; b <= ge; ++b) {
                if (Bad(s, u32(b))) continue;
                map[b] = u32(b);
                ++good;
            }
            if (good == 0) return MbbsPartition::FailPartition(Host(), u32(p), s);
        }
    }
    return false;
}

bool BBMgr_MBBS_MPF_BCH4::MapBlocks_Branch2(u32 s, int first) {
    return m_part.MapSkip(Host(), kFile, kLines, *this, s, first, m_dwBlockMap[s], m_dev_blocks);
}

bool BBMgr_MBBS_MPF_BCH4::MapBlocks_BBT(u32 s, u32 reserved) {
    u32* map = m_dwBlockMap[s];
    u32 found = 0;
    // The test against the location keeps b from wrapping below block 0.
    for (u32 i = 0; i < reserved && i <= m_dwBbtLocation && found < 2; ++i) {
        const u32 b = m_dwBbtLocation - i;
        if (Bad(s, b)) continue;
        // On a device of 1024 blocks with location 1023 and block 1022 bad, logical 1023 maps to
        // 1023 and logical 1022 to 1021.
        map[m_dev_blocks - 1 - found] = b;  // main table first, then the mirror
        ++found;
    }
    // One good block is enough: the main table is placed and the mirror's logical block gets no
    // entry from this search. Only a search without any good block fails the socket.
    if (found) return false;
    char msg[80];
    std::snprintf(msg, sizeof msg, "Not enough blocks to store BBTable on SKT %d \n", int(SocketNumChange(s + 1)));
    return pskip::FailSocket(Host(), s, msg);
}

// Where a table was found, each call counts its version up again unless a reset version is set, so
// this belongs once after each table search.
void BBMgr_MBBS_MPF_BCH4::CreateBBT() {
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8* page = m_pBbtLogicalPage[s];
        if (!page) continue;
        const bool found = (m_BBTExist >> s) & 1u;
        // A socket without a table starts from an erased page: whatever the
        // searched blocks held is no table.
        if (!found) std::memset(page, 0xFF, m_page_sz_bytes);
        // An erased version byte of 0xFF plus 1 wraps to 0 in eight bits, so a socket's first
        // table gets version 0 unless a reset version is set. A found version 7 becomes 8.
        page[kVersionOffset] = m_bResetBbtVersion ? u8(m_dwBbtInitVersion) : u8(page[kVersionOffset] + 1);
        dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d BB-Table version %d\n", int(s), int(page[kVersionOffset]));
        if (!found) dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d Update BB-Table\n", int(s));
        // Every block known bad is bad in the table written, also on top of
        // a table carried forward.
        const pskip::BadList bad(*this, s);
        for (u32 k = 0; k < bad.Count(); ++k) {
            const u32 b = bad.At(k);
            // Block 6 lies in byte 1, field 2, so the mask 0xCF clears bits 4 and 5. Bits are only
            // ever cleared, so a block marked bad in a table carried forward stays bad even when
            // it is not in the list.
            if (b < m_dev_blocks) page[b / 4] &= m_saBBMark[b % 4];
        }
    }
}

bool BBMgr_MBBS_MPF_BCH4::BBMDisturbBlankCheck() { return true; }

int BBMgr_MBBS_MPF_BCH4::BB_QueryStyle() { return BBMARK_TABLE; }

// Starts a new search with erased buffers, so no table from an earlier device is carried over.
int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark() {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark\n");
    FlashProgAPI* api = Host();
    m_BBTExist = 0xF0;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        // Sockets not in state 1 count as already found; otherwise the search could never complete
        // for the rest. With only sockets 0 and 1 in that state the value starts at 0xFC.
        if (api->SocketStateGet(u16(SocketNumChange(s + 1))) != 1) m_BBTExist = u8(m_BBTExist | (1u << s));
        for (u8* p : {m_pBbtLogicalPage[s], m_pBbtPhysicalPage[s]})
            if (p) std::memset(p, 0xFF, m_page_sz_bytes);
    }
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark m_BBTExist 0x%X\n", unsigned(m_BBTExist));
    return 1;
}

// Index 0 is the table location and higher indexes go down one block each: from 1023 the four
// default queries read 1023, 1022, 1021 and 1020. The index is not checked here and must stay
// below BB_TableGetNumPages.
int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int i, int& block, int& page) {
    block = int(m_dwBbtLocation) - i;
    page = 0;
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableGetNumPages() { return int(m_dwBbtReservedBlocks); }

int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int i, u16** pages) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult pageindex %d\n", i);
    if (!pages) return 0;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        // A socket keeps the first table found; later pages must not overwrite its logical page.
        if ((m_BBTExist >> s) & 1u) continue;
        u8* physical = m_pBbtPhysicalPage[s];
        u8* logical = m_pBbtLogicalPage[s];
        if (!pages[s] || !physical || !logical) continue;
        BBTable_Flexmemcpy(physical, reinterpret_cast<u8*>(pages[s]), 0, 0);
        ConvertPhysicalPageToLogicPage(logical, physical);
        BBMgr_SwapEndian(logical, 0, logical, 0);
        // Either signature is accepted, so the mirror serves when the main table is not found. A
        // page matching neither stays in the buffer until the next one replaces it or CreateBBT
        // erases it.
        if (std::memcmp(logical + kMagicOffset, m_sTableMagic[0], 4) == 0 ||
            std::memcmp(logical + kMagicOffset, m_sTableMagic[1], 4) == 0) {
            m_BBTExist = u8(m_BBTExist | (1u << s));
            dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n", int(s));
        }
    }
    // Returns 1 while at least one socket still lacks a table. Starting from 0xFC, a hit on socket
    // 0 gives 0xFD and still 1, and a hit on socket 1 then gives 0xFF and 0.
    return (m_BBTExist & 0x0F) != 0x0F ? 1 : 0;
}

bool BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(u8* info) {
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo m_BBTExist 0x%X\n", unsigned(m_BBTExist));
    // One socket without a table makes the whole answer unusable, so info is left untouched for
    // all of them.
    if ((m_BBTExist & 0x0F) != 0x0F || !info) return false;
    FlashProgAPI* api = Host();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (api->SocketStateGet(u16(SocketNumChange(s + 1))) != 1 || !m_pBbtLogicalPage[s]) continue;
        const u8* page = m_pBbtLogicalPage[s];
        // Only a field of 00 counts as bad; 01 and 10 are read as good. Bit s is added to info[b],
        // so marks already there for other sockets remain.
        for (u32 b = 0; b < m_dev_blocks; ++b)
            if (((page[b / 4] >> (2 * (b % 4))) & 3u) == 0) info[b] = u8(info[b] | (1u << s));
    }
    return true;
}

BB_SCHEME_REGISTER(0xF9, "Multi bad block scheme multi partition style", "BBMgr_MBBS_MPF_BCH4.cpp",
                   BBMgr_MBBS_MPF_BCH4)
