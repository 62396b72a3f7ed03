// Scheme 0xED "Skip MPF BTSS": the QMP partition placement with the program
// range of the generic multi-partition scheme (exactly the image blocks of
// the used partitions, and block 0), and in logical block 0 of every socket
// that socket's list of factory bad blocks for the boot code:
//
//   pages 0, 1, 2  BttsBadBlockRecord (main area):
//                    0..3        BA DD B1 0C
//                    4..5        c, the number of bad blocks (big-endian)
//                    6..5+2c     the bad blocks, ascending, 16-bit big-endian
//                    6+2c, 7+2c  CRC of bytes 0..5+2c, low byte first
//                    the rest    0xFF
//   page 3         BttsStatPage (main area):
//                    0..3 "STAT", 4..5 c, 6..9 00 01 00 01, 10..15 00,
//                    16..1265 FF, 1266..1269 00, 1270..2019 FF,
//                    2020, 2021 CRC of bytes 0..2019 low byte first, then FF
//   spare areas    0xFF, except the 13 BCH (t = 8) parity bytes of main bytes
//                  512i..512i+511 at spare byte 4 + 14i, i = 0..3
//
// CRC: polynomial 0x8005, preset 0x4F4E, most significant bit first, no
// reflection, no final XOR.  The pages are built in the host's work buffer
// after every bad-block scan (record page of socket s at 2Ps, status page at
// 2Ps + P, P = page bytes with spare).  No special mark table.
#pragma once

#include "qmp/BBMgr_GenericMPF.h"

class BBMgr_MPF_BTTS : public TraitsScheme<BBMgr_MPF_BTTS, BBMgr_QmpGenericRange> {
public:
    using TraitsScheme::TraitsScheme;
    ~BBMgr_MPF_BTTS() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const QmpTraits& DefaultTraits();

    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kSectorBytes = 512;
    static constexpr u32 kParityBytes = 13;
    static constexpr u32 kMinSpareBytes = 4 + 14 * 3 + kParityBytes;  // parity up to spare byte 58
    static constexpr u32 kWorkBufMin = 0x4200;                        // eight pages of 2112 bytes
    static constexpr u32 kMaxRecordBlocks = (kMainBytes - 8) / 2;     // 8 + 2c bytes in the main area
    static constexpr u32 kStatCrcOffset = 2020;

    // The settings and the program range, the work buffer, the maps.
    void Initialize() override;
    // The base checks and, when sockets remain, the maps; in either case the
    // record and status pages of every socket.  True when no socket is left.
    bool BadBlocksReadNotify() override;
    // The QMP maps; logical block 0 stays on block 0 when no partition
    // covers it, so that the records always reach the device.
    bool MapBlocks() override;
    // Pages 0..3 of logical block 0 per socket from the work buffer; every
    // other page is the image page.
    void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8** data, ImagePageInfo& ipi) override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;

    // The CRC of length bytes with its two bytes exchanged: written
    // big-endian, the register's low byte comes first.
    static unsigned short CalcCRC(const unsigned char* data, u32 length);
    // The parity of the four 512-byte sectors of main into spare.
    static void CalcECC(const unsigned char* main, unsigned char* spare);
    // The 13 parity bytes of one 512-byte sector (normal form, most
    // significant coefficient first).
    static void Compute512_ECC_TYPE_18(const unsigned char* data, unsigned char* parity);

    // The two pages of socket s as built by the last scan (null before).
    const u8* RecordPage(u32 s) const;
    const u8* StatusPage(u32 s) const;
    u32 PageBytes() const { return m_dwPageBytes; }
    u32 Attribute(u32 j) const { return j < m_qmp.Count() ? m_qmp.m_dwPartitionAttribute[j] : 0; }

protected:
    void BuildMarkTable() override;

    void PutWordIntoWorkspace(unsigned short word, u32 offset);
    void SetWorkSpace_FF();
    void BuildPages(u32 s);

    u32 m_dwMainBytes = m_mainarea_sz_bytes;
    u32 m_dwPageBytes = m_page_sz_bytes;
    u32 m_dwWorkBufSize = 0;
    u8* m_pWorkBuf = nullptr;
};
