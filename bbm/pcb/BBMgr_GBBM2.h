// Scheme 0x21 "Samsung GBBM2": GBBM 2.0 reserved-block replacement.
//
// Every image block keeps a fixed place from the UBA start on; a bad block
// is replaced by a good block of the reserved block area at the device end
// and the replacement is recorded in the block maps of three PCB blocks
// that follow the image as logical blocks ImageCount .. ImageCount + 2:
//   0: first good RBA block  - "ULOCKPCH" header, unlocked-area map (UBMP)
//   1: next good RBA block   - blank
//   2: highest good block    - "LOCKPCHD" header, locked-area map (LBMP)
#pragma once

#include "BadBlockMgr.h"
#include "pcb/PcbRecords.h"
#include "RbaLayout.h"

class BBMgr_GBBM2 : public BadBlockMgr {
public:
    static constexpr u32 kPcbBlocks = 3;

    BBMgr_GBBM2(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                u32 dev_area_size, u32 bb_mark_offset);
    ~BBMgr_GBBM2() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    u32 NumWordsProgPerPageGet(u32 block, u32 page) override;
    u32 NumWordsReadPerPageGet(u32 block, u32 page) override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;

    // Added after the base's operations.
    virtual int PCBBufferGenerate();
    virtual int CalculateReplacementBlks();

    // Read access for diagnostics.
    u32 PcbBlock(u32 k, u32 socket) const { return m_pcb_block[k % kPcbBlocks][socket % kMaxSockets]; }
    u32 ImageBlocks() const { return ImageCount; }

protected:
    void SetSpareAreaValues(u8* main, u8* spare, u8 kind);
    void SetSpareAreaValuesLargeDW(u8* main, u8* spare, u8 kind);

    // For variants that serve the PCB pages their own way.
    u8* PcbBuf(u8 kind, u32 socket) const { return m_buf[kind % kPcbBufferKinds][socket % kMaxSockets]; }
    u8* BlankBuf() const { return m_blank; }
    u8* BuildBuf(u32 socket) const { return m_build[socket % kMaxSockets]; }
    u32 PcbBufSize() const { return m_buf_size; }
    u32 RbaStart() const { return m_usRBAStartNo; }
    // Variants whose 512-word pages carry the small-page spare bytes on
    // every bus width (the model leaves them erased on a 16-bit bus).
    void SmallPageSpareOnEveryWidth() { m_small_spare_every_width = true; }
    // Variants that do not take the "OS: ..." settings.
    void WithoutOsSettings() { m_read_os_settings = false; }
    // Variants whose destructor names only their own class: the model's
    // destructor then leaves its own text out.
    void OwnDestructorText() { m_model_dtor_text = false; }
    // Settings a variant reads right after the layout settings are logged
    // and before the layout is checked (called by Initialize when set).
    typedef void (*SettingsHook)(BBMgr_GBBM2& self);
    void AfterLayoutSettings(SettingsHook hook) { m_after_layout_settings = hook; }

private:
    void FreeBuffers();
    RbaLayout Layout() const;

    u8 m_bus_width;
    u32 m_usRBAStartNo = 0;
    u32 m_usRBABlkAmount = 0;
    u32 m_usUBAStartNo = 0;
    u32 ImageCount = 0;
    u32 m_UnlockedAreaStartBlk = 0;
    u32 m_pcb_block[kPcbBlocks][kMaxSockets] = {};
    u32 m_buf_size = 0;
    u8* m_buf[kPcbBufferKinds][kMaxSockets] = {};
    u8* m_blank = nullptr;
    u8* m_build[kMaxSockets] = {};
    const char* m_unlocked_name;
    bool m_small_spare_every_width = false;
    bool m_read_os_settings = true;
    bool m_model_dtor_text = true;
    SettingsHook m_after_layout_settings = nullptr;
};
