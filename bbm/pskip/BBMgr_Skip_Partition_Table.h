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
    BBMgr_Skip_Partition_Table(u32 dev_blocks, u32 user_blocks, u32 pages_per_block, u32 blk_bad_max,
                               u32 page_size, u32 spare_size, FlashProgAPI* flash_api_p, u8 dev_width,
                               u32 die_area_start, u32 die_data_start, u32 die_area_end, u32 die_data_end,
                               u32 dev_area_size, u32 bb_mark_offset);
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

    u32* m_dwBlockMap[4];
    u8* m_pPageBuf[4];
    u32 m_dwDevPartitionSt[2];
    u32 m_dwDevPartitionLen[2];
    u32 m_dwDataPartitionStart;
    u32 m_dwFreeBlockNum;
    u32 m_dwGoodBlocks[4];
    u32 m_dwLostBlocks[4];
    u32 m_dwFreeMapped[4];
};
