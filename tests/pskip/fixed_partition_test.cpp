// Schemes with partitions at fixed blocks: "Palm MultiPartition" (0x5D)
// and the Phoenix "Mixed style Multiple Partition" (0xCB).
#include "PskipFixture.h"

namespace pskiptest {
namespace {

class FixedJob : public PskipJob {
protected:
    bool Selected(uint32_t b) const { return host_->SectorSelGet(1, b); }
    // Runs Initialize alone over a one-block image and hands back its abort, if there was one.
    // Scheme and settings must be in place first. Tests of refused settings use this instead of
    // Up, so that the abort they look at comes from Initialize.
    std::optional<sim::HostJobAbort> InitOnly() {
        Start(Image(1));
        return Run([&] { alg_->Initialize(); });
    }
    // Starts the fixture again for another job within one test. The settings are replaced after
    // SetUp, so whatever SetUp put there is gone too; Scheme and Set belong after this call.
    void Fresh() {
        TearDown();
        SetUp();
        setup_ = sim::JobSetup{};
        cfg_ = sim::ProgrammerConfig{};
    }
};

// --- Phoenix ------------------------------------------------------------------

TEST_F(FixedJob, PhoenixPacksTheBootBlocksAndTheFileSystem) {
    dev_.maxBad = 6;
    Scheme(0xCB);
    // Image blocks 0 to 3 are the boot blocks, kept within device blocks 0 to 7; the file system
    // starts at device block 8. Length 20 therefore takes an image of 4 + 20 = 24 blocks.
    Set("Phoenix FileSystem Partition Length", 20);
    Bad(1, {1, 6});
    Bad(2, {9});
    ASSERT_FALSE(Up(Image(24)).has_value());
    EXPECT_TRUE(LogHas("Bad blocking scheme = Mixed style Multiple Partition"));
    // The selection counts image blocks, not device blocks: it ends at 23, although the file
    // system reaches device block 27 on a socket without bad blocks.
    for (uint32_t b = 0; b < 64; ++b) EXPECT_EQ(Selected(b), b < 24) << b;
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());
    for (uint32_t l = 0; l < 4; ++l) EXPECT_TRUE(Holds(0, l, l)) << l;
    for (uint32_t b = 4; b < 8; ++b) EXPECT_TRUE(Erased(0, b)) << b;
    for (uint32_t l = 4; l < 24; ++l) EXPECT_TRUE(Holds(0, l + 4, l)) << l;
    // Bad 1 and 6: the boot blocks go to 0, 2, 3, 4; 5 and 7 stay empty.
    const uint32_t boot1[] = {0, 2, 3, 4};
    for (uint32_t l = 0; l < 4; ++l) EXPECT_TRUE(Holds(1, boot1[l], l)) << l;
    EXPECT_TRUE(Erased(1, 5));
    EXPECT_TRUE(Erased(1, 7));
    EXPECT_TRUE(Holds(1, 8, 4));
    // Bad 9 moves the file system from its second block on.
    EXPECT_TRUE(Holds(2, 8, 4));
    for (uint32_t l = 5; l < 24; ++l) EXPECT_TRUE(Holds(2, l + 5, l)) << l;
}

TEST_F(FixedJob, PhoenixBootPartitionAllowsFourBadBlocks) {
    dev_.maxBad = 8;
    Scheme(0xCB);
    Set("Phoenix FileSystem Partition Length", 10);
    Bad(0, {1, 2, 3, 4});
    Bad(3, {1, 2, 3, 4, 5});
    ASSERT_FALSE(Up(Image(14)).has_value());
    // The text counts sockets from the other end: index 3 is printed as skt 1, that is 4 - index.
    // The report mask 0x08 is plain bit 3.
    EXPECT_TRUE(LogHas("Not enough blocks in partition 0 on skt 1 \n"));
    EXPECT_EQ(FailReportsOf(0x08), 1);
    EXPECT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(ProgramAll(), 0);
    // Four bad boot blocks out of eight leave just the four that are needed. Socket 3 has a fifth
    // and is one block short.
    const uint32_t boot0[] = {0, 5, 6, 7};
    for (uint32_t l = 0; l < 4; ++l) EXPECT_TRUE(Holds(0, boot0[l], l)) << l;
    EXPECT_TRUE(Holds(0, 8, 4));
    for (uint32_t b = 6; b < 20; ++b) EXPECT_TRUE(Erased(3, b)) << b;
}

TEST_F(FixedJob, PhoenixFileSystemAllowanceNeverExceedsItsSpare) {
    // 64 blocks, length 45: spare 11 (below 20) is the allowance.
    dev_.maxBad = 16;
    Scheme(0xCB);
    // The spare is 64 - 8 - 45 = 11. The device limit of 16 is above the twelve bad blocks of
    // socket 1, so the spare is what decides.
    Set("Phoenix FileSystem Partition Length", 45);
    std::vector<uint32_t> eleven, twelve;
    for (uint32_t b = 40; b < 51; ++b) eleven.push_back(b);
    twelve = eleven;
    twelve.push_back(60);
    Bad(0, eleven);
    Bad(1, twelve);
    ASSERT_FALSE(Up(Image(49)).has_value());
    EXPECT_TRUE(LogHas("Not enough blocks in partition 1 on skt 3 \n"));
    EXPECT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(ProgramAll(), 0);
    // The last image block ends on the last device block: 48 + 4 for the boot area + 11 skipped =
    // 63.
    EXPECT_TRUE(Holds(0, 63, 48));

    // Length 30: spare 26 is not below 20 but below the 30 allowed bad
    // blocks; a socket with 27 bad blocks in the file system would lose its
    // last image block, so it fails instead.
    Fresh();
    dev_.maxBad = 30;
    Scheme(0xCB);
    Set("Phoenix FileSystem Partition Length", 30);
    std::vector<uint32_t> many;
    // 30 to 56 are 27 blocks, one more than the spare of 64 - 8 - 30 = 26.
    for (uint32_t b = 30; b < 57; ++b) many.push_back(b);
    Bad(2, many);
    ASSERT_FALSE(Up(Image(34)).has_value());
    EXPECT_TRUE(LogHas("Not enough blocks in partition 1 on skt 2 \n"));
    EXPECT_EQ(FailReportsOf(0x04), 1);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(Holds(0, 37, 33));
}

TEST_F(FixedJob, PhoenixLengthBeyondTheDevice) {
    Scheme(0xCB);
    // 8 + 57 = 65, one block more than the device has.
    Set("Phoenix FileSystem Partition Length", 57);
    auto e = InitOnly();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, "BBMgr_PhoenixSkipType");
}

