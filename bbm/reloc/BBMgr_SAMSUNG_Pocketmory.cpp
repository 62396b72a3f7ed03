// Scheme 0x6F "Samsung PocketMory Filesystem" (see BBMgr_SAMSUNG_Pocketmory.h).
#include "reloc/BBMgr_SAMSUNG_Pocketmory.h"

#include <cstdio>
#include <cstring>

#include "ecc/BitPoly.h"
#include "ecc/PolyRemainder.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_SAM_PocketMory.cpp";
// The block map's "no block on this socket": the page is left unprogrammed.
constexpr u32 kNoBlock = 0xFFFFFFFFu;

const char* const kLengthNames[PocketMoryLayout::kParts] = {
    "PocketMory 1 Length", "PocketMory 2 Length", "PocketMory 3 Length", "PocketMory 4 Length",
    "PocketMory 5 Length", "PocketMory 6 Length", "PocketMory 7 Length"};
const char* const kStartNames[PocketMoryLayout::kParts] = {
    "PocketMory 1 Start", "PocketMory 2 Start", "PocketMory 3 Start", "PocketMory 4 Start",
    "PocketMory 5 Start", "PocketMory 6 Start", "PocketMory 7 Start"};
const char* const kEndNames[PocketMoryLayout::kParts] = {
    "PocketMory 1 End", "PocketMory 2 End", "PocketMory 3 End", "PocketMory 4 End",
    "PocketMory 5 End", "PocketMory 6 End", "PocketMory 7 End"};
const char* const kOptionNames[PocketMoryLayout::kParts] = {
    "PocketMory 1 Option", "PocketMory 2 Option", "PocketMory 3 Option", "PocketMory 4 Option",
    "PocketMory 5 Option", "PocketMory 6 Option", "PocketMory 7 Option"};

// (x + 1) times the degree-52 generator of the 4-bit BCH code: 53 parity
// bits, message and parity most significant bit first.
constexpr ecc::PolyRemainder<1, 8> kParity(ecc::BitPoly<54>::from_u64(0x3CF650C4FC8BFDull), false);
constexpr u32 kParityBytes = 7;
constexpr u32 kSector = 512;

void Put16(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
void Put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}
u32 Get16(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8); }

// Partition indices (partition N is index N - 1).
enum : int { kP1 = 0, kToc = 1, kPaired = 2, kFs = 3, kCxt = 4, kRsv = 5, kUser = 6 };
}  // namespace

// ---------------------------------------------------------------------------
// layout

u32 PocketMoryLayout::Banks() const {
    const u32 a = (O[kP1] >> 24) & 0xFu ? 2 : 1;
    const u32 c = (O[kP1] >> 28) & 0xFu ? 2 : 1;
    return a * c;
}

u32 PocketMoryLayout::Planes() const { return (O[kP1] >> 16) & 0xFu ? 2 : 1; }

u32 PocketMoryLayout::Pad(int i) const {
    if (i == kP1) return S[kP1];
    if (i == kUser) return E[kUser] - (S[kUser] + L[kUser]) + 1;
    return S[i] - (S[i - 1] + L[i - 1]);
}

