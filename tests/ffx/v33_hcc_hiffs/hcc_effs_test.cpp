// "Skip HCC EFFS" on the simulated programmer: the bad-block list page in
// the last page of block 0 of each socket, its CRC and spare code, the skip
// placement of the image and the socket verdicts.
#include "BBMgr_Skip.h"
#include "ffx/BBMgr_Skip_HCC_EFFS.h"
#include "ffx/v33_hcc_hiffs/Ffx2Fixture.h"

namespace ffx2test {
namespace {

// The list CRC from its definition: register preset 1, bits least
// significant first, 0x84088000 fed back, no final inversion.
uint32_t RefListCrc(const uint8_t* d, size_t n) {
    uint32_t r = 1;
    for (size_t i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b) {
            const uint32_t bit = (d[i] >> b) & 1u;
            r = ((r & 1u) != bit) ? (r >> 1) ^ 0x84088000u : r >> 1;
        }
    return r;
}
// The spare code from its definition: every set bit k of the data, taken
// as little-endian 32-bit words, adds (k + 1) x 0xFFFF by exclusive or.
uint32_t RefSpareCode(const uint8_t* d, size_t n) {
    uint32_t code = 0;
    for (size_t w = 0; w < n / 4; ++w) {
        const uint32_t word = uint32_t(d[4 * w]) | uint32_t(d[4 * w + 1]) << 8 | uint32_t(d[4 * w + 2]) << 16 |
                              uint32_t(d[4 * w + 3]) << 24;
        for (uint32_t b = 0; b < 32; ++b)
            if ((word >> b) & 1u) code ^= (uint32_t(32 * w + b) + 1u) * 0xFFFFu;
    }
    return code;
}

TEST(HccEffsCodes, ReferencesAndKnownAnswers) {
    const uint8_t abc[] = {0x61, 0x62, 0x63};
    EXPECT_EQ(RefListCrc(abc, 3), 0x03794644u);
    const uint8_t abcd[] = {0x61, 0x62, 0x63, 0x64};
    EXPECT_EQ(RefSpareCode(abcd, 4), 0x0012FFEDu);
}

class HccJob : public FfxJob {
protected:
    void SetUp() override {
        FfxJob::SetUp();
        Scheme(0xA6);
        dev_.busWidth = 8;
        dev_.blocks = 512;
        dev_.pagesPerBlock = 4;
        dev_.maxBad = 8;
    }
    BBMgr_Skip_HCC_EFFS* Hcc() { return dynamic_cast<BBMgr_Skip_HCC_EFFS*>(alg_->Scheme()); }
    // The list page of a socket with these bad blocks, built field by field.
    static Bytes Expected(const std::vector<uint16_t>& bad, uint32_t spareBytes) {
        Bytes p(2048 + spareBytes, 0xFF);
        p[0] = 0x42, p[1] = 0x23, p[2] = 0x1A, p[3] = 0xBB;
        p[8] = uint8_t(bad.size()), p[9] = uint8_t(bad.size() >> 8);
        for (size_t i = 0; i < bad.size(); ++i) p[10 + 2 * i] = uint8_t(bad[i]), p[11 + 2 * i] = uint8_t(bad[i] >> 8);
        p[2056] = 0x53, p[2057] = 0x74, p[2058] = 0x98, p[2059] = 0x78;
        PutLe32(p, 4, RefListCrc(p.data() + 8, 2040));
        PutLe32(p, 2052, RefSpareCode(p.data(), 2048));
        return p;
    }
};

TEST_F(HccJob, SchemeCodesKnownAnswers) {
    UpDev(8);
    uint8_t abcd[] = {0x61, 0x62, 0x63, 0x64};
    uint8_t out[4] = {};
    ASSERT_NE(Hcc(), nullptr);
    Hcc()->CalculateECC_SpareArea(out, abcd, 4);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xED, 0xFF, 0x12, 0x00}));
}

// Per socket: no bad block (the known CRC and spare code), bad blocks 5 and
// 300 (skipped by the image), block 0 bad (the socket fails, its page is
// still built).
TEST_F(HccJob, ListPagePerSocketAndSkipPlacement) {
    Bad(1, {5, 300});
    Bad(2, {0, 7});
    UpDev(16);
    EXPECT_TRUE(LogHas("Block 0 is bad on Skt2"));
    EXPECT_TRUE(Failed(0x04));
    EXPECT_FALSE(Failed(0x01));
    EXPECT_FALSE(Failed(0x02));
    EXPECT_FALSE(Failed(0x08));

    const Bytes none = Expected({}, 64);
    EXPECT_EQ(Le32(none, 4), 0x81688C7Cu);
    EXPECT_EQ(Le32(none, 2052), 0x0026FFD9u);
    EXPECT_EQ(Sub(Expected({5, 300}, 64), 8, 6), (Bytes{0x02, 0x00, 0x05, 0x00, 0x2C, 0x01}));
    ASSERT_NE(Hcc(), nullptr);
    const Bytes failedPage(Hcc()->EffsBbtPage(2), Hcc()->EffsBbtPage(2) + 2112);
    EXPECT_EQ(failedPage, Expected({0, 7}, 64));

    ProgramBlocks({{0, 16}});
    for (int s : {0, 1, 3}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Page(s, 0, 3), Expected(s == 1 ? std::vector<uint16_t>{5, 300} : std::vector<uint16_t>{}, 64));
        for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(Page(s, 0, p), ImagePage(0, p)) << p;
        for (uint32_t l = 1; l < 16; ++l) {
            const uint32_t phys = (s == 1 && l >= 5) ? l + 1 : l;
            EXPECT_TRUE(Holds(s, phys, l)) << l;
        }
    }
    EXPECT_EQ(Translate(300), (std::vector<uint32_t>{300, 302, 302, 300}));
    Destroy();  // the pages go back to the host
    EXPECT_TRUE(DebugHas("BBMgr_Skip_HCC_EFFS: dtor"));
    EXPECT_TRUE(DebugHas("BBMgr_Skip: dtor"));
}

// A 16-bit bus keeps the page's bytes in the order above (the file system
// reads the list as it is stored).
TEST_F(HccJob, SixteenBitBusKeepsTheLayout) {
    dev_.busWidth = 16;
    Bad(0, {3});
    UpDev(4);
    ProgramBlocks({{0, 4}});
    EXPECT_EQ(Page(0, 0, 3), Expected({3}, 64));
    EXPECT_TRUE(Holds(0, 4, 3));
}

TEST_F(HccJob, OtherPageLayoutsAreRefused) {
    struct Case {
        uint32_t mainBytes, spareBytes;
    };
    for (const Case& c : {Case{4096, 128}, Case{2048, 8}}) {
        SCOPED_TRACE(c.mainBytes);
        TearDown();
        SetUp();
        dev_.mainBytes = c.mainBytes;
        dev_.spareBytes = c.spareBytes;
        StartDev(1, false);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, "EFFS bad block page needs 2048-byte pages with 12 spare bytes");
    }
}

}  // namespace
}  // namespace ffx2test
