#include "pskip/BBMgr_SG_BBT_MPF.h"

#include "os/ose.h"
#include "PskipCommon.h"
#include "pskip/SgBbtPage.h"

namespace {
const char kFile[] = "BBMgr_Skip_SG_BBT_MPF";
constexpr u32 kMarkColumn = 48;
}  // namespace

BBMgr_SG_BBT_MPF::BBMgr_SG_BBT_MPF(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                   u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                   u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                                   u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_Skip(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                 dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                 bb_mark_offset),
      m_dwMainBytes(m_mainarea_sz_bytes),
      m_dwPageBytes(m_page_sz_bytes),
      m_dwPhys{0, 0, 0, 0},
      m_pWorkBuf(nullptr),
      m_msg{} {
    if (m_page_size != 2048) ErrorThrow(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    m_bb_mark_offset = kMarkColumn;
}

BBMgr_SG_BBT_MPF::~BBMgr_SG_BBT_MPF() {
    dbgprintf("BBMgr_SG_BBT_MPF: dtor\n");
    m_pWorkBuf = nullptr;
    // The partition model returns the maps to the host.
}

BadBlockMgr* BBMgr_SG_BBT_MPF::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_SG_BBT_MPF>(p, 0); }

void BBMgr_SG_BBT_MPF::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    if (m_dev_blocks < 3 || u64(m_dev_blocks) > u64(m_dwMainBytes) * 4 || m_spare_sz_bytes < 16)
        ErrorThrow(553, __LINE__, kFile, "Not supported NAND GEOMETRY ");
    m_qmp.Bind(api, m_dev_blocks, kFile);
    QmpSettingNames names;
    names.attribute = "QMP Partition %d Attribute";
    m_qmp.ReadSettings(*this, QmpPartition::kSlots, names);
    m_qmp.AllocMaps();
    // The Start and Length checks of the program range come first; then
    // the partitions may come in any order, but each must lie inside the
    // device with its image blocks inside the partition, none overwritten
    // by a later one.
    m_qmp.CheckStartLength();
    m_qmp.CheckModel(false, false);
    m_qmp.SelectImageBlocksOnly();
    // The two top logical blocks are the table's: image blocks there would
    // have their first two pages replaced by it.
    for (u32 j = 0; j < m_qmp.Count(); ++j) {
        if (!m_qmp.IsPartitionUsed(j)) continue;
        if (u64(m_qmp.m_dwPartitionStartBlock[j]) + m_qmp.m_dwPartitionLength[j] > m_dev_blocks - 2)
            ErrorThrowF(553, __LINE__, kFile, "Partition %u reaches the bad block table blocks.", unsigned(j));
    }
    api->SectorSelSet(1, m_dev_blocks - 1, true);
    api->SectorSelSet(1, m_dev_blocks - 2, true);
    api->SectorSelApply();
    void* buf = nullptr;
    const u32 size = api->WorkBufGet(&buf);
    if (!buf || u64(size) < u64(sgbbt::kWorkPages) * m_dwPageBytes)
        ErrorThrow(545, __LINE__, kFile, "Work Space not large enough, check Database !!!");
    m_pWorkBuf = static_cast<u8*>(buf);
}

void BBMgr_SG_BBT_MPF::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (!m_pWorkBuf) return;
    for (u32 s = 0; s < kMaxSockets; ++s)
        sgbbt::Reset(m_pWorkBuf + size_t(sgbbt::kPagesPerSocket) * s * m_dwPageBytes, m_dwPageBytes);
}

bool BBMgr_SG_BBT_MPF::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = m_qmp.MapBlocks(*this, "Not enough blocks in partition %d on DUT%d \n");
    if (sgbbt::FinishTables(*this, Host(), m_qmp.m_dwBlockMap, m_dev_blocks, m_pWorkBuf, m_dwPageBytes,
                            m_dwMainBytes))
        noneLeft = true;
    return noneLeft;
}

void BBMgr_SG_BBT_MPF::BlockNumTranslate(u32 logical, u32* phys) {
    if (!phys) ErrorThrow(32, __LINE__, kFile, "assert failed: phys != NULL");
    if (logical >= m_dev_blocks) ErrorThrow(40, __LINE__, kFile, nullptr);
    m_qmp.Translate(logical, phys);
    for (u32 s = 0; s < kMaxSockets; ++s) m_dwPhys[s] = phys[s];
}

u32 BBMgr_SG_BBT_MPF::NumBlocksProgGet() { return m_dev_blocks; }
u32 BBMgr_SG_BBT_MPF::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_SG_BBT_MPF::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) {
    const bool table = m_pWorkBuf && page < 2 && (block == m_dev_blocks - 1 || block == m_dev_blocks - 2);
    if (!table) {
        BadBlockMgr::PageDataGet(block, page, mode, data, ipi);
        return;
    }
    if (!data) ErrorThrow(32, __LINE__, kFile, "assert failed: data != NULL");
    const u32 copy = block == m_dev_blocks - 1 ? 0 : 1;
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < kMaxSockets; ++s) data[s] = sgbbt::PageOf(m_pWorkBuf, m_dwPageBytes, s, copy, page);
}

BB_SCHEME_REGISTER(0xF4, "Skip_SG_BBT_MPF", "BBMgr_Skip_SG_BBT_MPF.cpp", BBMgr_SG_BBT_MPF)
