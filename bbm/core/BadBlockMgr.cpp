// The scheme base: construction, the default virtual operations, the
// per-socket bad-block tables and their checks, the shared skip
// translation, settings access, logging and the scheme registry.
#include "BadBlockMgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "os/ose.h"

namespace {

const char kFile[] = "BadBlockMgr";
const char kNotInit[] = "not intialized";
const char kListHeader[] = "Registered Bad Blocking schemes are:\n";
// The listing is flushed whenever it reaches this many characters.
constexpr size_t kListFlushChars = 1024;
constexpr size_t kListBufChars = 2048;

u32 SatSub(u32 a, u32 b) { return a > b ? a - b : 0; }

}  // namespace

const char* const BadBlockMgr::m_spec_func_BB_type = "Bad block handling type";
const char* const BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_start =
    "Required good block area: Start block";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_size =
    "Required good block area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* const BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";
const char* const BadBlockMgr::ErrMsgQueryBBScheme = "Error querying BadBlocking Scheme";
const char* const BadBlockMgr::ErrMsgConBBScheme = "Error constructing BadBlocking Scheme";

BadBlockMgr::BBQueryFn BadBlockMgr::BBQ_Ptrs[BadBlockMgr::kMaxSchemes];
int BadBlockMgr::iNumBBQEntries = 0;

// ---------------------------------------------------------------------------
// construction and storage

BadBlockMgr::BadBlockMgr(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                         u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                         u32 die_area_start, u32 die_data_start, u32 die_area_end,
                         u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : m_dev_blocks(dev_blocks),
      m_user_blocks(user_blocks),
      m_die_area_start(die_area_start),
      m_die_data_start(die_data_start),
      m_dev_area_size(dev_area_size),
      m_die_area_end(die_area_end),
      m_die_data_end(die_data_end),
      m_pages_per_block(pages_per_block),
      m_page_size(page_size),
      m_mainarea_sz(page_size),
      m_spare_sz(spare_size),
      m_page_sz(page_size + spare_size),
      m_mainarea_sz_bytes(page_size * (dev_width / 8u)),
      m_spare_sz_bytes(spare_size * (dev_width / 8u)),
      m_page_size_bytes((page_size + spare_size) * (dev_width / 8u)),
      m_page_sz_bytes((page_size + spare_size) * (dev_width / 8u)),
      m_dev_word_size(dev_width / 8u),
      m_dev_width(dev_width),
      m_prog_spare(0),
      m_blk_bad_max(blk_bad_max),
      m_rgb_start(0),
      m_rgb_blocks(0),
      m_initialized(0),
      m_flash_api_p(flash_api_p),
      m_bb_table{nullptr, nullptr, nullptr, nullptr},
      m_bb_list_p(nullptr),
      m_bb_listed{0, 0, 0, 0},
      m_bb_found{0, 0, 0, 0},
      m_bb_mark_offset(bb_mark_offset),
      m_post_count(0),
      m_bb_capacity(0) {}

BadBlockMgr::~BadBlockMgr() {
    dbgprintf("BadBlockMgr: dtor\n");
    FreeTables();
    // The facade must not keep pointing at a scheme that is gone.
    if (LM_Phapi::m_BBMgr_p == this) LM_Phapi::m_BBMgr_p = nullptr;
}

void BadBlockMgr::FreeTables() {
    for (u32 s = 0; s < kMaxSockets; ++s) {
        delete[] m_bb_table[s];
        m_bb_table[s] = nullptr;
    }
    delete[] m_bb_list_p;
    m_bb_list_p = nullptr;
    m_bb_capacity = 0;
}

void* BadBlockMgr::operator new(size_t size, ALIGNED_BUF_E) {
    void* p = size <= LM_Phapi::kArenaBytes ? LM_Phapi::AlignedBufGet(u32(size)) : nullptr;
    // Never hand a null block to a constructor.
    if (!p) ExcErrorMsg(31, __LINE__, kFile, "unable to alloc the bad block scheme");
    return p;
}

void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) {
    if (p) LM_Phapi::AlignedBufFree(p);
}

void BadBlockMgr::operator delete(void* p) {
    if (p) LM_Phapi::AlignedBufFree(p);
}

