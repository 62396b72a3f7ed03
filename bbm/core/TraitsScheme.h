// The 14-parameter scheme constructor for the schemes whose family base
// takes, ahead of the 14 parameters, a record of what the scheme states
// about itself (its file name in errors, its texts, setting names or error
// lines): BBMgr_QmpBase with its QmpTraits, the i.MX table schemes with
// their NfcBbtTraits, the EFS schemes with their file name.  A scheme
// derives
//
//     class BBMgr_X : public TraitsScheme<BBMgr_X, FamilyBase> {
//     public:
//         using TraitsScheme::TraitsScheme;
//         static const FamilyTraits& DefaultTraits();
//         ...
//
// and the family base is built with BBMgr_X::DefaultTraits().  A scheme
// derived from BBMgr_X with a record of its own derives
// TraitsScheme<BBMgr_Y, BBMgr_X>; one that keeps BBMgr_X's record inherits
// BBMgr_X's constructor (`using BBMgr_X::BBMgr_X;`).  The template adds no
// members: the scheme's size is its family's.
#pragma once

#include "BadBlockMgr.h"

template <class Self, class Base>
class TraitsScheme : public Base {
public:
    TraitsScheme(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                 u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                 u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                 u32 bb_mark_offset)
        : Base(Self::DefaultTraits(), dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size,
               spare_size, flash_api_p, dev_width, die_area_start, die_data_start, die_area_end,
               die_data_end, dev_area_size, bb_mark_offset) {}

    // The base's form that takes the record (its own access stays), for the
    // schemes derived from Self with a record of their own.
    using Base::Base;
};
