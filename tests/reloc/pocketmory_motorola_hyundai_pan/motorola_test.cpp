// "Motorola NAND" on the simulated programmer: replacements from the bottom
// of the spare region, the five table blocks from its top with the bitmap
// and the replacement-index pages byte by byte (8- and 16-bit buses), the
// 3-byte page code, the factory-mark table and the refused layouts.
#include "reloc/RelocFixture.h"
#include "reloc/BBMgr_Motorola_NAND.h"

#include <map>
#include <random>

namespace reloctest {
namespace {

typedef BBMgr_Motorola_NAND Moto;

// The code from its definition, bit position by bit position: bit k of P is
// the parity of the set bits whose address 8 x byte + bit has bit k set, bit
// k of N the parity of those whose address has it clear.
Bytes RefEcc3(const uint8_t* d) {
    unsigned P = 0, N = 0;
    for (unsigned k = 0; k < 12; ++k) {
        unsigned ones = 0, zeros = 0;
        for (unsigned a = 0; a < 4096; ++a)
            if ((d[a / 8] >> (a % 8)) & 1) ((a >> k) & 1 ? ones : zeros)++;
        P |= (ones & 1u) << k;
        N |= (zeros & 1u) << k;
    }
    return {uint8_t(N), uint8_t(P), uint8_t(((P >> 8) << 4) | (N >> 8))};
}

TEST(MotorolaEcc, KnownAnswersAndTheSixteenBitBuffer) {
    const struct {
        int fill;
        bool bit0;
        Bytes code;
    } cases[] = {{0x00, false, {0, 0, 0}}, {0xFF, false, {0, 0, 0}}, {0x00, true, {0xFF, 0x00, 0x0F}}};
    for (const auto& c : cases) {
        Bytes d(512, uint8_t(c.fill));
        if (c.bit0) d[0] = 0x01;
        Bytes code(3);
        Moto::ECC_Hamming_3BYTE(d.data(), code.data(), 1);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(RefEcc3(d.data()), c.code);
    }
    std::mt19937 rng(11);
    for (int n = 0; n < 8; ++n) {
        Bytes d(512);
        for (auto& x : d) x = uint8_t(rng());
        Bytes code(3), swapped = pcbtest::Stored(d, true), code16(3);
        Moto::ECC_Hamming_3BYTE(d.data(), code.data(), 1);
        Moto::ECC_Hamming_3BYTE(swapped.data(), code16.data(), 2);
        ASSERT_EQ(code, RefEcc3(d.data())) << n;
        ASSERT_EQ(code16, code) << n;  // a 16-bit buffer is coded in layout order
    }
}

class MotorolaJob : public RelocJob {
protected:
    void SetUp() override {
        RelocJob::SetUp();
        dev_.busWidth = 8;
        dev_.mainBytes = 2048;
        dev_.spareBytes = 64;
        dev_.pagesPerBlock = 4;
        dev_.blocks = 2048;
        dev_.maxBad = 40;
        Scheme(0xAE);
    }
    uint32_t Phys(int s, uint32_t logical) const {
        u32 phys[4] = {};
        alg_->Scheme()->BlockNumTranslate(logical, phys);
        return phys[s];
    }
    // A table page in layout order: main area, the codes at spare 40 and,
    // on page 0, spare byte 1 and the marker (given in buffer order).
    Bytes TablePage(Bytes main, const char* marker) const {
        const uint32_t W = dev_.mainBytes;
        Bytes p(PageBytes(), 0xFF);
        std::copy(main.begin(), main.end(), p.begin());
        for (uint32_t j = 0; j < W / 512; ++j) {
            const Bytes c = RefEcc3(p.data() + 512 * j);
            std::copy(c.begin(), c.end(), p.begin() + W + 40 + 3 * j);
        }
        if (marker) {
            // Written into the buffer unchanged: in layout order on a 16-bit
            // bus spare byte 0 and each character pair are exchanged.
            const bool wide = dev_.busWidth == 16;
            p[W + (wide ? 0 : 1)] = 0x00;
            for (int i = 0; i < 4; ++i) p[PageBytes() - 4 + (wide ? i ^ 1 : i)] = uint8_t(marker[i]);
        }
        return p;
    }
    Bytes Bitmap(const std::vector<uint32_t>& bad) const {
        Bytes m(dev_.mainBytes, 0xFF);
        for (uint32_t b : bad) m[b / 4] &= uint8_t(~(3u << (2 * (b % 4))));
        return m;
    }
    // Index-table page p: entry b at (2b) mod W of page b / (W / 2).
    Bytes Index(uint32_t page, const std::map<uint32_t, uint32_t>& entries) const {
        Bytes m(dev_.mainBytes, 0xFF);
        for (auto& e : entries)
            if (e.first / (dev_.mainBytes / 2) == page) {
                m[(2 * e.first) % dev_.mainBytes] = uint8_t(e.second);
                m[(2 * e.first) % dev_.mainBytes + 1] = uint8_t(e.second >> 8);
            }
        return m;
    }
    struct SocketWant {
        std::vector<uint32_t> bad;
        std::map<uint32_t, uint32_t> index;  // bad block -> index in the region
        uint32_t tables[5];                  // NFI, BBT0, BBT1, BBM0, BBM1
    };
    void ExpectTables(const SocketWant* want, uint32_t K) const {
        static const char* const markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
        for (int s = 0; s < 4; ++s) {
            const SocketWant& w = want[s];
            for (int t = 0; t < 5; ++t) {
                const uint32_t blk = w.tables[t];
                const uint32_t pages = t < 3 ? 1 : K;
                for (uint32_t p = 0; p < dev_.pagesPerBlock; ++p) {
                    SCOPED_TRACE(testing::Message() << "socket " << s << " table " << t << " page " << p);
                    const Bytes got = Layout(s, blk, p);
                    if (p >= pages) {
                        EXPECT_TRUE(AllFF(got, 0, PageBytes()));
                        continue;
                    }
                    const Bytes main = t < 3 ? Bitmap(w.bad) : Index(p, w.index);
                    EXPECT_EQ(got, TablePage(main, p == 0 ? markers[t] : nullptr));
                }
            }
        }
    }
};

TEST_F(MotorolaJob, TablesAndReplacementsOnAnEightBitBus) {
    // U = 2008: image blocks 0 .. 2002, table blocks 2003 .. 2007, spare
    // region 2003 .. 2047 (G = 2003); one bitmap page, three index pages.
    Bad(0, {7, 9});
    Bad(1, {5, 2003, 2047});  // the region's bottom and top are stepped over
    Bad(3, {2020});           // inside the region: cleared, no entry
    Start(2008);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(host_->failReports().empty());
    auto* m = dynamic_cast<Moto*>(alg_->Scheme());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->BitmapPages(), 1u);
    EXPECT_EQ(m->IndexPages(), 3u);
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 2008u);

