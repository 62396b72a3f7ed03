#include "qmp/BBMgr_QualcommEFS.h"

#include <cstdio>

#include "os/ose.h"

const char* const BBMgr_EfsBase::kDevFsSetting = "EFS: Device Start block";
const char* const BBMgr_EfsBase::kImgFsSetting = "EFS: Image Start block";
const char* const BBMgr_EfsBase::kBootSizeSetting = "EFS: Boot/Code Partition Size";

BBMgr_EfsBase::BBMgr_EfsBase(const char* file, u32 dev_blocks, u32 user_blocks,
                             u32 pages_per_block, u32 blk_bad_max, u32 page_size, u32 spare_size,
                             FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                             u32 die_data_start, u32 die_area_end, u32 die_data_end,
                             u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                     flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                     die_data_end, dev_area_size, bb_mark_offset),
      m_file(file) {}

BBMgr_EfsBase::~BBMgr_EfsBase() { m_maps.FreeMaps(); }

void BBMgr_EfsBase::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = Host();
    api->SFValueGet(m_spec_func_dev_fs_start, &m_dwDeviceFSStartBlock);
    api->SFValueGet(m_spec_func_img_fs_start, &m_dwImageFSStartBlock);
    api->SFValueGet(m_spec_func_boot_size, &m_dwBootCodePartSize);
    if (m_dwImageFSStartBlock > m_dwDeviceFSStartBlock)
        ErrorThrow(553, __LINE__, m_file, "Device FS start is less than the Image FS start.");
    // Outside the layout: the walks would overlap or leave the device.
    if (m_dwDeviceFSStartBlock >= m_dev_blocks)
        ErrorThrow(553, __LINE__, m_file, "Device FS start lies beyond the device.");
    if (m_dwBootCodePartSize > m_dwImageFSStartBlock)
        ErrorThrow(553, __LINE__, m_file, "Boot/Code Partition Size exceeds the Image FS start.");
    m_dwFSPadding = m_dwDeviceFSStartBlock - m_dwBootCodePartSize;

    m_maps.Bind(api, m_dev_blocks, m_file);
    m_maps.AllocMaps();
    // The padding of the image holds nothing to program.
    for (u32 b = m_dwBootCodePartSize; b < m_dwImageFSStartBlock; ++b) api->SectorSelSet(1, b, false);
}

u32 BBMgr_EfsBase::BadUpTo(u32 s, u32 b) const {
    const QmpBadList bad = QmpBadList::Of(*this, s);
    return bad.CountIn(0, b);
}

const char* BBMgr_EfsBase::CheckSocket(u32 s, char* text) {
    const int n = int(SocketNumChange(s + 1));
    if (m_bb_listed[s] > m_blk_bad_max) {
        std::snprintf(text, 128, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", int(m_bb_listed[s]), n,
                      int(m_blk_bad_max));
        return text;
    }
    if (FsStartMustBeGood() && IsListedBad(s, m_dwDeviceFSStartBlock)) {
        std::snprintf(text, 128, "Device FS Start block is bad on DUT %d.", n);
        return text;
    }
    if (BadUpTo(s, m_dwDeviceFSStartBlock) > m_dwFSPadding) {
        std::snprintf(text, 128,
                      "There are too many bad blocks before the FS start on the device need:%d blocks of padding on DUT%d \n",
                      int(m_dwFSPadding), n);
        return text;
    }
    return nullptr;
}

bool BBMgr_EfsBase::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        char text[128];
        const char* msg = CheckSocket(s, text);
        if (msg && FailSocketBadBlocks(s, msg)) noneLeft = true;
    }
    if (noneLeft) return true;
    MapBlocks();
    return false;
}

void BBMgr_EfsBase::MapBlocks() {
    FlashProgAPI* api = Host();
    const u32 last = NumBlocksProgGet();
    for (u32 s = 0; s < kMaxSockets; ++s) {
        m_maps.ClearMap(s);
        u32* map = m_maps.m_dwBlockMap[s];
        const QmpBadList bad = QmpBadList::Of(*this, s);
        u32 k = 0;
        u64 p = 0;
        auto skip = [&]() {
            while (k < bad.Count() && bad.At(k) < p) ++k;
            while (k < bad.Count() && bad.At(k) == p) {
                ++p;
                ++k;
            }
        };
        auto store = [&](u32 l) { map[l] = p < m_dev_blocks ? u32(p) : QmpPartition::kNoBlock; };
        u32 l = 0;
        for (; l < m_dwBootCodePartSize && l < m_dev_blocks; ++l) {
            skip();
            store(l);
            ++p;
        }
        for (; l < m_dwImageFSStartBlock && l < m_dev_blocks; ++l) {
            if (!MapsPadding()) continue;
            skip();
            if (p >= m_dwDeviceFSStartBlock) {
                // No room left before the file-system area: nothing to erase.
                api->SectorSelSet(0, l, false);
                continue;
            }
            store(l);
            ++p;
        }
        // The file-system walk searches the list from its own start: the
        // padding walk may have passed bad blocks at and after the device's
        // file-system start while it ran out of room before it.
        p = m_dwDeviceFSStartBlock;
        k = 0;
        for (l = m_dwImageFSStartBlock; l < last && l < m_dev_blocks; ++l) {
            skip();
            store(l);
            ++p;
        }
    }
}

void BBMgr_EfsBase::BlockNumTranslate(u32 logical, u32* phys) {
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    const bool padding = logical >= m_dwBootCodePartSize && logical < m_dwImageFSStartBlock;
    for (u32 s = 0; s < kMaxSockets; ++s) {
        u32 e = MapEntry(s, logical);
        if (e == QmpPartition::kNoBlock && padding && m_dwImageFSStartBlock > 0)
            e = MapEntry(s, m_dwImageFSStartBlock - 1);
        if (e == QmpPartition::kNoBlock && !padding && (active & (1u << s)) && logical < NumBlocksProgGet())
            ErrorThrowF(40, __LINE__, m_file, "Image block %u has no device block on DUT%u", unsigned(logical),
                        unsigned(SocketNumChange(s + 1)));
        phys[s] = e;
    }
}

// ---------------------------------------------------------------------------

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() { dbgprintf("BBMgr_QualcommEFS: dtor\n"); }

BadBlockMgr* BBMgr_QualcommEFS::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_QualcommEFS>(p, 0);
}

BB_SCHEME_REGISTER(0x9, "Qualcomm MSM6100 EFS style", "BBMgr_QualcommEFS.cpp", BBMgr_QualcommEFS)