bool PocketMoryLayout::Check(char* msg, size_t size) const {
    for (int i = 0; i < kParts; ++i)
        if (!EndFits(i)) {
            std::snprintf(msg, size, "Partition End Address exceeds device size.");
            return false;
        }
    // The ends the block map works with must be real block numbers.
    for (int i : {kToc, kFs, kRsv, kUser})
        if (E[i] == kAllOnes) {
            std::snprintf(msg, size, "PocketMory %d End must be set for this layout.", i + 1);
            return false;
        }
    // Every logical block of every bank must lie inside the device.
    if (u64(E[kUser]) + 1 > BankBlocks()) {
        std::snprintf(msg, size, "PocketMory 7 End exceeds the bank size of %u blocks.", unsigned(BankBlocks()));
        return false;
    }
    if (BankBlocks() > kBitmapBlocks) {
        std::snprintf(msg, size, "PocketMory bank of %u blocks exceeds the %u blocks of the VFL bitmap.",
                      unsigned(BankBlocks()), unsigned(kBitmapBlocks));
        return false;
    }
    // The gaps between the partitions are the blocks left out of the
    // program range: a partition must end before the next one starts.
    for (int i = 1; i <= kRsv; ++i)
        if (u64(S[i - 1]) + L[i - 1] > S[i]) {
            std::snprintf(msg, size, "PocketMory %d overlaps PocketMory %d.", i, i + 1);
            return false;
        }
    if (S[kUser] < S[kRsv]) {
        std::snprintf(msg, size, "PocketMory 7 starts below PocketMory 6.");
        return false;
    }
    for (int i : {kToc, kFs, kUser})
        if (u64(S[i]) + L[i] > u64(E[i]) + 1) {
            std::snprintf(msg, size, "PocketMory %d Length exceeds its End.", i + 1);
            return false;
        }
    if (E[kRsv] < S[kRsv]) {
        std::snprintf(msg, size, "PocketMory 6 End lies below its Start.");
        return false;
    }
    if (E[kToc] > E[kUser]) {
        std::snprintf(msg, size, "PocketMory 2 End exceeds PocketMory 7 End.");
        return false;
    }
    if (S[kUser] - S[kRsv] > kListEntries) {
        std::snprintf(msg, size, "PocketMory reserved area exceeds %u blocks.", unsigned(kListEntries));
        return false;
    }
    if (S[kRsv] - S[kCxt] > kContextBlocksMax) {
        std::snprintf(msg, size, "PocketMory context area exceeds %u blocks.", unsigned(kContextBlocksMax));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// construction

BBMgr_SAMSUNG_Pocketmory::BBMgr_SAMSUNG_Pocketmory(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                                   u32 blk_bad_max, u32 page_size, u32 spare_size,
                                                   FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                                                   u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                                   u32 dev_area_size, u32 bb_mark_offset)
    : BadBlockMgr(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                  dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                  bb_mark_offset) {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() {
    FlashProgAPI* api = m_flash_api_p;
    if (api) {
        for (u32 s = 0; s < kMaxSockets; ++s) {
            if (m_map[s]) api->MemFree(m_map[s]);
            if (m_page[s]) api->MemFree(m_page[s]);
            for (u32 k = 0; k < 4; ++k)
                if (m_vfl[s][k]) api->MemFree(m_vfl[s][k]);
        }
        if (m_blank) api->MemFree(m_blank);
    }
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n");
}

BadBlockMgr* BBMgr_SAMSUNG_Pocketmory::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_SAMSUNG_Pocketmory>(p, 0);
}

u8* BBMgr_SAMSUNG_Pocketmory::Alloc(u32 bytes) {
    u8* p = static_cast<u8*>(Host()->MemAlloc(bytes));
    if (!p) ErrorThrow(553, __LINE__, kFile, "Allocation of PocketMory buffers failed.");
    return p;
}

u32 BBMgr_SAMSUNG_Pocketmory::SpareBytesNeeded(u32 mainBytes) {
    if (mainBytes == 2048) return 64;
    if (mainBytes == 4096) return 104;
    return 4;
}

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
    FlashProgAPI* api = Host();
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
    BadBlockMgr::Initialize();

    PocketMoryLayout& y = m_layout;
    y.dev_blocks = m_dev_blocks;
    for (int i = 0; i < PocketMoryLayout::kParts; ++i) {
        SFValueGetPrivate(kStartNames[i], &y.S[i], __LINE__, kFile);
        SFValueGetPrivate(kEndNames[i], &y.E[i], __LINE__, kFile);
        SFValueGetPrivate(kLengthNames[i], &y.L[i], __LINE__, kFile);
        SFValueGetPrivate(kOptionNames[i], &y.O[i], __LINE__, kFile);
        if (!y.EndFits(i)) ErrorThrow(553, __LINE__, kFile, "Partition End Address exceeds device size.");
    }
    m_dwTotBankNum = y.Banks();
    dbgprintf("m_dwTotBankNum = %d\n", int(m_dwTotBankNum));
    for (u32 k = 0; k < 4; ++k) {
        m_bankLogical[k] = k < m_dwTotBankNum ? y.BankLogical(k) : 0;
        m_bankPhys[k] = k < m_dwTotBankNum ? y.BankPhys(k) : 0;
    }

    if (m_user_blocks > m_dev_blocks) ErrorThrow(553, __LINE__, kFile, "Image blks exceed device blks");
    char msg[128];
    if (!y.Check(msg, sizeof msg)) ErrorThrow(553, __LINE__, kFile, msg);
    // The generated pages hold the whole record and their parity layout.
    if (m_mainarea_sz_bytes < kVflBytes || m_spare_sz_bytes < SpareBytesNeeded(m_mainarea_sz_bytes))
        ErrorThrow(553, __LINE__, kFile, "Page too small for the PocketMory context page");

    // Program selection: the gaps between the partitions leave it, the
    // context block and the first block of every bank stay in.
    for (int i = PocketMoryLayout::kParts - 1; i >= 0; --i) {
        for (u32 k = 0; k < m_dwTotBankNum; ++k) {
            const u32 start = m_bankLogical[k];
            const u32 pad = y.Pad(i);
            m_dwPad[i] = pad;
            dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", int(k), int(start), i, int(pad));
            for (u32 j = 1; j <= pad; ++j) {
                const u32 b = i == kUser ? start + y.E[kUser] + 1 - j : start + y.S[i] - j;
                api->SectorSelSet(1, b, false);
            }
            api->SectorSelSet(1, start + y.S[kCxt], true);
        }
        // The first block of every bank carries the status page, so each
        // bank's first block stays in, as block 0 does.
        api->SectorSelSet(1, 0, true);
        for (u32 k = 1; k < m_dwTotBankNum; ++k) api->SectorSelSet(1, m_bankLogical[k], true);
    }
    api->SectorSelApply();

    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_map[s]) {
            m_map[s] = reinterpret_cast<u32*>(Alloc(4 * m_dev_blocks));
            std::memset(m_map[s], 0xFF, 4 * size_t(m_dev_blocks));
        }
        if (!m_page[s]) m_page[s] = Alloc(m_page_sz_bytes);
        std::memset(m_page[s], 0xFF, m_page_sz_bytes);
        for (u32 k = 0; k < m_dwTotBankNum; ++k)
            if (!m_vfl[s][k]) {
                m_vfl[s][k] = Alloc(kVflBytes);
                std::memset(m_vfl[s][k], 0xFF, kVflBytes);
            }
    }
    if (!m_blank) m_blank = Alloc(m_page_sz_bytes);
    std::memset(m_blank, 0xFF, m_page_sz_bytes);
}

