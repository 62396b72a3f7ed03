#include "cust/BBMgr_ICERA_4bitECC.h"

#include <cstring>

#include "ecc/BchEncoder.h"
#include "os/ose.h"

namespace {
const char kFile[] = "BBMgr_ICERA_4bitECC";
// Field x^13 + x^10 + x^8 + x^7 + x^5 + x^3 + x^2 + x + 1, data least
// significant bit first.  Two bytes per step: the pages are coded rarely.
constexpr ecc::BchEncoder<13, 4, 2> kIceraBch(0x25AF, true);
static_assert(kIceraBch.parity_bits() == 52, "degree of the generator");
// 8191 - 52: the longest message of the code.
constexpr u32 kMaxDataBits = 8139;
}  // namespace

BBMgr_ICERA_4bitECC::BBMgr_ICERA_4bitECC(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                                         u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                                         u32 die_area_start, u32 die_data_start, u32 die_area_end,
                                         u32 die_data_end, u32 dev_area_size, u32 bb_mark_offset)
    : IceraHeaderCopy(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                      dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                      bb_mark_offset, "BBMgr_ICERA_4bitECC") {}

BBMgr_ICERA_4bitECC::~BBMgr_ICERA_4bitECC() { dbgprintf("BBMgr_ICERA_4bitECC: dtor\n"); }

BadBlockMgr* BBMgr_ICERA_4bitECC::Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_ICERA_4bitECC>(p, 0);
}

void BBMgr_ICERA_4bitECC::CalculateParity(const u8* data, u32 length, u8* out) {
    const auto& eng = kIceraBch.engine();
    auto st = eng.start();
    const u32 whole = length * 8 <= kMaxDataBits ? length : kMaxDataBits / 8;
    eng.update(st, data, whole);
    if (whole < length) eng.update_bits(st, data[whole], kMaxDataBits % 8);
    // Bit i of the 52-bit value is the coefficient of x^(51-i): the
    // remainder's bit string packed least significant bit first.
    eng.lsb_first(st, out, kParityBytes);
}

void BBMgr_ICERA_4bitECC::Calculate4bitECC(u8* page) {
    BBMgr_SwapEndian(page, 0, nullptr, 0);
    const u32 n = Fragments();
    for (u32 k = 0; k < n; ++k) {
        const u32 len = k + 1 == n ? kLastFragmentBytes : kFragmentBytes;
        CalculateParity(page + kFragmentBytes * k, len, page + m_mainarea_sz_bytes + 16 * k + 8);
    }
    BBMgr_SwapEndian(page, 0, nullptr, 0);
}

bool BBMgr_ICERA_4bitECC::TablePageCodeOk(int, u32 s) {
    FlashProgAPI* api = Host();
    u8* keep = static_cast<u8*>(api->MemAlloc(m_spare_sz_bytes));
    if (!keep) ErrorThrow(32, __LINE__, kFile, "assert failed: spare copy");
    u8* page = m_pWorkPage[s];
    std::memcpy(keep, page + m_mainarea_sz_bytes, m_spare_sz_bytes);
    Calculate4bitECC(page);
    const bool same = std::memcmp(keep, page + m_mainarea_sz_bytes, m_spare_sz_bytes) == 0;
    api->MemFree(keep);
    if (!same) api->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
    return same;
}

BB_SCHEME_REGISTER(0xF0, "BBM ICERA 4bit ECC", "BBMgr_ICERA_4bitECC.cpp", BBMgr_ICERA_4bitECC)
