#include "cust/Voicemate2Mgmt.h"

#include <cstdio>

#include "os/ose.h"

namespace {
const char kSignature[] = "Voicemate2";  // 10 characters, no terminating zero
constexpr u32 kSignatureBytes = 10;
constexpr u32 kOfsFixedEntries = 10;
constexpr u32 kOfsEcc1 = 124;
constexpr u32 kOfsGroupEntries = 128;
constexpr u32 kOfsEcc2 = 252;
constexpr u32 kOfsBadList = 256;

void PutBE(u8* p, u32 v) {
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
}

// Parity of one byte.
u32 do_parity_ecc(u32 b) {
    b ^= b >> 4;
    b ^= b >> 2;
    b ^= b >> 1;
    return b & 1u;
}

// Parity of the XOR of the bytes whose index has bit k equal to set.
u32 do_ecc_while(const u8* bytes, u32 length, u32 k, u32 set) {
    u32 x = 0;
    for (u32 i = 0; i < length; ++i)
        if (((i >> k) & 1u) == set) x ^= bytes[i];
    return do_parity_ecc(x);
}

// The six column bits of the XOR of all bytes, in bits 16 .. 21.
u32 calculate_ecc_column(u32 x) {
    auto b = [x](unsigned k) { return (x >> k) & 1u; };
    u32 r = 0;
    r |= (b(0) ^ b(2) ^ b(4) ^ b(6)) << 16;
    r |= (b(1) ^ b(3) ^ b(5) ^ b(7)) << 17;
    r |= (b(0) ^ b(1) ^ b(4) ^ b(5)) << 18;
    r |= (b(2) ^ b(3) ^ b(6) ^ b(7)) << 19;
    r |= (b(0) ^ b(1) ^ b(2) ^ b(3)) << 20;
    r |= (b(4) ^ b(5) ^ b(6) ^ b(7)) << 21;
    return r;
}
}  // namespace

Voicemate2Mgmt::Voicemate2Mgmt(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                               u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                               u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                               u32 dev_area_size, u32 bb_mark_offset, const char* file)
    : BBMgr_Skip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                 dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                 bb_mark_offset),
      m_dwRunStart{},
      m_dwGroupPair{},
      m_groups(0),
      m_G0(0),
      m_groupSlot0(0),
      m_slots(0),
      m_file(file),
      m_pMgmtPage{},
      m_pWorkBuf(nullptr),
      m_dwMainBytes(m_mainarea_sz_bytes),
      m_dwSpareBytes(m_spare_sz_bytes),
      m_dwPageBytes(m_page_sz_bytes),
      m_blockBytes(m_page_sz_bytes * m_pages_per_block) {}

Voicemate2Mgmt::~Voicemate2Mgmt() {
    FlashProgAPI* api = m_flash_api_p;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (api && m_pMgmtPage[s]) api->MemFree(m_pMgmtPage[s]);
        m_pMgmtPage[s] = nullptr;
    }
    // The work buffer is the host's.
    m_pWorkBuf = nullptr;
}

u32 Voicemate2Mgmt::tools_calculate_ecc(const u8* bytes, u32 length) {
    if (length > 128) length = 128;
    u32 x = 0;
    for (u32 i = 0; i < length; ++i) x ^= bytes[i];
    // Index bits that the length reaches: 7 for 128 bytes, 2 for 4.
    const u32 lines = length <= 4 ? 2 : 7;
    u32 r = 0;
    for (u32 k = 0; k < lines; ++k) {
        r |= do_ecc_while(bytes, length, k, 0) << (2 * k);
        r |= do_ecc_while(bytes, length, k, 1) << (2 * k + 1);
    }
    return r | calculate_ecc_column(x);
}

void Voicemate2Mgmt::Store_Address_Into_Managment_Block(u32 socket, u32 entry, u32 block) {
    u32 off;
    if (entry < 100) off = kOfsFixedEntries + 4 * entry;
    else if (entry < 200) off = kOfsGroupEntries + 4 * (entry - 100);
    else off = kOfsBadList + 4 * (entry - 200);
    u8* page = m_pMgmtPage[socket];
    if (!page || off + 4 > m_dwMainBytes) ErrorThrow(32, __LINE__, m_file, "assert failed: management entry in page");
    PutBE(page + off, block * BlockBytesMain());
}

void Voicemate2Mgmt::Store_ECC_Into_Managment_Block(u32 socket, u32 second, u32 value) {
    PutBE(m_pMgmtPage[socket] + (second ? kOfsEcc2 : kOfsEcc1), value);
}

u32 Voicemate2Mgmt::FirstGood(u32 s, u32 x) const {
    while (x < m_dev_blocks && IsListedBad(s, x)) ++x;
    if (x >= m_dev_blocks) ErrorThrow(40, __LINE__, m_file, nullptr);
    return x;
}

