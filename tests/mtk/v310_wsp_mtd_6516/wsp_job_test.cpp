// "WSP NAND Training" on the simulated programmer: image blocks at their
// own numbers with bad ones replaced from the reserved area, the two table
// blocks at each socket's top with the next free reserve block, the bit
// mask and the bad-block table, and the 22-bit page code, the latter from a
// reference written from the bit-address definition.
#include <algorithm>

#include "mtk/BBMgr_MTK_WSP.h"
#include "pcb/PcbFixture.h"

namespace mtk3test {
namespace {

using pcbtest::Bytes;

// P1: parity of the one bits whose bit address (8 x byte + bit) has bit k
// set; P0: those with bit k clear; k = 0 .. 10.
void RefChunk(const uint8_t* d, uint16_t& p1, uint16_t& p0) {
    p1 = p0 = 0;
    for (uint32_t a = 0; a < 2048; ++a) {
        if (!((d[a / 8] >> (a % 8)) & 1)) continue;
        for (int k = 0; k < 11; ++k) {
            if ((a >> k) & 1)
                p1 = uint16_t(p1 ^ (1u << k));
            else
                p0 = uint16_t(p0 ^ (1u << k));
        }
    }
}

// A page of 2048 + 64 bytes with its code in the spare slices.
Bytes RefCoded(Bytes p) {
    const size_t at[8] = {8, 12, 24, 28, 40, 44, 56, 60};
    for (int c = 0; c < 8; ++c) {
        uint16_t p1, p0;
        RefChunk(p.data() + 256 * c, p1, p0);
        p[2048 + at[c]] = uint8_t(p1);
        p[2048 + at[c] + 1] = uint8_t(p1 >> 8);
        p[2048 + at[c] + 2] = uint8_t(p0);
        p[2048 + at[c] + 3] = uint8_t(p0 >> 8);
    }
    return p;
}

TEST(WspCode, KnownChunks) {
    uint8_t c[256];
    uint16_t p1, p0;
    std::fill(c, c + 256, 0xFF);
    BBMgr_MTK_WSP::ChunkCode(c, p1, p0);
    EXPECT_EQ(p1, 0);
    EXPECT_EQ(p0, 0);
    std::fill(c, c + 256, 0x00);
    c[0] = 0x01;  // address 0: every address bit clear
    BBMgr_MTK_WSP::ChunkCode(c, p1, p0);
    EXPECT_EQ(p1, 0);
    EXPECT_EQ(p0, 0x7FF);
    c[0] = 0;
    c[255] = 0x80;  // address 2047: every address bit set
    BBMgr_MTK_WSP::ChunkCode(c, p1, p0);
    EXPECT_EQ(p1, 0x7FF);
    EXPECT_EQ(p0, 0);
    c[255] = 0;
    c[3] = 0x04;  // address 26 = 0b00000011010
    BBMgr_MTK_WSP::ChunkCode(c, p1, p0);
    EXPECT_EQ(p1, 26);
    EXPECT_EQ(p0, 0x7FF ^ 26);
    for (int i = 0; i < 256; ++i) c[i] = uint8_t(i * 37 + 11);
    uint16_t r1, r0;
    RefChunk(c, r1, r0);
    BBMgr_MTK_WSP::ChunkCode(c, p1, p0);
    EXPECT_EQ(p1, r1);
    EXPECT_EQ(p0, r0);
}

class WspJob : public pcbtest::PcbJob {
protected:
    void SetUp() override {
        PcbJob::SetUp();
        dev_.busWidth = 8;
        dev_.blocks = 64;
        dev_.pagesPerBlock = 8;
        dev_.maxBad = 4;
        Scheme(0x94);
        // Reserved area: 6 + 2 blocks, 56 .. 63; 64 blocks in the mask.
        Set("Bad Block Table Size", 6);
        Set("Bit Mask Table Size", 8);
    }
    // The table block's page: the image page with bytes [at, at + v.size())
    // replaced, and coded.
    Bytes TablePage(uint32_t logical, uint32_t page, size_t at, const Bytes& v) const {
        Bytes p = ImagePage(logical, page);
        std::copy(v.begin(), v.end(), p.begin() + long(at));
        return RefCoded(p);
    }
};

TEST_F(WspJob, ReplacesFromTheReserveAndWritesTheTables) {
    Bad(1, {3, 10, 57, 63});
    Up(64);
    ProgramVerify();
    struct Expect {
        uint32_t tb[2], next;
        Bytes mask, bbt;
        std::vector<std::pair<uint32_t, uint32_t>> moved;
    };
    const Bytes allFF8(8, 0xFF), allFF6(6, 0xFF);
    const Expect clean{{63, 62}, 56, allFF8, allFF6, {}};
    // Socket 1: 3 -> 56, 10 -> 58 (57 bad); the tables on 62 and 61.
    const Expect s1{{62, 61}, 59, {0xF7, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                    {0x03, 0x00, 0x0A, 0x00, 0xFF, 0xFF}, {{3, 56}, {10, 58}}};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Expect& e = s == 1 ? s1 : clean;
        for (uint32_t l = 0; l < 56; ++l) {
            uint32_t p = l;
            for (auto& m : e.moved)
                if (m.first == l) p = m.second;
            EXPECT_TRUE(Holds(s, p, l)) << l;
        }
        for (uint32_t k = 0; k < 2; ++k) {
            const uint32_t logical = 63 - k, phys = e.tb[k];
            SCOPED_TRACE(logical);
            EXPECT_EQ(Page(s, phys, 0), TablePage(logical, 0, 12, {uint8_t(e.next), uint8_t(e.next >> 8)}));
            EXPECT_EQ(Page(s, phys, 3), TablePage(logical, 3, 0, e.mask));
            EXPECT_EQ(Page(s, phys, 4), TablePage(logical, 4, 0, e.bbt));
            for (uint32_t p : {1u, 2u, 5u, 6u, 7u}) EXPECT_EQ(Page(s, phys, p), ImagePage(logical, p)) << p;
        }
        auto* m = static_cast<BBMgr_MTK_WSP*>(alg_->Scheme());
        EXPECT_EQ(m->NextFreeReserve(uint32_t(s)), e.next);
    }
    // The reserve's own logical blocks have no place: an image as large as
    // the device runs into the device end there.
    u32 phys[4];
    auto err = MustFail([&] { alg_->Scheme()->BlockNumTranslate(56, phys); });
    EXPECT_EQ(err.code, 553u);
    EXPECT_EQ(err.text, "effective block number exceeds device size");
    err = MustFail([&] { alg_->Scheme()->BlockNumTranslate(64, phys); });
    EXPECT_EQ(err.code, 40u);
    // Programming left the reserve blocks of the clean sockets erased.
    for (uint32_t b = 56; b < 62; ++b) EXPECT_TRUE(AllFF(Page(0, b, 0), 0, PageBytes())) << b;
}

TEST_F(WspJob, SocketsWhoseTablesCannotHoldTheirBadBlocksFail) {
    // Socket 2: four bad blocks below the reserve, the table holds three.
    // Socket 3: seven bad blocks, one more than the table size.
    Bad(2, {1, 2, 3, 4});
    Bad(3, {1, 2, 3, 4, 5, 6, 7});
    Up(64);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Bad block Table overflow : 4 bad blocks on DUT3 \n"));
    EXPECT_TRUE(pcbtest::Reported(*host_, 0x04));
    EXPECT_TRUE(pcbtest::Reported(*host_, 0x08));
    EXPECT_EQ(host_->failReports().size(), 2u);
    ProgramVerify();
    EXPECT_TRUE(Holds(0, 1, 1));
}

TEST_F(WspJob, BlocksBetweenASmallerImageAndTheReserveHaveNoPlace) {
    // 40 image blocks: the blocks between the image and the reserve are
    // taken out of the program range and have no physical block; the two
    // table blocks stay in.
    dev_.userBlocks = 40;
    Up(64);
    for (uint32_t b = 0; b < 64; ++b) EXPECT_EQ(host_->SectorSelGet(1, b), b < 40 || b >= 62) << b;
    u32 phys[4];
    MustRun([&] { alg_->Scheme()->BlockNumTranslate(45, phys); });
    for (int s = 0; s < 4; ++s) EXPECT_EQ(phys[s], 0xFFFFFFFFu);
    MustRun([&] { alg_->Scheme()->BlockNumTranslate(39, phys); });
    EXPECT_EQ(phys[0], 39u);
}

TEST_F(WspJob, LayoutAndSettingErrors) {
    struct Case {
        const char* what;
        std::function<void()> set;
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {"no table size", [&] { setup_.values.erase("Bad Block Table Size"); }, 553,
         "Missing parameter: Bad Block Table Size"},
        {"no mask size", [&] { setup_.values.erase("Bit Mask Table Size"); }, 553,
         "Missing parameter: Bit Mask Table Size"},
        {"reserve as large as the device", [&] { Set("Bad Block Table Size", 62); }, 553,
         "UBA start block is in RBA area."},
        {"reserve beyond the device", [&] { Set("Bad Block Table Size", 63); }, 553,
         "RBA area exceeds device size."},
        {"mask beyond its page", [&] { Set("Bit Mask Table Size", 2049); }, 553, "Bit Mask Table Size exceeds a page"},
        {"table beyond its block", [&] { dev_.pagesPerBlock = 4; }, 553, "Bad Block Table Size exceeds a block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        Start(64);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.text, c.text);
        Destroy();
        TearDown();
        SetUp();
    }
}

TEST_F(WspJob, SixteenBitDeviceCodesInTheTargetsOrder) {
    dev_.busWidth = 16;
    Bad(0, {5});
    Up(64);
    ProgramVerify();
    // The array holds each bus word as the buffer had it; the tables and the
    // code are composed in the target's order (low byte first).
    auto target = [](Bytes b) {
        for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
        return b;
    };
    Bytes want = target(ImagePage(63, 0));
    want[12] = 57;
    want[13] = 0;
    EXPECT_EQ(target(Page(0, 63, 0)), RefCoded(want));
    want = target(ImagePage(63, 4));
    const Bytes bbt = {5, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    std::copy(bbt.begin(), bbt.end(), want.begin());
    EXPECT_EQ(target(Page(0, 63, 4)), RefCoded(want));
    EXPECT_TRUE(Holds(0, 56, 5));
}

}  // namespace
}  // namespace mtk3test
