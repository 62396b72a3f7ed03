// "Multi-Partition w NFC an BBT" (0xA0) end to end: partitions skipped per
// socket, the socket's table page as page 0 of every block from the last
// used partition on.
//
// The scheme's mark table judges spare bytes 0 and 53 together: a block is
// bad only where both are programmed (on a device written in the
// controller's interleaved layout byte 0 of the spare area is sector 3's
// data, byte 53 the controller's own mark).  The simulated devices put their
// factory mark at spare byte 0 only, so a factory-bad block of these tests
// also carries a programmed byte 53 (a stuck read of page 0, byte 2101).
#include "bbt/BbtFixture.h"

#include "bbt/BBMgr_NFC_GMPF_LinBBT.h"

namespace bbttest {
namespace {

constexpr uint32_t kSpare53 = 2048 + 53;

class LinBbtJob : public BbtJob {
protected:
    void SetUp() override {
        BbtJob::SetUp();
        Scheme(0xA0);
        Part(1, 0, 31, 28);
        Part(2, 32, 63, 28);
        Unused(3);
    }
    // Marked at both bytes the scheme looks at.
    void FactoryBad(int s, const std::vector<uint32_t>& blocks) {
        Bad(s, blocks);
        for (uint32_t b : blocks) Byte53(s, b);
    }
    void Byte53(int s, uint32_t b) { cfg_.sockets[s].faults.bitFlips.push_back({b, 0, kSpare53, 0xFF}); }

    // Hand-built: bitmap of the bad blocks in bytes 0..511, "Bbt0" 01 FF FF,
    // the sector code (independent reference) at 519..527, the rest erased.
    static std::vector<uint8_t> Table(const std::vector<uint32_t>& bad) {
        std::vector<uint8_t> p(kPageBytes, 0xFF);
        const uint8_t sig[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
        std::memcpy(&p[512], sig, 6);
        for (uint32_t b : bad) p[b / 4] &= uint8_t(~(3u << (2 * (b % 4))));
        RefNfcRs(p.data(), &p[519]);
        return p;
    }
    static std::vector<uint8_t> Slice(const std::vector<uint8_t>& p, size_t from, size_t to) {
        return std::vector<uint8_t>(p.begin() + long(from), p.begin() + long(to));
    }
};

TEST_F(LinBbtJob, ReferenceCodeMatchesTheKnownAnswers) {
    EXPECT_EQ(Slice(Table({}), 512, 528),
              (std::vector<uint8_t>{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9,
                                    0x62, 0xB7, 0xEB}));
    EXPECT_EQ(Slice(Table({5}), 519, 528),
              (std::vector<uint8_t>{0xC3, 0xE2, 0xDF, 0x9D, 0x10, 0x65, 0xD1, 0xFD, 0xFB}));
}

TEST_F(LinBbtJob, TablePageInEveryBlockOfTheLastPartition) {
    FactoryBad(1, {5});
    FactoryBad(2, {40});
    FactoryBad(3, {4, 5, 6, 7});  // block 0 bad would fail the socket
    Up();
    EXPECT_EQ(Listed(1), (std::vector<uint32_t>{5}));
    EXPECT_EQ(Listed(2), (std::vector<uint32_t>{40}));
    ProgramVerify();
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s) EXPECT_FALSE(host_->socketFailed(s)) << s;
    const std::vector<std::vector<uint32_t>> bad = {{}, {5}, {40}, {4, 5, 6, 7}};
    for (int s = 0; s < 4; ++s) {
        auto phys = [&](uint32_t l, uint32_t from) {
            uint32_t p = l;
            for (uint32_t b : bad[s])
                if (b >= from && b <= p) ++p;
            return p;
        };
        for (uint32_t l = 0; l < 28; ++l) EXPECT_TRUE(Holds(s, phys(l, 0), l)) << s << " " << l;
        for (uint32_t l = 32; l < 60; ++l) {
            const uint32_t p = phys(l, 32);
            EXPECT_EQ(DevPage(s, p, 0), Table(bad[s])) << s << " " << l;
            EXPECT_TRUE(Holds(s, p, l, 1)) << s << " " << l;
        }
    }
    // Hand values: no bad block, block 5, blocks 4..7.
    EXPECT_EQ(Slice(DevPage(0, 32, 0), 512, 528),
              (std::vector<uint8_t>{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9,
                                    0x62, 0xB7, 0xEB}));
    EXPECT_EQ(DevPage(1, 32, 0)[1], 0xF3);
    EXPECT_EQ(Slice(DevPage(1, 40, 0), 519, 528),
              (std::vector<uint8_t>{0xC3, 0xE2, 0xDF, 0x9D, 0x10, 0x65, 0xD1, 0xFD, 0xFB}));
    EXPECT_EQ(DevPage(3, 32, 0)[0], 0xFF);
    EXPECT_EQ(DevPage(3, 32, 0)[1], 0x00);
    // Blocks between a partition's image blocks and the next partition are
    // outside the program range.
    for (uint32_t b = 29; b < 32; ++b) EXPECT_TRUE(Erased(0, b)) << b;
    // Socket index 1 is socket number 3 in the debug output.
    EXPECT_TRUE(DebugHas(" ECC for Socket# 3: C3 E2 DF 9D 10 65 D1 FD FB "));
    EXPECT_TRUE(DebugHas(" ECC for Socket# 4: C8 7C A1 AC F5 D9 62 B7 EB "));
}

// Which of the two mark bytes a socket's block 5 carries, each case on its
// own socket, one power-up.
TEST_F(LinBbtJob, MarkNeedsBothBytes) {
    struct Case {
        const char* name;
        int socket;
        bool byte0, byte53, bad;
    };
    const Case cases[] = {
        {"nothing", 0, false, false, false},
        {"byte 0 only", 1, true, false, false},
        {"byte 53 only", 2, false, true, false},
        {"both", 3, true, true, true},
    };
    for (const auto& c : cases) {
        if (c.byte0) Bad(c.socket, {5});
        if (c.byte53) Byte53(c.socket, 5);
    }
    Up();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Listed(c.socket), c.bad ? std::vector<uint32_t>{5} : std::vector<uint32_t>{});
    }
}

