// "HYUNDAI" on the simulated programmer: the replacements from the reserve
// under the map blocks, the bad-block information page of each socket in
// page 0 of both map blocks, the program selection and the socket verdicts.
#include "reloc/RelocFixture.h"
#include "reloc/BBMgr_HyundaiTelecom.h"
#include "reloc/pocketmory_motorola_hyundai_pan/Reloc4Refs.h"

#include <random>

namespace reloctest {
namespace {

using reloc4test::RefSm512Inverted;

TEST(HyundaiCode, InvertedSmartMediaCodeOfTheFirstSector) {
    Bytes d(512, 0xFF), out(3, 0x11);
    BBMgrHYUNDAI::Calculate_ECC(d.data(), out.data());
    EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0xFF}));
    std::mt19937 rng(3);
    for (int n = 0; n < 10; ++n) {
        for (auto& x : d) x = uint8_t(rng());
        BBMgrHYUNDAI::Calculate_ECC(d.data(), out.data());
        ASSERT_EQ(out, RefSm512Inverted(d.data())) << n;
    }
    // One set bit (bit 0 of byte 0): every line parity of a clear index bit
    // and the column parities of bit 0 are odd.
    std::fill(d.begin(), d.end(), 0x00);
    d[0] = 0x01;
    BBMgrHYUNDAI::Calculate_ECC(d.data(), out.data());
    EXPECT_EQ(out, (Bytes{uint8_t(~0x55), uint8_t(~0x55), uint8_t(~0x55)}));
}

class HyundaiJob : public RelocJob {
protected:
    void SetUp() override {
        RelocJob::SetUp();
        dev_.busWidth = 8;
        dev_.mainBytes = 2048;
        dev_.spareBytes = 64;
        dev_.pagesPerBlock = 4;
        dev_.blocks = 2048;
        dev_.maxBad = 40;
        Scheme(0xDA);
    }
    uint32_t Phys(int s, uint32_t logical) const {
        u32 phys[4] = {};
        alg_->Scheme()->BlockNumTranslate(logical, phys);
        return phys[s];
    }
    // The information page a socket should carry: tag, count, entries and
    // as many 0xFF slots as the socket has stored bad blocks, then the
    // spare image with the code of the first sector.
    Bytes Expected(uint32_t count, const std::vector<std::pair<uint32_t, uint32_t>>& entries) const {
        Bytes p(PageBytes(), 0xFF);
        p[0] = 0x81, p[1] = 0x7E, p[2] = uint8_t(count), p[3] = uint8_t(count >> 8);
        for (size_t i = 0; i < entries.size(); ++i) {
            p[4 + 4 * i] = uint8_t(entries[i].first);
            p[5 + 4 * i] = uint8_t(entries[i].first >> 8);
            p[6 + 4 * i] = uint8_t(entries[i].second);
            p[7 + 4 * i] = uint8_t(entries[i].second >> 8);
        }
        const Bytes code = RefSm512Inverted(p.data());
        std::copy(code.begin(), code.end(), p.begin() + dev_.mainBytes + 6);
        return p;
    }
};

TEST_F(HyundaiJob, ReplacementsAndTheInformationPageOnEverySocket) {
    // Socket 0: 5, 100 and 2006 (the reserve start) get 2043, 2042, 2041
    // after the bad 2045 and 2044 are stepped over; 2010, 2044 and 2045 of
    // the reserve keep the value 0 in the page and get no block.
    Bad(0, {5, 100, 2006, 2010, 2044, 2045});
    Bad(1, {2046});  // the first map block: the socket fails, nothing listed
    Bad(3, {7});
    Start(2048);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Not enough blocks for bad block table area 2046 on DUT3 \n"));
    EXPECT_TRUE(pcbtest::Reported(*host_, 0x02));
    EXPECT_EQ(host_->failReports().size(), 1u);

    const Bytes page0 = Expected(5, {{5, 2043}, {100, 2042}, {2006, 2041}, {2010, 0}, {2044, 0}, {2045, 0}});
    EXPECT_EQ(Sub(page0, 0, 28),
              (Bytes{0x81, 0x7E, 0x05, 0x00, 0x05, 0x00, 0xFB, 0x07, 0x64, 0x00, 0xFA, 0x07, 0xD6, 0x07,
                     0xF9, 0x07, 0xDA, 0x07, 0x00, 0x00, 0xFC, 0x07, 0x00, 0x00, 0xFD, 0x07, 0x00, 0x00}));
    const uint32_t want[][2] = {{5, 2043}, {100, 2042}, {2006, 2041}, {0, 0}, {6, 6}, {2043, 2043}};
    for (auto& w : want) EXPECT_EQ(Phys(0, w[0]), w[1]) << w[0];
    for (uint32_t l : {2010u, 2044u, 2045u}) EXPECT_EQ(Phys(0, l), StdNand::kNoBlock) << l;
    EXPECT_EQ(Phys(0, 2046), 2046u);
    EXPECT_EQ(Phys(0, 2047), 2047u);
    EXPECT_EQ(Phys(3, 7), 2045u);

    // Program and verify the first blocks, a replaced one and the map blocks.
    int rc = -1;
    for (bool prog : {true, false}) {
        MustRun([&] { rc = Window(prog, 0, 8, 4); });
        EXPECT_EQ(rc, 0);
        MustRun([&] { rc = Window(prog, 100, 1, 1); });
        EXPECT_EQ(rc, 0);
        MustRun([&] { rc = Window(prog, 2040, 8, 8); });
        EXPECT_EQ(rc, 0);
    }
    EXPECT_TRUE(Holds(0, 2043, 5));
    EXPECT_TRUE(Holds(0, 2042, 100));
    EXPECT_TRUE(Holds(3, 2045, 7));
    EXPECT_TRUE(Holds(3, 5, 5));
    for (uint32_t b : {2040u, 2041u, 2044u}) EXPECT_TRUE(AllFF(Page(2, b, 0), 0, PageBytes())) << b;
    // The failed socket's page lists nothing: a bad map block has no entry.
    auto* h = dynamic_cast<BBMgrHYUNDAI*>(alg_->Scheme());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h->MapPage(1), h->MapPage(1) + PageBytes()), Expected(0, {}));
    const std::pair<int, Bytes> pages[] = {
        {0, page0}, {2, Expected(0, {})}, {3, Expected(1, {{7, 2045}})}};
    for (const auto& sp : pages)
        for (uint32_t m : {2046u, 2047u}) {
            EXPECT_EQ(Page(sp.first, m, 0), sp.second) << sp.first << " " << m;
            for (uint32_t p = 1; p < 4; ++p) EXPECT_EQ(Page(sp.first, m, p), ImagePage(m, p)) << sp.first;
        }
    Destroy();
    EXPECT_TRUE(DebugHas("BBMgrHYUNDAI: dtor"));
}

