#include "qmp/BBMgr_MPF_BTTS.h"

#include <cstring>

#include "BigEndian.h"
#include "ecc/Bch8Ecc.h"
#include "ecc/Crc.h"
#include "os/ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_MPF_BTSS";
const u8 kRecordSignature[4] = {0xBA, 0xDD, 0xB1, 0x0C};
const u8 kStatSignature[4] = {'S', 'T', 'A', 'T'};
// Bad block numbers are 16-bit in the record.
constexpr u32 kMaxDeviceBlocks = 0x10000;

// One table row per byte: small enough for the controller's data cache.
constexpr ecc::Crc<1> kCrc(ecc::CrcModel{16, 0x8005, 0x4F4E, false, false, 0});

}  // namespace

const QmpTraits& BBMgr_MPF_BTTS::DefaultTraits() {
    static const QmpTraits t = [] {
        QmpTraits r = GenericTraits(kFile);
        r.names.attribute = "QMP Partition %d Attribute";
        return r;
    }();
    return t;
}

BBMgr_MPF_BTTS::~BBMgr_MPF_BTTS() {
    // The work buffer is the host's; the maps go with the base.
    dbgprintf("BBMgr_MPF_BTTS: dtor\n");
}

BadBlockMgr* BBMgr_MPF_BTTS::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_MPF_BTTS>(p, 0);
}

bool BBMgr_MPF_BTTS::HasSpecialBBmark() { return false; }

u16* BBMgr_MPF_BTTS::GetSpecialBBmark() { return nullptr; }

void BBMgr_MPF_BTTS::BuildMarkTable() {}

// Not BBMgr_QmpBase::Initialize: block 0 joins the range and the work
// buffer is checked before the maps are taken, and there is no mark table.
void BBMgr_MPF_BTTS::Initialize() {
    // The record has room for 1020 block numbers in its main area; a socket
    // with more bad blocks fails the base check "To many bad blocks".
    if (m_blk_bad_max > kMaxRecordBlocks) m_blk_bad_max = kMaxRecordBlocks;
    if (m_dwMainBytes != kMainBytes || m_spare_sz_bytes < kMinSpareBytes)
        ErrorThrowF(553, __LINE__, kFile,
                    "The bad block records need 2048 main and %u spare bytes per page, the device has %u + %u.",
                    unsigned(kMinSpareBytes), unsigned(m_dwMainBytes), unsigned(m_spare_sz_bytes));
    if (m_dev_blocks > kMaxDeviceBlocks)
        ErrorThrowF(553, __LINE__, kFile, "The bad block record holds 16-bit block numbers, the device has %u blocks.",
                    unsigned(m_dev_blocks));

    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    m_qmp.Bind(api, m_dev_blocks, kFile);
    m_qmp.ReadSettings(*this, m_traits.partitions, m_traits.names);
    CheckPartitions();
    // Exactly the image blocks, and block 0 for the records.
    m_qmp.SelectImageBlocksOnly();
    api->SectorSelSet(1, 0, true);
    api->SectorSelApply();

    void* buf = nullptr;
    m_dwWorkBufSize = api->WorkBufGet(&buf);
    m_pWorkBuf = static_cast<u8*>(buf);
    // Two pages per socket; pages with more than 64 spare bytes need more
    // than the classic 16896 bytes.
    const u64 need = u64(8) * m_dwPageBytes > kWorkBufMin ? u64(8) * m_dwPageBytes : u64(kWorkBufMin);
    if (!m_pWorkBuf || m_dwWorkBufSize < need)
        ErrorThrow(545, __LINE__, kFile, "Work Space not large enough, check Database !!!");
    m_qmp.AllocMaps();
}

bool BBMgr_MPF_BTTS::MapBlocks() {
    const bool noneLeft = BBMgr_QmpBase::MapBlocks();
    for (u32 s = 0; s < kMaxSockets; ++s)
        if (m_qmp.m_dwBlockMap[s] && m_qmp.m_dwBlockMap[s][0] == QmpPartition::kNoBlock)
            m_qmp.m_dwBlockMap[s][0] = 0;
    return noneLeft;
}

