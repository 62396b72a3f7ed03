// Scheme 0xE1 "Boot Rom": the Monahans relocation table with the boot ROM's
// BCH code, its reserve taken from the reserved-block-area settings and
// filled from its top (default) or from its bottom.
#include "reloc/NrTableScheme.h"

#include "os/ose.h"

class BBMgr_BootRom : public NrTableScheme {
public:
    BBMgr_BootRom(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
        u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
        u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
        u32 bb_mark_offset)
        : NrTableScheme(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size,
                        flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
                        die_data_end, dev_area_size, bb_mark_offset) {
        // The reserve before the settings are read: 2% of the device at its
        // top, the table page always with its code.
        m_reserved_blocks = 2 * dev_blocks / 100;
        m_reserve_start = dev_blocks - m_reserved_blocks;
        m_update_ecc = 1;
    }
    ~BBMgr_BootRom() override { dbgprintf("BBMgr_BootRom: dtor\n"); }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_BootRom>(p, 0); }
    void Initialize() override {
        dbgprintf("%s::Initialize () m_dev_word_size = #%dByte\n", ClassName(), int(m_dev_word_size));
        BadBlockMgr::Initialize();
        CheckLargePage();
        FlashProgAPI* api = Host();
        if (!api->SFValueGet(m_spec_func_RBA_size, &m_reserved_blocks))
            ErrorThrow(553, __LINE__, "BBMgr_BootRom", "Missed Special Feature 'RBA area: Number of blocks'");
        if (m_reserved_blocks > m_dev_blocks)
            ErrorThrow(553, __LINE__, "BBMgr_BootRom", "the value of 'RBA area: Number of blocks' is over range!");
        // The table and the image tail must fit the page, as in the model.
        CheckTableFits();
        dbgprintf("Number of Reserved blocks=#%d\n", int(m_reserved_blocks));
        u32 v = 0;
        if (api->SFValueGet("Reserved block direction", &v)) m_reserve_down = (v == 1) ? 1 : 0;
        m_reserve_start = m_dev_blocks - m_reserved_blocks;
        m_reserve_end = m_dev_blocks;
        if (api->SFValueGet(m_spec_func_RBA_start, &v)) {
            // An upward reserve from a start that leaves no room for R blocks
            // would hand out blocks beyond the device.
            if (!m_reserve_down && v > m_dev_blocks - m_reserved_blocks)
                ErrorThrow(553, __LINE__, "BBMgr_BootRom", "the value of 'RBA area: Start block' is over range!");
            m_reserve_start = v;
            if (v + m_reserved_blocks < m_dev_blocks) m_reserve_end = v + m_reserved_blocks;
        }
        CheckTableSpareFits();
        ReleaseTopBlocksAndAllocate();
    }

protected:
    const char* ClassName() const override { return "BBMgr_BootRom"; }
    bool ForceFF() const override { return false; }
    // Over the buffer as it is: on a 16-bit bus that is the device's bytes
    // with each pair exchanged, which is what the target's boot ROM expects.
    void UpdateTableSpare(u8* page) override { PutBootRomBch(page, false); }
    void CheckTableSpareFits() override { CheckBootRomBchFits(); }
};

BB_SCHEME_REGISTER(0xE1, "Boot Rom", "BBMgr_BootRom.cpp", BBMgr_BootRom)
