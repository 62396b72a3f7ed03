// Skip schemes that write a page of their own about the device's bad blocks
// into block 0: the Techsonic list pages (0x35, 0x48), the CRC-protected
// PalmOne list (0x27) and the block map of "Skip BBT" (0xF7).  Jobs run on
// the simulated programmer; the expected pages are built here from their
// layouts, not by the schemes.
#include <algorithm>
#include <set>

#include "cust/BBMgr_Skip_BBT.h"
#include "cust/BBMgr_Skip_PalmOne.h"
#include "cust/listpage/ModeListSkip.h"
#include "cust/listpage/ListJob.h"

namespace custtest {
namespace {

// ---------------------------------------------------------------------------
// Techsonic Mode4 / Mode5

struct ModeCase {
    uint32_t id;
    const char* header;
    uint32_t countBytes;
};

class ModeJob : public ListJob, public ::testing::WithParamInterface<ModeCase> {
protected:
    void SetUp() override {
        ListJob::SetUp();
        dev_.blocks = 64;
        dev_.pagesPerBlock = 4;
        dev_.maxBad = 4;
        Scheme(GetParam().id);
    }
    Bytes ListPage(int s) const {
        const ModeCase& c = GetParam();
        Bytes p(dev_.PageBytes(), 0xFF);
        std::copy(c.header, c.header + 13, p.begin());
        p[13] = 0;
        const auto bad = BadOf(s);
        const uint32_t count = uint32_t(bad.size()) + 1;
        size_t at = 16;
        p[at++] = uint8_t(count);
        if (c.countBytes == 2) p[at++] = uint8_t(count >> 8);
        p[at++] = 0;
        p[at++] = 0;
        for (uint32_t b : bad) {
            p[at++] = uint8_t(b);
            p[at++] = uint8_t(b >> 8);
        }
        return p;
    }
};

TEST_P(ModeJob, ListPageOnTheFirstGoodBlockAndTheImageOneGoodBlockLater) {
    Bad(1, {5, 30});
    Bad(2, {1, 2, 40});
    ASSERT_FALSE(Job().has_value());
    EXPECT_TRUE(host_->failReports().empty());
    // 64 blocks less the 4 of the allowance, and the list block.
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 61u);
    EXPECT_EQ(Mgr()->NumBlocksReadGet(), 60u);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(AllPagesAre(s, 0, ListPage(s)));
        for (uint32_t l = 0; l < 60; ++l) EXPECT_TRUE(Holds(s, Good(s, l + 1), l)) << l;
    }
    // The bytes of the count and the list, as the targets read them.
    const Bytes p = DevPage(1, 0, 0);
    if (GetParam().countBytes == 1)
        EXPECT_EQ(Bytes(p.begin() + 16, p.begin() + 23), (Bytes{3, 0, 0, 5, 0, 30, 0}));
    else
        EXPECT_EQ(Bytes(p.begin() + 16, p.begin() + 24), (Bytes{3, 0, 0, 0, 5, 0, 30, 0}));
    // No bad block: count 1 and nothing listed.
    const Bytes q = DevPage(0, 0, 0);
    EXPECT_EQ(q[16], 1);
    const size_t listAt = GetParam().countBytes == 1 ? 19 : 20;
    EXPECT_TRUE(std::all_of(q.begin() + listAt, q.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST_P(ModeJob, DeviceBlocksOffsetLeavesTheFirstGoodBlocksAndWritesNoList) {
    Set("device blocks offset", 2);
    Bad(3, {1});
    ASSERT_FALSE(Job().has_value());
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 58u);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        for (uint32_t k = 0; k < 3; ++k) EXPECT_TRUE(Erased(s, Good(s, k))) << k;
        for (uint32_t l = 0; l < 58; ++l) EXPECT_TRUE(Holds(s, Good(s, l + 3), l)) << l;
    }
}

TEST_P(ModeJob, SettingsThatLeaveNoRoomAreRefused) {
    struct Case {
        uint32_t blocks, main, spare, maxBad, offset;
    };
    // The offset and the allowance take the whole device; an allowance
    // whose list would not fit the page (or, one byte wide, its count).
    const Case cases[] = {{64, 2048, 64, 4, 60}, {512, 512, 16, 255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxBad);
        TearDown();
        setup_ = sim::JobSetup{};
        SetUp();
        dev_.blocks = c.blocks;
        dev_.mainBytes = c.main;
        dev_.spareBytes = c.spare;
        dev_.maxBad = c.maxBad;
        if (c.offset) Set("device blocks offset", c.offset);
        auto e = InitOnly();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
    }
}

// With fewer user blocks than the device can take, the list block lies
// behind the image: every image block is still written (the list does not
// take the place of the image's last block).
TEST_P(ModeJob, AShortImageKeepsAllItsBlocks) {
    dev_.userBlocks = 20;
    Bad(2, {3});
    Start(Image(21));
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    MustRun([&] { alg_->Erase(); });
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 21u);
    EXPECT_EQ(Mgr()->NumBlocksReadGet(), 20u);
    MustRun([&] { EXPECT_EQ(Program(), 0); });
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_TRUE(AllPagesAre(s, 0, ListPage(s)));
        for (uint32_t l = 0; l < 20; ++l) EXPECT_TRUE(Holds(s, Good(s, l + 1), l)) << l;
        EXPECT_TRUE(Erased(s, Good(s, 21)));
    }
}