u32 Voicemate2Mgmt::FirstRun(u32 s, u32 x, u32 n) const {
    for (;;) {
        if (u64(x) + n > m_dev_blocks) ErrorThrow(40, __LINE__, m_file, nullptr);
        u32 next = x;
        for (u32 b = x; b < x + n; ++b)
            if (IsListedBad(s, b)) next = b + 1;
        if (next == x) return x;
        x = next;
    }
}

void Voicemate2Mgmt::SkipClip(u32 logical, u32* phys, u32 from, u32 clip) {
    BBMgr_Skip::BlockNumTranslate(logical, phys, from);
    for (u32 s = 0; s < kMaxSockets; ++s)
        if (phys[s] > clip) phys[s] = clip;
}

void Voicemate2Mgmt::LoadSlot(u32 slot, u32 logical) {
    FlashProgAPI* api = Host();
    const u64 offset = u64(logical) * m_blockBytes;
    if (offset > 0xFFFFFFFFu) ErrorThrow(553, __LINE__, m_file, "Voicemate2 table block beyond the image addresses");
    u8* dst = Slot(slot);
    void* got = dst;
    const u32 n = api->ImageDataGet(u32(offset), &got, m_blockBytes);
    // A table block must be in the image whole: the sockets' copies are
    // built from it.
    if (n < m_blockBytes || !got)
        ErrorThrowF(553, __LINE__, m_file, "Voicemate2 table block %u missing in data file", unsigned(logical));
    if (got != dst) std::memmove(dst, got, m_blockBytes);
}

void Voicemate2Mgmt::Initialize() {
    FlashProgAPI* api = Host();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (!m_pMgmtPage[s]) m_pMgmtPage[s] = static_cast<u8*>(api->MemAlloc(m_dwPageBytes));
        if (!m_pMgmtPage[s]) ErrorThrow(32, __LINE__, m_file, "assert failed: m_pMgmtPage");
    }
    SetUpLayout();
    // The language groups must lie above the fixed area, and every byte
    // address (block x main-area bytes of a block) must fit 32 bits.
    if (m_G0 < MinGroupBase() || u64(m_G0) + u64(m_groups) * kGroupBlocks > m_dev_blocks)
        ErrorThrow(553, __LINE__, m_file, "Device too small for the Voicemate2 layout");
    if (u64(m_dev_blocks) * BlockBytesMain() > 0xFFFFFFFFu)
        ErrorThrow(553, __LINE__, m_file, "Device too large for the Voicemate2 byte addresses");
    // The bad-block list must fit the management page's main area.
    if (u64(kOfsBadList) + 4u * u64(m_blk_bad_max) > m_dwMainBytes)
        ErrorThrow(553, __LINE__, m_file, "Too many bad blocks allowed for the Voicemate2 management page");

    void* wb = nullptr;
    const u32 have = api->WorkBufGet(&wb);
    if (!wb || u64(have) < u64(m_slots) * m_blockBytes)
        ErrorThrow(545, __LINE__, m_file, "Work buffer too small for the Voicemate2 table blocks");
    m_pWorkBuf = static_cast<u8*>(wb);
    for (u32 k = 0; k < NumFixedSlots(); ++k) LoadSlot(FixedSlotAt(k).imageSlot, FixedSlotAt(k).logical);
    static const u32 kHeld[6] = {0, 1, 2, 3, 68, 69};
    for (u32 i = 0; i < m_groups; ++i)
        for (u32 j = 0; j < 6; ++j) LoadSlot(m_groupSlot0 + 30 * i + j, m_G0 + kGroupBlocks * i + kHeld[j]);

    api->SectorSelSet(1, 65, true);
    api->SectorSelApply();
    BBMgr_Skip::Initialize();
}

u32 Voicemate2Mgmt::NumBlocksProgGet() { return m_dev_blocks; }

u32 Voicemate2Mgmt::NumBlocksReadGet() { return NumBlocksProgGet(); }

void Voicemate2Mgmt::NewDevicesNotify() {
    BBMgr_Skip::NewDevicesNotify();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        if (m_pMgmtPage[s]) {
            std::memset(m_pMgmtPage[s], 0xFF, m_dwPageBytes);
            std::memcpy(m_pMgmtPage[s], kSignature, kSignatureBytes);
            StoreConstantEntries(s);
        }
    }
    if (!m_pWorkBuf) return;
    for (u32 k = 0; k < NumFixedSlots(); ++k)
        for (u32 s = 0; s < kMaxSockets; ++s) std::memcpy(FixedCopy(k, s), Slot(FixedSlotAt(k).imageSlot), m_blockBytes);
    for (u32 i = 0; i < m_groups; ++i)
        for (u32 j = 0; j < 6; ++j) {
            const u32 img = m_groupSlot0 + 30 * i + j;
            for (u32 s = 0; s < kMaxSockets; ++s) std::memcpy(Slot(img + 6 * (s + 1)), Slot(img), m_blockBytes);
        }
}

