// Enumerations shared by the algorithm classes, the schemes and the host.
#pragma once

#include <cstdint>

enum PROG_API_TYPE_E : uint32_t {
    PROG_API_PLAIN = 1,   // the host object is a plain ProgAPI
    PROG_API_FLASH = 2,   // the host object is a FlashProgAPI
};

class AlgorithmTypes {
public:
    enum ALGO_TYPE_E : uint32_t {
        ALGO_TW = 1,
        ALGO_FLASH = 2,
        ALGO_VDTOR3 = 3,
        ALGO_VDTOR4 = 4,
        ALGO_STDNAND = 5,
        ALGO_FLASH64_6 = 6,
        ALGO_FLASH64_8 = 8,
        ALGO_FLASH64_9 = 9,
    };

    enum ALG_SUPPORT_QUERY_E : int {
        ALG_SUPPORT_PAGING = 0,
        ALG_SUPPORT_HYPER_RUSH = 2,
    };

    enum DEV_OP_E : int {
        DEV_OP_IDCHECK = 0,
        DEV_OP_BLANKCHECK = 1,
        DEV_OP_ERASE = 2,
        DEV_OP_PROGRAM = 3,
        DEV_OP_VERIFY = 5,
        DEV_OP_OTHER = 6,
        DEV_OP_BBMARK_STYLE = 7,
        DEV_OP_NONE = 23,  // empty socket-failure record
    };

    enum OSC_FREQ_E : int { OSC_FREQ_DEFAULT = 0 };
};

// Operation results of the host operations.
enum OP_RESULT_E : int {
    OP_DONE = 0,
    OP_STOPPED = 1,
    OP_CMD_FAILED = 2,
    OP_BLANK_FAILED = 3,
    OP_PROGRAM_FAILED = 6,
    OP_ERASE_FAILED = 10,
    OP_VERIFY_FAILED = 11,
    OP_READ_FAILED = 12,
};
