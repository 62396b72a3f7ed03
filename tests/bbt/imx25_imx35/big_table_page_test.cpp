// The table page of a 4096-block device: bitmap bytes from 512 on step over
// sector 0's 16 spare bytes into sector 1's data (block 2048 in page byte
// 528), and sector 1 gets its own code.  The schemes are built for such a
// device beside a running job (its host, its powered sockets) and asked
// for the page of the top logical block.
#include "bbt/BbtFixture.h"

#include "bbt/BBMgr_GMPF_NFC_IMX25_BBT.h"
#include "bbt/BBMgr_GMPF_NFC_IMX35_BBT.h"

namespace bbttest {
namespace {

constexpr uint32_t kBigBlocks = 4096;

class BigTablePage : public BbtJob {
protected:
    void SetUp() override {
        BbtJob::SetUp();
        Scheme(0xDC);
        Part(1, 0, 47, 40);
        Part(2, 48, 63, 4);
        Unused(3);
    }
    // Settings of the 4096-block device for the schemes built by hand.
    static sim::JobSetup BigSetup() {
        sim::JobSetup j;
        j.blocks = kBigBlocks;
        auto part = [&](uint32_t n, uint32_t start, uint32_t end, uint32_t length) {
            const std::string p = "QMP Partition " + std::to_string(n);
            j.values[p + " Start"] = start;
            j.values[p + " End"] = end;
            j.values[p + " Length"] = length;
        };
        part(1, 0, 4079, 4000);
        part(2, 4080, 4095, 4);
        for (uint32_t n = 3; n <= 16; ++n) part(n, kUnused, kUnused, 0);
        return j;
    }
    // Independent page: header, block b's field in byte b / 4 (+ 16 from
    // block 2048 on), sector codes of bytes 0..518 and 528..1046.
    static std::vector<uint8_t> Expected(const std::vector<uint32_t>& bad) {
        std::vector<uint8_t> p(kPageBytes, 0xFF);
        std::memcpy(&p[512], "Bbt0", 4);
        p[516] = 0x01;
        for (uint32_t b : bad) p[b / 4 + (b >= 2048 ? 16 : 0)] &= uint8_t(~(3u << (2 * (b % 4))));
        RefNfcRs(&p[0], &p[519]);
        RefNfcRs(&p[528], &p[1047]);
        return p;
    }
    // Page 0 of the top logical block, socket by socket.
    template <class Scheme>
    void Check() {
        sim::SimHost host(*board_, BigSetup(), {});
        {
            Scheme m(kBigBlocks, kBigBlocks, kPages, 8, 2048, 64, &host, 8, 0, 0, 0, 0, 0, 0);
            MustRun([&] { m.Initialize(); });
            m.ReportBadBlock(0x1, 5);
            m.ReportBadBlock(0x1, 2048);
            m.ReportBadBlock(0x2, 2051);
            m.ReportBadBlock(0x2, 4095);
            MustRun([&] { EXPECT_FALSE(m.BadBlocksReadNotify()); });
            std::vector<uint8_t> window(uint64_t(kPages) * kPageBytes, 0x5A);
            ImagePageInfo ipi{};
            ipi.beg_data_p = window.data();
            ipi.end_data_p = window.data() + window.size() - 1;
            ipi.beg_addr = uint32_t(uint64_t(kBigBlocks - 1) * kPages * kPageBytes);
            ipi.first_block = kBigBlocks - 1;
            ipi.num_blocks = 1;
            ipi.beg_addr64_hi = ipi.beg_addr64_lo = 0xFFFFFFFFu;
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
            u8* data[4] = {};
            MustRun([&] { m.PageDataGet(kBigBlocks - 1, 0, mode, data, ipi); });
            ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
            const std::vector<std::vector<uint32_t>> bad = {{5, 2048}, {2051, 4095}, {}, {}};
            for (int s = 0; s < 4; ++s) {
                ASSERT_NE(data[s], nullptr) << s;
                EXPECT_EQ(std::vector<uint8_t>(data[s], data[s] + kPageBytes), Expected(bad[s])) << "socket " << s;
            }
            EXPECT_EQ(data[0][528], 0xFC);
            EXPECT_EQ(data[0][512], 0x42);
            EXPECT_EQ(data[1][528], 0x3F);
            EXPECT_EQ(data[1][1039], 0x3F);
        }
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
};

TEST_F(BigTablePage, Imx35StepsOverSectorZerosSpare) {
    Up();
    Check<BBMgr_GMPF_NFC_IMX35_BBT>();
}

TEST_F(BigTablePage, Imx25CodesSectorOneWhenItHoldsBlocks) {
    Up();
    Check<BBMgr_GMPF_NFC_IMX25_BBT>();
}

}  // namespace
}  // namespace bbttest
