// Scheme 0x10B "Skip Avaya": the plain skip over the whole device, with up
// to 16 contiguous partitions taking the blocks behind their image data out
// of the program selection.  Page 0 of logical block 0 carries, per device,
// a head giving the byte address and size of nine named partitions on that
// device, protected by a t = 8 BCH code per 512-byte sector.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_Skip_Avaya : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    ~BBMgr_Skip_Avaya() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool BadBlocksReadNotify() override;

    int GenerateHead();
    // Parity of a 512-byte sector (m 13, t 8): 13 bytes, highest-order
    // coefficient first.
    static void bch_ecc(unsigned char* data, int length, unsigned char* parity, int m, int t);
    static void SwapEndianBuff_4BYTE(unsigned char* buffer, unsigned long length);

    static constexpr u32 kPartitions = 16;
    static constexpr u32 kHeadEntries = 9;
    static constexpr u32 kHeadBytes = 428;
    const u8* Head(u32 socket) const { return m_pPartHead && socket < kMaxSockets ? m_pPartHead + kHeadBytes * socket : nullptr; }
    u32 BlockSize() const { return m_blocksize; }

protected:
    u32 m_dwPartitionStartBlock[kPartitions]{};
    u32 m_dwPartitionEndBlock[kPartitions]{};
    u32 m_dwPartitionLength[kPartitions]{};
    u8* m_pHeadPage[kMaxSockets]{};
    u32 m_blocksize = 0;
    u32 m_dwPartitionGap[kPartitions]{};
    u8* m_pPartHead = nullptr;
};
