// "Generic MPF NFC BBT ECC" (0xDC) and "MPF MECC" (0xEA) end to end: the
// partitions land on each socket's good blocks, each socket gets its own
// table page (main "Bbt0" and mirror "1tbB") with the sector codes, the
// table moves down past bad top blocks, and the next job reads the tables
// back instead of the factory marks.
#include "bbt/BbtFixture.h"

namespace bbttest {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> r;
    for (int x : v) r.push_back(uint8_t(x));
    return r;
}

// The references used below reproduce the published answers of both codes.
TEST(BbtReferenceCodes, ReproduceKnownAnswers) {
    uint8_t d[520], e[9];
    std::memset(d, 0xFF, sizeof d);
    RefNfcRs(d, e);
    EXPECT_EQ(std::vector<uint8_t>(e, e + 9), std::vector<uint8_t>(9, 0xFF));
    std::memset(d, 0x00, sizeof d);
    RefNfcRs(d, e);
    EXPECT_EQ(std::vector<uint8_t>(e, e + 9), Bytes({0x0F, 0xBD, 0xB0, 0x78, 0xC0, 0x40, 0x41, 0xB5, 0x28}));
    std::memset(d, 0xFF, sizeof d);
    std::memcpy(d, "abc", 3);
    RefNfcRs(d, e);
    EXPECT_EQ(std::vector<uint8_t>(e, e + 9), Bytes({0xCF, 0x69, 0xB3, 0xA3, 0x4B, 0x2E, 0x9A, 0x76, 0xB3}));
    auto main = RefTablePage({}, false, false);
    EXPECT_EQ(std::vector<uint8_t>(&main[519], &main[528]),
              Bytes({0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    auto mirror = RefTablePage({}, true, false);
    EXPECT_EQ(std::vector<uint8_t>(&mirror[519], &mirror[528]),
              Bytes({0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}));

    uint8_t m[512], c[4];
    std::memset(m, 0xFF, sizeof m);
    RefMecc(m, c);
    EXPECT_EQ(std::vector<uint8_t>(c, c + 4), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    std::memcpy(m, "abc", 3);
    RefMecc(m, c);
    EXPECT_EQ(std::vector<uint8_t>(c, c + 4), Bytes({0xFF, 0xF4, 0xFF, 0xF4}));
    std::memset(m, 0xFF, sizeof m);
    m[0] = 0xFE;
    RefMecc(m, c);
    EXPECT_EQ(std::vector<uint8_t>(c, c + 4), Bytes({0xFF, 0xFF, 0xF0, 0x00}));
    std::memset(m, 0xFF, sizeof m);
    m[511] = 0x7F;
    RefMecc(m, c);
    EXPECT_EQ(std::vector<uint8_t>(c, c + 4), Bytes({0xF0, 0x00, 0xFF, 0xFF}));
}

struct SchemeCase {
    uint32_t id;
    bool mecc;
};

class Imx35Job : public BbtJob, public ::testing::WithParamInterface<SchemeCase> {
protected:
    void SetUp() override {
        BbtJob::SetUp();
        Scheme(GetParam().id);
        // Partition 0: blocks 0..47, image blocks 0..39; partition 1, the
        // table partition: 48..63, its top 4 blocks take part.
        Part(1, 0, 47, 40);
        Part(2, 48, 63, 4);
        Unused(3);
    }
    std::vector<uint8_t> Table(const std::vector<uint32_t>& bad, bool mirror) const {
        auto p = RefTablePage(bad, mirror, GetParam().mecc);
        if (GetParam().mecc)  // four code bytes; the rest of the spare stays erased
            for (uint32_t i : {523u, 524u, 525u, 526u, 527u, 1051u, 1052u, 1053u, 1054u, 1055u}) p[i] = 0xFF;
        return p;
    }
};

TEST_P(Imx35Job, WritesPerSocketTablesAndReadsThemBack) {
    Bad(1, {5});
    Bad(2, {63});          // the main table moves down, the mirror below it
    Bad(3, {61, 62, 63});  // a run of bad top blocks
    Up();
    EXPECT_TRUE(host_->failReports().empty());
    for (uint32_t b = 0; b < kBlocks; ++b) EXPECT_EQ(Selected(1, b), b < 40 || b >= 60) << b;
    ProgramVerify();
    EXPECT_TRUE(LogHas("PreProgram (BB-table) Block # 63 "));
    EXPECT_TRUE(LogHas("Mapped socket: 2  BB/PP-table blocks to: 62 "));
    EXPECT_TRUE(LogHas("Mapped socket: 1  BB/PP-table blocks to: 60 "));

    // Partition 0 on each socket's good blocks.
    for (uint32_t l = 0; l < 40; ++l) {
        EXPECT_TRUE(Holds(0, l, l)) << l;
        EXPECT_TRUE(Holds(1, l < 5 ? l : l + 1, l)) << l;
    }
    // Main table and mirror: page 0 the socket's table, the other pages the
    // image blocks 63 and 62.
    struct Where {
        int s;
        uint32_t main, mirror;
        std::vector<uint32_t> bad;
    };
    for (const Where& w : {Where{0, 63, 62, {}}, Where{1, 63, 62, {5}}, Where{2, 62, 61, {63}},
                           Where{3, 60, 59, {61, 62, 63}}}) {
        EXPECT_EQ(DevPage(w.s, w.main, 0), Table(w.bad, false)) << "socket " << w.s;
        EXPECT_EQ(DevPage(w.s, w.mirror, 0), Table(w.bad, true)) << "socket " << w.s;
        EXPECT_TRUE(Holds(w.s, w.main, 63, 1)) << w.s;
        EXPECT_TRUE(Holds(w.s, w.mirror, 62, 1)) << w.s;
    }
    // The other two blocks of the table partition follow below the mirror.
    EXPECT_TRUE(Holds(0, 61, 61) && Holds(0, 60, 60));
    EXPECT_TRUE(Holds(2, 60, 61) && Holds(2, 59, 60));
    EXPECT_TRUE(Holds(3, 58, 61) && Holds(3, 57, 60));
    // Socket index 1's table byte 1 records block 5.
    EXPECT_EQ(DevPage(1, 63, 0)[1], 0xF3);
    EXPECT_EQ(board_->TotalViolations(), 0u);

    // The next job takes the bad blocks from the tables.  Block 9 of socket
    // index 0 goes bad on the device after the job: a table-style power-up
    // does not look at the factory marks, so only the table counts.
    board_->MarkBlockBad(0, 9);
    Reboot();
    EXPECT_TRUE(LogHas("BB-Signature found in device: 4  block: 63  index: 3"));
    EXPECT_TRUE(LogHas("BB-Signature found in device: 2  block: 62  index: 2"));
    EXPECT_TRUE(LogHas("BB-Signature found in device: 1  block: 60  index: 0"));
    EXPECT_EQ(Listed(0), std::vector<uint32_t>{});
    EXPECT_EQ(Listed(1), std::vector<uint32_t>{5});
    EXPECT_EQ(Listed(2), std::vector<uint32_t>{63});
    EXPECT_EQ(Listed(3), (std::vector<uint32_t>{61, 62, 63}));
    EXPECT_TRUE(host_->failReports().empty());
    ProgramVerify();
    EXPECT_EQ(DevPage(3, 60, 0), Table({61, 62, 63}, false));
}

TEST_P(Imx35Job, TableHandedInByAnEarlierWriterIsRead) {
    // A table page written beside the image by another writer, on socket
    // index 2 only, names block 17 bad: that socket skips it, the other
    // sockets fail as fresh devices mixed with reprogrammed ones.
    Up();
    MustRun([&] { alg_->PowerDown(); });
    auto page = RefTablePage({17}, false, false);
    board_->WritePage(2, 63, 0, page.data());
    Destroy();
    Up();
    EXPECT_EQ(Listed(2), std::vector<uint32_t>{17});
    EXPECT_TRUE(LogHas("Fresh and Reprogram devices are mixed 3"));
    EXPECT_EQ(Reports(0x1, 0x4242, 1) + Reports(0x2, 0x4242, 1) + Reports(0x8, 0x4242, 1), 3);
    ProgramVerify();
    for (uint32_t l = 0; l < 40; ++l) EXPECT_TRUE(Holds(2, l < 17 ? l : l + 1, l)) << l;
}

TEST_P(Imx35Job, TableOffTopBlocksAreImageBlocks) {
    Set("BBT Enabled", 1);
    Bad(0, {63});
    Up();
    for (uint32_t b = 0; b < kBlocks; ++b) EXPECT_EQ(Selected(1, b), b < 40 || (b >= 48 && b < 52)) << b;
    ProgramVerify();
    for (uint32_t b = 48; b < 52; ++b) EXPECT_TRUE(Holds(1, b, b)) << b;
    EXPECT_TRUE(Erased(1, 63) && Erased(1, 62));
    EXPECT_FALSE(LogContains("PageDataGet Blk:"));
}

TEST_P(Imx35Job, ReserveShortageFailsOnlyThatSocket) {
    Part(1, 0, 47, 41);
    Bad(2, {1, 2, 3, 4, 5, 6, 7, 8});  // 8 > reserve 7 of partition 0
    Up();
    EXPECT_TRUE(LogHas("Not enough blocks in partition 0 on DUT2 \n"));
    EXPECT_EQ(Reports(0x4, 0, 1), 1);
    EXPECT_TRUE(LogHas("Skt P StartB EndB Size BB"));
    EXPECT_TRUE(LogHas("  4 0    0   47   41    0"));
    ProgramVerify();
    EXPECT_EQ(DevPage(0, 63, 0), Table({}, false));
}

TEST_P(Imx35Job, ExhaustedTablePartitionFailsTheSocket) {
    Part(2, 60, 63, 2);
    Bad(1, {60, 61, 62, 63});
    Up();
    EXPECT_TRUE(LogHas("Not enough blocks in partition 1 on DUT3 \n"));
    EXPECT_TRUE(LogHas("Too many bad (4) blocks in partition 1 on DUT3"));
    EXPECT_EQ(Reports(0x2, 4, 0x4444), 1);
    ProgramVerify();
}

// A table that lists the block it is read from as bad: that block is not
// taken as bad, and only with debug messages on is the table block put
// back into the erase and program ranges.  With debug messages off no
// graded line reaches the event log, neither while the tables are written
// nor while they are read.
TEST_P(Imx35Job, TableListingItsOwnBlockFollowsTheDebugLevel) {
    const char* const graded[] = {"Searching BB-tbl", "Hello=>Dut", "BB-Signature found", "ecc-SanityChk",
                                  "ecc-tbl0Check", "ecc-tbl1Check", "Adding B.Blk#", "Added BB-TABLE", "BBmark found"};
    for (uint32_t level : {1u, 0u}) {
        SCOPED_TRACE(level);
        TearDown();
        board_.reset();
        cfg_ = sim::ProgrammerConfig();
        setup_ = sim::JobSetup();
        SetUp();
        Set("Debug Messages in Eventlog", level);
        setup_.deselected[0] = {63};
        Bad(1, {5});
        Up();
        ProgramVerify();
        if (level) {
            for (const char* g : {"Searching BB-tbl", "ecc-tbl1Check", "Added BB-TABLE"}) EXPECT_TRUE(LogContains(g)) << g;
        } else {
            for (const char* g : graded) EXPECT_FALSE(LogContains(g)) << g;
        }
        MustRun([&] { alg_->PowerDown(); });
        board_->WritePage(1, 63, 0, RefTablePage({17, 63}, false, GetParam().mecc).data());
        Destroy();
        // The setting also sends the debug output to the event log of the
        // facade's host; the next job comes with a new host object.
        LM_Phapi::ResetForNewModule();
        Up();
        EXPECT_EQ(Listed(1), std::vector<uint32_t>{17});
        EXPECT_EQ(LogHas("BBmark found: s:3 b:63 i:3, Enabling Erase & Program for BBTABLE block."), level != 0);
        EXPECT_EQ(LogHas("BB-Signature found in device: 3  block: 63  index: 3"), level != 0);
        EXPECT_EQ(Selected(0, 63), level != 0);
        EXPECT_TRUE(Selected(1, 63));
        if (level) {
            ProgramVerify();
            EXPECT_EQ(DevPage(1, 63, 0), Table({17}, false));
        } else {
            for (const char* g : graded) EXPECT_FALSE(LogContains(g)) << g;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, Imx35Job, ::testing::Values(SchemeCase{0xDC, false}, SchemeCase{0xEA, true}),
                         [](const auto& i) { return i.param.mecc ? std::string("MECC") : std::string("IMX35"); });

// Settings the scheme cannot place stop the job with a clear error.
struct BadSettings {
    const char* what;
    std::function<void(BbtJob*)> set;
    uint32_t code;
    uint16_t line;
    const char* text;
};

class Imx35Settings : public BbtJob {
protected:
    void Expect(const std::function<void()>& set, uint32_t code, uint16_t line, const std::string& text) {
        Scheme(0xDC);
        Part(1, 0, 47, 40);
        Part(2, 48, 63, 4);
        Unused(3);
        set();
        auto e = Init();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, code);
        if (line) EXPECT_EQ(e->line, line);
        EXPECT_EQ(e->text, text);
    }
};

TEST_F(Imx35Settings, Refused) {
    Expect([&] { Part(2, 48, 64, 4); }, 553, 362, "Partition End Address exceeds device size.");
    Destroy();
    Expect([&] { Part(2, 48, 40, 4); }, 553, 365, "Partition Start address exceeds end address.");
    Destroy();
    Expect([&] { Part(2, 48, 63, 17); }, 553, 368, "Partition length exceeds partition size.");
    Destroy();
    Expect([&] { Part(2, 47, 63, 4); }, 553, 372, "Partition overlap.");
    Destroy();
    // A used partition after an unused one.
    Expect([&] { Part(2, kUnused, kUnused, 0); Part(3, 48, 63, 4); }, 553, 372, "Partition overlap.");
    Destroy();
    // A used partition without an End.
    Expect([&] { Part(2, 48, kUnused, 4); }, 553, 362, "Partition End Address exceeds device size.");
    Destroy();
    // No partition to hold the tables.
    Expect([&] { Part(1, kUnused, kUnused, 0); Part(2, kUnused, kUnused, 0); }, 553, 0,
           "BB-table needs a partition: every Partition Start is -1.");
    Destroy();
    Expect([&] { setup_.values.erase("QMP Partition 3 End"); }, 553, 353, "Missing parameter: QMP Partition 3 End");
    Destroy();
    Expect([&] { Set("Special BB Mark Valid", 1); Set("Bad Block Marker Offset", 63); }, 553, 0,
           "Bad Block Marker Offset lies beyond the spare area.");
}

TEST_F(Imx35Settings, MarkTableFromSettings) {
    Scheme(0xDC);
    Part(1, 0, 47, 40);
    Part(2, 48, 63, 4);
    Unused(3);
    Set("Special BB Mark Valid", 1);
    Set("Bad Block Marker Offset", 5);
    ASSERT_FALSE(Init().has_value());
    const u16* t = Mgr()->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 64; ++i) {
        const u16 want = i == 0 || i == 5 ? 3 : i == 63 ? 15 : 0;
        EXPECT_EQ(t[i], want) << i;
    }
    EXPECT_TRUE(Mgr()->HasSpecialBBmark());
    EXPECT_TRUE(LogHas("BBMgr_GMPF_NFC_BBT_ECC was built on Aug 15 2012 17:03:56    Bbt-P?:0 dbg:1"));
    u32 phys[4];
    auto e = Run([&] { Mgr()->BlockNumTranslate(64, phys); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->line, 774);
    EXPECT_EQ(e->text, "Wrong Block # Passed In");
}

}  // namespace
}  // namespace bbttest
