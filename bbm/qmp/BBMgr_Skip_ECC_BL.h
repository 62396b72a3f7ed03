// Scheme 0x105 "Skip ECC BL": the QMP partition placement, with page 0 of
// logical block 0 (the boot loader's first page) rewritten per socket as an
// EccBlBootPage: main bytes 8..39 carry the low byte of the physical block
// of logical blocks 1..32 on that socket, so the boot loader finds its
// following blocks without a bad-block table, and the spare area carries the
// SmartMedia 256-byte Hamming codes of the page as programmed.
//
// EccBlBootPage (2048 + at least 32 spare bytes):
//   main 0..7, 40..2047   the image page's bytes
//   main 8..39            map bytes 0..31 (logical blocks 1..32; 0xFF unmapped)
//   spare 4j, 4j+1, 4j+2  ecc2, ecc1, ecc3 of main bytes 256j..256j+255, j = 0..7
//   every other spare byte 0xFF
#pragma once

#include "qmp/QmpScheme.h"

class BBMgr_Skip_ECC_BL : public TraitsScheme<BBMgr_Skip_ECC_BL, BBMgr_QmpBase> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_Skip_ECC_BL() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    static constexpr u32 kMapBytes = 32;        // logical blocks 1..32
    static constexpr u32 kMapAlloc = 34;
    static constexpr u32 kMapOffset = 8;        // main byte of map byte 0
    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kSectorBytes = 256;
    static constexpr u32 kSectors = kMainBytes / kSectorBytes;
    static constexpr u32 kMinSpareBytes = 4 * kSectors;
    static constexpr u32 kPageSlack = 100;      // boot page buffer beyond the page

    // The QMP set-up, then the map and boot page buffers.
    void Initialize() override;
    // The base checks and maps, then, in either case, the map bytes from the
    // maps as they stand.
    bool BadBlocksReadNotify() override;
    // Page 0 of logical block 0 per socket as the boot page; every other page
    // is the image page.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    const u8* BootMap(u32 s) const { return s < kMaxSockets ? m_pBootMap[s] : nullptr; }

    // The boot page of one socket from an image page (main + spare bytes of
    // the page as laid out above) and the socket's 32 map bytes.
    static void BuildBootPage(const u8* image, const u8* map, u8* out, u32 pageBytes);

protected:
    u8* m_pBootMap[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};   // host memory
    u8* m_pBootPage[kMaxSockets] = {nullptr, nullptr, nullptr, nullptr};  // host memory
};
