// The design the two file-transfer-format schemes share: up to 16
// partitions, the code partitions first and one file-system partition after
// them; the code area skip-mapped from block 0 (or, in the FOTA layout,
// partly placed by per-partition reserves), the file-system area in FMD 4
// regions; generated pages per socket on a copy of the image page.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "mtk/MtkFmd4.h"
#include "mtk/MtkSpare.h"

class BBMgr_MtkFileTrans : public BBMgr_Qualcomm {
public:
    static constexpr u32 kParts = 16;
    static constexpr u32 kNone = 0xFFFFFFFFu;

    using BBMgr_Qualcomm::BBMgr_Qualcomm;
    ~BBMgr_MtkFileTrans() override;

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

protected:
    // Set by the scheme's constructor.
    bool m_fdm45 = false;   // the FDM 4.5 settings (MRFlag, Max blocks, Version, Feature set)
    const char* m_name = "";

    u32 m_start[kParts] = {};
    u32 m_size[kParts] = {};
    u32 m_code[kParts] = {};
    u32 m_flag[kParts] = {};    // MFlag, or MRFlag
    u32 m_maxblk[kParts] = {};  // Max blocks (FDM 4.5)
    u32 m_version = 0;
    u32 m_feature = 1;

    u32* m_map[kMaxSockets] = {};
    u8* m_page_buf[kMaxSockets] = {};
    u32 m_C = kParts;
    u32 m_FS_Start = 0;
    u32 m_region_num = 0;
    u32 m_logical_blk_num = 0;
    u32* m_bad_in_region[kMaxSockets] = {};
    u32* m_fs_seq = nullptr;  // the file-system block table, read once
    bool m_has_fs = false;
    u32 m_fs_failed = 0;  // sockets failed for their file-system area at this power-up
    MtkSpareGeometry m_geo;

private:
    bool FotaLayout() const { return m_fdm45 && !(m_feature & 1u); }
    u32 MapOf(u32 s, u32 logical) const {
        return (logical < m_dev_blocks && m_map[s]) ? m_map[s][logical] : kNone;
    }
    void SetMap(u32 s, u32 logical, u32 phys) {
        if (logical < m_dev_blocks) m_map[s][logical] = phys;
    }
    const char* Tag(u32 i) const;
    void ReadImage(u64 offset, u8* dst, u32 length);
    bool MapBlocks();
    // Fails socket s when one of its programmed code blocks lies on or
    // beyond the file-system start; noneLeft when no socket is left.
    bool CodeRunsIntoFs(u32 s, bool& noneLeft);
    void BuildPage(u32 s, u32 block, u32 page, const u8* image);
};
