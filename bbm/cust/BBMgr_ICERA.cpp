#include "cust/BBMgr_ICERA.h"

#include "os/ose.h"

BBMgr_ICERA::BBMgr_ICERA(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max, u32 page_size,
                         u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width, u32 die_area_start,
                         u32 die_data_start, u32 die_area_end, u32 die_data_end, u32 dev_area_size,
                         u32 bb_mark_offset)
    : IceraHeaderCopy(dev_blocks, user_blocks, pages_per_block, blk_bad_max, page_size, spare_size, flash_api_p,
                      dev_width, die_area_start, die_data_start, die_area_end, die_data_end, dev_area_size,
                      bb_mark_offset, "BBMgr_ICERA") {}

BBMgr_ICERA::~BBMgr_ICERA() { dbgprintf("BBMgr_ICERA: dtor\n"); }

BadBlockMgr* BBMgr_ICERA::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_ICERA>(p, 0); }

u16 BBMgr_ICERA::mphalnand_ECCCalculate(const u8* bytes, u32 length) {
    u32 x = 0, l = 0;
    for (u32 i = 0; i < length; ++i) {
        const u32 d = bytes[i];
        x ^= d;
        u32 ones = d;
        ones ^= ones >> 4;
        ones ^= ones >> 2;
        ones ^= ones >> 1;
        if (ones & 1u) l ^= i;
    }
    auto bit = [x](unsigned k) { return (x >> k) & 1u; };
    const u32 c0 = bit(0) ^ bit(1) ^ bit(5) ^ bit(6) ^ bit(7);
    const u32 c1 = bit(1) ^ bit(3) ^ bit(4) ^ bit(7);
    const u32 c2 = bit(0) ^ bit(1) ^ bit(2) ^ bit(4) ^ bit(6);
    const u32 c3 = bit(0) ^ bit(2) ^ bit(3) ^ bit(5);
    return u16(l * 16 + c3 * 8 + c2 * 4 + c1 * 2 + c0);
}

void BBMgr_ICERA::CodePage(u8* page) {
    BBMgr_SwapEndian(page, 0, nullptr, 0);
    const u32 n = Fragments();
    for (u32 k = 0; k < n; ++k) {
        u8* w = page + m_mainarea_sz_bytes + 16 * k + 8;
        w[0] = w[1] = 0;
        const u16 e = mphalnand_ECCCalculate(page + kFragmentBytes * k, kFragmentBytes);
        w[0] = u8(e);
        w[1] = u8(e >> 8);
    }
    BBMgr_SwapEndian(page, 0, nullptr, 0);
}

bool BBMgr_ICERA::TablePageCodeOk(int index, u32 s) {
    u8* page = m_pWorkPage[s];
    BBMgr_SwapEndian(page, 0, nullptr, 0);
    const u32 n = Fragments();
    for (u32 k = 0; k < n; ++k) {
        const u32 at = m_mainarea_sz_bytes + 16 * k + 8;
        u8* w = page + at;
        const u32 stored = u32(w[0]) | u32(w[1]) << 8;
        w[0] = w[1] = 0;
        const u16 e = mphalnand_ECCCalculate(page + kFragmentBytes * k, kFragmentBytes);
        if (e != stored) {
            dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", index);
            dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n", int(s),
                      unsigned(k), int(at), int(kFragmentBytes * k));
            dbgprintf("ecc = 0x%X, realecc = 0x%X\n", unsigned(e), unsigned(stored));
            Host()->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
            return false;
        }
        w[0] = u8(e);
        w[1] = u8(e >> 8);
    }
    return true;
}

BB_SCHEME_REGISTER(0x98, "BBM ICERA", "BBMgr_ICERA.cpp", BBMgr_ICERA)