// ---------------------------------------------------------------------------
// translation and pages

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(u32 logical, u32* phys) {
    for (u32 s = 0; s < kMaxSockets; ++s)
        phys[s] = (m_map[s] && logical < m_dev_blocks) ? m_map[s][logical] : 0xFFFFFFFFu;
}

u32 BBMgr_SAMSUNG_Pocketmory::NumBlocksProgGet() { return m_user_blocks; }

u32 BBMgr_SAMSUNG_Pocketmory::NumBlocksReadGet() { return m_user_blocks; }

u32 BBMgr_SAMSUNG_Pocketmory::MapEntry(u32 s, u32 logical) const {
    return (s < kMaxSockets && m_map[s] && logical < m_dev_blocks) ? m_map[s][logical] : 0xFFFFFFFFu;
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                           ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
    const u32 mainBytes = m_mainarea_sz_bytes;
    for (u32 k = 0; k < m_dwTotBankNum; ++k) {
        const bool status = block == m_bankLogical[k] && page == kStatusPage;
        const bool context = block == m_bankLogical[k] + m_layout.S[kCxt] && page == kContextPage;
        if (!status && !context) continue;
        for (u32 s = 0; s < kMaxSockets; ++s) {
            u8* pg = m_page[s];
            const u8* rec = m_vfl[s][k];
            std::memset(pg, 0xFF, m_page_sz_bytes);
            if (status) {
                std::memcpy(pg, rec + kVflStatus, 4);
            } else {
                std::memset(pg, 0x00, mainBytes);
                std::memcpy(pg, rec, kVflBytes);
            }
            MakeSpareData(pg, pg + mainBytes, mainBytes, m_spare_sz_bytes, status ? 0 : 1);
            data[s] = pg;
        }
        mode = DATA_MODE_PER_SOCKET;
        return;
    }
    // An erased image page is left unprogrammed.
    if (mode == DATA_MODE_SHARED && data[0] && std::memcmp(data[0], m_blank, m_page_sz_bytes) == 0)
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = nullptr;
}