void BadBlockMgr::DeleteObj() {
    this->~BadBlockMgr();
    LM_Phapi::AlignedBufFree(this);
}

// ---------------------------------------------------------------------------
// error helpers

FlashProgAPI* BadBlockMgr::Host() const {
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    if (!api) ExcErrorMsg(32, __LINE__, kFile, "assert failed: m_flash_api_p != NULL");
    return api;
}

void BadBlockMgr::ErrorThrow(u32 code, u16 line, const char* file, const char* text) const {
    FlashProgAPI* api = m_flash_api_p ? m_flash_api_p : LM_Phapi::Api();
    if (api) api->ExceptionThrow(code, line, file, text);
    ExcErrorMsg(code, line, file, text);
}

void BadBlockMgr::ErrorThrowF(u32 code, u16 line, const char* file, const char* fmt, ...) const {
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    ErrorThrow(code, line, file, text);
}

void BadBlockMgr::StaticErrorThrow(FlashProgAPI* api, u32 code, u16 line, const char* text) {
    if (!api) api = LM_Phapi::Api();
    if (api) api->ExceptionThrow(code, line, kFile, text);
    ExcErrorMsg(code, line, kFile, text);
}

void BadBlockMgr::CheckInitialized(u16 line) const {
    if (!m_initialized) ErrorThrow(32, line, kFile, kNotInit);
}

// ---------------------------------------------------------------------------
// set-up

void BadBlockMgr::Initialize() {
    FlashProgAPI* api = Host();
    m_rgb_start = 0;
    m_rgb_blocks = 0;
    api->SFValueGet(m_spec_func_needed_good_blk_start, &m_rgb_start);
    api->SFValueGet(m_spec_func_needed_good_blk_size, &m_rgb_blocks);
    // Summed in 64 bits: a huge count must not wrap into a "fitting" area.
    if (u64(m_rgb_start) + m_rgb_blocks > m_dev_blocks)
        ErrorThrow(553, __LINE__, kFile, "NeededGoodBlock area exceeds device size.");
    m_prog_spare = 1;

    u32 spare = 0;
    if (api->SFValueGet(m_spec_func_spare_area_type, &spare)) {
        static const char* const kWords[] = {"unused",    "enabled",          "ecc",
                                             "ecc linux", "update ecc field", "ecc imx31"};
        const char* word = spare < sizeof kWords / sizeof kWords[0] ? kWords[spare] : "unkonw option";
        std::string text = std::string("Spare Area settings = ") + word;
        api->EvtLogPost(text.c_str());
        dbgprintf("Please note spare area will normally programmed even set as DISABLED unless BBM "
                  "has other handling\n");
    }
    dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

    // A second Initialize must not leak the first tables.
    FreeTables();
    // m_blk_bad_max + 1 entries; more than the device has blocks can never
    // be stored, so a huge allowance does not turn into a huge allocation.
    u64 entries = u64(m_blk_bad_max < m_dev_blocks ? m_blk_bad_max : m_dev_blocks) + 1;
    bool ok = entries <= 0x00FFFFFFu;
    for (u32 s = 0; ok && s < kMaxSockets; ++s) {
        m_bb_table[s] = new (std::nothrow) BadBlkTable[size_t(entries)]();
        ok = m_bb_table[s] != nullptr;
    }
    if (ok) {
        m_bb_list_p = new (std::nothrow) u32[size_t(entries)]();
        ok = m_bb_list_p != nullptr;
    }
    if (!ok) {
        FreeTables();
        ErrorThrow(553, __LINE__, kFile, "Not enough memory for the bad block tables");
    }
    m_bb_capacity = u32(entries);
    for (u32 s = 0; s < kMaxSockets; ++s) m_bb_listed[s] = m_bb_found[s] = 0;

    m_post_count = 0;
    m_initialized = 1;
    if (!LM_Phapi::IsInitialized()) LM_Phapi::Initialize();
    LM_Phapi::m_BBMgr_p = this;
}

// ---------------------------------------------------------------------------
// pages

u32 BadBlockMgr::NumWordsProgPerPageGet(u32, u32) {
    return m_page_size + (m_prog_spare ? m_spare_sz : 0u);
}

