// "Generic MPF NFC_IMX_ECC & BBT" (0xAD, also 0x10E) end to end: the table
// page is built per socket from the template page in the image's last
// block, with a contiguous bitmap and the i.MX boot Hamming codes, and the
// next job takes the bad blocks from the tables read back.
#include "bbt/BbtFixture.h"
#include "bbt/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

namespace bbttest {
namespace {

// The i.MX boot Hamming code from its definition: bit loops, accumulators
// starting at 1 (so every stored bit is the complemented parity).
uint32_t RefImxHamming(const uint8_t* d, uint32_t n) {
    const uint32_t idxBits = n == 512 ? 9 : 2;
    uint32_t lp[18], cp[6];
    for (auto& v : lp) v = 1;
    for (auto& v : cp) v = 1;
    static const uint8_t cpMask[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    auto par = [](uint32_t x) {
        uint32_t p = 0;
        for (; x; x >>= 1) p ^= x & 1u;
        return p;
    };
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t P = par(d[i]);
        for (uint32_t j = 0; j < idxBits; ++j) lp[2 * j + ((i >> j) & 1u)] ^= P;
        for (int k = 0; k < 6; ++k) cp[k] ^= par(d[i] & cpMask[k]);
    }
    uint32_t r = 0;
    if (n == 512) {
        for (int k = 0; k < 16; ++k) r |= lp[k + 2] << k;
        for (int k = 0; k < 6; ++k) r |= cp[k] << (16 + k);
        r |= lp[0] << 22 | lp[1] << 23;
    } else {
        r = lp[2] | lp[3] << 1;
        for (int k = 0; k < 6; ++k) r |= cp[k] << (2 + k);
        r |= lp[0] << 8 | lp[1] << 9;
    }
    return r;
}

const uint8_t kSig[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};

TEST(ImxHammingReference, ReproducesPublishedAnswers) {
    uint8_t d[512];
    std::memset(d, 0x00, sizeof d);
    EXPECT_EQ(RefImxHamming(d, 512), 0xFFFFFFu);
    d[0] = 0x01;
    EXPECT_EQ(RefImxHamming(d, 512), 0xAAAAAAu);
    d[0] = 0x00;
    d[511] = 0x80;
    EXPECT_EQ(RefImxHamming(d, 512), 0x555555u);
    std::memset(d, 0xFF, sizeof d);
    EXPECT_EQ(RefImxHamming(d, 512), 0xFFFFFFu);
    EXPECT_EQ(RefImxHamming(reinterpret_cast<const uint8_t*>("Bbt"), 3), 0x1AAu);
    EXPECT_EQ(RefImxHamming(reinterpret_cast<const uint8_t*>("abc"), 3), 0x0C3u);
}

class ImxEccJob : public BbtJob {
protected:
    void SetUp() override {
        BbtJob::SetUp();
        Scheme(0xAD);
        // Partition 0: blocks 0..55, image blocks 0..49; partition 1 (the
        // last, holding the table in block 63): 56..63, all image blocks.
        Part(1, 0, 55, 50);
        Part(2, 56, 63, 8);
        Unused(3);
        std::memcpy(&image_[uint64_t(63) * kPages * kPageBytes], kSig, sizeof kSig);
    }
    // The expected table page of a socket: the template, bitmap bytes
    // 0..511, signature at 512, codes at 518..522.
    std::vector<uint8_t> Table(const std::vector<uint32_t>& bad) const {
        std::vector<uint8_t> p(ImagePage(63, 0), ImagePage(63, 0) + kPageBytes);
        std::memset(p.data(), 0xFF, 512);
        std::memcpy(&p[512], kSig, 6);
        for (uint32_t b : bad) p[b / 4] &= uint8_t(~(3u << (2 * (b % 4))));
        const uint32_t e = RefImxHamming(p.data(), 512), e3 = RefImxHamming(&p[512], 3);
        p[518] = uint8_t(e);
        p[519] = uint8_t(e >> 8);
        p[520] = uint8_t(e >> 16);
        p[521] = uint8_t(e3);
        p[522] = uint8_t(e3 >> 8);
        return p;
    }
    uint32_t Phys(int s, uint32_t logical) {
        uint32_t phys[4] = {};
        Mgr()->BlockNumTranslate(logical, phys);
        return phys[s];
    }
};

TEST_F(ImxEccJob, WritesTablesFromTheTemplateAndReadsThemBack) {
    Bad(1, {5});
    Bad(3, {20, 33});
    Up();
    EXPECT_TRUE(LogHas("BBMgr_GMPF_NFC_IMX_ECC_BBT was built on Mar  3 2009 10:21:40"));
    EXPECT_TRUE(host_->failReports().empty());
    for (uint32_t b = 0; b < kBlocks; ++b) EXPECT_EQ(Selected(1, b), b < 50 || b >= 56) << b;
    ProgramVerify();
    EXPECT_TRUE(LogHas("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 63 "));
    for (uint32_t l = 0; l < 50; ++l) {
        EXPECT_TRUE(Holds(0, l, l)) << l;
        EXPECT_TRUE(Holds(1, l < 5 ? l : l + 1, l)) << l;
        EXPECT_TRUE(Holds(3, l < 20 ? l : l < 32 ? l + 1 : l + 2, l)) << l;
    }
    for (int s = 0; s < 4; ++s)
        for (uint32_t b = 56; b < 63; ++b) EXPECT_TRUE(Holds(s, b, b)) << s << " " << b;
    const std::vector<std::vector<uint32_t>> bad = {{}, {5}, {}, {20, 33}};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(DevPage(s, 63, 0), Table(bad[s])) << "socket " << s;
        EXPECT_TRUE(Holds(s, 63, 63, 1)) << s;
    }
    // Hand-derived bytes: an empty bitmap codes FF FF FF, "Bbt" AA 01;
    // block 5 clears bits 2..3 of byte 1, blocks 20 and 33 bits 0..1 of
    // bytes 5 and 8 (33 = 4 * 8 + 1: bits 2..3).
    auto p0 = DevPage(0, 63, 0);
    EXPECT_EQ(std::vector<uint8_t>(&p0[512], &p0[523]),
              (std::vector<uint8_t>{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x01}));
    EXPECT_EQ(DevPage(1, 63, 0)[1], 0xF3);
    EXPECT_EQ(DevPage(2, 63, 0)[1], 0xFF);
    EXPECT_EQ(DevPage(3, 63, 0)[5], 0xFC);
    EXPECT_EQ(DevPage(3, 63, 0)[8], 0xF3);
    EXPECT_EQ(board_->TotalViolations(), 0u);