// ---------------------------------------------------------------------------
// power-up

int BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(u32 block, u32 socket) const {
    return IsListedBad(socket, block) ? 0 : 1;
}

bool BBMgr_SAMSUNG_Pocketmory::Fail(u32 s, const char* msg) { return FailSocketBadBlocks(s, msg); }

bool BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    char msg[96];
    for (u32 s = 0; s < kMaxSockets; ++s)
        for (u32 k = 0; k < m_dwTotBankNum; ++k) {
            if (CheckInitialBad(m_bankPhys[k], s)) continue;
            std::snprintf(msg, sizeof msg, "System block is bad, %d bad block in socket %d \n", int(m_bankPhys[k]),
                          int(SocketNumChange(s + 1)));
            if (Fail(s, msg)) noneLeft = true;
        }
    if (noneLeft) return true;
    // Only the system blocks decide the power-up; the sockets MapBlocks
    // fails are out of the job by its own reports.
    MapBlocks();
    return false;
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs() {
    const PocketMoryLayout& y = m_layout;
    const u32 planes = y.Planes();
    const u32 bankBlocks = y.BankBlocks();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        m_listFull[s] = false;
        for (u32 k = 0; k < m_dwTotBankNum; ++k) {
            u8* r = m_vfl[s][k];
            if (!r) continue;
            const u32 base = m_bankPhys[k];
            Put32(r + kVflBank, k);
            for (u32 i = 0; i < 10; ++i) Put16(r + kVflUserStarts + 2 * i, y.S[kUser] / planes + i);
            std::memset(r + 24, 0xFF, 110);
            Put16(r + 134, 0);
            Put32(r + 136, 0xFFFFFFFFu);
            Put32(r + kVflSelector, 3);
            Put16(r + kVflCount, 0);
            Put16(r + 146, 0);
            Put16(r + 148, 0);
            Put16(r + kVflPlaneCount, 0);
            u8* list = r + kVflList;
            u8* bitmap = r + kVflBitmap;
            u8* status = r + kVflStatus;
            std::memset(list, 0x00, 2 * PocketMoryLayout::kListEntries);
            std::memset(bitmap, 0xFF, kVflStatus - kVflBitmap);
            std::memset(status, 0xFF, 4);

            u32 n = 0;
            for (u32 b = y.S[kRsv]; b < y.S[kUser]; ++b) {
                const bool bad = Bad(s, base + b);
                Put16(list + 2 * (b - y.S[kRsv]), bad ? 0xFFFFu : 0u);
                if (bad) ++n;
            }
            u32 i = 0;
            auto listed = [&](u32 b) {
                ++n;
                if (i < PocketMoryLayout::kListEntries)
                    Put16(list + 2 * i++, b);
                else
                    m_listFull[s] = true;
                bitmap[b / 64] = u8(bitmap[b / 64] & ~(0x80u >> ((b / 8) & 7u)));
            };
            for (u32 b = y.S[kFs]; b < y.S[kCxt]; ++b)
                if (Bad(s, base + b)) listed(b);
            for (u32 b = y.S[kCxt]; b < y.S[kRsv]; b += planes) {
                const bool bad = Bad(s, base + b);
                status[(b - y.S[kCxt]) / 2] = bad ? 1 : 0;
                if (bad) ++n;
            }
            // The user area runs to the end of the bank's own blocks.
            for (u32 b = y.S[kUser]; b < bankBlocks; ++b)
                if (Bad(s, base + b)) listed(b);
            Put16(r + kVflCount, n);
            Put16(r + kVflPlaneCount, planes == 1 ? n : n - n / 2);
        }
    }
}