u32 BadBlockMgr::NumWordsReadPerPageGet(u32 block, u32 page) {
    return NumWordsProgPerPageGet(block, page);
}

void BadBlockMgr::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                              ImagePageInfo& ipi) {
    mode = DATA_MODE_SHARED;
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    const u64 offset = ImageOffset(block, page);
    const u64 imageBytes = u64(m_user_blocks) * m_pages_per_block * m_page_sz_bytes;
    if (offset >= imageBytes) ErrorThrow(40, __LINE__, kFile, nullptr);
    if (block > NumBlocksProgGet() && block > NumBlocksReadGet())
        ErrorThrow(40, __LINE__, kFile, nullptr);
    // A page number equal to the pages per block would be page 0 of the
    // next block: refuse it rather than hand out the wrong page.
    if (page >= m_pages_per_block) ErrorThrow(40, __LINE__, kFile, nullptr);

    // The page must lie wholly inside the window, which starts at image
    // position (beg_addr_hi:beg_addr).
    const u64 winStart = (u64(ipi.beg_addr_hi) << 32) | ipi.beg_addr;
    if (!ipi.beg_data_p || !ipi.end_data_p || ipi.end_data_p < ipi.beg_data_p)
        ErrorThrow(40, __LINE__, kFile, nullptr);
    if (offset < winStart) ErrorThrow(40, __LINE__, kFile, nullptr);
    const u64 rel = offset - winStart;
    const u64 winBytes = u64(ipi.end_data_p - ipi.beg_data_p) + 1;
    if (rel > winBytes || winBytes - rel < m_page_sz_bytes) ErrorThrow(40, __LINE__, kFile, nullptr);

    u8* p = ipi.beg_data_p + size_t(rel);
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = p;
}

void BadBlockMgr::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) {
    DATA_MODE_E mode = DATA_MODE_SHARED;
    u8* d[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};
    // The base rule, also for schemes that override PageDataGet.
    BadBlockMgr::PageDataGet(block, page, mode, d, ipi);
    data = d[0];
}

// ---------------------------------------------------------------------------
// bad-block tables and checks

int BadBlockMgr::ReportBadBlock(u16 socketMask, u32 block) {
    CheckInitialized(__LINE__);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!(socketMask & (1u << s))) continue;
        if (m_bb_listed[s] <= m_blk_bad_max && m_bb_listed[s] < m_bb_capacity) {
            m_bb_table[s][m_bb_listed[s]].bad_block = block;
            m_bb_table[s][m_bb_listed[s]].repl_block = 0;
            ++m_bb_listed[s];
        }
        if (m_bb_found[s] != 0xFFFFFFFFu) ++m_bb_found[s];
    }
    return 0;
}

int BadBlockMgr::ReportBackBadBlock(u8*) { return 0; }

void BadBlockMgr::NewDevicesNotify() {
    CheckInitialized(__LINE__);
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_bb_table[s])
            for (u32 i = 0; i < m_bb_capacity; ++i) m_bb_table[s][i] = BadBlkTable{0, 0};
        m_bb_listed[s] = 0;
        m_bb_found[s] = 0;
    }
}

bool BadBlockMgr::FailSocketBadBlocks(u32 socket, const char* msg) {
    FlashProgAPI* api = Host();
    if (msg) api->EvtLogPost(msg);
    return !api->SocketFailReport(AlgorithmTypes::DEV_OP_OTHER, u8(1u << socket), 0, 1);
}

bool BadBlockMgr::BadBlocksReadNotify() {
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 n = SocketNumChange(s + 1);
        char msg[96];
        msg[0] = '\0';
        if (m_bb_listed[s] > m_blk_bad_max) {
            // "need" tells the operator how many bad blocks the device really
            // has: all that were found, not the count the table could hold.
            std::snprintf(msg, sizeof msg, "To many bad blocks on Skt%u, need:%u blocks", n,
                          m_bb_found[s]);
            m_bb_listed[s] = m_blk_bad_max;
        } else if (m_bb_table[s]) {
            const u64 rgbEnd = u64(m_rgb_start) + m_rgb_blocks;
            for (u32 i = 0; i < m_bb_listed[s]; ++i) {
                const u32 b = m_bb_table[s][i].bad_block;
                if (b == 0) {
                    std::snprintf(msg, sizeof msg, "Block 0 is bad on Skt%u", n);
                    break;
                }
                if (b >= m_rgb_start && b < rgbEnd) {
                    std::snprintf(msg, sizeof msg,
                                  "Bad block in Required good block area on Skt%u", n);
                    break;
                }
            }
        }
        if (msg[0] && FailSocketBadBlocks(s, msg)) noneLeft = true;
    }
    return noneLeft;
}

