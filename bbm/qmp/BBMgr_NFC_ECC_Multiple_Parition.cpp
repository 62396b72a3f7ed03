/*
 * Gives the generic multi-partition scheme a mark table of its own. The constructor builds the
 * table for the device width, GetSpecialBBmark hands it out and the destructor frees it, so the
 * pointer is good only while the scheme object lives. Partition placement is left to the base
 * class.
 */
#include "qmp/BBMgr_NFC_ECC_Multiple_Parition.h"

#include <new>

#include "SpecialBBmark.h"

namespace {
const char kFile[] = "BBMgr_NFC_ECC_Multiple_Partition";
}

BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(
    u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
    u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
    u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : BBMgr_GenericMPF(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size,
                       spare_size, flash_api_p, dev_width, die_area_start, die_data_start,
                       die_area_end, die_data_end, dev_area_size, bb_mark_offset) {
    // Checked before the table is allocated: when an exception leaves a constructor, the
    // destructor does not run and could not free it.
    if (dev_width != 8 && dev_width != 16)
        ErrorThrow(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    // The trailing parentheses zero all 64 entries, so those not set below read 0.
    m_pNfcBBmark = new (std::nothrow) u16[kEntries]();
    if (!m_pNfcBBmark) ErrorThrow(553, __LINE__, kFile, "Not Enough Available Memory for the bad block mark table.");
    if (dev_width == 8) {
        // The controller's layout keeps the mark in spare bytes 0 and 53.
        m_pNfcBBmark[0] = SpecialBBmark::kLow;
        m_pNfcBBmark[53] = SpecialBBmark::kLow;
        m_pNfcBBmark[54] = SpecialBBmark::kEnd;
    } else {
        m_pNfcBBmark[0] = SpecialBBmark::kWord;
        m_pNfcBBmark[5] = SpecialBBmark::kWord;
        // The end entry directly follows the last mark: index 6 here, 54 on 8-bit devices.
        m_pNfcBBmark[6] = SpecialBBmark::kEnd;
    }
}

BBMgr_NFC_ECC_Multiple_Parition::~BBMgr_NFC_ECC_Multiple_Parition() {
    delete[] m_pNfcBBmark;
    m_pNfcBBmark = nullptr;
}

BadBlockMgr* BBMgr_NFC_ECC_Multiple_Parition::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_NFC_ECC_Multiple_Parition>(p, 0);
}

bool BBMgr_NFC_ECC_Multiple_Parition::HasSpecialBBmark() { return true; }

u16* BBMgr_NFC_ECC_Multiple_Parition::GetSpecialBBmark() { return m_pNfcBBmark; }

bool BBMgr_NFC_ECC_Multiple_Parition::FillBadBlocksWithZeros() { return true; }

BB_SCHEME_REGISTER(0x81, "NFC MPF", "BBMgr_NFC_ECC_Multiple_Partition.cpp",
                   BBMgr_NFC_ECC_Multiple_Parition)