TEST_F(LinBbtJob, SinglePartitionCarriesNoTable) {
    Part(2, kUnused, kUnused, 0);
    Up();
    ProgramVerify();
    for (int s = 0; s < 4; ++s) {
        for (uint32_t l = 0; l < 28; ++l) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
        for (uint32_t b = 28; b < kBlocks; ++b) EXPECT_TRUE(Erased(s, b)) << s << " " << b;
    }
}

TEST_F(LinBbtJob, BadSettingsRefused) {
    struct Case {
        const char* name;
        uint32_t n, start, end, length;
        int line;  // 0: any line of this file
        std::string text;
    };
    const Case cases[] = {
        {"End beyond the device", 2, 32, 64, 28, 303, "Partition End Address exceeds device size."},
        {"used without End", 2, 32, kUnused, 28, 303, "Partition End Address exceeds device size."},
        {"negative Start", 2, 0x80000000u, 63, 0, 319, "Partition Start Address is invalid value."},
        {"Length past the device", 2, 40, 63, 30, 321, "Partition Length is invalid value."},
        {"Length wrapping", 2, 32, 63, 0xFFFFFFF0u, 0, "Partition 1: Length 4294967280 and data offset 0 exceed the partition size 32."},
        {"Length beyond End", 1, 0, 31, 40, 0, "Partition 0: Length 40 and data offset 0 exceed the partition size 32."},
        {"Start beyond End", 2, 40, 35, 0, 0, "Partition 1: Start 40 lies beyond End 35."},
        {"over the first one's image", 2, 20, 63, 28, 0, "Partition 1 overlaps the image blocks of partition 0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (alg_) Destroy();
        SetUp();
        Part(c.n, c.start, c.end, c.length);
        auto e = Init();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        if (c.line) EXPECT_EQ(e->line, c.line);
        EXPECT_EQ(e->text, c.text);
        EXPECT_NE(e->file.find("BBMgr_NFC_GMPF_LinBBT"), std::string::npos);
    }
}

// Each host allocation of Initialize that fails ends the job with its own
// line and text, and leaves no host memory behind.
TEST_F(LinBbtJob, FailedAllocationsStopTheJob) {
    bool maps = false, pages = false, done = false;
    for (int n = 1; n <= 80 && !done; ++n) {
        SCOPED_TRACE(n);
        if (alg_) Destroy();
        SetUp();
        setup_.failMemAllocAt = n;
        auto e = Init();
        if (!e) {
            done = true;
            break;
        }
        if (e->file.find("BBMgr_NFC_GMPF_LinBBT") == std::string::npos) continue;
        EXPECT_EQ(e->code, 553u);
        EXPECT_TRUE(e->line == 338 || e->line == 341) << e->line;
        EXPECT_EQ(e->text, "No Enough memory allocated\n");
        maps = maps || e->line == 338;
        pages = pages || e->line == 341;
    }
    EXPECT_TRUE(done);
    EXPECT_TRUE(maps);
    EXPECT_TRUE(pages);
}

TEST_F(LinBbtJob, OutOfRangeRequestsStopTheJob) {
    Up();
    uint32_t phys[4];
    EXPECT_FALSE(Run([&] { Mgr()->BlockNumTranslate(30, phys); }).has_value());  // reserve of partition 1
    EXPECT_EQ(phys[0], 30u);
    struct Case {
        const char* name;
        std::function<void()> op;
        int line;
    };
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    u8* data[4] = {};
    ImagePageInfo ipi{};
    const Case cases[] = {
        {"block beyond the device", [&] { Mgr()->BlockNumTranslate(kBlocks, phys); }, 676},
        {"page of a block beyond", [&] { Mgr()->PageDataGet(kBlocks, 0, mode, data, ipi); }, 924},
        {"page beyond the block", [&] { Mgr()->PageDataGet(0, kPages, mode, data, ipi); }, 924},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Run(c.op);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 40u);
        EXPECT_EQ(e->line, c.line);
    }
}

