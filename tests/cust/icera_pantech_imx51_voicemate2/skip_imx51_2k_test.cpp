// Scheme 0xC5 "Skip_iMX51_2Kpage": jobs on the simulated programmer.  The
// table pages on each device are compared with pages built here from their
// definition: the 2-bit bitmap, the signatures and the controller's t = 4
// BCH code computed bit by bit.
#include <set>

#include "cust/CustFixture.h"
#include "cust/BBMgr_Skip_iMX51_2Kpage.h"

namespace custtest {
namespace {

// The i.MX51 chunk code with t = 4: the 520 bytes as complemented
// little-endian 16-bit words, each from bit 15 down, divided by the
// generator (degree 52) one bit at a time; the complemented remainder,
// highest degree first, 12 one bits, cut into 16-bit words stored low byte
// first.
std::vector<uint8_t> RefImx51Bch4(const uint8_t* d) {
    const uint64_t g = 0x14523043AB86ABull;  // x^52 + ... + 1
    const uint64_t mask = (1ull << 52) - 1;
    uint64_t r = 0;
    for (unsigned i = 0; i < 520; i += 2) {
        const unsigned w = ~(d[i] | d[i + 1] << 8) & 0xFFFF;
        for (int b = 15; b >= 0; --b) {
            const unsigned fb = ((w >> b) & 1) ^ unsigned((r >> 51) & 1);
            r = (r << 1) & mask;
            if (fb) r ^= g & mask;
        }
    }
    const uint64_t str = (~r & mask) << 12 | 0xFFF;  // 64 bits, first bit at bit 63
    std::vector<uint8_t> out(8);
    for (int k = 0; k < 4; ++k) {
        const unsigned w = unsigned(str >> (48 - 16 * k)) & 0xFFFF;
        out[2 * k] = uint8_t(w);
        out[2 * k + 1] = uint8_t(w >> 8);
    }
    return out;
}

uint32_t Skip(uint32_t l, const std::set<uint32_t>& bad) {
    uint32_t p = 0;
    for (uint32_t n = 0;; ++p)
        if (!bad.count(p) && n++ == l) return p;
}

TEST(Imx51Bch4Reference, KnownAnswers) {
    // The reference itself against the published vectors of the code.
    std::vector<uint8_t> zero(520, 0x00), ones(520, 0xFF);
    EXPECT_EQ(RefImx51Bch4(zero.data()), (std::vector<uint8_t>{0xFB, 0x9B, 0x27, 0xE6, 0x89, 0x1E, 0xFF, 0xCF}));
    EXPECT_EQ(RefImx51Bch4(ones.data()), std::vector<uint8_t>(8, 0xFF));
}

class Imx2kJob : public CustJob {
protected:
    static constexpr uint32_t kB = 8 * 2048;  // main-area bytes per block
    void SetUp() override {
        CustJob::SetUp();
        dev_.blocks = 64;
        dev_.pagesPerBlock = 8;
        dev_.maxBad = 4;
        Scheme(0xC5);
    }
    void Partition(int n, uint32_t start, uint32_t end, uint32_t length) {
        const std::string k = "SMP Partition " + std::to_string(n);
        Set(k + " Start", start);
        Set(k + " End", end);
        Set(k + " Length", length);
    }
    // The table page of a socket with these bad blocks, by hand.
    std::vector<uint8_t> TablePage(const std::set<uint32_t>& bad, bool mainTable) const {
        std::vector<uint8_t> p(dev_.PageBytes(), 0xFF);
        for (uint32_t b : bad) p[b / 4] = uint8_t(p[b / 4] & ~(3u << (2 * (b % 4))));
        const char* sig = mainTable ? "Bbt0" : "1tbB";
        std::memcpy(&p[512], sig, 4);
        p[516] = 0x01;
        auto code = RefImx51Bch4(p.data());
        std::memcpy(&p[520], code.data(), 8);
        return p;
    }
    std::vector<uint8_t> ImagePageV(uint32_t block, uint32_t page) const {
        return std::vector<uint8_t>(ImagePage(block, page), ImagePage(block, page) + dev_.PageBytes());
    }
};

TEST_F(Imx2kJob, PartitionsSkippedAndTablesPerSocket) {
    // Partition 1: blocks 0..15 with 10 data blocks; partition 2: blocks
    // 16..39, 20 data blocks (the length rounds up).
    Set("SMP Partition Number", 2);
    Partition(1, 0, 16 * kB - 1, 10 * kB);
    Partition(2, 16 * kB, 40 * kB - 1, 20 * kB - 100);
    const std::set<uint32_t> bad[4] = {{5, 6}, {}, {12, 33}, {7}};
    for (int s = 0; s < 4; ++s) Bad(s, {bad[s].begin(), bad[s].end()});
    {
        auto e = Up(Image(64));
        ASSERT_FALSE(e.has_value()) << e->code << " " << e->file << ":" << e->line << " " << e->text;
    }
    for (const auto& f : host_->failReports()) ADD_FAILURE() << f.op << " " << int(f.mask);
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 64u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());