bool BBMgr_MPF_BTTS::BadBlocksReadNotify() {
    bool noneLeft = BadBlockMgr::BadBlocksReadNotify();
    if (!noneLeft) noneLeft = MapBlocks();
    SetWorkSpace_FF();
    for (u32 s = 0; s < kMaxSockets; ++s) BuildPages(s);
    return noneLeft;
}

void BBMgr_MPF_BTTS::SetWorkSpace_FF() {
    if (m_pWorkBuf) std::memset(m_pWorkBuf, 0xFF, m_dwWorkBufSize);
}

void BBMgr_MPF_BTTS::PutWordIntoWorkspace(unsigned short word, u32 offset) {
    if (!m_pWorkBuf || u64(offset) + 2 > m_dwWorkBufSize)
        ErrorThrow(32, __LINE__, kFile, "assert failed: offset < m_dwWorkBufSize");
    be::Put16(m_pWorkBuf + offset, word);
}

unsigned short BBMgr_MPF_BTTS::CalcCRC(const unsigned char* data, u32 length) {
    const u16 reg = u16(kCrc.compute(data, length));
    return u16((reg << 8) | (reg >> 8));
}

void BBMgr_MPF_BTTS::Compute512_ECC_TYPE_18(const unsigned char* data, unsigned char* parity) {
    ecc::bch8_parity_normal(data, kSectorBytes, parity);
}

void BBMgr_MPF_BTTS::CalcECC(const unsigned char* main, unsigned char* spare) {
    for (u32 i = 0; i < kMainBytes / kSectorBytes; ++i)
        Compute512_ECC_TYPE_18(main + kSectorBytes * i, spare + 4 + 14 * i);
}

const u8* BBMgr_MPF_BTTS::RecordPage(u32 s) const {
    return (m_pWorkBuf && s < kMaxSockets) ? m_pWorkBuf + 2u * m_dwPageBytes * s : nullptr;
}

const u8* BBMgr_MPF_BTTS::StatusPage(u32 s) const {
    return (m_pWorkBuf && s < kMaxSockets) ? m_pWorkBuf + 2u * m_dwPageBytes * s + m_dwPageBytes : nullptr;
}

void BBMgr_MPF_BTTS::BuildPages(u32 s) {
    if (!m_pWorkBuf) ErrorThrow(32, __LINE__, kFile, "not intialized");
    const u32 rec = 2u * m_dwPageBytes * s;
    const u32 stat = rec + m_dwPageBytes;
    // Bounded by the allowance (at most 1020) after the base checks.
    u32 c = m_bb_listed[s];
    if (c > kMaxRecordBlocks || !m_bb_table[s]) c = 0;

    std::memcpy(m_pWorkBuf + rec, kRecordSignature, 4);
    PutWordIntoWorkspace(u16(c), rec + 4);
    for (u32 i = 0; i < c; ++i) PutWordIntoWorkspace(u16(m_bb_table[s][i].bad_block), rec + 6 + 2 * i);
    PutWordIntoWorkspace(CalcCRC(m_pWorkBuf + rec, 6 + 2 * c), rec + 6 + 2 * c);

    u8* st = m_pWorkBuf + stat;
    std::memcpy(st, kStatSignature, 4);
    PutWordIntoWorkspace(u16(c), stat + 4);
    PutWordIntoWorkspace(0x0001, stat + 6);
    PutWordIntoWorkspace(0x0001, stat + 8);
    std::memset(st + 10, 0x00, 6);
    std::memset(st + 1266, 0x00, 4);
    PutWordIntoWorkspace(CalcCRC(st, kStatCrcOffset), stat + kStatCrcOffset);

    CalcECC(m_pWorkBuf + rec, m_pWorkBuf + rec + m_dwMainBytes);
    CalcECC(st, st + m_dwMainBytes);
}

void BBMgr_MPF_BTTS::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data,
                                 ImagePageInfo& ipi) {
    if (block == 0 && page <= 3) {
        if (!m_pWorkBuf || !data) ErrorThrow(32, __LINE__, kFile, "not intialized");
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < kMaxSockets; ++s)
            data[s] = m_pWorkBuf + 2u * m_dwPageBytes * s + (page == 3 ? m_dwPageBytes : 0u);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
}

BB_SCHEME_REGISTER(0xED, "Skip MPF BTSS", "BBMgr_Skip_MPF_BTSS.cpp", BBMgr_MPF_BTTS)
