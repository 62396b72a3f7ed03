// The customer skip design and its single-rule variants, as jobs on the
// simulated programmer: what each device holds after program and verify,
// what each socket reported, and the settings each scheme refuses.
#include "cust/skip/SkipJob.h"

namespace custtest {
namespace {

class SkipDesign : public SkipJob {
protected:
    void SetUp() override {
        SkipJob::SetUp();
        dev_.blocks = 64;
        dev_.pagesPerBlock = 8;
        dev_.maxBad = 4;
    }
};

// The plain skip from block 0 is the same in every scheme of the design;
// each row adds only what the scheme needs to run.
TEST_F(SkipDesign, PlainSkipSchemesPutEachLogicalBlockOnTheNextGoodBlock) {
    struct Case {
        uint32_t id;
        const char* name;
        std::vector<std::pair<std::string, uint32_t>> settings;
    } const cases[] = {
        {0x17, "Thales Navigation Skip", {}},
        {0xFB, "Skip BCH24-EC", {}},
        {0x6B, "Skip Bad Blocks within PrivateArea", {{"Blocks of Private Area", 60}}},
        {0x58, "Skip_Inventec", {}},
        {0x5E,
         "Skip with Required Good Blocks",
         {{"Required good block area: Start block", 40}, {"Required good block area: Number of blocks", 2}}},
        {0x62, "Skip Bad Blocks for MLC", {}},
        {0x8B, "Skip bad blocks MLC3", {}},
    };
    const std::set<uint32_t> bad[4] = {{}, {14, 15, 19}, {10}, {30, 31, 32, 33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(c.id);
        for (const auto& kv : c.settings) Set(kv.first, kv.second);
        for (int s = 0; s < 4; ++s) Bad(s, {bad[s].begin(), bad[s].end()});
        ASSERT_FALSE(Up(Image(60, c.id)).has_value());
        EXPECT_TRUE(LogHas(std::string("Bad blocking scheme = ") + c.name));
        EXPECT_EQ(Mgr()->NumBlocksProgGet(), 60u);
        EXPECT_EQ(Mgr()->NumBlocksReadGet(), 60u);
        EXPECT_EQ(ProgramAll(), 0);
        EXPECT_EQ(VerifyAll(), 0);
        EXPECT_EQ(FailReports(), 0);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(Listed(s), bad[s]);
        // The fixed-page MLC scheme leaves pages of logical block 0 blank:
        // its layout check starts at logical block 1.
        for (int s = 0; s < 4; ++s) {
            if (c.id == 0x62) {
                for (uint32_t l = 1; l < 60; ++l) EXPECT_TRUE(Holds(s, RefSkip(l, bad[s]), l)) << l;
            } else {
                ExpectSkipLayout(s, 60, bad[s]);
            }
        }
        // Worked by hand: 14 and 15 bad put logical 14 on 16; 19 bad too
        // puts logical 17 on 20.
        EXPECT_TRUE(Holds(1, 16, 14));
        EXPECT_TRUE(Holds(1, 20, 17));
        EXPECT_TRUE(Holds(3, 34, 30));
    }
}

TEST_F(SkipDesign, SkipRunsOverNeighbouringBadBlocks) {
    // Bad 4, 5 and 9: logical 4 lands on 6 and logical 7 on 10.
    Scheme(0x17);
    Bad(0, {4, 5, 9});
    ASSERT_FALSE(Up(Image(60)).has_value());
    u32 phys[4];
    MustRun([&] { Mgr()->BlockNumTranslate(4, phys); });
    EXPECT_EQ(phys[0], 6u);
    EXPECT_EQ(phys[1], 4u);
    MustRun([&] { Mgr()->BlockNumTranslate(7, phys); });
    EXPECT_EQ(phys[0], 10u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(Holds(0, 6, 4));
    EXPECT_TRUE(Holds(0, 10, 7));
    // 60 logical blocks over three bad ones end on block 62.
    EXPECT_TRUE(Holds(0, 62, 59));
    EXPECT_TRUE(Erased(0, 63));
}

TEST_F(SkipDesign, PrivateAreaCapsTheImage) {
    Scheme(0x6B);
    Set("Blocks of Private Area", 40);
    Bad(2, {3});
    ASSERT_FALSE(Up(Image(60)).has_value());
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 40u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    ExpectSkipLayout(0, 40, {});
    ExpectSkipLayout(2, 40, {3});
    EXPECT_TRUE(Holds(2, 40, 39));
    EXPECT_TRUE(Erased(2, 41));
}

// Settings and devices a scheme cannot work with end the job at
// Initialize with the scheme's own text.
TEST_F(SkipDesign, RefusedSettingsAndDevices) {
    struct Case {
        const char* what;
        uint32_t id;
        std::vector<std::pair<std::string, uint32_t>> settings;
        uint32_t blocks, mainBytes, spareBytes;
        const char* text;
    } const cases[] = {
        {"private area missing", 0x6B, {}, 64, 2048, 64, "Missed Special Feature 'Blocks of Private Area'"},
        {"private area one above the room", 0x6B, {{"Blocks of Private Area", 61}}, 64, 2048, 64,
         "the value of 'Blocks of Private Area' is over range!"},
        {"private area on a small page", 0x6B, {{"Blocks of Private Area", 10}}, 64, 512, 16,
         "Only Large page devices supportted by this BBM now"},
        {"inventec on a small page", 0x58, {}, 64, 512, 16, "Only Large page devices supportted by this BBM now"},
        {"rgb on a small page", 0x5E,
         {{"Required good block area: Start block", 1}, {"Required good block area: Number of blocks", 2}}, 64,
         512, 16, "Only Large page devices supportted by this BBM now"},
        {"rgb start missing", 0x5E, {{"Required good block area: Number of blocks", 2}}, 64, 2048, 64,
         "Missed Special Feature 'Required good block area: Start block'"},
        {"rgb count missing", 0x5E, {{"Required good block area: Start block", 2}}, 64, 2048, 64,
         "Missed Special Feature 'Required good block area: Number of blocks'"},
        {"mark offset missing", 0x3C, {}, 64, 2048, 64, "Missing parameter: Bad Block Marker Offset"},
        {"mark offset beyond the table", 0x3C, {{"Bad Block Marker Offset", 32}}, 64, 2048, 64,
         "the value of 'Bad Block Marker Offset' is over range!"},
        {"zones on a small device", 0x15, {}, 64, 2048, 64,
         "Device does not contain the correct number of blocks for this method"},
        {"zones 2.0 on a small device", 0x36, {}, 64, 2048, 64,
         "Device does not contain the correct number of blocks for this method"},
        {"zone mark offset on a small page", 0x15, {{"Bad Block Marker Offset", 1}}, 64, 512, 16,
         "Invalid setting for \"BB Marker Offset\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(c.id);
        for (const auto& kv : c.settings) Set(kv.first, kv.second);
        dev_.blocks = c.blocks;
        dev_.mainBytes = c.mainBytes;
        dev_.spareBytes = c.spareBytes;
        Start(Image(4));
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
    }
}

TEST_F(SkipDesign, PrivateAreaMayFillTheRoomExactly) {
    Scheme(0x6B);
    Set("Blocks of Private Area", 60);
    ASSERT_FALSE(Up(Image(60)).has_value());
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 60u);
}

TEST_F(SkipDesign, Block0OnlyProgramsBlock0Alone) {
    Scheme(0xD1);
    Bad(1, {5});
    Bad(3, {7, 8});
    // The host's selection starts with every block in the job.
    ASSERT_FALSE(Up(Image(64)).has_value());
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 64u);
    EXPECT_TRUE(host_->SectorSelGet(1, 0));
    for (uint32_t b = 1; b < 64; ++b) EXPECT_FALSE(host_->SectorSelGet(1, b)) << b;
    EXPECT_EQ(host_->uncommittedSelChanges(), 0u);
    // The last logical block would lie past the device on the sockets with
    // bad blocks; it is out of the selection, so the job runs.
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_EQ(FailReports(), 0);
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(Holds(s, 0, 0)) << s;
        for (uint32_t b = 1; b < 64; ++b)
            if (!(s == 1 && b == 5) && !(s == 3 && (b == 7 || b == 8))) EXPECT_TRUE(Erased(s, b)) << s << " " << b;
    }
}

// Reading a device back walks every logical block the scheme counts, selected
// or not: with no allowance in that count, the last logical blocks of a
// device with bad blocks have no block on it.  They are not read; the job
// goes on, and what lies on the devices is read to its image places.
TEST_F(SkipDesign, Block0OnlyReadsBackDevicesWithBadBlocks) {
    Scheme(0xD1);
    Bad(0, {5});
    Bad(1, {5});
    Bad(2, {7, 8});
    Bad(3, {9});
    ASSERT_FALSE(Up(Image(64)).has_value());
    EXPECT_EQ(ProgramAll(), 0);
    std::vector<uint8_t> out(size_t(dev_.BlockBytes() * dev_.blocks), 0xEE);
    sim::WindowPlan w;
    w.firstBlock = 0;
    w.numBlocks = dev_.blocks;
    w.offset = 0;
    w.bytes = w.imageBytes = out.size();
    ImagePageInfo ipi = sim::MakeWindow(w, out.data(), 0, false);
    int r = -1;
    const auto e = Run([&] { r = alg_->Read(ipi); });
    ASSERT_FALSE(e.has_value()) << e->code << " " << e->file << ":" << e->line;
    EXPECT_EQ(r, 0);
    // Block 0 holds the image's block 0 and is read to its place.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + dev_.BlockBytes(), ImagePage(0, 0)));
    // Logical 62 lies on block 63 of the device read (bad block 5 skipped):
    // erased there.  The last logical block has no block on it: untouched.
    EXPECT_TRUE(std::all_of(out.end() - 2 * dev_.BlockBytes(), out.end() - dev_.BlockBytes(),
                            [](uint8_t v) { return v == 0xFF; }));
    EXPECT_TRUE(std::all_of(out.end() - dev_.BlockBytes(), out.end(), [](uint8_t v) { return v == 0xEE; }));
}

// A bad block inside the scheme's required-good area fails its socket as
// the scan reports it (address (block << 12) + 0x800, data 0) and is not
// stored; bad blocks outside it are skipped as usual.
TEST_F(SkipDesign, RequiredGoodAreaFailsTheSocketAtTheReport) {
    struct Case {
        const char* what;
        uint32_t id;
        uint32_t rgbStart, rgbCount;  // settings (Inventec: none)
        int socket;
        uint32_t inside, outside;
        const char* debug;
    } const cases[] = {
        {"inventec: blocks 0 to 9", 0x58, 0, 0, 1, 9, 10,
         "BBMgr_Skip_Inventec::ReportBadBlock() ERROR:  badblk#9 found within the block#0~#9 is not allowed"},
        {"rgb: the settings' area", 0x5E, 20, 5, 2, 24, 25,
         "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#24 found within the block#20~#24 is not allowed"},
        {"rgb: first block of the area", 0x5E, 20, 5, 3, 20, 19,
         "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#20 found within the block#20~#24 is not allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        setup_.values.clear();
        ose::host::debug_clear();
        Scheme(c.id);
        if (c.id == 0x5E) {
            Set("Required good block area: Start block", c.rgbStart);
            Set("Required good block area: Number of blocks", c.rgbCount);
        }
        for (int s = 0; s < 4; ++s) Bad(s, {});
        Bad(c.socket, {c.outside, c.inside});
        Bad(0, {c.outside});
        ASSERT_FALSE(Up(Image(60)).has_value());
        ASSERT_EQ(host_->failReports().size(), 1u);
        const auto& f = host_->failReports()[0];
        EXPECT_EQ(f.op, AlgorithmTypes::DEV_OP_OTHER);
        EXPECT_EQ(f.mask, 1u << c.socket);
        EXPECT_EQ(f.address, (c.inside << 12) + 0x800);
        EXPECT_EQ(f.data, 0u);
        EXPECT_TRUE(DebugHas(c.debug));
        EXPECT_EQ(Listed(c.socket), (std::set<uint32_t>{c.outside}));
        EXPECT_EQ(Listed(0), (std::set<uint32_t>{c.outside}));
        EXPECT_EQ(ProgramAll(), 0);
        EXPECT_EQ(VerifyAll(), 0);
        ExpectSkipLayout(0, 60, {c.outside});
        ExpectSkipLayout(1 + (c.socket == 1), 60, {});
        for (uint32_t b = 0; b < dev_.blocks; ++b)
            if (b != c.inside && b != c.outside) EXPECT_TRUE(Erased(c.socket, b)) << b;
    }
}

TEST_F(SkipDesign, RequiredGoodAreaBadOnEverySocketEndsTheJob) {
    Scheme(0x58);
    for (int s = 0; s < 4; ++s) Bad(s, {uint32_t(s)});
    auto e = Up(Image(60));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(host_->failReports().size(), 4u);
}

class CheckImageEcc : public SkipDesign {
protected:
    void SetUp() override {
        SkipDesign::SetUp();
        Scheme(0xFE);
    }
};

TEST_F(CheckImageEcc, BadBlock0StaysBlock0AndDoesNotFail) {
    Bad(2, {0});
    Bad(1, {6});
    ASSERT_FALSE(Up(Image(60)).has_value());
    EXPECT_EQ(FailReports(), 0);
    EXPECT_EQ(Listed(2), (std::set<uint32_t>{0}));
    u32 phys[4];
    MustRun([&] { Mgr()->BlockNumTranslate(0, phys); });
    for (int s = 0; s < 4; ++s) EXPECT_EQ(phys[s], 0u);
    MustRun([&] { Mgr()->BlockNumTranslate(1, phys); });
    EXPECT_EQ(phys[0], 1u);
    EXPECT_EQ(phys[2], 2u);  // the bad block 0 counts: block 1 stays unused
    MustRun([&] { Mgr()->BlockNumTranslate(59, phys); });
    EXPECT_EQ(phys[0], 59u);
    EXPECT_EQ(phys[1], 60u);
    EXPECT_EQ(phys[2], 60u);

    EXPECT_EQ(ProgramAll(), 0);
    for (int s = 0; s < 4; ++s)
        if (s != 2) EXPECT_TRUE(Holds(s, 0, 0)) << s;
    // The bad block 0 is programmed too; only its factory mark, which no
    // erase or program clears, differs from the image.
    for (uint32_t p = 0; p < dev_.pagesPerBlock; ++p) {
        auto got = DevPage(2, 0, p);
        std::vector<uint8_t> want(ImagePage(0, p), ImagePage(0, p) + dev_.PageBytes());
        ASSERT_EQ(got.size(), want.size());
        got[dev_.mainBytes + dev_.markColumn] = want[dev_.mainBytes + dev_.markColumn];
        EXPECT_EQ(got, want) << "page " << p;
    }
    EXPECT_TRUE(Erased(2, 1));
    for (uint32_t l = 1; l < 60; ++l) {
        EXPECT_TRUE(Holds(2, l + 1, l)) << l;
        EXPECT_TRUE(Holds(0, l, l)) << l;
        EXPECT_TRUE(Holds(1, RefSkip(l, {6}), l)) << l;
    }
}

TEST_F(CheckImageEcc, Block0MayBeBadInsideTheRequiredGoodArea) {
    Set("Required good block area: Start block", 0);
    Set("Required good block area: Number of blocks", 3);
    Bad(0, {0});
    Bad(3, {2});
    ASSERT_FALSE(Up(Image(60)).has_value());
    ASSERT_EQ(FailReports(), 1);
    EXPECT_TRUE(FailedBadBlocks(0x8));
    EXPECT_TRUE(LogHas("Bad block in Required good block area on Skt1"));
    EXPECT_FALSE(LogContains("Block 0 is bad"));
}

TEST_F(CheckImageEcc, TooManyBadBlocksFailsTheSocket) {
    Bad(1, {3, 9, 11, 20, 21});
    ASSERT_FALSE(Up(Image(60)).has_value());
    EXPECT_TRUE(LogHas("To many bad blocks on Skt3, need:5 blocks"));
    EXPECT_TRUE(FailedBadBlocks(0x2));
    EXPECT_EQ(FailReports(), 1);
    EXPECT_EQ(Mgr()->BadBlocksListed(1), 4u);
}

TEST_F(CheckImageEcc, EraseCoversOnlyTheMappedBlocks) {
    Start(Image(60));
    // Written data with an erased spare area: no bad-block mark.
    std::vector<uint8_t> page(dev_.PageBytes(), 0xFF);
    std::fill(page.begin(), page.begin() + dev_.mainBytes, 0x3C);
    board_->WritePage(0, 62, 1, page.data());
    board_->WritePage(0, 20, 1, page.data());
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    int er = -1;
    MustRun([&] { er = alg_->Erase(); });
    EXPECT_EQ(er, 0);
    EXPECT_TRUE(Erased(0, 20));
    EXPECT_EQ(DevPage(0, 62, 1), page);
}

}  // namespace
}  // namespace custtest