    std::vector<uint32_t> data;
    for (uint32_t l = 0; l < 10; ++l) data.push_back(l);
    for (uint32_t l = 16; l < 36; ++l) data.push_back(l);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        std::set<uint32_t> used = {62, 63};
        for (uint32_t l : data) {
            const uint32_t p = Skip(l, bad[s]);
            used.insert(p);
            EXPECT_TRUE(Holds(s, p, l)) << l;
        }
        // Nothing else was written: the partitions' spare blocks, the tail
        // and the bad blocks stay erased.
        for (uint32_t b = 0; b < 62; ++b)
            if (!used.count(b) && !bad[s].count(b)) EXPECT_TRUE(Erased(s, b)) << b;
        EXPECT_EQ(DevPage(s, 62, 0), TablePage(bad[s], false));
        EXPECT_EQ(DevPage(s, 63, 0), TablePage(bad[s], true));
        for (uint32_t p = 1; p < 8; ++p) {
            EXPECT_EQ(DevPage(s, 62, p), ImagePageV(62, p));
            EXPECT_EQ(DevPage(s, 63, p), ImagePageV(63, p));
        }
    }
    // Blocks 5 and 6 of socket 0: bits 2..5 of byte 1 cleared.
    EXPECT_EQ(DevPage(0, 63, 0)[1], 0xC3);
    EXPECT_EQ(DevPage(1, 63, 0)[1], 0xFF);
}

TEST_F(Imx2kJob, DeviceWithoutBadBlocksGetsTheStartPage) {
    Set("SMP Partition Number", 1);
    Partition(1, 0, 8 * kB - 1, 3 * kB);
    {
        auto e = Up(Image(64));
        ASSERT_FALSE(e.has_value()) << e->code << " " << e->file << ":" << e->line << " " << e->text;
    }
    // The pages as Initialize built them, before any bitmap bit changed.
    auto* m = static_cast<BBMgr_Skip_iMX51_2Kpage*>(Mgr());
    EXPECT_EQ(ProgramAll(), 0);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(DevPage(s, 62, 0), TablePage({}, false));
        EXPECT_EQ(DevPage(s, 63, 0), TablePage({}, true));
        EXPECT_EQ(std::vector<uint8_t>(m->MainPage(s), m->MainPage(s) + dev_.PageBytes()), TablePage({}, true));
    }
}

TEST_F(Imx2kJob, BlockSelectionOfThePartitions) {
    // Start 0, End 32 blocks, Length one block: block 0 in, 1..31 out; the
    // tail out except the two table blocks.
    Set("SMP Partition Number", 1);
    Partition(1, 0, 32 * kB - 1, kB);
    Set("Bad Block Marker Offset", 5);
    Start(Image(64));
    MustRun([&] { alg_->Initialize(); });
    EXPECT_EQ(Mgr()->GetBadBlockMarkOffset(), 5u);
    auto* m = static_cast<BBMgr_Skip_iMX51_2Kpage*>(Mgr());
    EXPECT_EQ(m->PartitionFirst(0), 0u);
    EXPECT_EQ(m->PartitionLast(0), 31u);
    EXPECT_EQ(m->PartitionLength(0), 1u);
    for (uint32_t b = 0; b < 64; ++b) EXPECT_EQ(host_->SectorSelGet(1, b), b == 0 || b >= 62) << b;
}