TEST_F(LinBbtJob, BlockOutsidePartitionsHasNoPhysicalBlock) {
    Part(1, 0, 27, 28);  // blocks 28..31 in no partition
    Up();
    uint32_t phys[4];
    auto e = Run([&] { Mgr()->BlockNumTranslate(30, phys); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->line, 676);
}

// A socket whose partition has more bad blocks than reserve blocks leaves
// the job; the other sockets are programmed in full.
TEST_F(LinBbtJob, ShortPartitionFailsOnlyItsSocket) {
    Part(2, 32, 63, 30);
    FactoryBad(2, {33, 34, 35});
    Up();
    EXPECT_TRUE(LogHas("Not enough blocks in partition 1 on DUT2 \n"));
    EXPECT_EQ(Reports(0x4, 0, 1), 1);
    EXPECT_TRUE(host_->socketFailed(2));
    ProgramVerify();
    for (int s : {0, 1, 3})
        for (uint32_t l = 32; l < 62; ++l) {
            EXPECT_EQ(DevPage(s, l, 0), Table({})) << s << " " << l;
            EXPECT_TRUE(Holds(s, l, l, 1)) << s << " " << l;
        }
}

TEST_F(LinBbtJob, OnlyByteWideAndWordWideBuses) {
    Up();
    auto e = Run([&] {
        BBMgr_NFC_GMPF_LinBBT m(kBlocks, kBlocks, kPages, 8, 2048, 64, host_.get(), 32, 0, 0, 0, 0, 0, 0);
    });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->line, 193);
    EXPECT_EQ(e->text, "device data width specified niether 16 nor 8!?");
}

}  // namespace
}  // namespace bbttest