void BadBlockMgr::PostBadBlockInfo() {
    ++m_post_count;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        char piece[64];
        std::snprintf(piece, sizeof piece, "Skt%u bad blocks= ", SocketNumChange(s + 1));
        // Grown as needed: block numbers of any width fit.
        std::string text(piece);
        if (!(active & (1u << s))) {
            text += "<disabled> ";
        } else {
            std::snprintf(piece, sizeof piece, "<%2u>", m_bb_found[s]);
            text += piece;
            if (m_bb_found[s] > m_bb_listed[s]) {
                std::snprintf(piece, sizeof piece, " found(only %2u listed)", m_bb_listed[s]);
                text += piece;
            }
        }
        if (m_bb_table[s]) {
            for (u32 i = 0; i < m_bb_listed[s]; ++i) {
                std::snprintf(piece, sizeof piece, " %u,", m_bb_table[s][i].bad_block);
                text += piece;
            }
        }
        MgrLogMsg(text.c_str(), int(text.size()));
    }
}

u32 BadBlockMgr::GetBadBlockTable(u32 socket, u32** list) {
    if (!list) ErrorThrow(32, __LINE__, kFile, "assert failed: pBBTable != NULL");
    if (socket >= kMaxSockets) ErrorThrow(32, __LINE__, kFile, "assert failed: nDUT < MAX_SOCKET_NUM");
    *list = m_bb_list_p;
    if (!m_bb_list_p || !m_bb_table[socket]) return 0;
    for (u32 i = 0; i < m_bb_listed[socket]; ++i) m_bb_list_p[i] = m_bb_table[socket][i].bad_block;
    return m_bb_listed[socket];
}

bool BadBlockMgr::IsListedBad(u32 socket, u32 block) const {
    if (socket >= kMaxSockets || !m_bb_table[socket]) return false;
    for (u32 i = 0; i < m_bb_listed[socket]; ++i)
        if (m_bb_table[socket][i].bad_block == block) return true;
    return false;
}

// ---------------------------------------------------------------------------
// skip translation