TEST_F(Imx2kJob, EndOfAllOnesRunsToTheDeviceEnd) {
    Set("SMP Partition Number", 2);
    Partition(1, 0, 4 * kB - 1, kB);
    Partition(2, 4 * kB, 0xFFFFFFFFu, 2 * kB);
    Start(Image(64));
    MustRun([&] { alg_->Initialize(); });
    auto* m = static_cast<BBMgr_Skip_iMX51_2Kpage*>(Mgr());
    EXPECT_EQ(m->PartitionLast(1), 63u);
    for (uint32_t b = 0; b < 64; ++b)
        EXPECT_EQ(host_->SectorSelGet(1, b), b == 0 || b == 4 || b == 5 || b >= 62) << b;
}

TEST_F(Imx2kJob, BadSettingsStopTheJob) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, uint32_t>> settings;
        uint32_t mainBytes;
        uint32_t code;
        const char* text;
    } const cases[] = {
        {"no partition number", {}, 2048, 553, "Missing parameter: SMP Partition Number"},
        {"missing length",
         {{"SMP Partition Number", 1}, {"SMP Partition 1 Start", 0}, {"SMP Partition 1 End", kB - 1}},
         2048, 553, "Missing parameter: SMP Partition 1 Length"},
        {"end beyond device",
         {{"SMP Partition Number", 1}, {"SMP Partition 1 Start", 0}, {"SMP Partition 1 End", 65 * kB - 1},
          {"SMP Partition 1 Length", kB}},
         2048, 553, "Partition End Address exceeds device size."},
        {"end one block past the last block",
         {{"SMP Partition Number", 1}, {"SMP Partition 1 Start", 0}, {"SMP Partition 1 End", 64 * kB + kB - 1},
          {"SMP Partition 1 Length", kB}},
         2048, 553, "Partition End Address exceeds device size."},
        {"too many partitions", {{"SMP Partition Number", 17}}, 2048, 553,
         "SMP Partition Number 17 exceeds the 16 partitions supported."},
        {"start after end",
         {{"SMP Partition Number", 1}, {"SMP Partition 1 Start", 9 * kB}, {"SMP Partition 1 End", 8 * kB - 1},
          {"SMP Partition 1 Length", 0}},
         2048, 553, "SMP Partition 1 Start lies beyond SMP Partition 1 End."},
        {"length beyond partition",
         {{"SMP Partition Number", 1}, {"SMP Partition 1 Start", 0}, {"SMP Partition 1 End", 2 * kB - 1},
          {"SMP Partition 1 Length", 2 * kB + 1}},
         2048, 553, "SMP Partition 1 Length exceeds the partition size."},
        {"data into the reserve",
         {{"SMP Partition Number", 1}, {"SMP Partition 1 Start", 0}, {"SMP Partition 1 End", 64 * kB - 1},
          {"SMP Partition 1 Length", 61 * kB}},
         2048, 553, "SMP Partition 1 data reach the reserved blocks at the device end."},
        {"small page", {{"SMP Partition Number", 0}}, 512, 40, ""},
        // The partition settings are read before the page size is judged.
        {"small page without partition number", {}, 512, 553, "Missing parameter: SMP Partition Number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(0xC5);
        for (const auto& kv : c.settings) Set(kv.first, kv.second);
        dev_.mainBytes = c.mainBytes;
        dev_.spareBytes = c.mainBytes / 32;
        Start(Image(64));
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->text, c.text);
    }
}

TEST_F(Imx2kJob, DataPushedOntoTheTableBlocksFailsTheSocket) {
    // 60 data blocks (0..59): a socket with three bad blocks would place
    // logical 59 on block 62, the mirror table's block.
    Set("SMP Partition Number", 1);
    Partition(1, 0, 64 * kB - 1, 60 * kB);
    Bad(1, {10, 20, 30});
    Bad(2, {10, 20});
    {
        auto e = Up(Image(64));
        ASSERT_FALSE(e.has_value()) << e->code << " " << e->file << ":" << e->line << " " << e->text;
    }
    EXPECT_TRUE(LogHas("SMP Partition 1 data reach the bad block table blocks on Skt3"));
    EXPECT_EQ(FailReportsOf(0x02), 1);
    EXPECT_EQ(FailReportsOf(0x04), 0);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(Holds(2, 61, 59));
    EXPECT_EQ(DevPage(2, 62, 0), TablePage({10, 20}, false));
    EXPECT_TRUE(Erased(1, 61));
}

}  // namespace
}  // namespace custtest