u32 BBMgr_SAMSUNG_Pocketmory::ContextBlock(u32 s, u32 k, u32 a) const {
    const PocketMoryLayout& y = m_layout;
    const u32 c = y.S[kCxt] + a;
    if (c < y.S[kRsv] && !Bad(s, m_bankPhys[k] + c)) return c;
    // Status byte a holds the state of the last block the context pass
    // gave it: that block is good.
    u32 vouched = c;
    for (u32 b = y.S[kCxt]; b < y.S[kRsv]; b += y.Planes())
        if ((b - y.S[kCxt]) / 2 == a) vouched = b;
    return vouched;
}

void BBMgr_SAMSUNG_Pocketmory::ReplaceFromReserve(u32 s, u32 start, u32 length, bool& noneLeft, bool& reported,
                                                  ReserveTaken& taken) {
    const PocketMoryLayout& y = m_layout;
    u32* map = m_map[s];
    char msg[96];
    for (u64 m = start; m <= u64(start) + length; m += 2)
        for (u32 k = 0; k < m_dwTotBankNum; ++k)
            for (u32 d = 0; d < 2; ++d) {
                const u64 b = m + d;
                // Blocks past the bank's last logical block belong to the next bank.
                if (b > y.E[kUser]) continue;
                const u32 base = m_bankPhys[k];
                u32 phys = base + u32(b);
                if (Bad(s, phys)) {
                    const u8* list = m_vfl[s][k] + kVflList;
                    bool found = false;
                    u32 entry = 0;
                    for (u32 i = 0; i < PocketMoryLayout::kListEntries; ++i)
                        if (Get16(list + 2 * i) == b) {
                            phys = base + y.S[kRsv] + i;
                            entry = i;
                            found = true;
                            break;
                        }
                    // An image block must land on a good block of the
                    // reserve, not on a bad one or in the user area.
                    const bool image = b < u64(start) + length;
                    const bool usable = found && !Bad(s, phys) && phys < base + y.S[kUser];
                    if (image && !reported && !usable) {
                        std::snprintf(msg, sizeof msg, "No good reserved block for bad block %d on DUT%d \n",
                                      int(base + b), int(SocketNumChange(s + 1)));
                        if (Fail(s, msg)) noneLeft = true;
                        reported = true;
                    }
                    // Nothing is written to a bad block or over another area.
                    if (!usable) phys = kNoBlock;
                    else taken[k][entry] = true;
                }
                map[m_bankLogical[k] + b] = phys;
            }
}