u32 BadBlockMgr::SkipBlock(u32 socket, u32 logical, u32 start) const {
    u64 c = logical;
    if (socket >= kMaxSockets || !m_bb_table[socket]) return logical;
    const BadBlkTable* t = m_bb_table[socket];
    const u32 listed = m_bb_listed[socket];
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

void BadBlockMgr::SkipTranslate(u32 logical, u32* phys, u32 start, u16 checkMask,
                                const char* file) const {
    if (!phys) ErrorThrow(32, __LINE__, file, "assert failed: phys != NULL");
    for (u32 s = 0; s < kMaxSockets; ++s) {
        phys[s] = SkipBlock(s, logical, start);
        if (phys[s] >= m_dev_blocks && (checkMask & (1u << s))) ErrorThrow(40, __LINE__, file, nullptr);
    }
}

void BadBlockMgr::BlockNumTranslate_Skip(u32 logical, u32* phys, u32 start) {
    SkipTranslate(logical, phys, start, LM_Phapi::ActiveDUTMaskGet(), kFile);
}

// ---------------------------------------------------------------------------
// byte order and table copies

void BadBlockMgr::BBMgr_SwapEndian(u8* src, u32 length, u8* dst, u8 width) {
    // No source, nothing to read from: refuse even with a destination.
    if (!src) ErrorThrow(553, __LINE__, kFile, "wrong parameters 1\n");
    if (!dst) dst = src;
    if (width == 0) width = u8(m_dev_width);
    if (length == 0) length = m_page_sz_bytes;
    if (width != 8 && width != 16 && width != 32) ErrorThrow(553, __LINE__, kFile, "wrong parameters 2\n");
    if ((width == 16 && (length & 1u)) || (width == 32 && (length & 3u)))
        ErrorThrow(553, __LINE__, kFile, "wrong parameters A\n");
    // Copy first (any overlap), then swap the destination in place.
    if (dst != src) std::memmove(dst, src, length);
    if (width == 16) {
        for (u32 i = 0; i < length; i += 2) {
            u8 t = dst[i];
            dst[i] = dst[i + 1];
            dst[i + 1] = t;
        }
    } else if (width == 32) {
        for (u32 i = 0; i < length; i += 4) {
            u8 t0 = dst[i], t1 = dst[i + 1];
            dst[i] = dst[i + 3];
            dst[i + 1] = dst[i + 2];
            dst[i + 2] = t1;
            dst[i + 3] = t0;
        }
    }
}

void BadBlockMgr::BBTable_Flexmemcpy(u8* dst, u8* src, u32 words, u8 width) {
    if (width == 0) width = u8(m_dev_width);
    if (words == 0) words = m_page_sz;
    if (!dst || !src || (width != 8 && width != 16))
        ErrorThrow(553, __LINE__, kFile, "BBTable_Flexmemcpy Error\n");
    if (width == 16) {
        std::memmove(dst, src, size_t(words) * 2);
    } else {
        // An 8-bit device read through 16-bit words: its byte is the low
        // byte of each word as the word's value, wherever the controller's
        // byte order puts it in memory.
        for (u32 i = 0; i < words; ++i) {
            uint16_t w;
            std::memcpy(&w, src + 2 * size_t(i), sizeof w);
            dst[i] = u8(w);
        }
    }
}

// ---------------------------------------------------------------------------
// settings, sizes and logging

bool BadBlockMgr::SFValueGetPrivate(const char* name, u32* value, u16 line, const char* file) {
    if (!file) file = kFile;
    if (!name || !value) ErrorThrow(32, line, file, "assert failed: name != NULL && value != NULL");
    if (Host()->SFValueGet(name, value)) return true;
    ErrorThrowF(553, line, file, "Missing parameter: %s", name);
}

u32 BadBlockMgr::UserDataSizeCheck(u32 maxBytes) {
    FlashProgAPI* api = Host();
    const char* t = api->JobInfoStrGet(18);
    // Only a plain decimal number is a size; anything else counts as missing
    // rather than as 0 bytes.
    u64 size = 0;
    bool ok = t != nullptr;
    if (ok) {
        while (*t == ' ' || *t == '\t') ++t;
        int digits = 0;
        while (*t >= '0' && *t <= '9' && digits < 19) {
            size = size * 10 + u64(*t - '0');
            ++t;
            ++digits;
        }
        while (*t == ' ' || *t == '\t' || *t == '\r' || *t == '\n') ++t;
        ok = digits > 0 && *t == '\0';
    }
    if (!ok) ErrorThrow(553, __LINE__, kFile, "Missing parameter: User data size");

    const char* msg = nullptr;
    u64 provided = 0, maximum = 0;
    if (m_dev_area_size == 0) {
        if (size > maxBytes) {
            msg = "User data image size exceeds maximum available size";
            provided = size;
            maximum = maxBytes;
        }
    } else {
        const u32 dieData = SatSub(m_die_data_end, m_die_data_start);
        const u32 dieArea = SatSub(m_die_area_end, m_die_area_start);
        if (size > m_dev_area_size) {
            msg = "Whole user data image size exceeds whole maximum available size on the devic";
            provided = size;
            maximum = m_dev_area_size;
        } else if (dieData > dieArea) {
            msg = "User data image size for the Die exceeds maximum available size on the Die";
            provided = dieData;
            maximum = dieArea;
        } else if (dieArea > maxBytes) {
            msg = "User data image size exceeds maximum available size on the Die for the "
                  "requirement of the BadBlockScheme";
            provided = dieArea;
            maximum = maxBytes;
        }
    }
    if (msg)
        ErrorThrowF(41, __LINE__, kFile, "%s (%llu bytes provided, %llu bytes max)", msg,
                    static_cast<unsigned long long>(provided),
                    static_cast<unsigned long long>(maximum));
    return u32(size);
}

void BadBlockMgr::MgrLogMsg(const char* text, int length) {
    if (!text) return;
    FlashProgAPI* api = Host();
    if (length <= 0) {
        api->EvtLogPost(text);
        return;
    }
    const size_t len = strnlen(text, size_t(length));
    if (len <= size_t(kLogPieceChars)) {
        std::string whole(text, len);
        api->EvtLogPost(whole.c_str());
        return;
    }
    // Every character is posted: pieces end after the last comma within
    // their 85 characters, or at 85 characters when there is no comma.
    char piece[kLogPieceChars + 1];
    size_t pos = 0;
    while (pos < len) {
        size_t n = len - pos;
        if (n > size_t(kLogPieceChars)) {
            n = size_t(kLogPieceChars);
            for (size_t j = pos + kLogPieceChars - 1; j > pos; --j) {
                if (text[j] == ',') {
                    n = j - pos + 1;
                    break;
                }
            }
        }
        std::memcpy(piece, text + pos, n);
        piece[n] = '\0';
        api->EvtLogPost(piece);
        pos += n;
    }
}

// ---------------------------------------------------------------------------
// defaults that keep a scheme's answers neutral

void BadBlockMgr::NewImageDataNotify() {}
u32 BadBlockMgr::GetBadBlockMarkOffset() { return m_bb_mark_offset; }
int BadBlockMgr::GetBlocksToMarkBad(int*, u32**, u8*, int*) { return 2; }
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, u32**) {}
bool BadBlockMgr::FillBadBlocksWithZeros() { return false; }
bool BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return false; }
bool BadBlockMgr::HasSpecialBBmark() { return false; }
u16* BadBlockMgr::GetSpecialBBmark() { return nullptr; }
int BadBlockMgr::GetNumBlocksPreProg() { return 0; }
int BadBlockMgr::GetPreProgBlock(u32, u32*) { return -1; }
bool BadBlockMgr::BBMDisturbBlankCheck() { return false; }
int BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }
int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }
int BadBlockMgr::BB_MarkQueryPage(int, int, int&, u16*, u16*) { return 0; }
int BadBlockMgr::BB_MarkAnalyzePageResult(int, int, u16*) { return 0xFF00; }
int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }
int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }
int BadBlockMgr::BB_TableAnalyzeResult(int, u16**) { return 0; }
int BadBlockMgr::BB_TableGetNumPages() { return 0; }
bool BadBlockMgr::BB_GetBadBlockInfo(u8*) { return false; }
int BadBlockMgr::GetPIValue(u32*, u32) { return 0; }
int BadBlockMgr::QueryExpOnChipECCState(int) { return 0; }
bool BadBlockMgr::NeedBBMStyleErase() { return false; }
u32 BadBlockMgr::ErrorBitsAllowedPerSector(int) { return 0xFFFFFFFFu; }
u32 BadBlockMgr::TotallyErrorBitsAllowedInBlock(int) { return 0xFFFFFFFFu; }

