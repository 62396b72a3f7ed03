#include "cust/skip/BBMgr_Skip_BBMark.h"

#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_BBMark";
constexpr u16 kWholeWord = 1;
constexpr u16 kLowByte = 3;
constexpr u16 kHighByte = 5;
constexpr u16 kEnd = 15;
}  // namespace

BBMgr_Skip_BBMark::~BBMgr_Skip_BBMark() { dbgprintf("BBMgr_Skip_BBMark: dtor\n"); }

BadBlockMgr* BBMgr_Skip_BBMark::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_BBMark>(p, 0); }

const char* BBMgr_Skip_BBMark::File() const { return kFile; }

void BBMgr_Skip_BBMark::Initialize() {
    BadBlockMgr::Initialize();
    if (m_pSpecialBBmark) return;
    FlashProgAPI* api = Host();
    u16* t = static_cast<u16*>(api->MemAlloc(kMarkEntries * sizeof(u16)));
    m_pSpecialBBmark = t;
    if (t) {
        for (u32 i = 0; i < kMarkEntries; ++i) t[i] = 0;
        t[kMarkEntries - 1] = kEnd;
    }
    u32 offset = 0;
    SFValueGetPrivate("Bad Block Marker Offset", &offset, __LINE__, kFile);
    u32 masks = 0;
    api->SFValueGet("Bad Block Mark Masks", &masks);
    if (!t) return;
    // The offset names a spare word of the table; past its last entry it
    // would be written outside the table.  The last entry itself is taken
    // and then replaced by the end code.
    if (offset >= kMarkEntries)
        ErrorThrow(553, __LINE__, kFile, "the value of 'Bad Block Marker Offset' is over range!");

    if (m_dev_word_size == 1) {
        t[0] = kLowByte;
        for (u32 i = 1; i <= 4; ++i) t[i] = 0;
        t[5] = kLowByte;
        t[offset] = kLowByte;
    } else if (m_dev_word_size == 2) {
        u16 code = 0;
        if (masks == 0) code = kWholeWord;
        if (masks == 1) code = kLowByte;
        if (masks == 2) code = kHighByte;
        if (code) {
            t[0] = code;
            t[5] = code;
            t[offset] = code;
        }
        for (u32 i = 1; i <= 4; ++i) t[i] = 0;
    } else {
        ErrorThrow(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
    t[kMarkEntries - 1] = kEnd;
}

BB_SCHEME_REGISTER(0x3C, "Skip with Specail Bad Block Mark", "BBMgr_Skip_BBMark.cpp", BBMgr_Skip_BBMark)