    EXPECT_EQ(Phys(0, 7), 2003u);
    EXPECT_EQ(Phys(0, 9), 2004u);
    EXPECT_EQ(Phys(0, 8), 8u);
    EXPECT_EQ(Phys(1, 5), 2004u);
    for (uint32_t b = 2008; b < 2048; ++b) {
        ASSERT_FALSE(host_->SectorSelGet(1, b)) << b;
        ASSERT_TRUE(host_->SectorSelGet(0, b)) << b;
    }
    for (uint32_t b = 2003; b < 2008; ++b) EXPECT_TRUE(host_->SectorSelGet(1, b)) << b;

    int rc = -1;
    for (bool prog : {true, false}) {
        MustRun([&] { rc = Window(prog, 0, 16, 8); });
        EXPECT_EQ(rc, 0);
        MustRun([&] { rc = Window(prog, 2003, 5, 5); });
        EXPECT_EQ(rc, 0);
    }
    EXPECT_TRUE(Holds(0, 2003, 7));
    EXPECT_TRUE(Holds(0, 2004, 9));
    EXPECT_TRUE(Holds(1, 2004, 5));
    EXPECT_TRUE(Holds(2, 7, 7));
    const SocketWant want[4] = {
        {{7, 9}, {{7, 0}, {9, 1}}, {2047, 2046, 2045, 2044, 2043}},
        {{5, 2003, 2047}, {{5, 1}}, {2046, 2045, 2044, 2043, 2042}},
        {{}, {}, {2047, 2046, 2045, 2044, 2043}},
        {{2020}, {}, {2047, 2046, 2045, 2044, 2043}},
    };
    ExpectTables(want, 3);
    // The published bytes of socket 0.
    const Bytes bm = Page(0, 2047, 0), ix = Page(0, 2044, 0);
    EXPECT_EQ(Sub(bm, 0, 4), (Bytes{0xFF, 0x3F, 0xF3, 0xFF}));
    EXPECT_EQ(Sub(ix, 14, 6), (Bytes{0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00}));