// ---------------------------------------------------------------------------
// registry

int BadBlockMgr::AddBBScheme(BBQueryFn query) {
    if (!query) {
        dbgprintf("BadBlockMgr::AddBBScheme null query function\n");
        return -1;
    }
    if (iNumBBQEntries >= kMaxSchemes) {
        dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
        return -1;
    }
    BBQ_Ptrs[iNumBBQEntries++] = query;
    return iNumBBQEntries;
}

void BadBlockMgr::ClearRegistry() {
    for (int i = 0; i < kMaxSchemes; ++i) BBQ_Ptrs[i] = nullptr;
    iNumBBQEntries = 0;
}

BadBlockMgr::BBQueryFn BadBlockMgr::RegisteredAt(int i) {
    return i >= 0 && i < iNumBBQEntries ? BBQ_Ptrs[i] : nullptr;
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BBQueryFn* out) {
    if (!out) return false;
    *out = nullptr;
    for (int i = 0; i < iNumBBQEntries; ++i) {
        void* v = nullptr;
        if (BBQ_Ptrs[i] && BBQ_Ptrs[i](BB_QUERY_UNIQUE_ID, &v) &&
            u32(reinterpret_cast<uintptr_t>(v)) == u32(id)) {
            *out = BBQ_Ptrs[i];
            return true;
        }
    }
    return false;
}

