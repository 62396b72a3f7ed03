// "QMP with Special BB Mark": bad blocks found from a mark in the main area
// of chosen pages instead of the spare-area mark.
#include "QmpFixture.h"
#include "QmpUnit.h"
#include "qmp/BBMgr_QMP_spBBM.h"

namespace qmpunit {
namespace {

// Exercises a scheme that looks for bad-block marks in the main area, first on the manager alone
// and then in a full job. Initialize() reads the mark's place from the settings, BB_MarkQueryPage
// turns it into expect and mask buffers, and BB_MarkAnalyzePageResult takes the compare result,
// one bit per socket. Those bits gather per block until BB_GetBadBlockInfo copies them out.
// BB_InitialHandleBBMark has to open each scan, since it clears the bits of the one before.
class SpBbm : public QmpUnit {
protected:
    void SetUp() override {
        QmpUnit::SetUp();
        Part(1, 0, 99, 90);
        Unused(2);
    }
    // Settings have to be in setup_ before this call, because Initialize() runs here and reads
    // them.
    BBMgr_QMP_spBBM* Init(const Geometry& g = Geometry()) {
        NewHost();
        auto* m = Make<BBMgr_QMP_spBBM>(g);
        m->Initialize();
        return m;
    }
};

TEST_F(SpBbm, DefaultsOnAnEightBitDevice) {
    auto* m = Init();
    EXPECT_EQ(BadBlockMgr::BBMARK_PAGECHECK, m->BB_QueryStyle());
    EXPECT_EQ(2, m->BB_MarkGetNumPages(5));
    EXPECT_TRUE(LogHas("If use the BBM specified BBM detection, then:\n"));
    EXPECT_TRUE(LogHas("BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #1 bytes\n"));
    EXPECT_TRUE(LogHas("In page #0 to #1, (0 based) of each block\n"));
    EXPECT_TRUE(LogHas("----------------------------------------------\n"));
    // The 0x1234 filling shows up any entry the query leaves unwritten; the checks on words 1 and
    // 2047 rely on it.
    std::vector<u16> expect(2112, 0x1234), mask(2112, 0x1234);
    int page = -1;
    EXPECT_EQ(1, m->BB_MarkQueryPage(1, 7, page, expect.data(), mask.data()));
    EXPECT_EQ(1, page);
    EXPECT_EQ(0xFFFF, expect[0]);
    // A set mask bit means "don't compare". 0xFF00 leaves the low byte of word 0 to be compared,
    // and 0xFFFF takes a word out of the test altogether.
    EXPECT_EQ(0xFF00, mask[0]);
    EXPECT_EQ(0xFFFF, mask[1]);
    EXPECT_EQ(0xFFFF, mask[2047]);
    EXPECT_TRUE(m->HasSpecialBBmark());
}

TEST_F(SpBbm, SettingsWithinTheirBounds) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, u32>> settings;
        u16 first, pages, column, bytes;
    };
    // With 64 pages per block and 2048 main bytes, a value out of range falls back to its default
    // and the others stay. Pages 60 + 5 = 65 is too many, so the count returns to 2; bytes 2040 +
    // 9 = 2049 is refused while 2040 + 8 = 2048 just fits. First page 63 leaves room for one page,
    // so even the default of 2 is cut to 1.
    const Case cases[] = {
        {"first page beyond the block: ignored", {{"BBM location Page within Block", 64}}, 0, 2, 0, 1},
        {"no page at all", {{"BBM location Pages", 0}}, 0, 0, 0, 1},
        {"pages checked against the first page", {{"BBM location Page within Block", 60}, {"BBM location Pages", 5}}, 60, 2, 0, 1},
        {"the last page alone", {{"BBM location Page within Block", 63}}, 63, 1, 0, 1},
        {"column beyond the main area", {{"BBM location in Main Area", 2048}}, 0, 2, 0, 1},
        {"bytes checked against the column", {{"BBM location in Main Area", 2040}, {"BBM bytes in Main Area", 9}}, 0, 2, 2040, 1},
        {"bytes up to the main area's end", {{"BBM location in Main Area", 2040}, {"BBM bytes in Main Area", 8}}, 0, 2, 2040, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // setup_ lives through the whole loop, so without the erase a row would inherit the
        // settings of the row before.
        for (const char* n : {"BBM location Page within Block", "BBM location Pages", "BBM location in Main Area",
                              "BBM bytes in Main Area"})
            setup_.values.erase(n);
        for (auto& s : c.settings) setup_.values[s.first] = s.second;
        auto* m = Init();
        EXPECT_EQ(c.first, m->FirstPage());
        EXPECT_EQ(c.pages, m->Pages());
        EXPECT_EQ(c.column, m->Column());
        EXPECT_EQ(c.bytes, m->Bytes());
        Release();
    }
}

TEST_F(SpBbm, SixteenBitMarkOfAnOddByteCount) {
    setup_.values["BBM location in Main Area"] = 10;
    setup_.values["BBM bytes in Main Area"] = 3;
    Geometry g;
    g.pageWords = 1024;
    g.spareWords = 32;
    g.width = 16;
    auto* m = Init(g);
    std::vector<u16> expect(1056, 0x1234), mask(1056, 0x1234);
    int page = -1;
    m->BB_MarkQueryPage(0, 3, page, expect.data(), mask.data());
    // On a 16-bit device the column counts words but the length counts bytes: three bytes from
    // word 10 take all of word 10 and the low half of word 11.
    EXPECT_EQ(0x0000, mask[10]);
    EXPECT_EQ(0xFF00, mask[11]);
    EXPECT_EQ(0xFFFF, mask[9]);
    EXPECT_EQ(0xFFFF, mask[12]);
    EXPECT_EQ(0xFFFF, expect[11]);
    // Words 10 and 11 decide; word 12 does not.
    m->BB_InitialHandleBBMark();
    std::vector<u16> result(1056, 0);
    result[12] = 0xF;
    EXPECT_EQ(0, m->BB_MarkAnalyzePageResult(0, 3, result.data()));
    result[11] = 0x4;
    EXPECT_EQ(0x4, m->BB_MarkAnalyzePageResult(0, 3, result.data()));
    // Filling with 0xEE proves that block 2, which was never analyzed, is written as 0 and not
    // merely left alone.
    std::vector<u8> info(2048, 0xEE);
    EXPECT_TRUE(m->BB_GetBadBlockInfo(info.data()));
    EXPECT_EQ(0x4, info[3]);
    EXPECT_EQ(0x0, info[2]);
}

TEST_F(SpBbm, BadBlockInfoCollectsEveryPage) {
    auto* m = Init();
    m->BB_InitialHandleBBMark();
    std::vector<u16> result(2112, 0);
    result[0] = 0x2;
    EXPECT_EQ(0x2, m->BB_MarkAnalyzePageResult(0, 9, result.data()));
    result[0] = 0x8;
    // The return value holds this page's bits alone (0x8), while the block's record joins both
    // pages: 0x2 | 0x8 = 0xA.
    EXPECT_EQ(0x8, m->BB_MarkAnalyzePageResult(1, 9, result.data()));
    std::vector<u8> info(2048, 0xEE);
    m->BB_GetBadBlockInfo(info.data());
    EXPECT_EQ(0xA, info[9]);
    // A new scan starts clean.
    m->BB_InitialHandleBBMark();
    m->BB_GetBadBlockInfo(info.data());
    EXPECT_EQ(0x0, info[9]);
}

}  // namespace
}  // namespace qmpunit