// The list (or the blocks an offset leaves unwritten) takes one good block
// beyond the image: a device with the whole allowance bad has one good block
// too few for the image's last block.  That device fails alone at the
// power-up; the others are programmed and verified.
TEST_P(ModeJob, ADeviceWithTheWholeAllowanceBadFailsAlone) {
    for (uint32_t offset : {0u, 2u}) {
        SCOPED_TRACE(offset);
        TearDown();
        setup_ = sim::JobSetup{};
        cfg_ = sim::ProgrammerConfig{};
        SetUp();
        if (offset) Set("device blocks offset", offset);
        Bad(1, {5, 10, 20, 30});  // the allowance is 4
        Bad(2, {7, 8, 9});        // one block short of it
        const auto e = Job();
        ASSERT_FALSE(e.has_value()) << e->code << " " << e->file << ":" << e->line;
        EXPECT_TRUE(FailedBadBlocks(1u << 1));
        EXPECT_EQ(host_->failReports().size(), 1u);
        EXPECT_TRUE(LogHas("To many bad blocks on Skt3, need:5 blocks"));
        const uint32_t images = 60 - offset;
        for (int s : {0, 2, 3}) {
            SCOPED_TRACE(s);
            if (!offset) EXPECT_TRUE(AllPagesAre(s, 0, ListPage(s)));
            for (uint32_t l = 0; l < images; ++l) EXPECT_TRUE(Holds(s, Good(s, l + offset + 1), l)) << l;
        }
    }
}

// Mode5 puts its list block into the program and erase selections itself:
// a host that selected only the image's blocks still gets the list page.
// Mode4 leaves the selection as the host made it.
TEST_P(ModeJob, Mode5SelectsTheListBlockBehindAShortImage) {
    dev_.userBlocks = 20;
    for (uint32_t b = 20; b < dev_.blocks; ++b) {
        setup_.deselected[0].push_back(b);
        setup_.deselected[1].push_back(b);
    }
    Bad(1, {7});
    Start(Image(21));
    MustRun([&] { alg_->Initialize(); });
    const bool mode5 = GetParam().countBytes == 2;
    EXPECT_EQ(host_->SectorSelGet(1, 20), mode5);
    EXPECT_EQ(host_->SectorSelGet(0, 20), mode5);
    EXPECT_FALSE(host_->SectorSelGet(1, 21));
    MustRun([&] { alg_->PowerUp(); });
    MustRun([&] { alg_->Erase(); });
    MustRun([&] { EXPECT_EQ(Program(), 0); });
    MustRun([&] {
        ImagePageInfo w = Window();
        EXPECT_EQ(alg_->Verify(w), 0);
    });
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        if (mode5)
            EXPECT_TRUE(AllPagesAre(s, 0, ListPage(s)));
        else
            EXPECT_TRUE(Erased(s, 0));
        for (uint32_t l = 0; l < 20; ++l) EXPECT_TRUE(Holds(s, Good(s, l + 1), l)) << l;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeJob,
                         ::testing::Values(ModeCase{0x35, "NAND128MMODE4", 1}, ModeCase{0x48, "NAND002GMODE5", 2}),
                         [](const auto& i) { return i.param.countBytes == 1 ? "Mode4" : "Mode5"; });

// ---------------------------------------------------------------------------
// PalmOne

// CRC-32/BZIP2 bit by bit: polynomial 0x04C11DB7, MSB first, init and final
// XOR all ones.
uint32_t Bzip2(const uint8_t* d, size_t n) {
    uint32_t r = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        r ^= uint32_t(d[i]) << 24;
        for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    }
    return ~r;
}
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

