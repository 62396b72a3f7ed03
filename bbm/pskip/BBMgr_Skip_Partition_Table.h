// Scheme 0xB7 "Skip in Partitions with Table": logical blocks are mapped in
// pairs -- a logical pair (2n, 2n + 1) always lands on two neighbouring good
// blocks, a physical pair holding a bad block is passed over whole -- in
// two partitions and a free area at the device's end.  The first eight
// logical blocks of the table partition carry the image's pages with the
// socket's map patched in (SpwtMapPage), each patched 512-byte sector with a
// fresh BCH parity.  Needs 4096-byte pages with 16 spare bytes per sector.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    ~BBMgr_Skip_Partition_Table() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32* phys) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    // True when the sockets that cannot hold the table partition were the
    // last ones in the job.
    bool MapBlocks();
    // The reflected BCH parity (13 bytes) of a 512-byte sector followed by
    // the first 3 bytes of its spare slice (length 515).
    static void Ecc_13B_BCH(unsigned char* data, unsigned char* parity, int length);
    // A map-page number field: low 16 bits little-endian, then 00 00.
    static void UpdateInfo(u8* field, u32 value);
    static void Swap2BEdian(u8* buf, u32 length);
    static void Swap3BEdian(u8* buf, u32 length);

    u32 GoodBlocks(u32 s) const { return s < kMaxSockets ? m_dwGoodBlocks[s] : 0; }
    u32 LostBlocks(u32 s) const { return s < kMaxSockets ? m_dwLostBlocks[s] : 0; }
    u32 FreeMapped(u32 s) const { return s < kMaxSockets ? m_dwFreeMapped[s] : 0; }
    u32 MapEntry(u32 s, u32 logical) const;

private:
    void Patch(u32 s, u8* page, u32 block, u32 pageNo, u32 q) const;
    void Encode(u8* page, u32 sector) const;

    // Defaults of the settings.
    static constexpr u32 kDefTableStart = 64;
    static constexpr u32 kDefTableLength = 3776;
    static constexpr u32 kDefDataStart = 112;
    static constexpr u32 kDefFree = 208;

    u32* m_dwBlockMap[4]{nullptr, nullptr, nullptr, nullptr};
    u8* m_pPageBuf[4]{nullptr, nullptr, nullptr, nullptr};
    u32 m_dwDevPartitionSt[2]{0, kDefTableStart};
    u32 m_dwDevPartitionLen[2]{0, kDefTableLength};
    u32 m_dwDataPartitionStart = kDefDataStart;
    u32 m_dwFreeBlockNum = kDefFree;
    u32 m_dwGoodBlocks[4]{0, 0, 0, 0};
    u32 m_dwLostBlocks[4]{0, 0, 0, 0};
    u32 m_dwFreeMapped[4]{0, 0, 0, 0};
};