void BBMgr_SAMSUNG_Pocketmory::MapSocket(u32 s, bool& noneLeft) {
    const PocketMoryLayout& y = m_layout;
    u32* map = m_map[s];
    if (!map) return;
    const BadBlkTable* t = m_bb_table[s];
    const u32 listed = t ? m_bb_listed[s] : 0;
    const u32 bankBlocks = y.BankBlocks();
    const int sock = int(SocketNumChange(s + 1));
    char msg[96];

    std::memset(map, 0xFF, 4 * size_t(m_dev_blocks));
    for (u32 k = 0; k < m_dwTotBankNum; ++k)
        for (u32 m = 0; m < bankBlocks; ++m) map[m_bankLogical[k] + m] = m_bankPhys[k] + m;

    // Capacities, each bank counted on its own blocks.
    auto count = [&](u32 k, u32 from, u32 to) {
        u32 n = 0;
        for (u32 i = 0; i < listed; ++i) {
            const u64 b = t[i].bad_block;
            if (b >= u64(m_bankPhys[k]) + from && b <= u64(m_bankPhys[k]) + to) ++n;
        }
        return n;
    };
    bool tocFailed = false;
    for (u32 k = 0; k < m_dwTotBankNum && !tocFailed; ++k) {
        const long long room = (long long)y.E[kToc] - y.S[kToc] - y.L[kToc] + 1;
        if (room < (long long)count(k, y.S[kToc], y.E[kToc])) {
            std::snprintf(msg, sizeof msg, "Not enough blocks in TOC on DUT%d \n", sock);
            if (Fail(s, msg)) noneLeft = true;
            tocFailed = true;
        }
    }
    for (u32 k = 0; k < m_dwTotBankNum; ++k) {
        const u32 n = count(k, y.S[kFs], y.E[kFs]) + count(k, y.S[kUser], y.E[kUser]);
        if (y.E[kRsv] - y.S[kRsv] < n) {
            std::snprintf(msg, sizeof msg, "Not enough blocks in VFS reserved area on DUT%d \n", sock);
            if (Fail(s, msg)) noneLeft = true;
            break;
        }
    }
    if (m_listFull[s]) {
        std::snprintf(msg, sizeof msg, "Too many bad blocks for the VFL context on DUT%d \n", sock);
        if (Fail(s, msg)) noneLeft = true;
    }

    // TOC: its first logical block on the first good block of the area.
    for (u32 k = 0; k < m_dwTotBankNum; ++k) {
        u32 j = y.S[kToc];
        while (j < y.E[kToc] && Bad(s, m_bankPhys[k] + j)) ++j;
        map[m_bankLogical[k] + y.S[kToc]] = m_bankPhys[k] + j;
        // The whole TOC area bad: the TOC would land on a bad block.  A TOC
        // of several blocks: the moved first block must not land on a block
        // that holds another TOC block, or both would be written to it.  An
        // area whose end reaches into the paired area: the TOC must not
        // move onto a block of that area for the same reason.
        const bool shared = j != y.S[kToc] && (u64(j) < u64(y.S[kToc]) + y.L[kToc] || j >= y.S[kPaired]);
        if (Bad(s, m_bankPhys[k] + j) || shared) {
            map[m_bankLogical[k] + y.S[kToc]] = kNoBlock;
            if (tocFailed) continue;
            tocFailed = true;
            std::snprintf(msg, sizeof msg, "Not enough blocks in TOC on DUT%d \n", sock);
            if (Fail(s, msg)) noneLeft = true;
        }
    }

    // Paired area (bank 0): the good pairs packed from S3 upward.  A pair
    // that reaches into partition 4 keeps its place: moved down it would
    // share a block with partition 4.
    u64 w = y.S[kPaired];
    for (u64 m = y.S[kPaired]; m <= u64(y.S[kPaired]) + y.L[kPaired]; m += 2) {
        if (m + 1 >= y.S[kFs] && w != m) break;
        if (m + 1 > y.E[kUser]) break;
        if (Bad(s, u32(m)) || Bad(s, u32(m + 1))) continue;
        map[w] = u32(m);
        map[w + 1] = u32(m + 1);
        w += 2;
    }
    if (w < u64(y.S[kPaired]) + y.L[kPaired]) {
        std::snprintf(msg, sizeof msg, "Not enough good block pairs in paired area on DUT%d \n", sock);
        if (Fail(s, msg)) noneLeft = true;
    }

    bool reported = false;
    ReserveTaken taken = {};
    ReplaceFromReserve(s, y.S[kFs], y.L[kFs], noneLeft, reported, taken);

    // Context block: the first good pair of the context area.
    for (u32 k = 0; k < m_dwTotBankNum; ++k) {
        u8* rec = m_vfl[s][k];
        const u8* status = rec + kVflStatus;
        u32 a = 0;
        while (a < 4 && status[a] != 0) ++a;
        const u32 c = y.S[kCxt];
        // A context area of several image blocks: the record's block must
        // not be one that holds another of them, or both would be written
        // to it.
        const u32 cb = a < 4 ? ContextBlock(s, k, a) : c;
        const bool shared = cb != c && u64(cb) < u64(c) + y.L[kCxt];
        if (a < 4) {
            Put32(rec + kVflSelector, (a + 3) & 3u);
            map[m_bankLogical[k] + c] = shared ? kNoBlock : m_bankPhys[k] + cb;
        }
        if (shared || (a >= 4 && Bad(s, m_bankPhys[k] + c))) {
            std::snprintf(msg, sizeof msg, "No good VFL context block in bank %d on DUT%d \n", int(k), sock);
            if (Fail(s, msg)) noneLeft = true;
        }
    }

    ReplaceFromReserve(s, y.S[kUser], y.L[kUser], noneLeft, reported, taken);

    // The reserve's own blocks stay in the program selection (an image
    // normally holds them erased).  A reserve block that now carries a
    // replaced block must not be written again from its own image block,
    // or only the later of the two would survive: on this socket that
    // image block has no place.
    for (u32 k = 0; k < m_dwTotBankNum; ++k)
        for (u32 i = 0; i < PocketMoryLayout::kListEntries; ++i)
            if (taken[k][i]) map[m_bankLogical[k] + y.S[kRsv] + i] = kNoBlock;
}