TEST_F(FixedJob, PhoenixWithoutLengthProgramsTheBootBlocksOnly) {
    Scheme(0xCB);
    // The image has eight blocks, but without a length there is no file system: image blocks 4 to
    // 7 are not selected and device block 8 stays erased.
    ASSERT_FALSE(Up(Image(8)).has_value());
    for (uint32_t b = 0; b < 64; ++b) EXPECT_EQ(Selected(b), b < 4) << b;
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(Holds(0, 3, 3));
    EXPECT_TRUE(Erased(0, 4));
    EXPECT_TRUE(Erased(0, 8));
}

// --- Palm ---------------------------------------------------------------------

class PalmJob : public FixedJob {
protected:
    // The spelling of the names is part of the settings' keys and must stay as it is. The two
    // maxima reserve that many blocks at the end of the boot code and tokens partitions.
    void Palm(uint32_t bootMax, uint32_t tokMax, uint32_t tokStart, uint32_t osStart) {
        Scheme(0x5D);
        Set("PMP: BootCode Parition MaxBB", bootMax);
        Set("PMP: Tokens Parition MaxBB", tokMax);
        Set("PMP: Tokens Parition Physical Block starts", tokStart);
        Set("PMP: OS Image Parition Physical Block starts", osStart);
    }
};

TEST_F(PalmJob, ThreePartitionsEachSkipFromTheirFirstBlock) {
    dev_.maxBad = 8;
    Palm(2, 3, 16, 32);
    Bad(1, {5});
    Bad(2, {16});
    Bad(3, {40, 41});
    ASSERT_FALSE(Up(Image(64)).has_value());
    EXPECT_TRUE(LogHas("Bad blocking scheme = Palm MultiPartition"));
    for (uint32_t b = 0; b < 64; ++b) {
        // The boot code reserve starts at 16 - 2 = 14, the tokens reserve at 32 - 3 = 29. Image
        // blocks there are left out, as bad blocks may shift the partition's data into them.
        const bool reserve = (b >= 14 && b < 16) || (b >= 29 && b < 32);
        EXPECT_EQ(Selected(b), !reserve) << b;
    }
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 61u);  // 64 - 8 + 3 + 2
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());
    // First and last block of each partition. The OS image keeps 8 - 2 - 3 = 3 blocks back for its
    // own bad blocks, so it ends at 60; 61 stays erased although it is selected.
    for (uint32_t l : {0u, 13u, 16u, 28u, 32u, 60u}) EXPECT_TRUE(Holds(0, l, l)) << l;
    EXPECT_TRUE(Erased(0, 14));
    EXPECT_TRUE(Erased(0, 61));
    // Bad 5: the boot code moves up by one into its reserve.
    EXPECT_TRUE(Holds(1, 4, 4));
    for (uint32_t l = 5; l < 14; ++l) EXPECT_TRUE(Holds(1, l + 1, l)) << l;
    EXPECT_TRUE(Holds(1, 16, 16));
    // Bad 16 counts in the tokens partition and moves only it.
    for (uint32_t l = 0; l < 14; ++l) EXPECT_TRUE(Holds(2, l, l)) << l;
    for (uint32_t l = 16; l < 29; ++l) EXPECT_TRUE(Holds(2, l + 1, l)) << l;
    // The OS image skips its own bad blocks.
    EXPECT_TRUE(Holds(3, 39, 39));
    EXPECT_TRUE(Holds(3, 42, 40));
    EXPECT_TRUE(Holds(3, 62, 60));
}