    // The next job takes the bad blocks from the tables: block 9 going bad
    // on socket index 0 after the job is not in its table.
    board_->MarkBlockBad(0, 9);
    Reboot();
    EXPECT_TRUE(LogHas("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#0 800"));
    EXPECT_EQ(Listed(0), std::vector<uint32_t>{});
    EXPECT_EQ(Listed(1), std::vector<uint32_t>{5});
    EXPECT_EQ(Listed(2), std::vector<uint32_t>{});
    EXPECT_EQ(Listed(3), (std::vector<uint32_t>{20, 33}));
    EXPECT_TRUE(host_->failReports().empty());
    ProgramVerify();
    EXPECT_EQ(DevPage(3, 63, 0), Table({20, 33}));
}

TEST_F(ImxEccJob, AliasBuildsTheSameScheme) {
    Scheme(0x10E);
    Bad(2, {7});
    Up();
    EXPECT_NE(dynamic_cast<BBMgr_GMPF_NFC_IMX_ECC_BBT*>(Mgr()), nullptr);
    ProgramVerify();
    EXPECT_EQ(DevPage(2, 63, 0), Table({7}));
}

TEST_F(ImxEccJob, ImageWithoutTemplateStopsTheJob) {
    image_[uint64_t(63) * kPages * kPageBytes] = 0x41;
    Up();
    // The table block is programmed first, at the first window.
    sim::WindowPlan w;
    w.firstBlock = 0;
    w.numBlocks = 8;
    w.offset = 0;
    w.bytes = w.imageBytes = uint64_t(8) * kPages * kPageBytes;
    ImagePageInfo ipi = sim::MakeWindow(w, image_.data(), 0, false);
    auto e = Run([&] { alg_->Program(ipi); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->line, 651);
    EXPECT_EQ(e->text, "Bbt0 Signature not found in image.bin");
    EXPECT_TRUE(LogHas("BB-TABLE not found in image.bin - 0"));
}

TEST_F(ImxEccJob, TableMovesDownWithinItsPartitionOnly) {
    Bad(2, {61, 62, 63});
    Up();
    EXPECT_TRUE(LogHas("Mapped socket: 2  BB/PP-table blocks to: 60 "));
    // No reserve in the last partition: the socket fails, mapping goes on.
    EXPECT_TRUE(LogHas("Not enough blocks in partition 1 on DUT2 \n"));
    EXPECT_EQ(Reports(0x4, 0, 1), 1);
    EXPECT_EQ(Phys(2, 63), 60u);
    // No other block of the partition lands on the table or a bad block.
    for (uint32_t l = 56; l < 63; ++l) {
        const uint32_t p = Phys(2, l);
        EXPECT_TRUE(p == QmpPartition::kNoBlock || (p >= 56 && p < 60)) << l << " -> " << p;
    }
    EXPECT_EQ(Phys(0, 63), 63u);
}

TEST_F(ImxEccJob, ExhaustedLastPartitionFailsTheSocket) {
    Part(2, 60, 63, 4);
    Bad(1, {60, 61, 62, 63});
    Up();
    EXPECT_TRUE(LogHas("Too many bad (4) blocks in partition 1 on DUT3"));
    EXPECT_EQ(Reports(0x2, 4, 0x4444), 1);
    EXPECT_EQ(Phys(1, 63), QmpPartition::kNoBlock);
    ProgramVerify();
    EXPECT_EQ(DevPage(0, 63, 0), Table({}));
}

TEST_F(ImxEccJob, FreshDevicesMixedWithReprogrammedOnesFail) {
    Up();
    ProgramVerify();
    MustRun([&] { alg_->PowerDown(); });
    // Socket index 3's table disappears (a fresh device in that socket).
    std::vector<uint8_t> erased(kPageBytes, 0xFF);
    board_->WritePage(3, 63, 0, erased.data());
    Destroy();
    Up();
    EXPECT_TRUE(LogHas("Fresh and Reprogram devices are mixed 3"));
    EXPECT_EQ(Reports(0x8, 0x4242, 1), 1);
    EXPECT_EQ(Reports(0x1, 0x4242, 1), 0);
}

// A table that lists the block it is read from as bad: that block is not
// taken as bad; at debug level 1 the table block is taken out of the erase
// and program ranges, above 1 it is put back into both.
TEST_F(ImxEccJob, TableListingItsOwnBlockFollowsTheDebugLevel) {
    for (uint32_t level : {1u, 2u}) {
        SCOPED_TRACE(level);
        TearDown();
        board_.reset();
        cfg_ = sim::ProgrammerConfig();
        setup_ = sim::JobSetup();
        SetUp();
        Set("Debug Messages in Eventlog", level);
        setup_.deselected[0] = {63};
        Up();
        ASSERT_TRUE(Selected(1, 63));
        MustRun([&] { alg_->PowerDown(); });
        board_->WritePage(1, 63, 0, Table({17, 63}).data());
        Destroy();
        // The setting also sends the debug output to the event log of the
        // facade's host; the next job comes with a new host object.
        LM_Phapi::ResetForNewModule();
        Up();
        EXPECT_EQ(Listed(1), std::vector<uint32_t>{17});
        EXPECT_EQ(LogHas("BB-Signature found in device: 3  block: 63  index: 3"), level > 1);
        if (level == 1) {
            EXPECT_TRUE(LogHas("BBmark found: s:3 b:63 i:3, Disabling Erase & Program for BBTABLE block."));
            EXPECT_FALSE(LogContains("Enabling Erase & Program"));
            EXPECT_FALSE(Selected(0, 63));
            EXPECT_FALSE(Selected(1, 63));
        } else {
            EXPECT_TRUE(LogHas("BBmark found: s:3 b:63 i:3, Enabling Erase & Program for BBTABLE block."));
            EXPECT_FALSE(LogContains("Disabling Erase & Program"));
            EXPECT_TRUE(Selected(0, 63));
            EXPECT_TRUE(Selected(1, 63));
        }
    }
}

struct Refusal {
    const char* what;
    uint32_t p1s, p1e, p2s, p2e;
    uint16_t line;
    const char* text;
};

class ImxEccSettings : public BbtJob, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ImxEccSettings, Refused) {
    const Refusal& r = GetParam();
    Scheme(0xAD);
    Part(1, r.p1s, r.p1e, r.p1s == kUnused ? 0 : 1);
    Part(2, r.p2s, r.p2e, 1);
    Unused(3);
    auto e = Init();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->line, r.line);
    EXPECT_EQ(e->text, r.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImxEccSettings,
    ::testing::Values(Refusal{"EndAtDeviceSize", 0, 40, 41, 64, 349, "Partition End Address exceeds device size."},
                      Refusal{"EndBelowStart", 10, 5, 41, 63, 352, "Partition Start address exceeds end address."},
                      Refusal{"Overlap", 0, 40, 40, 63, 356, "Partition overlap."},
                      Refusal{"UsedAfterUnused", kUnused, kUnused, 41, 63, 356, "Partition overlap."}),
    [](const auto& i) { return std::string(i.param.what); });

}  // namespace
}  // namespace bbttest