    const u16* mark = alg_->Scheme()->GetSpecialBBmark();
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(alg_->Scheme()->HasSpecialBBmark());
    for (int i = 0; i < 64; ++i) EXPECT_EQ(mark[i], i == 0 ? 3 : i == 63 ? 15 : 0) << i;
    Destroy();
    EXPECT_TRUE(DebugHas("BBMgr_Motorola_NAND: dtor"));
}

TEST_F(MotorolaJob, SixteenBitBusKeepsTheLayoutOrder) {
    // 1024 blocks, M = 20: U = 1004, tables 999 .. 1003, G = 999; 1024-word
    // pages give one bitmap page and 2 + 1 index pages.
    dev_.busWidth = 16;
    dev_.blocks = 1024;
    dev_.maxBad = 20;
    // Spare byte 1 = 00 of page 0 lands in bus word 0: the factory mark is
    // judged on the word's high byte, where the table pages keep FF.
    Set("Special BB Mark Valid", 1);
    Set("Bad Block Marker Offset", 0);
    Set("Bad Block Mark Masks", 2);
    Bad(0, {7, 9});
    Bad(2, {1023});
    Start(1004);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(dynamic_cast<Moto*>(alg_->Scheme())->IndexPages(), 2u);
    EXPECT_EQ(Phys(0, 7), 999u);
    EXPECT_EQ(Phys(0, 9), 1000u);
    int rc = -1;
    MustRun([&] { rc = Window(true, 0, 10, 10); });
    EXPECT_EQ(rc, 0);
    MustRun([&] { rc = Window(true, 999, 5, 5); });
    EXPECT_EQ(rc, 0);
    MustRun([&] { rc = Window(false, 999, 5, 5); });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(Holds(0, 999, 7));
    const SocketWant want[4] = {
        {{7, 9}, {{7, 0}, {9, 1}}, {1023, 1022, 1021, 1020, 1019}},
        {{}, {}, {1023, 1022, 1021, 1020, 1019}},
        {{1023}, {}, {1022, 1021, 1020, 1019, 1018}},
        {{}, {}, {1023, 1022, 1021, 1020, 1019}},
    };
    ExpectTables(want, 2);
    // The device holds "bB0t" as B b t 0 and "fN0i" as N f i 0.
    const Bytes bbt0 = Layout(1, 1022, 0), nfi = Layout(1, 1023, 0);
    EXPECT_EQ(Sub(bbt0, PageBytes() - 4, 4), (Bytes{'B', 'b', 't', '0'}));
    EXPECT_EQ(Sub(nfi, PageBytes() - 4, 4), (Bytes{'N', 'f', 'i', '0'}));
    EXPECT_EQ(Sub(Layout(0, 1023, 0), 0, 3), (Bytes{0xFF, 0x3F, 0xF3}));
    const u16* mark = alg_->Scheme()->GetSpecialBBmark();
    // 32 spare words: the table ends at entry 32 (and still at 63).
    for (int i = 0; i < 64; ++i) EXPECT_EQ(mark[i], i == 0 ? 5 : i == 32 || i == 63 ? 15 : 0) << i;
}

TEST_F(MotorolaJob, BlocksBetweenTheTablesAndTheProgramEndGetNoBlock) {
    dev_.blocks = 1024;
    dev_.maxBad = 20;
    dev_.userBlocks = 1014;  // U = 994, program end min(1014, 1004)
    Up(1);
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(dynamic_cast<Moto*>(alg_->Scheme())->TableBase(), 989u);
    EXPECT_EQ(Phys(0, 993), 1019u);  // BBM1: the fifth block from the top
    for (uint32_t l = 994; l < 1004; ++l) EXPECT_EQ(Phys(0, l), StdNand::kNoBlock) << l;
}

TEST_F(MotorolaJob, IndexTableCoversEveryBlock) {
    // 512-word pages of 1024 bytes: 2D / W = 1 page would hold the entries
    // of blocks 0 .. 511 only; block 700's entry needs a second page.
    dev_.busWidth = 16;
    dev_.mainBytes = 1024;
    dev_.spareBytes = 64;
    dev_.blocks = 1000;
    dev_.maxBad = 20;
    Set("Special BB Mark Valid", 1);
    Set("Bad Block Marker Offset", 0);
    Set("Bad Block Mark Masks", 2);
    Bad(0, {700});
    Up(1);
    auto* m = dynamic_cast<Moto*>(alg_->Scheme());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->IndexPages(), 2u);
    EXPECT_EQ(Phys(0, 700), 975u);  // G = 1000 - 20 - 5
    int rc = -1;
    MustRun([&] { rc = Window(true, 975, 5, 5); });
    EXPECT_EQ(rc, 0);
    const Bytes pg = Layout(0, 996, 1);  // BBM0 at the fourth block from the top
    EXPECT_EQ(Sub(pg, (2 * 700) % 1024, 2), (Bytes{0x00, 0x00}));
    EXPECT_EQ(pg, TablePage(Index(1, {{700, 0}}), nullptr));
}