namespace qmptest {
namespace {

class SpBbmJob : public QmpJob {
protected:
    void SetUp() override {
        QmpJob::SetUp();
        Scheme(0xDB);
        // StdNand asks the scheme how to find bad blocks only when told to.
        setup_.values["bad block detection"] = 1;
        Part(1, 0, 15, 10);
        Unused(2);
    }
    void MainMark(int s, uint32_t block, uint32_t page, uint32_t byte) {
        // The rest of the page, spare area included, stays 0xFF, so the main-area byte is the only
        // mark written.
        std::vector<uint8_t> data(kPage, 0xFF);
        data[byte] = 0x00;
        board_->WritePage(s, block, page, data.data());
    }
};

TEST_F(SpBbmJob, AMainAreaMarkMakesTheBlockBadOnThatSocketOnly) {
    cfg_.sockets[0].faults.factoryBadBlocks = {12};  // spare-area mark: not looked at
    Start(16);
    MainMark(2, 3, 1, 0);
    MainMark(1, 5, 2, 0);  // page 2 is not checked
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    // Socket 1's block 5 counts as good but has a programmed byte in page 2. It must be erased
    // before image block 5 can go there.
    MustRun([&] { EXPECT_EQ(alg_->Erase(), 0); });
    ProgramVerify();
    for (uint32_t l = 0; l < 10; ++l) {
        // Bad block 3 shifts everything from there up by one: image block 2 stays in 2, 3 goes to
        // 4 and 9 to 10.
        EXPECT_TRUE(Holds(2, l < 3 ? l : l + 1, l)) << l;
        EXPECT_TRUE(Holds(1, l, l)) << l;
        EXPECT_TRUE(Holds(0, l, l)) << l;
    }
    EXPECT_TRUE(host_->failReports().empty());
    // The log numbers sockets backwards: index 0 is Skt4, 1 is Skt3 and 2 is Skt2.
    EXPECT_TRUE(LogHas(*host_, "Skt4 bad blocks= < 0>"));
    EXPECT_TRUE(LogHas(*host_, "Skt2 bad blocks= < 1> 3,"));
    EXPECT_TRUE(LogHas(*host_, "Skt3 bad blocks= < 0>"));
}

}  // namespace
}  // namespace qmptest
