// Scheme 0x8C "BBM_ReadBack": read jobs on the simulated programmer.  The
// devices are filled directly, read into an image buffer, and the buffer is
// compared block by block with what the settings say must land where.
#include <set>

#include "cust/BBMgr_ReadBack.h"
#include "cust/CustFixture.h"

namespace custtest {
namespace {

constexpr uint8_t kUntouched = 0xEE;

class ReadBackJob : public CustJob {
protected:
    void SetUp() override {
        CustJob::SetUp();
        dev_.blocks = 64;
        dev_.pagesPerBlock = 4;
        Scheme(0x8C);
    }
    // Initialize and power up (the scan), no erase: the devices keep what
    // Fill put there.
    std::optional<sim::HostJobAbort> Open() {
        Start(Image(dev_.blocks));
        if (auto e = Run([&] { alg_->Initialize(); })) return e;
        return Run([&] { alg_->PowerUp(); });
    }
    // Every page of every block of socket s gets its own bytes; a factory bad
    // block keeps its mark (spare all zero).
    void Fill(int s) {
        for (uint32_t b = 0; b < dev_.blocks; ++b)
            for (uint32_t p = 0; p < dev_.pagesPerBlock; ++p) {
                std::vector<uint8_t> page(dev_.PageBytes(), 0xFF);
                for (uint32_t i = 0; i < dev_.mainBytes; ++i) page[i] = uint8_t(s * 31 + b * 7 + p * 3 + i);
                if (IsFactoryBad(s, b)) std::fill(page.begin() + dev_.mainBytes, page.end(), 0);
                board_->WritePage(s, b, p, page.data());
            }
    }
    bool IsFactoryBad(int s, uint32_t b) const {
        const auto& v = cfg_.sockets[s].faults.factoryBadBlocks;
        return std::find(v.begin(), v.end(), b) != v.end();
    }
    // Reads the whole image size into a buffer that starts as kUntouched.
    std::vector<uint8_t> ReadAll(int* result) {
        std::vector<uint8_t> out(size_t(dev_.BlockBytes() * dev_.blocks), kUntouched);
        sim::WindowPlan w;
        w.firstBlock = 0;
        w.numBlocks = dev_.blocks;
        w.offset = 0;
        w.bytes = w.imageBytes = out.size();
        ImagePageInfo ipi = sim::MakeWindow(w, out.data(), 0, false);
        MustRun([&] { *result = alg_->Read(ipi); });
        return out;
    }
    // Image block i of out equals chip block c of socket s.
    bool Landed(const std::vector<uint8_t>& out, uint32_t i, int s, uint32_t c) const {
        for (uint32_t p = 0; p < dev_.pagesPerBlock; ++p) {
            const auto page = DevPage(s, c, p);
            if (!std::equal(page.begin(), page.end(), out.begin() + (uint64_t(i) * dev_.pagesPerBlock + p) * dev_.PageBytes()))
                return false;
        }
        return true;
    }
    bool Untouched(const std::vector<uint8_t>& out, uint32_t i) const {
        const auto from = out.begin() + uint64_t(i) * dev_.BlockBytes();
        return std::all_of(from, from + dev_.BlockBytes(), [](uint8_t v) { return v == kUntouched; });
    }
    // A new job in the same test: board, host, settings and faults anew.
    void Fresh() {
        TearDown();
        setup_ = sim::JobSetup{};
        cfg_ = sim::ProgrammerConfig{};
        SetUp();
    }
    BBMgr_ReadBack* Rb() const { return static_cast<BBMgr_ReadBack*>(Mgr()); }
};

// How the window settings are taken, on a 64-block device and image.
struct WindowCase {
    const char* name;
    std::vector<std::pair<const char*, uint32_t>> settings;
    uint32_t from, total, prog;
    const char* summary;  // the placement line of the summary
};

class ReadBackWindow : public ReadBackJob, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ReadBackWindow, SettingsFallBackIntoTheDevice) {
    const WindowCase& c = GetParam();
    for (const auto& [n, v] : c.settings) Set(n, v);
    ASSERT_FALSE(Open().has_value());
    EXPECT_EQ(Rb()->ReadFrom(), c.from);
    EXPECT_EQ(Rb()->ReadTotal(), c.total);
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), c.prog);
    EXPECT_EQ(Mgr()->NumBlocksReadGet(), c.prog);
    EXPECT_TRUE(LogHas(c.summary)) << c.summary;
    char only[160];
    std::snprintf(only, sizeof only,
                  "Only blocks #%uth ~ #%uth of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  c.from, c.from + c.total - 1);
    EXPECT_TRUE(LogHas(only)) << only;
}