TEST_F(MotorolaJob, FactoryMarkTable) {
    struct Case {
        int bus;
        uint32_t mainBytes;
        int valid, offset, masks;  // -1: setting absent
        std::map<int, uint16_t> entries;
    };
    const Case cases[] = {
        {8, 2048, -1, -1, -1, {{0, 3}}},
        {8, 512, -1, -1, -1, {{0, 3}, {5, 3}}},
        {8, 2048, 1, 10, -1, {{0, 3}, {10, 3}}},
        {8, 2048, 1, 10, 1, {{0, 3}, {10, 3}}},
        {8, 2048, 0, 10, 1, {{0, 3}}},
        {16, 2048, -1, -1, -1, {{0, 1}}},
        {16, 512, -1, -1, -1, {{0, 1}, {5, 1}}},
        {16, 2048, 1, 7, -1, {{0, 1}, {7, 1}}},
        {16, 2048, 1, 7, 1, {{0, 3}, {7, 3}}},
        {16, 512, 1, 7, 2, {{0, 5}, {5, 5}, {7, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bus << "/" << c.mainBytes << " " << c.valid << " " << c.offset << " "
                                        << c.masks);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(0xAE);
        if (c.valid >= 0) Set("Special BB Mark Valid", uint32_t(c.valid));
        if (c.offset >= 0) Set("Bad Block Marker Offset", uint32_t(c.offset));
        if (c.masks >= 0) Set("Bad Block Mark Masks", uint32_t(c.masks));
        dev_.busWidth = c.bus;
        dev_.mainBytes = c.mainBytes;
        dev_.spareBytes = 64;
        dev_.blocks = 64;
        dev_.maxBad = 4;
        Start(1);
        MustRun([&] { alg_->Initialize(); });
        const u16* t = alg_->Scheme()->GetSpecialBBmark();
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < 64; ++i) {
            auto it = c.entries.find(i);
            const bool end = i == 63 || (c.bus == 16 && i == 32);
            ASSERT_EQ(t[i], end ? 15 : it == c.entries.end() ? 0 : it->second) << i;
        }
    }
}

TEST_F(MotorolaJob, LayoutsTheTablesCannotServe) {
    struct Case {
        const char* what;
        uint32_t blocks, pages, mainBytes, spareBytes, userBlocks;
        int offset;  // with "Special BB Mark Valid" 1; -1: absent
        bool atPowerUp;
        const char* text;
    };
    const Case cases[] = {
        {"more than 8192 blocks", 16384, 32, 2048, 64, 0, -1, true, "BBM table is larger than one block"},
        {"index table longer than a block", 2048, 2, 2048, 64, 0, -1, false, "BBM table is larger than one block"},
        {"no spare room for the codes", 1024, 32, 512, 16, 0, -1, false,
         "Spare area too small for the Motorola table page codes"},
        {"image leaves no table blocks", 2048, 4, 2048, 64, 44, -1, false,
         "Image blks leave no room for the Motorola table blocks"},
        {"mark offset past the table", 2048, 4, 2048, 64, 0, 63, false,
         "Bad Block Marker Offset 63 outside the mark table"},
        {"mark offset past a 16-bit spare area", 1024, 4, 2048, 64, 0, 32, false,
         "Bad Block Marker Offset 32 outside the mark table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(0xAE);
        if (c.offset >= 0) {
            Set("Special BB Mark Valid", 1);
            Set("Bad Block Marker Offset", uint32_t(c.offset));
        }
        dev_.blocks = c.blocks;
        dev_.pagesPerBlock = c.pages;
        dev_.mainBytes = c.mainBytes;
        dev_.spareBytes = c.spareBytes;
        dev_.userBlocks = c.userBlocks;
        dev_.busWidth = c.blocks == 1024 && c.offset >= 0 ? 16 : 8;
        Start(1);
        if (c.atPowerUp) MustRun([&] { alg_->Initialize(); });
        const auto e = MustFail([&] {
            if (!c.atPowerUp) alg_->Initialize();
            alg_->PowerUp();
        });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
    }
}

}  // namespace
}  // namespace reloctest
