// One window of the image, handed from the host to the algorithm and on to
// the scheme.
#pragma once

#include <cstdint>

struct ImagePageInfo {
    uint8_t* beg_data_p;   // first byte of the window in memory
    uint8_t* end_data_p;   // last byte of the window in memory
    uint32_t beg_addr;     // image byte address of beg_data_p, low word
    uint32_t first_block;  // first logical block of the window
    uint32_t num_blocks;   // logical blocks in the window
    uint8_t host14;
    uint8_t host15;
    uint16_t host16;
    uint16_t host18;
    uint8_t host1A;
    uint32_t beg_addr_hi;     // high word of beg_addr
    uint32_t page_mode;       // 4: the window may be streamed (Hyper-Rush)
    uint32_t host24;
    uint32_t beg_addr64_hi;   // 64-bit image position; both words all ones:
    uint32_t beg_addr64_lo;   // the position is (beg_addr_hi, beg_addr)

    // Image position of the window's first byte.
    uint64_t Position() const {
        if (beg_addr64_hi == 0xFFFFFFFFu && beg_addr64_lo == 0xFFFFFFFFu)
            return (uint64_t(beg_addr_hi) << 32) | beg_addr;
        return (uint64_t(beg_addr64_hi) << 32) | beg_addr64_lo;
    }
};