TEST(PalmOneCrc, AgreesWithTheBzip2CrcOfAllButTheLastFourBytes) {
    const char* check = "123456789";
    EXPECT_EQ(Bzip2(reinterpret_cast<const uint8_t*>(check), 9), 0xFC891918u);
    uint32_t seed = 1;
    for (size_t len : {4u, 5u, 12u, 512u, 2048u}) {
        Bytes d(len);
        for (auto& b : d) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
        BBMgr_Skip_PalmOne::crc32_init();
        const uint32_t want = Bzip2(d.data(), len - 4) ^ Be32(d.data() + len - 4);
        EXPECT_EQ(BBMgr_Skip_PalmOne::calc_crc(d.data(), uint32_t(len)), want) << len;
    }
    EXPECT_EQ(BBMgr_Skip_PalmOne::EndianSwap(uint32_t(0x11223344)), 0x44332211u);
    EXPECT_EQ(BBMgr_Skip_PalmOne::EndianSwap(uint16_t(0x1122)), 0x2211u);
}

class PalmJob : public ListJob {
protected:
    void SetUp() override {
        ListJob::SetUp();
        dev_.blocks = 64;
        dev_.pagesPerBlock = 16;
        dev_.maxBad = 6;
        Scheme(0x27);
    }
    Bytes ListPage(int s) const {
        Bytes p(dev_.PageBytes(), 0xFF);
        const Bytes head = {0xCE, 0xFA, 0xAD, 0xBA}, tail = {0xAF, 0xDE, 0xFE, 0xCA};
        std::copy(head.begin(), head.end(), p.begin());
        const auto bad = BadOf(s);
        auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) p[at + i] = uint8_t(v >> (8 * i));
        };
        put(4, uint32_t(bad.size()));
        for (size_t k = 0; k < bad.size(); ++k) put(8 + 4 * k, bad[k]);
        std::copy(tail.begin(), tail.end(), p.begin() + 8 + 4 * bad.size());
        const uint32_t m = dev_.mainBytes;
        const uint32_t crc = Bzip2(p.data(), m - 4) ^ Be32(p.data() + m - 4);
        put(m == 2048 ? m + 1 : m, crc);
        return p;
    }
    void Check(int s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(DevPage(s, Good(s, 0), BBMgr_Skip_PalmOne::kListPage), ListPage(s));
        for (uint32_t p = 0; p < dev_.pagesPerBlock; ++p) {
            if (p == BBMgr_Skip_PalmOne::kListPage) continue;
            const Bytes got = DevPage(s, Good(s, 0), p);
            EXPECT_TRUE(std::equal(got.begin(), got.end(), ImagePage(0, p))) << p;
        }
        for (uint32_t l = 1; l < 58; ++l) EXPECT_TRUE(Holds(s, Good(s, l), l)) << l;
    }
};

TEST_F(PalmJob, ListPageWithCrcOnLargePages) {
    Bad(1, {7, 44, 40});
    Bad(3, {1, 2});
    ASSERT_FALSE(Job().has_value());
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s) Check(s);
    // Spare byte 0, the factory mark, stays 0xFF; the CRC follows it.
    const Bytes p = DevPage(0, 0, 15);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 12), (Bytes{0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA}));
    EXPECT_EQ(p[2048], 0xFF);
    const Bytes q = DevPage(1, 0, 15);
    EXPECT_EQ(Bytes(q.begin() + 4, q.begin() + 24),
              (Bytes{3, 0, 0, 0, 7, 0, 0, 0, 40, 0, 0, 0, 44, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA}));
}

// The simulated sockets do not program 512-byte pages with the module's
// device definition: the page is taken from the scheme after the power-up.
TEST_F(PalmJob, SmallPagesCarryTheCrcInTheFirstSpareBytes) {
    dev_.mainBytes = 512;
    dev_.spareBytes = 16;
    // (The module's definition does not scan marks on this geometry: no
    // factory bad blocks here; the large-page test covers the list.)
    ASSERT_FALSE(Up(Image(dev_.blocks)).has_value());
    ImagePageInfo w = Window();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    u8* d[4] = {};
    MustRun([&] { Mgr()->PageDataGet(0, BBMgr_Skip_PalmOne::kListPage, mode, d, w); });
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (int s = 0; s < 4; ++s) {
        ASSERT_NE(d[s], nullptr);
        EXPECT_EQ(Bytes(d[s], d[s] + dev_.PageBytes()), ListPage(s)) << s;
    }
    // The CRC in spare bytes 0-3, the rest of the spare area erased.
    const Bytes p(d[0], d[0] + dev_.PageBytes());
    EXPECT_NE(Bytes(p.begin() + 512, p.begin() + 516), Bytes(4, 0xFF));
    EXPECT_EQ(Bytes(p.begin() + 516, p.end()), Bytes(12, 0xFF));
    // Asked again, the same page.
    const Bytes first(d[2], d[2] + dev_.PageBytes());
    MustRun([&] { Mgr()->PageDataGet(0, BBMgr_Skip_PalmOne::kListPage, mode, d, w); });
    EXPECT_EQ(Bytes(d[2], d[2] + dev_.PageBytes()), first);
}

