// Pieces shared by the single-customer skip schemes: the fourteen
// construction values, for the constructors that do more than hand them on
// (the others inherit their base's), the block count of the plain skip, and
// the required-good-area verdict of the schemes that fail a socket as soon
// as a bad block is reported inside that area.
#pragma once

#include "BadBlockMgr.h"

// The construction values in the order of BB_SCHEME_PARAMS, then the mark
// offset; the second macro hands the same names on to a base constructor.
#define CUST_SKIP_CTOR_PARAMS                                                                       \
    u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,           \
        u32 spare_size, FlashProgAPI *flash_api_p, u8 dev_width, u32 die_area_start,                \
        u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset
#define CUST_SKIP_CTOR_ARGS                                                                         \
    dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,      \
        dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,       \
        bb_mark_offset

namespace custskip {

// min(user, dev - reserve): the logical blocks a skip scheme programs when
// the last `reserve` blocks are its allowance for bad blocks.  A reserve
// larger than the device leaves nothing rather than wrapping round.
inline u32 ProgBlocks(u32 user, u32 dev, u32 reserve) {
    const u32 usable = dev > reserve ? dev - reserve : 0;
    return user < usable ? user : usable;
}

// The required-good-area rule applied while the bad blocks are reported:
// each socket of socketMask for which block lies in [start, start + count)
// is failed at once (operation 6, address (block << 12) + 0x800, data 0)
// after the debug line "<who>::ReportBadBlock() ERROR: ...".  Answers the
// sockets of the mask whose block is still to be recorded; *noneLeft is set
// when a failure report left no socket in the job.
u16 FailInRequiredGoodArea(FlashProgAPI* api, const char* who, u16 socketMask, u32 block, u32 start,
                           u32 count, bool* noneLeft);

}  // namespace custskip
