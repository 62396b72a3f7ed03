// The Windows CE BBFI table end to end on the simulated programmer: where
// each socket's blocks land, the generated pages byte by byte, and the
// socket verdicts.
#include "reloc/RelocFixture.h"

namespace reloctest {
namespace {

// The SmartMedia code of 512 bytes straight from its definition, the bytes
// read with each 4-byte group reversed, not complemented.
Bytes RefSm512Reversed(const uint8_t* d) {
    unsigned lp[18] = {0}, cp[6] = {0};
    for (unsigned i = 0; i < 512; ++i) {
        const uint8_t v = d[i ^ 3u];
        for (unsigned b = 0; b < 8; ++b) {
            if (!((v >> b) & 1)) continue;
            for (unsigned k = 0; k < 9; ++k) lp[2 * k + ((i >> k) & 1)] ^= 1;
            for (unsigned k = 0; k < 3; ++k) cp[2 * k + ((b >> k) & 1)] ^= 1;
        }
    }
    Bytes out(3, 0);
    for (int k = 0; k < 8; ++k) out[0] |= uint8_t(lp[k] << k);
    for (int k = 0; k < 8; ++k) out[1] |= uint8_t(lp[8 + k] << k);
    out[2] = uint8_t(lp[16] | (lp[17] << 1));
    for (int k = 0; k < 6; ++k) out[2] |= uint8_t(cp[k] << (2 + k));
    return out;
}

// ---------------------------------------------------------------------------
// "Samsung Windows CE style": 16-bit bus, 1024 blocks of 4 pages of 1024
// words (+ 32 spare words), 8 maximum bad blocks: the BBFI block is logical
// 1015; the table of 1025 values fills page 1 and one value of page 2.
// (The simulated sockets do not program a small-page geometry with the
// module's device definition: there no factory mark is read and programming
// fails, so the job runs on large pages.)

class SamMSJob : public RelocJob {
protected:
    void SetUp() override {
        RelocJob::SetUp();
        dev_.busWidth = 16;
        dev_.mainBytes = 2048;
        dev_.spareBytes = 64;
        dev_.pagesPerBlock = 4;
        dev_.blocks = 1024;
        dev_.maxBad = 8;
        markColumn_ = 2;
        Scheme(0x10);
    }
    static constexpr uint32_t kBbfi = 1015;
    // Device page of logical block l, page p, as image bytes.
    Bytes Shifted(uint32_t l, uint32_t p) const {
        return p + 1 < dev_.pagesPerBlock ? ImagePage(l, p + 1) : ImagePage(l + 1, 0);
    }
    void ProgramSome() {
        int r = -1;
        for (bool prog : {true, false}) {
            MustRun([&] { r = Window(prog, 0, 8, 4); });
            EXPECT_EQ(r, 0);
            MustRun([&] { r = Window(prog, kBbfi, 1, 1); });
            EXPECT_EQ(r, 0);
        }
    }
    // Value v of the table (16 bits, low byte first) on socket s.
    uint32_t Value(int s, uint32_t bbfi, uint32_t v) const {
        const Bytes pg = Page(s, bbfi, 1 + v / 1024);
        return pg[2 * (v % 1024)] | (pg[2 * (v % 1024) + 1] << 8);
    }
};

TEST_F(SamMSJob, TableBlockReplacementsAndTheShiftedImage) {
    // Socket 0: 1023 bad -> BBFI 1022, count 1; 5 bad: first candidate 1021
    // is bad, so 1020 (count 3); 1021 -> 1019 (4); 1023 -> 1018 (5).
    Bad(0, {5, 1021, 1023});
    Bad(1, {1, 2, 3, 4, 5, 6, 7, 8});  // count 8: fails, dut3
    Bad(2, {1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023});  // at the top: fails, dut2
    Up(kBbfi + 1);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Number of bad blocks exceeds maximum on dut3"));
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Number of bad blocks exceeds maximum on dut2"));
    EXPECT_TRUE(pcbtest::Reported(*host_, 0x02));
    EXPECT_TRUE(pcbtest::Reported(*host_, 0x04));
    EXPECT_FALSE(pcbtest::Reported(*host_, 0x01));
    EXPECT_FALSE(pcbtest::Reported(*host_, 0x08));
    ProgramSome();

    const uint32_t bbfi[4] = {1022, 0, 0, 1023};
    for (int s : {0, 3}) {
        // Image page 0 in page 0 of the BBFI block.
        EXPECT_EQ(Page(s, bbfi[s], 0), ImagePage(0, 0)) << s;
        for (uint32_t l = 0; l < 8; ++l) {
            const uint32_t phys = (s == 0 && l == 5) ? 1020 : l;
            for (uint32_t p = 0; p < 4; ++p) ASSERT_EQ(Page(s, phys, p), Shifted(l, p)) << s << " " << l << " " << p;
        }
        // The full table page: image spare with the code at 8 .. 10.
        const Bytes pg = Page(s, bbfi[s], 1);
        Bytes spare = Sub(ImagePage(0, 0), 2048, 64);
        const Bytes code = RefSm512Reversed(pg.data());
        std::copy(code.begin(), code.end(), spare.begin() + 8);
        EXPECT_EQ(Sub(pg, 2048, 64), spare) << s;
        // Page 2: value 1024 only, the rest erased; page 3 erased.
        EXPECT_TRUE(AllFF(Page(s, bbfi[s], 2), 2, 2112)) << s;
        EXPECT_TRUE(AllFF(Page(s, bbfi[s], 3), 0, 2112)) << s;
    }
    EXPECT_EQ(Value(0, 1022, 0), 5u);
    EXPECT_EQ(Value(0, 1022, 1 + 5), 1020u);
    EXPECT_EQ(Value(0, 1022, 1 + 1021), 1019u);
    EXPECT_EQ(Value(0, 1022, 1 + 1023), 1018u);
    EXPECT_EQ(Value(3, 1023, 0), 0u);
    for (uint32_t j = 0; j < 1024; ++j) {
        if (!(j == 5 || j == 1021 || j == 1023)) ASSERT_EQ(Value(0, 1022, 1 + j), 0xFFFFu) << j;
        ASSERT_EQ(Value(3, 1023, 1 + j), 0xFFFFu) << j;
    }
    // The count is in page 1 before its code was taken: byte 0-1 = 05 00.
    EXPECT_EQ(Sub(Page(0, 1022, 1), 0, 2), (Bytes{0x05, 0x00}));
    // The sockets' BBFI blocks differ; a good block translates to itself.
    u32 phys[4] = {};
    alg_->Scheme()->BlockNumTranslate(kBbfi, phys);
    EXPECT_EQ(phys[0], 1022u);
    EXPECT_EQ(phys[3], 1023u);
    alg_->Scheme()->BlockNumTranslate(6, phys);
    EXPECT_EQ(phys[0], 6u);
    alg_->Scheme()->BlockNumTranslate(5, phys);
    EXPECT_EQ(phys[0], 1020u);
    EXPECT_EQ(phys[3], 5u);
}

TEST_F(SamMSJob, NoBadBlocksKeepEveryBlockAndTheDestructorFreesAll) {
    Up(kBbfi + 1);
    EXPECT_TRUE(host_->failReports().empty());
    int r = -1;
    MustRun([&] { r = Window(true, 0, 3, 1); });  // every block the last of its window
    EXPECT_EQ(r, 0);
    for (int s = 0; s < 4; ++s)
        for (uint32_t l = 0; l < 3; ++l)
            for (uint32_t p = 0; p < 4; ++p) ASSERT_EQ(Page(s, l, p), Shifted(l, p)) << s << " " << l << " " << p;
    u32 phys[4] = {};
    alg_->Scheme()->BlockNumTranslate(kBbfi, phys);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(phys[s], 1023u);
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 1016u);
    Destroy();  // checks that no host memory is left behind
    EXPECT_TRUE(DebugHas("BBMgr_SamMS: dtor"));
}

TEST_F(SamMSJob, TableThatDoesNotFitTheBlockIsRefused) {
    dev_.pagesPerBlock = 2;  // room for 1024 values, 1025 needed
    Start(1);
    const auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "BBFI table does not fit the BBFI block");
}

}  // namespace
}  // namespace reloctest