TEST_F(PalmJob, ThreeEarlyBadBlocksFailTheSocket) {
    Bad(2, {1, 2, 3});
    Bad(3, {1, 3});
    ASSERT_FALSE(Job().has_value());
    EXPECT_TRUE(LogHas("Too many early bad blocks on Skt2"));
    EXPECT_EQ(FailReportsOf(1u << 2), 1);
    EXPECT_EQ(host_->failReports().size(), 1u);
    Check(0);
    Check(3);
}

TEST_F(PalmJob, AnAllowanceTooLargeForTheListPageIsRefused) {
    dev_.mainBytes = 512;
    dev_.spareBytes = 16;
    dev_.maxBad = 126;  // 12 + 4 x 126 bytes exceed the 512-byte main area
    auto e = InitOnly();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
}

// ---------------------------------------------------------------------------
// Skip BBT

class BbtJob : public ListJob {
protected:
    static constexpr uint32_t kEntries = 1092, kPerPage = 1024;
    void SetUp() override {
        ListJob::SetUp();
        // 1092 map entries of 1024 per 2048-byte page: one full page and 68.
        dev_.blocks = 1100;
        dev_.pagesPerBlock = 4;
        dev_.maxBad = 8;
        Scheme(0xF7);
    }
    Bytes MapPage(int s, uint32_t page) const {
        Bytes p(dev_.PageBytes(), 0xFF);
        const uint32_t listed = uint32_t(BadOf(s).size());
        const uint32_t from = page * kPerPage;
        uint32_t to = from;
        if (page < kEntries / kPerPage)
            to = from + kPerPage;
        else if (page == kEntries / kPerPage && kEntries % kPerPage > listed)
            to = from + kEntries % kPerPage - listed;
        for (uint32_t i = from; i < to; ++i) {
            const uint32_t g = Good(s, i);
            p[2 * (i - from)] = uint8_t(g >> 8);
            p[2 * (i - from) + 1] = uint8_t(g);
        }
        return p;
    }
};

TEST_F(BbtJob, MapPagesInBlockZeroAndTheImageSkipped) {
    Bad(1, {5, 1030});
    ASSERT_FALSE(Job().has_value());
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(DevPage(s, 0, p), MapPage(s, p)) << p;
        for (uint32_t l = 1; l < kEntries; ++l) EXPECT_TRUE(Holds(s, Good(s, l), l)) << l;
    }
    // The entries read high byte first: 0, 1, 2, 3, 4, 6, ... on socket 1,
    // 0, 1, 2, ... on the others; page 1 goes on from logical 1024.
    const Bytes p = DevPage(1, 0, 0);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 12), (Bytes{0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 6}));
    EXPECT_EQ(Bytes(p.begin() + 2046, p.begin() + 2048), (Bytes{0x04, 0x00}));
    const Bytes q = DevPage(0, 0, 1);
    EXPECT_EQ(Bytes(q.begin(), q.begin() + 4), (Bytes{0x04, 0x00, 0x04, 0x01}));
    // Socket 1 stores two bad blocks: its last page stops two entries early.
    const Bytes r = DevPage(1, 0, 1);
    EXPECT_EQ(r[2 * 65], 0x04);
    EXPECT_EQ(r[2 * 66], 0xFF);
    EXPECT_EQ(DevPage(0, 0, 1)[2 * 67], 0x04);
}

TEST_F(BbtJob, SpecialPartitionEndStopsTheProgramButNotTheMap) {
    Set("Special partition end block", 100);
    ASSERT_FALSE(Job().has_value());
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(DevPage(s, 0, 1), MapPage(s, 1));
        for (uint32_t l = 1; l < 100; ++l) EXPECT_TRUE(Holds(s, l, l)) << l;
        for (uint32_t l = 100; l < kEntries; ++l) EXPECT_TRUE(Erased(s, l)) << l;
    }
}

// The map scheme's destructor gives its own "BBMgr_Skip: dtor" line before
// the skip base gives it again, and returns every map buffer.
TEST_F(BbtJob, DestructionNamesTheSkipBaseTwiceAndFreesTheMaps) {
    ASSERT_FALSE(Job().has_value());
    ose::host::debug_clear();
    Destroy();
    const auto lines = ose::host::debug_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("BBMgr_Skip: dtor")), 2);
}

TEST_F(BbtJob, AnEndBeyondSixteenBitsIsRefused) {
    Set("Special partition end block", 65536 + 100);
    auto e = InitOnly();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "the value of 'Special partition end block' is over range!");
}

}  // namespace
}  // namespace custtest