TEST_F(HyundaiJob, LayoutOfBothDeviceSizes) {
    struct Case {
        uint32_t blocks, reserve, start;
    };
    for (const Case& c : {Case{2048, 40, 2006}, Case{1024, 20, 1002}}) {
        SCOPED_TRACE(c.blocks);
        if (alg_) Destroy();
        dev_.blocks = c.blocks;
        setup_.deselected[1] = {c.blocks - 2, c.blocks - 1};  // the map blocks come back in
        Start(1);
        MustRun([&] { alg_->Initialize(); });
        auto* h = dynamic_cast<BBMgrHYUNDAI*>(alg_->Scheme());
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->ReserveBlocks(), c.reserve);
        EXPECT_EQ(h->ReserveStart(), c.start);
        EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), c.blocks);
        char text[80];
        std::snprintf(text, sizeof text, "Device Total Blocks=%u, Reserved Area Blocks = %u", c.blocks, c.reserve);
        EXPECT_TRUE(pcbtest::LogHas(*host_, text));
        EXPECT_TRUE(pcbtest::LogHas(*host_, "User Block Start=0"));
        for (uint32_t b = 0; b < c.blocks; ++b)
            ASSERT_EQ(host_->SectorSelGet(1, b), b < c.start || b >= c.blocks - 2) << b;
        EXPECT_EQ(host_->uncommittedSelChanges(), 0u);
        // A clean socket: identity, the map blocks at the top.
        MustRun([&] { alg_->PowerUp(); });
        for (uint32_t b : {0u, c.start, c.blocks - 3, c.blocks - 2, c.blocks - 1}) EXPECT_EQ(Phys(2, b), b);
    }
}

TEST_F(HyundaiJob, SocketVerdicts) {
    std::vector<uint32_t> reserveBad;  // 2008 .. 2045: only 2007 stays good
    for (uint32_t b = 2008; b <= 2045; ++b) reserveBad.push_back(b);
    std::vector<uint32_t> exhausted = reserveBad;
    exhausted.push_back(10);
    exhausted.push_back(11);
    std::vector<uint32_t> fits = reserveBad;
    fits.push_back(10);
    struct Case {
        const char* what;
        std::vector<uint32_t> bad;
        const char* text;  // null: passes
        uint32_t phys10;
    };
    const Case cases[] = {
        {"last good reserve block used", fits, nullptr, 2007},
        {"reserve exhausted", exhausted, "No good reserved block for bad block 11 on DUT4 \n", 2007},
        {"second map block bad", {2047}, "Not enough blocks for bad block table area 2047 on DUT4 \n", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        Bad(0, c.bad);
        Up(1);
        EXPECT_EQ(Phys(0, 10), c.phys10);
        if (!c.text) {
            EXPECT_TRUE(host_->failReports().empty());
            continue;
        }
        EXPECT_TRUE(pcbtest::LogHas(*host_, c.text));
        EXPECT_TRUE(pcbtest::Reported(*host_, 0x01));
        EXPECT_EQ(host_->failReports().size(), 1u);
    }
    // More bad blocks than the reserve: the framework's check fails the
    // socket against the lowered maximum (40, not 64) and the power-up goes on.
    Destroy();
    dev_.maxBad = 64;
    std::vector<uint32_t> many;
    for (uint32_t b = 1; b <= 41; ++b) many.push_back(b * 3);
    Bad(0, many);
    Up(1);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "To many bad blocks on Skt4, need:41 blocks"));
    EXPECT_TRUE(pcbtest::Reported(*host_, 0x01));
}

TEST_F(HyundaiJob, DevicesTheMapPageCannotServe) {
    struct Case {
        const char* what;
        uint32_t blocks, spare;
        int bus;
        const char* text;
    };
    const Case cases[] = {
        {"4096 blocks", 4096, 64, 8, "HYUNDAI map blocks need a device of 1024 or 2048 blocks, not 4096"},
        {"512 blocks", 512, 64, 8, "HYUNDAI map blocks need a device of 1024 or 2048 blocks, not 512"},
        {"32-byte spare", 2048, 32, 8, "HYUNDAI map page needs an 8-bit device with a 64-byte spare area"},
        {"16-bit bus", 1024, 64, 16, "HYUNDAI map page needs an 8-bit device with a 64-byte spare area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        dev_.blocks = c.blocks;
        dev_.spareBytes = c.spare;
        dev_.busWidth = c.bus;
        Start(1);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
    }
}

}  // namespace
}  // namespace reloctest
