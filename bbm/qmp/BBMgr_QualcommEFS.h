// Scheme 0x9 "Qualcomm MSM6100 EFS style": a boot/code area skip-mapped from
// device block 0 ("EFS: Boot/Code Partition Size" image blocks), padding
// image blocks that are not programmed, and a file-system area whose image
// blocks from "EFS: Image Start block" on are skip-mapped from device block
// "EFS: Device Start block" on.  The bad blocks before the device's
// file-system start must fit into the padding.
//
// BBMgr_EfsBase carries the layout and the per-socket checks of the
// MSM6100 form; the three EFS schemes differ in whether a bad device
// file-system start block fails a socket, in the checks of the MSM6280 form
// and in what the padding maps to.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "QmpPartition.h"
#include "TraitsScheme.h"

class BBMgr_EfsBase : public BBMgr_Qualcomm {
public:
    BBMgr_EfsBase(const char* file, u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                  u32 blk_bad_max, u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p,
                  u8 dev_width, u32 die_area_start, u32 die_data_start, u32 die_area_end,
                  u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_EfsBase() override;

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    // The map entry; an empty entry (padding) takes the entry of the block
    // before the image's file-system start.  A block the layout cannot
    // place on an active socket (the file-system area runs past the device)
    // is error 40.
    void BlockNumTranslate(u32 logical, u32* phys) override;
    // Base checks, then the scheme's own per socket; the maps when no check
    // left the job without sockets.  True: no socket left.
    bool BadBlocksReadNotify() override;
    void MapBlocks();

    u32 MapEntry(u32 s, u32 logical) const { return m_maps.MapEntry(s, logical); }

    static const char* const kDevFsSetting;    // "EFS: Device Start block"
    static const char* const kImgFsSetting;    // "EFS: Image Start block"
    static const char* const kBootSizeSetting;  // "EFS: Boot/Code Partition Size"

protected:
    // The scheme's checks of socket s: the message of the first that fails,
    // or null (text room of 128 characters).  This form: the allowance, a
    // good device file-system start block where FsStartMustBeGood, the bad
    // blocks up to that block against the padding.
    virtual const char* CheckSocket(u32 s, char* text);
    // A bad device file-system start block fails the socket (else it is
    // skipped and counts against the padding).
    virtual bool FsStartMustBeGood() const { return false; }
    // Padding blocks continue the boot/code walk (else they stay empty).
    virtual bool MapsPadding() const { return false; }
    // Listed bad blocks of socket s at or below block b.
    u32 BadUpTo(u32 s, u32 b) const;

    const char* m_file;
    u32 m_dwImageFSStartBlock = 1023;
    u32 m_dwDeviceFSStartBlock = 1023;
    u32 m_dwFSPadding = 0;
    u32 m_dwBootCodePartSize = 900;
    const char* m_spec_func_dev_fs_start = kDevFsSetting;
    const char* m_spec_func_img_fs_start = kImgFsSetting;
    const char* m_spec_func_boot_size = kBootSizeSetting;
    QmpPartition m_maps;  // only its per-socket maps: m_maps.m_dwBlockMap
};

class BBMgr_QualcommEFS : public TraitsScheme<BBMgr_QualcommEFS, BBMgr_EfsBase> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_QualcommEFS() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    // The file name errors carry: all the scheme states to its base.
    static const char* DefaultTraits() { return "BBMgr_QualcommEFS"; }

protected:
    bool FsStartMustBeGood() const override { return true; }
};