bool BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
    MakeVFLCxtLs();
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) MapSocket(s, noneLeft);
    return noneLeft;
}

// ---------------------------------------------------------------------------
// spare parity

void BBMgr_SAMSUNG_Pocketmory::enc_reg(const u8* data, u8* parity) {
    auto st = kParity.start();
    kParity.update(st, data, kSector);
    kParity.msb_first(st, parity, kParityBytes);
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(const u8* main, u8* spare, u32 mainBytes, u32 spareBytes, int tag) {
    if (spareBytes < 4) return;
    spare[0] = 0xFF;
    spare[1] = 0x00;
    spare[2] = 0xFF;
    spare[3] = 0xFF;
    u32 first, copied;  // first sector parity in W, bytes of W copied to the spare
    if (mainBytes == 2048) {
        first = 12;
        copied = 44;
    } else if (mainBytes == 4096) {
        first = 20;
        copied = 84;
    } else {
        return;
    }
    if (spareBytes < 4 + copied + 2 * (kParityBytes + 1)) return;
    u8 w[kSector];
    std::memset(w, 0xFF, sizeof w);
    w[4] = tag ? 0x00 : 0xFF;
    for (u32 j = 0; j < mainBytes / kSector; ++j) {
        enc_reg(main + kSector * j, w + first + 8 * j);
        w[first + 8 * j + kParityBytes] = 0x00;
    }
    std::memcpy(spare + 4, w, copied);
    u8* own = spare + 4 + copied;
    enc_reg(w, own);
    own[kParityBytes] = 0x00;
    std::memcpy(own + kParityBytes + 1, own, kParityBytes + 1);
}

BB_SCHEME_REGISTER(0x6F, "Samsung PocketMory Filesystem", "BBMgr_SAM_PocketMory.cpp", BBMgr_SAMSUNG_Pocketmory)
