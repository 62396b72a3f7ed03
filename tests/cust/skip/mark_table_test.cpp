// The bad-block mark tables of the customer skip schemes: their codes on
// 8- and 16-bit devices straight from the scheme, and in jobs on the
// simulated programmer the blocks the factory-mark scan then finds bad.
#include <map>

#include "bbm/BbmFixture.h"
#include "cust/skip/BBMgr_EMP_SDKR2A.h"
#include "cust/skip/BBMgr_Magellan_Nav_Skip.h"
#include "cust/skip/BBMgr_Skip_BBMark.h"
#include "cust/skip/BBMgr_Skip_Inventec.h"
#include "cust/skip/BBMgr_Skip_RGB.h"
#include "cust/skip/SkipJob.h"

namespace {

Geometry X8() { return Geometry(); }
// spareWords counts 16-bit words, so the default 32 is 64 spare bytes next to a main area of 2048.
// Tests that read a 64-entry table on this geometry pass 64.
Geometry X16(u32 spareWords = 32) {
    Geometry g;
    g.width = 16;
    g.pageWords = 1024;
    g.spareWords = spareWords;
    return g;
}

class MarkTables : public BbmFixture {
protected:
    // Runs one scheme's Initialize on a host of its own and returns a copy of the codes, which
    // outlives the manager. The table carries no length, so entries must not exceed what the
    // scheme built, or the copy reads past the end. Release comes before NewHost because the
    // manager's allocations belong to the old host.
    template <class Scheme>
    std::vector<u16> Table(const Geometry& g, const std::map<std::string, uint32_t>& settings, size_t entries,
                           bool special) {
        Release();
        setup_.values.clear();
        for (const auto& kv : settings) setup_.values[kv.first] = kv.second;
        NewHost();
        auto* m = Make<Scheme>(g);
        m->Initialize();
        // Checked apart from the pointer: a scheme may hold a table and still answer false here.
        EXPECT_EQ(m->HasSpecialBBmark(), special);
        const u16* t = m->GetSpecialBBmark();
        // A missing table gives an empty vector, so the comparison with the expected codes fails
        // instead of reading through null.
        return t ? std::vector<u16>(t, t + entries) : std::vector<u16>();
    }
    // entries codes of 0 with the end code last and the given codes set.
    static std::vector<u16> Want(size_t entries, std::initializer_list<std::pair<int, u16>> set) {
        std::vector<u16> w(entries, 0);
        // The end code goes in before the given codes, so a pair naming the last index would
        // overwrite it. Want(32, {{2, 3}}) is 3 at index 2, 15 at index 31 and 0 elsewhere.
        w[entries - 1] = 15;
        for (auto& e : set) w[size_t(e.first)] = e.second;
        return w;
    }
};

TEST_F(MarkTables, SpecialMarkFromOffsetAndMasks) {
    const auto T = [&](const Geometry& g, std::map<std::string, uint32_t> s) {
        return Table<BBMgr_Skip_BBMark>(g, s, 32, true);
    };
    const std::string O = "Bad Block Marker Offset", K = "Bad Block Mark Masks";
    // 8-bit: low byte of spare bytes 0, 5 and the offset, whatever masks say.
    EXPECT_EQ(T(X8(), {{O, 2}}), Want(32, {{0, 3}, {2, 3}, {5, 3}}));
    // Offset 0 falls on a byte that is judged anyway, so two codes remain, not three.
    EXPECT_EQ(T(X8(), {{O, 0}, {K, 2}}), Want(32, {{0, 3}, {5, 3}}));
    EXPECT_EQ(T(X8(), {{O, 30}}), Want(32, {{0, 3}, {5, 3}, {30, 3}}));
    // An offset of 31 is taken and replaced by the end code.
    EXPECT_EQ(T(X8(), {{O, 31}}), Want(32, {{0, 3}, {5, 3}}));
    // 16-bit: the masks choose whole word, low byte or high byte; the
    // words 1 to 4 are cleared last.
    EXPECT_EQ(T(X16(), {{O, 7}}), Want(32, {{0, 1}, {5, 1}, {7, 1}}));
    // The offset's own code is lost here: word 2 lies in the cleared range 1 to 4, which leaves
    // words 0 and 5. Offset 9 in the next case lies outside it and stays.
    EXPECT_EQ(T(X16(), {{O, 2}, {K, 1}}), Want(32, {{0, 3}, {5, 3}}));
    EXPECT_EQ(T(X16(), {{O, 9}, {K, 2}}), Want(32, {{0, 5}, {5, 5}, {9, 5}}));
    // A mask value of 7 selects no code at all, yet the table is still built with its end code and
    // still reported as special.
    EXPECT_EQ(T(X16(), {{O, 2}, {K, 7}}), Want(32, {}));
}

TEST_F(MarkTables, FixedTables) {
    EXPECT_EQ((Table<BBMgr_Magellan_Nav_Skip>(X8(), {}, 64, true)), Want(64, {{5, 3}}));
    const std::map<std::string, uint32_t> rgb = {{"Required good block area: Start block", 4},
                                                 {"Required good block area: Number of blocks", 2}};
    // Built but not consulted: the scan reads the device's own mark.
    EXPECT_EQ((Table<BBMgr_Skip_Inventec>(X8(), {}, 64, false)), Want(64, {{5, 4}, {21, 4}, {37, 4}, {53, 4}}));
    // The bus width changes the positions as well as the code: four bytes spaced 16 apart on
    // 8-bit, word 0 alone on 16-bit.
    EXPECT_EQ((Table<BBMgr_Skip_Inventec>(X16(64), {}, 64, false)), Want(64, {{0, 1}}));
    EXPECT_EQ((Table<BBMgr_Skip_RGB>(X8(), rgb, 64, false)), Want(64, {{5, 3}}));
    EXPECT_EQ((Table<BBMgr_Skip_RGB>(X16(64), rgb, 64, false)), Want(64, {{0, 1}}));
    // This table is only 7 entries long, with the end code at index 6, and is the same for both
    // widths.
    const std::vector<u16> emp = {3, 3, 0, 0, 0, 3, 15};
    EXPECT_EQ((Table<BBMgr_EMP_SDKR2A>(X8(), {}, 7, true)), emp);
    EXPECT_EQ((Table<BBMgr_EMP_SDKR2A>(X16(), {}, 7, true)), emp);
}

TEST_F(MarkTables, OtherBusWidthsAreRefused) {
    Geometry x32;
    x32.width = 32;
    x32.pageWords = 512;
    x32.spareWords = 64;  // 64 spare words: the large-page checks pass
    setup_.values["Bad Block Marker Offset"] = 3;
    setup_.values["Required good block area: Start block"] = 1;
    setup_.values["Required good block area: Number of blocks"] = 1;
    NewHost();
    // Factories rather than managers, so that each one is made, aborted and released before the
    // next is built on the same host. The texts are compared exactly, including the tabs in the
    // emp message.
    struct Case {
        const char* what;
        std::function<BadBlockMgr*()> make;
        const char* text;
    } const cases[] = {
        {"special mark", [&] { return Make<BBMgr_Skip_BBMark>(x32); },
         "device data width specified niether 16 nor 8!?"},
        {"inventec", [&] { return Make<BBMgr_Skip_Inventec>(x32); }, "device data width specified niether 16 nor 8!?"},
        {"rgb", [&] { return Make<BBMgr_Skip_RGB>(x32); }, "device data width specified niether 16 nor 8!?"},
        {"emp", [&] { return Make<BBMgr_EMP_SDKR2A>(x32); }, "device\tdata width specified niether 16\tnor\t8!?"},
        {"magellan on x16", [&] { return Make<BBMgr_Magellan_Nav_Skip>(X16()); },
         "Only 8-bit devices supported by this BBM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BadBlockMgr* m = c.make();
        auto e = ExpectAbort([&] { m->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
        Release();
        // The abort leaves Initialize midway, so this shows that Release still gives back whatever
        // was allocated before it.
        EXPECT_EQ(host_->liveAllocations(), 0u);
    }
}

TEST_F(MarkTables, BuiltOnceAndReleased) {
    setup_.values["Bad Block Marker Offset"] = 3;
    NewHost();
    auto* m = Make<BBMgr_Skip_BBMark>();
    m->Initialize();
    const u16* first = m->GetSpecialBBmark();
    // Changes the setting on the live host. A rebuild would put a code at 9, so the same pointer
    // together with 0 at 9 and 3 at 3 shows that the second Initialize left the table alone.
    host_->setup().values["Bad Block Marker Offset"] = 9;
    m->Initialize();
    EXPECT_EQ(m->GetSpecialBBmark(), first);
    EXPECT_EQ(first[9], 0);
    EXPECT_EQ(first[3], 3);
    Release();
    EXPECT_EQ(host_->liveAllocations(), 0u);
    EXPECT_TRUE(DebugHas("BBMgr_Skip_BBMark: dtor"));
}

TEST_F(MarkTables, NoHostMemoryLeavesNoTable) {
    setup_.failMemAllocAt = 1;
    setup_.values["Bad Block Marker Offset"] = 3;
    NewHost();
    auto* m = Make<BBMgr_Skip_BBMark>();
    m->Initialize();
    EXPECT_EQ(m->GetSpecialBBmark(), nullptr);
    Release();
    setup_.failMemAllocAt = 1;
    NewHost();
    auto* g = Make<BBMgr_Magellan_Nav_Skip>(X16());
    // With memory available this 16-bit geometry aborts with 553. Passing here shows that the
    // width is looked at only once the table has been allocated.
    g->Initialize();  // no table, no width check
    EXPECT_EQ(g->GetSpecialBBmark(), nullptr);
}

}  // namespace

namespace custtest {
namespace {

class MarkJob : public SkipJob {
protected:
    void SetUp() override {
        SkipJob::SetUp();
        dev_.blocks = 64;
        dev_.pagesPerBlock = 8;
        // 64 blocks less 4 bad ones leave 60, the image size used by these jobs, so the last
        // logical block still fits on block 63 at worst.
        dev_.maxBad = 4;
    }
};

// Odd codes only: a block is bad when every judged byte differs from
// erased, and good when any one of them is erased.
TEST_F(MarkJob, SpecialMarkNeedsEveryJudgedByte) {
    Scheme(0x3C);
    Set("Bad Block Marker Offset", 2);
    // Offset 2 makes bytes 0, 2 and 5 the judged ones. Socket 2 lacks byte 5 and socket 3 has only
    // byte 5, so both blocks stay good; the extra byte 6 on socket 0 changes nothing.
    ASSERT_FALSE(UpMarked(Image(60), {{1, 7, {0, 2, 5}}, {2, 62, {0, 2}}, {3, 61, {5}}, {0, 9, {0, 2, 5, 6}}})
                     .has_value());
    EXPECT_EQ(Listed(0), (std::set<uint32_t>{9}));
    EXPECT_EQ(Listed(1), (std::set<uint32_t>{7}));
    EXPECT_TRUE(Listed(2).empty());
    EXPECT_TRUE(Listed(3).empty());
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    ExpectSkipLayout(0, 60, {9});
    // With block 7 bad, logical 6 stays on 6, logical 7 moves to 8 and logical 59 ends on 60.
    for (uint32_t l = 0; l < 60; ++l) EXPECT_TRUE(Holds(1, RefSkip(l, {7}), l)) << l;
    for (uint32_t l = 0; l < 60; ++l) EXPECT_TRUE(Holds(2, l, l)) << l;
}

TEST_F(MarkJob, MagellanReadsTheMarkAtSpareByte5) {
    Scheme(0x96);
    // Must be set before Up, so that the factory marks from Bad lie at the byte this scheme
    // judges.
    dev_.markColumn = 5;
    Bad(1, {3, 8});
    // Block 59 is the last one the image would use without a skip, so only logical 59 moves, to
    // block 60.
    Bad(3, {59});
    ASSERT_FALSE(Up(Image(60)).has_value());
    EXPECT_EQ(Listed(1), (std::set<uint32_t>{3, 8}));
    EXPECT_EQ(Listed(3), (std::set<uint32_t>{59}));
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    for (int s = 0; s < 4; ++s) ExpectSkipLayout(s, 60, Listed(s));
}

TEST_F(MarkJob, MagellanIgnoresAMarkAtSpareByte0) {
    Scheme(0x96);
    ASSERT_FALSE(UpMarked(Image(60), {{2, 62, {0}}}).has_value());
    EXPECT_TRUE(Listed(2).empty());
}

TEST_F(MarkJob, EmpNeedsMarksAtBytes0_1And5) {
    Scheme(0x92);
    ASSERT_FALSE(UpMarked(Image(60), {{1, 9, {0, 1, 5}}, {2, 62, {0, 1}}}).has_value());
    EXPECT_EQ(Listed(1), (std::set<uint32_t>{9}));
    EXPECT_TRUE(Listed(2).empty());
    EXPECT_EQ(ProgramAll(), 0);
    for (uint32_t l = 0; l < 60; ++l) EXPECT_TRUE(Holds(1, RefSkip(l, {9}), l)) << l;
}

TEST_F(MarkJob, EmpBootBlocksMustBeGood) {
    Scheme(0x92);
    // Only socket 3 has all its boot blocks good. The bad ones elsewhere do not abort the job, so
    // UpMarked still returns empty.
    ASSERT_FALSE(UpMarked(Image(60), {{0, 0, {0, 1, 5}}, {1, 1, {0, 1, 5}}, {2, 1, {0, 1, 5}}, {2, 4, {0, 1, 5}}})
                     .has_value());
    // The framework's block-0 check first, then the scheme's own texts,
    // socket numbers s + 1.
    const std::vector<std::string> want = {"Block 0 is bad on Skt4", "\tMBBS block of DUT1\tis bad\n",
                                           "\tIFBS block of DUT2\tis bad\n", "\tIFBS block of DUT3\tis bad\n"};
    std::vector<std::string> got;
    // Keeps just the lines that equal a wanted text, so order and repeats are checked while other
    // log lines are ignored.
    for (const auto& l : host_->eventLog())
        for (const auto& w : want)
            if (l == w) got.push_back(l);
    EXPECT_EQ(got, want);
    struct F {
        uint8_t mask;
        uint16_t data;
    } const fails[] = {{1, 1}, {1, 0}, {2, 0}, {4, 0}};
    // Socket 2 has two bad blocks, 1 and 4, but makes a single report. Socket 0 makes two, one
    // from the framework's check and one from the scheme's; mask has one bit per socket.
    ASSERT_EQ(host_->failReports().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(host_->failReports()[i].op, AlgorithmTypes::DEV_OP_OTHER);
        EXPECT_EQ(host_->failReports()[i].mask, fails[i].mask);
        EXPECT_EQ(host_->failReports()[i].address, 0u);
        EXPECT_EQ(host_->failReports()[i].data, fails[i].data);
    }
    EXPECT_EQ(ProgramAll(), 0);
    for (uint32_t l = 0; l < 60; ++l) EXPECT_TRUE(Holds(3, l, l)) << l;
    // These are good blocks on the three failed sockets. They are still erased after ProgramAll
    // returned 0, so that result does not mean every socket was programmed.
    EXPECT_TRUE(Erased(0, 1) && Erased(1, 0) && Erased(2, 0));
}

}  // namespace
}  // namespace custtest