bool Voicemate2Mgmt::BadBlocksReadNotify() {
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    CheckInitialized(__LINE__);
    if (!m_pWorkBuf) ErrorThrow(32, __LINE__, m_file, "assert failed: m_pWorkBuf");
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u8* page = m_pMgmtPage[s];
        FindFixedRuns(s);
        std::memset(page + kOfsEcc1, 0xFF, 4);
        Store_ECC_Into_Managment_Block(s, 0, tools_calculate_ecc(page, 128));
        for (u32 i = 0; i < m_groups; ++i) {
            const u32 g = m_G0 + kGroupBlocks * i;
            const u32 p1 = FirstRun(s, g, 2);
            const u32 p2 = FirstRun(s, p1 + 2, 2);
            const u32 d1 = FirstGood(s, g + 68);
            m_dwGroupPair[s][2 * i] = p1;
            m_dwGroupPair[s][2 * i + 1] = p2;
            Store_Address_Into_Managment_Block(s, 100 + 6 * i, p1);
            Store_Address_Into_Managment_Block(s, 101 + 6 * i, p2);
            Store_Address_Into_Managment_Block(s, 102 + 6 * i, g + 68);
            Store_Address_Into_Managment_Block(s, 103 + 6 * i, d1);
            Store_Address_Into_Managment_Block(s, 104 + 6 * i, FirstGood(s, d1 + 1));
            Store_Address_Into_Managment_Block(s, 105 + 6 * i, g + kGroupBlocks);
        }
        std::memset(page + kOfsEcc2, 0xFF, 4);
        Store_ECC_Into_Managment_Block(s, 1, tools_calculate_ecc(page + 128, 128));
        for (u32 k = 0; k < m_bb_listed[s]; ++k) Store_Address_Into_Managment_Block(s, 200 + k, m_bb_table[s][k].bad_block);
    }

    // The groups' address tables: blocks 0, 1 and 68 of a group, their
    // check words in blocks 2, 3 and 69.
    for (u32 i = 0; i < m_groups; ++i) {
        static const u32 kTable[3] = {0, 1, 4};
        static const u32 kEcc[3] = {2, 3, 5};
        for (u32 t = 0; t < 3; ++t) {
            const u32 img = m_groupSlot0 + 30 * i;
            u8* tab[kMaxSockets];
            u8* ecc[kMaxSockets];
            for (u32 s = 0; s < kMaxSockets; ++s) {
                tab[s] = Slot(img + 6 * (s + 1) + kTable[t]);
                ecc[s] = Slot(img + 6 * (s + 1) + kEcc[t]);
            }
            PatchTable(Slot(img + kTable[t]), tab, ecc, [this](u32 c, u32* phys) { BlockNumTranslate(c, phys); });
        }
    }
    PatchFixedTables();
    return false;
}

void Voicemate2Mgmt::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, m_file, "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, m_file, nullptr);
    if (logical < m_G0 || logical >= m_G0 + m_groups * kGroupBlocks) {
        FixedTranslate(logical, phys);
        return;
    }
    const u32 i = (logical - m_G0) / kGroupBlocks;
    const u32 g = m_G0 + kGroupBlocks * i;
    const u32 off = logical - g;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        const u32 p1 = m_dwGroupPair[s][2 * i], p2 = m_dwGroupPair[s][2 * i + 1];
        u32 p;
        if (off < 2) {
            p = p1 + off;
        } else if (off < 4) {
            p = p2 + off - 2;
        } else if (off < 68) {
            p = SkipBlock(s, p2 + 2 + (off - 4), p2 + 2);
            if (p >= g + 68) p = g + 67;
        } else {
            p = SkipBlock(s, logical, g + 68);
            if (p >= g + kGroupBlocks) p = g + kGroupBlocks - 1;
        }
        phys[s] = p;
    }
}

bool Voicemate2Mgmt::HeldSlot(u32 logical, u32 s, u32* socketSlot) const {
    for (u32 k = 0; k < NumFixedSlots(); ++k)
        if (FixedSlotAt(k).logical == logical) {
            *socketSlot = FixedSlotAt(k).socketSlot0 + 2 * s;
            return true;
        }
    if (logical < m_G0 || logical >= m_G0 + m_groups * kGroupBlocks) return false;
    const u32 i = (logical - m_G0) / kGroupBlocks;
    const u32 off = logical - m_G0 - kGroupBlocks * i;
    u32 j;
    if (off < 4) j = off;
    else if (off == 68 || off == 69) j = off - 64;
    else return false;
    *socketSlot = m_groupSlot0 + 30 * i + 6 * (s + 1) + j;
    return true;
}

void Voicemate2Mgmt::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    BBMgr_Skip::PageDataGet(block, page, mode, data, ipi);
    if (page == 0 && (block == 0 || block == 65)) {
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s) data[s] = m_pMgmtPage[s];
        return;
    }
    u32 slot = 0;
    if (!m_pWorkBuf || !HeldSlot(block, 0, &slot)) return;
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        HeldSlot(block, s, &slot);
        data[s] = Slot(slot) + u64(page) * m_dwPageBytes;
    }
}