TEST_F(PalmJob, PartitionAllowancesFailTheirSockets) {
    dev_.maxBad = 8;
    Palm(2, 3, 16, 32);
    Bad(0, {2, 3});            // boot code: exactly the reserve
    Bad(1, {2, 3, 4});         // one more
    Bad(2, {20, 21, 22, 23});  // tokens: one more than 3
    ASSERT_FALSE(Up(Image(32)).has_value());
    // The boot-code message names the count, the tokens message the
    // allowance; both name the socket index.
    EXPECT_TRUE(LogHas("There are too many bad blocks#3 in bootcode partition on DUT1 \n"));
    EXPECT_TRUE(LogHas("There are too many bad blocks#3 in tokens partition on DUT2 \n"));
    EXPECT_EQ(FailReportsOf(0x02), 1);
    EXPECT_EQ(FailReportsOf(0x04), 1);
    // The total of two also shows that socket 0, whose two bad blocks use up the reserve exactly,
    // passes.
    EXPECT_EQ(host_->failReports().size(), 2u);
}

TEST_F(PalmJob, NoSocketLeftStopsThePowerUp) {
    dev_.maxBad = 8;
    Palm(1, 3, 16, 32);
    for (int s = 0; s < 4; ++s) Bad(s, {2, 3});
    auto e = Up(Image(4));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
}

TEST_F(PalmJob, ReserveBlocksTranslateToTheHighestBlockGoodEverywhere) {
    dev_.maxBad = 8;
    Palm(2, 3, 16, 32);
    Bad(1, {63});
    Bad(3, {62});
    ASSERT_FALSE(Up(Image(4)).has_value());
    uint32_t phys[4] = {0, 0, 0, 0};
    // 15 lies in the boot code reserve, 30 in the tokens reserve. With 63 bad on socket 1 and 62
    // on socket 3, the answer is 61 on all four sockets, even where 63 is good.
    MustRun([&] { Mgr()->BlockNumTranslate(15, phys); });
    for (int s = 0; s < 4; ++s) EXPECT_EQ(phys[s], 61u) << s;
    MustRun([&] { Mgr()->BlockNumTranslate(30, phys); });
    for (int s = 0; s < 4; ++s) EXPECT_EQ(phys[s], 61u) << s;
}

TEST_F(PalmJob, SettingErrors) {
    struct Case {
        const char* drop;
        uint32_t boot, tok, tokStart, osStart;
        const char* text;
    } cases[] = {
        {"PMP: BootCode Parition MaxBB", 2, 3, 16, 32, "Missed Special Feature 'PMP: BootCode Parition MaxBB'"},
        {"PMP: Tokens Parition MaxBB", 2, 3, 16, 32, "Missed Special Feature 'PMP: Tokens Parition MaxBB'"},
        {"PMP: Tokens Parition Physical Block starts", 2, 3, 16, 32,
         "Missed PMP: Tokens Parition Physical Block starts'"},
        {"PMP: OS Image Parition Physical Block starts", 2, 3, 16, 32,
         "Missed PMP: OS Image Parition Physical Block starts'"},
        {"", 17, 3, 16, 32, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
        {"", 2, 16, 16, 32, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
        {"", 2, 3, 40, 32, "ERROR: m_dwOSImagePhyStartBlock<m_dwTokensPhyStartBlock"},
        {"", 2, 3, 16, 64, "ERROR: m_dwOSImagePhyStartBlock>=m_dev_blocks"},
    };
    // Three of the value cases sit at or just past a limit: boot code maximum 17 against a tokens
    // start of 16, tokens maximum 16 against 32 - 16 = 16 blocks, and an OS image start of 64 on
    // 64 blocks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Fresh();
        Palm(c.boot, c.tok, c.tokStart, c.osStart);
        if (c.drop[0]) setup_.values.erase(c.drop);
        auto e = InitOnly();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->file, "BBMgr_Palm_MultiPartition");
    }
}

}  // namespace
}  // namespace pskiptest