const char kMove[] = "BBM RB: Move Read Blocks";
const char kFrom[] = "BBM RB: Read Chip Blocks From";
const char kTotal[] = "BBM RB: Total Read Blocks";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBackWindow,
    ::testing::Values(
        WindowCase{"Defaults", {}, 0, 64, 64,
                   "#0th ~ #63th blocks of the chip will located at the same location of the image file.\n"},
        WindowCase{"MovedWindow", {{kMove, 1}, {kFrom, 10}, {kTotal, 5}}, 10, 5, 5,
                   "#10th ~ #14th blocks of the chip will located from 0th ~ #4th blocks of the image file.\n"},
        WindowCase{"TotalPastTheDeviceFallsBack", {{kFrom, 10}, {kTotal, 5000}}, 10, 54, 64,
                   "#10th ~ #63th blocks of the chip will located at the same location of the image file.\n"},
        WindowCase{"StartPastTheDeviceIsZero", {{kFrom, 64}, {kTotal, 3}}, 0, 3, 64,
                   "#0th ~ #2th blocks of the chip will located at the same location of the image file.\n"},
        WindowCase{"MovedTotalZeroTakesTheRest", {{kMove, 1}, {kFrom, 10}, {kTotal, 0}}, 10, 54, 54,
                   "#10th ~ #63th blocks of the chip will located from 0th ~ #53th blocks of the image file.\n"},
        // Without a total the moved window must still end at the device end.
        WindowCase{"MovedWithoutTotalStaysOnTheDevice", {{kMove, 1}, {kFrom, 60}}, 60, 4, 4,
                   "#60th ~ #63th blocks of the chip will located from 0th ~ #3th blocks of the image file.\n"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ReadBackJob, WholeDeviceToTheSamePlacesBadBlocksLeftOut) {
    Bad(0, {5, 20});
    ASSERT_FALSE(Open().has_value());
    Fill(0);
    int r = -1;
    const auto out = ReadAll(&r);
    EXPECT_EQ(r, 0);
    for (uint32_t b = 0; b < dev_.blocks; ++b) {
        if (b == 5 || b == 20)
            EXPECT_TRUE(Untouched(out, b)) << b;
        else
            EXPECT_TRUE(Landed(out, b, 0, b)) << b;
    }
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_TRUE(LogHas("This BBM can only be used for 'Load Master' or 'Read Job'\n"));
    EXPECT_TRUE(LogHas("\n" + std::string(58, '!') + "\n"));
    EXPECT_FALSE(LogContains("As enabled to read the bad block"));
}

TEST_F(ReadBackJob, MovedWindowLeavesOutTheChipBlockThatIsBad) {
    // Chip block 12 is bad: image block 2 keeps what it held, and image
    // block 12 (read from chip block 22) is read normally.
    Bad(0, {12});
    Set(kMove, 1);
    Set(kFrom, 10);
    Set(kTotal, 15);
    ASSERT_FALSE(Open().has_value());
    Fill(0);
    int r = -1;
    const auto out = ReadAll(&r);
    EXPECT_EQ(r, 0);
    for (uint32_t i = 0; i < dev_.blocks; ++i) {
        if (i == 2 || i >= 15)
            EXPECT_TRUE(Untouched(out, i)) << i;
        else
            EXPECT_TRUE(Landed(out, i, 0, 10 + i)) << i;
    }
    uint32_t phys[4];
    Mgr()->BlockNumTranslate(2, phys);
    EXPECT_EQ(phys[0], 0u);
    EXPECT_EQ(phys[1], 12u);
}

TEST_F(ReadBackJob, ReadBadBlocksReadsThemWhereTheyLie) {
    Bad(0, {5});
    Set("BBM RB: Read Bad Blocks", 1);
    ASSERT_FALSE(Open().has_value());
    Fill(0);
    int r = -1;
    const auto out = ReadAll(&r);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(Landed(out, 5, 0, 5));
    EXPECT_TRUE(Landed(out, 6, 0, 6));
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_TRUE(LogHas("As enabled to read the bad block, Please pay attention to the below settings:\n"));
    EXPECT_TRUE(LogHas("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n"));
    EXPECT_TRUE(LogHas("___2nd, Verify may have errors because of the error-bits;\n\n"));
}

TEST_F(ReadBackJob, SpecialMarkTableFromTheSettings) {
    Set("BBM RB: BB Mark Style", 3);
    Set("BBM RB: BB Mark Location", 5);
    ASSERT_FALSE(Open().has_value());
    ASSERT_TRUE(Mgr()->HasSpecialBBmark());
    const u16* t = Mgr()->GetSpecialBBmark();
    for (uint32_t i = 0; i <= 64; ++i) EXPECT_EQ(t[i], i < 5 ? 0 : i == 5 ? 3 : 15) << i;
    EXPECT_TRUE(LogHas("BB mark located at #5th of spare area, style is 0x3\n"));
}

TEST_F(ReadBackJob, ScanJudgesTheMarkWhereTheSettingsPutIt) {
    // The factory marks sit at spare column 5: with the table the scan finds
    // them and the block stays out of the image; with the framework's own
    // mark handling (column 0) the block is read like any other.
    for (bool special : {true, false}) {
        SCOPED_TRACE(special);
        Fresh();
        dev_.markColumn = 5;
        Bad(0, {7});
        if (special) {
            Set("BBM RB: BB Mark Style", 3);
            Set("BBM RB: BB Mark Location", 5);
        }
        ASSERT_FALSE(Open().has_value());
        int r = -1;
        const auto out = ReadAll(&r);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(Untouched(out, 7), special);
        EXPECT_TRUE(Landed(out, 8, 0, 8));
    }
}

TEST_F(ReadBackJob, MarkLocationErrors) {
    struct Case {
        bool give;
        uint32_t loc;
        const char* text;
    };
    for (const Case& c : {Case{false, 0, "'BBM RB: BB Mark Location' missed"},
                          Case{true, 64, "'BBM RB: BB Mark Location' has bad value"}}) {
        Fresh();
        Set("BBM RB: BB Mark Style", 3);
        if (c.give) Set("BBM RB: BB Mark Location", c.loc);
        Start(Image(dev_.blocks));
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
    }
}

TEST_F(ReadBackJob, WindowThatCannotHoldThePageIsRefused) {
    ASSERT_FALSE(Open().has_value());
    std::vector<uint8_t> out(size_t(dev_.BlockBytes()), kUntouched);
    sim::WindowPlan w;
    w.firstBlock = 1;  // says block 1, but holds only a block's bytes at image offset 0
    w.numBlocks = 1;
    w.offset = 0;
    w.bytes = w.imageBytes = out.size();
    ImagePageInfo ipi = sim::MakeWindow(w, out.data(), 0, false);
    auto e = Run([&] { alg_->Read(ipi); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
}

}  // namespace
}  // namespace custtest