bool BadBlockMgr::BBSchemeGetName(BBQueryFn query, const char** name) {
    if (!name) return false;
    *name = nullptr;
    if (!query) return false;
    void* v = nullptr;
    bool ok = query(BB_QUERY_NAME, &v);
    *name = static_cast<const char*>(v);
    return ok && v != nullptr;
}

bool BadBlockMgr::BBSchemeContruct(BBQueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** out) {
    if (!query || !out) return false;
    void* v = nullptr;
    if (!query(BB_QUERY_CONSTRUCTOR, &v) || !v) return false;
    *out = reinterpret_cast<BBSchemeCtor>(v)(params);
    return true;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* settingName) {
    if (!params) StaticErrorThrow(nullptr, 32, __LINE__, "assert failed: params != NULL");
    FlashProgAPI* api = params->flash_api_p ? params->flash_api_p : LM_Phapi::Api();
    char text[200];
    // The device record's name is copied bounded: a long one is cut, never
    // written past the buffer.
    char name[100];
    std::snprintf(name, sizeof name, "%s", settingName ? settingName : m_spec_func_BB_type);

    u32 value = 0;
    if (!api || !api->SFValueGet(name, &value)) {
        std::snprintf(text, sizeof text, "Missing parameter: %s", name);
        StaticErrorThrow(api, 553, __LINE__, text);
    }
    BBQueryFn query = nullptr;
    if (!GetBBSchemeCallBack(int(value), &query)) {
        std::snprintf(text, sizeof text, "Unsupported %s ID=0x%2X", name, value);
        StaticErrorThrow(api, 553, __LINE__, text);
    }
    const char* display = nullptr;
    if (!BBSchemeGetName(query, &display)) StaticErrorThrow(api, 553, __LINE__, ErrMsgQueryBBScheme);
    std::string line = std::string("Bad blocking scheme = ") + display;
    api->EvtLogPost(line.c_str());

    BadBlockMgr* mgr = nullptr;
    if (!BBSchemeContruct(query, params, &mgr) || !mgr)
        StaticErrorThrow(api, 553, __LINE__, ErrMsgConBBScheme);
    return mgr;
}

int BadBlockMgr::ListSchemes(void (*print)(const char* text)) {
    std::string out(kListHeader);
    out.reserve(kListBufChars);
    for (int i = 0; i < iNumBBQEntries; ++i) {
        BBQueryFn q = BBQ_Ptrs[i];
        if (!q) ExcErrorMsg(32, __LINE__, kFile, "assert failed: fpQuery!=NULL");
        void* name = nullptr;
        void* id = nullptr;
        void* file = nullptr;
        void* ctor = nullptr;
        char line[256];
        if (q(BB_QUERY_NAME, &name) && q(BB_QUERY_UNIQUE_ID, &id) && q(BB_QUERY_FILE_NAME, &file) &&
            q(BB_QUERY_CONSTRUCTOR, &ctor) && name && file) {
            std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n",
                          static_cast<const char*>(name), u32(reinterpret_cast<uintptr_t>(id)),
                          static_cast<const char*>(file));
        } else {
            std::snprintf(line, sizeof line, "%s\n", ErrMsgQueryBBScheme);
        }
        out += line;
        if (out.size() >= kListFlushChars) {
            if (print) print(out.c_str());
            out.clear();
        }
    }
    if (!out.empty() && print) print(out.c_str());
    return iNumBBQEntries;
}

int BadBlockMgr::GetAllBBSchemes() {
    // A chunk is longer than one debug line can carry: hand it on a line at
    // a time so that nothing of the listing is cut.
    return ListSchemes([](const char* text) {
        for (const char* p = text; *p;) {
            const char* end = std::strchr(p, '\n');
            const int n = end ? int(end - p + 1) : int(std::strlen(p));
            dbgprintf("%.*s", n, p);
            p += n;
        }
    });
}
