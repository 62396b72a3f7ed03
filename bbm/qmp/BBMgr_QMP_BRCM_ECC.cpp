/*
 * Registers the QMP scheme under an id of its own and leaves its behaviour as it is. Construction,
 * initialisation and destruction add only trace output around the base class, which holds the
 * state and does the work.
 */
#include "qmp/BBMgr_QMP_BRCM_ECC.h"

#include "os/ose.h"

BBMgr_QMP_BRCM_ECC::BBMgr_QMP_BRCM_ECC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block,
                                       u32 blk_bad_max, u32 page_size, u32 spare_size,
                                       FlashProgAPI* flash_api_p, u8 dev_width,
                                       u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                       u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_QualcommMPF(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size,
                        spare_size, flash_api_p, dev_width, die_area_start, die_data_start,
                        die_area_end, die_data_end, dev_area_size, bb_mark_offset) {
    dbgprintf("BBMgr_QMP_BRCM_ECC construct\n");
}

BBMgr_QMP_BRCM_ECC::~BBMgr_QMP_BRCM_ECC() { dbgprintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }

BadBlockMgr* BBMgr_QMP_BRCM_ECC::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_QMP_BRCM_ECC>(p, 0);
}

void BBMgr_QMP_BRCM_ECC::Initialize() {
    // Traced before the base call, so the line appears even if the base initialisation fails.
    dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
    // The base initialisation must still be called from here, because this override replaces it.
    BBMgr_QualcommMPF::Initialize();
}

BB_SCHEME_REGISTER(0xE7, "QMP with BRCM ECC", "BBMgr_QMPBRCMECC.cpp", BBMgr_QMP_BRCM_ECC)
