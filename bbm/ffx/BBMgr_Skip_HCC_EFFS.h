// Scheme 0xA6 "Skip HCC EFFS": the plain skip translation of BBMgr_Skip,
// and in the last page of block 0 of each socket, in place of the image's
// page, the bad-block list page of the HCC EFFS file system:
//   0    signature 42 23 1A BB
//   4    CRC of bytes 8 .. 2047 (register preset 1, reflected 0x84088000,
//        least significant bit first, no final inversion)
//   8    n, the socket's listed bad blocks (16 bits), then n 16-bit blocks
//   ...  0xFF to byte 2047
//   2048 spare: FF FF FF FF, the spare code of bytes 0 .. 2047, 53 74 98 78,
//        then 0xFF.
// The layout is that of 2048-byte pages with at least 12 spare bytes; other
// devices are refused.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
public:
    // Main-area bytes the page layout is made for, and the spare bytes it uses.
    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kSpareBytes = 12;
    // Entries the list area (bytes 10 .. 2047) holds.
    static constexpr u32 kMaxEntries = (kMainBytes - 10) / 2;

    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Skip_HCC_EFFS() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // The 4-byte spare code of length bytes, little-endian: the XOR, over
    // every set bit k of the data (k = 8 x byte + bit), of (k + 1) x 0xFFFF.
    void CalculateECC_SpareArea(unsigned char* out, unsigned char* data, unsigned long length);

    const u8* EffsBbtPage(u32 s) const { return s < kMaxSockets ? m_pEffsBbtPage[s] : nullptr; }

private:
    u32 m_dwPageBytes = (m_page_size + m_spare_sz) * m_dev_word_size;
    u8* m_pEffsBbtPage[kMaxSockets] = {};
};
