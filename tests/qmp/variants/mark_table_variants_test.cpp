// The QMP variants that differ from the QMP scheme in their mark table, the
// names of their partition settings, the shortage message and, for the MLC
// scheme, in leaving erased pages unprogrammed.
#include <map>
#include <string>
#include <vector>

#include "QmpVarFixture.h"

using qv::Part;

namespace {

class MarkTables : public qv::QmpScheme {};
class MarkJobs : public qv::QmpJob {};

::Geometry Geo(u32 pageWords, u32 spareWords, u8 width) {
    ::Geometry g;
    g.pageWords = pageWords;
    g.spareWords = spareWords;
    g.width = width;
    return g;
}

// A table of n entries: the given codes, 15 at n - 1, 0 elsewhere.
std::vector<u16> Expect(size_t n, std::map<size_t, u16> codes) {
    std::vector<u16> v(n, 0);
    v[n - 1] = 15;
    for (auto& c : codes) v[c.first] = c.second;
    return v;
}

const Part kOnePartition{0, 99, 90};

}  // namespace

// ---------------------------------------------------------------------------
// The tables, by scheme, device and settings.

struct TableCase {
    const char* what;
    uint32_t id;
    ::Geometry geo;
    std::map<std::string, uint32_t> settings;
    std::vector<u16> table;
    bool handedOut;
};

TEST_F(MarkTables, TableByDeviceAndSettings) {
    const ::Geometry x8_2k = Geo(2048, 64, 8), x16_2k = Geo(1024, 32, 16), x8_512 = Geo(512, 16, 8),
                     x16_512 = Geo(256, 8, 16), x8_4k224 = Geo(4096, 224, 8), x8_4k128 = Geo(4096, 128, 8);
    const std::map<std::string, uint32_t> valid7 = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}};
    const std::vector<TableCase> cases = {
        // A fixed table: spare bytes 0, 52 and 53 (words 0, 26 and 27 on 16 bits).
        {"infinion x8", 0x88, x8_2k, {}, Expect(55, {{0, 3}, {52, 3}, {53, 3}}), true},
        {"infinion x8 ignores the mark settings", 0x88, x8_2k, valid7, Expect(55, {{0, 3}, {52, 3}, {53, 3}}), true},
        {"infinion x16", 0x88, x16_2k, {}, Expect(29, {{0, 1}, {26, 1}, {27, 1}}), true},
        // 64 entries from the settings whatever the page size; a spare area of
        // fewer words ends the table at its last word.
        {"harman x8", 0xBE, x8_2k, {}, Expect(64, {{0, 3}}), true},
        {"harman x8 marker", 0xBE, x8_2k, valid7, Expect(64, {{0, 3}, {7, 3}}), true},
        {"harman marker ignored unless valid", 0xBE, x8_2k, {{"Bad Block Marker Offset", 7}}, Expect(64, {{0, 3}}), true},
        {"harman x8 small page", 0xBE, x8_512, {}, Expect(16, {{0, 3}, {5, 3}}), true},
        {"harman x16 high bytes", 0xBE, x16_2k,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 2}},
         Expect(32, {{0, 5}, {3, 5}}), true},
        {"harman x16 masks ignored unless valid", 0xBE, x16_2k, {{"Bad Block Mark Masks", 1}}, Expect(32, {{0, 1}}), true},
        {"harman x16 small page low bytes", 0xBE, x16_512,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 1}},
         Expect(8, {{0, 3}, {3, 3}, {5, 3}}), true},
        {"harman 4k", 0xBE, x8_4k224, {}, Expect(64, {{0, 3}}), true},
        {"mlc x8", 0x99, x8_2k, valid7, Expect(64, {{0, 3}, {7, 3}}), true},
        {"mlc 4k", 0x99, x8_4k128, {}, Expect(64, {{0, 3}}), true},
        {"v2 x8", 0xDD, x8_2k, {}, Expect(64, {{0, 3}}), true},
        // By main area: 512 -> 16, 2048 -> 64, 4096 -> 224 entries.
        {"omap 512", 0xD9, x8_512, {}, Expect(16, {{0, 3}, {5, 3}}), true},
        {"omap 2048", 0xD9, x8_2k, valid7, Expect(64, {{0, 3}, {7, 3}}), true},
        {"omap 4096 + 224", 0xD9, x8_4k224, {}, Expect(224, {{0, 3}}), true},
        {"omap 4096 + 128", 0xD9, x8_4k128, {}, Expect(128, {{0, 3}}), true},
        {"omap x16 2048", 0xD9, x16_2k, {}, Expect(32, {{0, 1}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setup_.values = c.settings;
        BadBlockMgr* m = Build(c.id, {kOnePartition}, c.geo, c.id == 0x88 ? "IMP" : "QMP");
        std::string text;
        ASSERT_EQ(0u, AbortCode([&] { m->Initialize(); }, &text)) << text;
        EXPECT_EQ(c.handedOut, m->HasSpecialBBmark());
        EXPECT_EQ(c.table, Table(m));
        Release();
    }
}

TEST_F(MarkTables, InfinionSmallPagesKeepTheDefaultMarkCheck) {
    for (const ::Geometry& g : {Geo(512, 16, 8), Geo(256, 8, 16)}) {
        BadBlockMgr* m = Build(0x88, {kOnePartition}, g, "IMP");
        m->Initialize();
        EXPECT_FALSE(m->HasSpecialBBmark());
        Release();
    }
    // 513 main-area words are a large page.
    BadBlockMgr* m = Build(0x88, {kOnePartition}, Geo(1024, 64, 8), "IMP");
    m->Initialize();
    EXPECT_TRUE(m->HasSpecialBBmark());
}

TEST_F(MarkTables, TablesThatDoNotFitTheDeviceStopTheJob) {
    std::string text;
    // Infinion's second mark lies beyond a 32-byte spare area.
    BadBlockMgr* m = Build(0x88, {kOnePartition}, Geo(2048, 32, 8), "IMP");
    EXPECT_EQ(553u, AbortCode([&] { m->Initialize(); }, &text));
    EXPECT_NE(std::string::npos, text.find("too few for the bad block mark table")) << text;
    Release();
    // A marker offset at or beyond the end code's entry.
    for (uint32_t id : {0xBEu, 0x99u, 0xD9u, 0xDDu}) {
        SCOPED_TRACE(id);
        setup_.values = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}};
        m = Build(id, {kOnePartition});
        EXPECT_EQ(553u, AbortCode([&] { m->Initialize(); }, &text));
        EXPECT_NE(std::string::npos, text.find("Bad Block Marker Offset 63")) << text;
        Release();
    }
    // A bus that is neither 8 nor 16 bits wide.
    for (uint32_t id : {0x88u, 0xBEu, 0xD9u}) {
        SCOPED_TRACE(id);
        m = Build(id, {kOnePartition}, Geo(512, 16, 32), id == 0x88 ? "IMP" : "QMP");
        EXPECT_EQ(553u, AbortCode([&] { m->Initialize(); }, &text));
        EXPECT_EQ("device data width specified niether 16 nor 8!?", text);
        Release();
    }
}

TEST_F(MarkTables, ASecondInitializeKeepsTheTable) {
    setup_.values = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}};
    BadBlockMgr* m = Build(0xBE, {kOnePartition});
    m->Initialize();
    host_->setup().values["Bad Block Marker Offset"] = 9;
    m->Initialize();
    EXPECT_EQ(Expect(64, {{0, 3}, {7, 3}}), Table(m));
}

TEST_F(MarkTables, InfinionReadsImpPartitionSettings) {
    std::string text;
    // Only the QMP names: the first IMP name is missing.
    BadBlockMgr* m = Build(0x88, {kOnePartition}, ::Geometry(), "QMP");
    EXPECT_EQ(553u, AbortCode([&] { m->Initialize(); }, &text));
    EXPECT_EQ("Missing parameter: IMP Partition 1 Start", text);
    Release();
    m = Build(0x88, {kOnePartition}, ::Geometry(), "IMP");
    host_->setup().values.erase("IMP Partition 3 End");
    EXPECT_EQ(553u, AbortCode([&] { m->Initialize(); }, &text));
    EXPECT_EQ("Missing parameter: IMP Partition 3 End", text);
}

TEST_F(MarkTables, InfinionShortageNamesTheDut) {
    // The sockets' factory marks are in all three bytes on these devices; a
    // job on the programmer cannot show them, so the scan is played here.
    BadBlockMgr* m = Build(0x88, {{0, 3, 2}, {4, 11, 6}}, ::Geometry(), "IMP");
    m->Initialize();
    const std::vector<u32> bad[4] = {{}, {9}, {}, {5, 6, 7}};
    EXPECT_FALSE(PowerUp(m, bad));
    const auto& log = host_->eventLog();
    EXPECT_EQ(1, int(std::count(log.begin(), log.end(), std::string("Not enough blocks in partition 1 on DUT1 \n"))));
    ASSERT_EQ(1u, host_->failReports().size());
    EXPECT_EQ(0x8, host_->failReports()[0].mask);
    u32 phys[4];
    m->BlockNumTranslate(9, phys);
    EXPECT_EQ(9u, phys[0]);
    EXPECT_EQ(10u, phys[1]);
    // Socket index 3 failed but is still mapped: 5, 6 and 7 are passed over.
    EXPECT_EQ(12u, phys[3]);
}

TEST_F(MarkTables, MlcSkipsOnlyWholeErasedPagesOfAProgramPass) {
    struct Case {
        ::Geometry geo;
        int op;
        int lastByte;  // value of the page's last byte
        bool skipped;
    };
    const Case cases[] = {
        {Geo(2048, 64, 8), 3, 0xFF, true},
        {Geo(2048, 64, 8), 3, 0xFE, false},
        {Geo(2048, 64, 8), 5, 0xFF, false},   // verify sees the page
        {Geo(2048, 64, 8), 10, 0xFF, false},  // verify after program
        // A 16-bit page has twice as many bytes as bus words: a page whose
        // second half holds data is programmed.
        {Geo(1024, 32, 16), 3, 0x00, false},
        {Geo(1024, 32, 16), 3, 0xFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.geo.width) + " op " + std::to_string(c.op) + " last " + std::to_string(c.lastByte));
        BadBlockMgr* m = Build(0x99, {kOnePartition}, c.geo);
        m->Initialize();
        const size_t pageBytes = (c.geo.pageWords + c.geo.spareWords) * (c.geo.width / 8u);
        std::vector<uint8_t> img(pageBytes * 64 * 2, 0xFF);
        const size_t at = pageBytes * 70;  // block 1, page 6
        img[at + pageBytes - 1] = uint8_t(c.lastByte);
        ImagePageInfo ipi = Window(img);
        host_->setCurDevOp(c.op);
        ose::host::debug_clear();
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
        m->PageDataGet(1, 6, mode, data, ipi);
        EXPECT_EQ(BadBlockMgr::DATA_MODE_SHARED, mode);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(c.skipped ? nullptr : img.data() + at, data[s]);
        EXPECT_EQ(c.skipped, DebugHas("Page Skip on Blk = 1, Page = 6"));
        Release();
    }
}

// ---------------------------------------------------------------------------
// Jobs on the programmer.

TEST_F(MarkJobs, ShortageMessageAndPlacementPerScheme) {
    // Partition 2 (slot 1) has a reserve of 2; socket index 3 has 3 bad
    // blocks in it, socket index 1 one.
    struct Case {
        uint32_t id;
        const char* prefix;
        const char* message;
    };
    const Case cases[] = {
        {0xBE, "QMP", "Not enough blocks in partition 1 on DUT1 \n"},
        {0x99, "QMP", "Not enough blocks in partition 1 on DUT1 \n"},
        {0xD9, "QMP", "Not enough blocks in partition 1 on SKT 1 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        qv::Job job;
        job.scheme = c.id;
        job.prefix = c.prefix;
        job.parts = {{0, 3, 2}, {4, 11, 6}};
        job.imageBlocks = 10;
        job.sockets =
            "[[socket]]\nindex = 3\nbad_blocks = [5, 6, 7]\n"
            "[[socket]]\nindex = 1\nbad_blocks = [2, 9]\n";
        std::vector<std::vector<uint8_t>> got[4];
        auto r = Run(job, {}, [&](const sim::Programmer& p) {
            for (int s = 0; s < 4; ++s)
                for (uint32_t b = 0; b < 13; ++b) got[s].push_back(p.ReadPage(s, b, 9));
        });
        EXPECT_TRUE(LogHas(r, c.message)) << Describe(r);
        EXPECT_EQ(1, int(std::count_if(r.eventLog.begin(), r.eventLog.end(),
                                       [](const std::string& l) { return l.find("Not enough blocks") != std::string::npos; })));
        EXPECT_TRUE(r.sockets[3].failed);
        for (int s = 0; s < 3; ++s) EXPECT_TRUE(r.sockets[s].passed) << Describe(r);
        const auto& img = prepared_.image;
        const std::vector<uint8_t> erased(qv::kPage, 0xFF);
        // Socket index 2: every image block in place; reserves 2..3 and
        // 10..11 hold no image data.
        for (uint32_t b : {0u, 1u, 4u, 9u}) EXPECT_EQ(qv::PageCopy(img, b, 9), got[2][b]) << b;
        for (uint32_t b : {2u, 3u, 10u, 11u}) EXPECT_EQ(erased, got[2][b]) << b;
        // Socket index 1: logical 2 is not an image block; bad block 9 moves
        // logical 9 to block 10 and nothing else.
        for (uint32_t b : {0u, 1u, 4u, 8u}) EXPECT_EQ(qv::PageCopy(img, b, 9), got[1][b]) << b;
        EXPECT_EQ(qv::PageCopy(img, 9, 9), got[1][10]);
    }
}

TEST_F(MarkJobs, InfinionImageMarkNeedsOneOfItsThreeBytesErased) {
    qv::Job job;
    job.scheme = 0x88;
    job.prefix = "IMP";
    job.parts = {{0, 9, 4}};
    job.imageBlocks = 4;
    // Spare byte 0 programmed, 52 and 53 erased: a good block by the table.
    std::vector<uint8_t> got;
    auto r = Run(job, [](std::vector<uint8_t>& img) { qv::PageOf(img, 2, 0)[qv::kMain + 0] = 0x00; },
                 [&](const sim::Programmer& p) { got = p.ReadPage(1, 2, 0); });
    EXPECT_TRUE(r.passed()) << Describe(r);
    EXPECT_EQ(qv::PageCopy(prepared_.image, 2, 0), got);

    // All three programmed: the image carries a bad-block mark.
    r = Run(job, [](std::vector<uint8_t>& img) {
        for (uint32_t b : {0u, 52u, 53u}) qv::PageOf(img, 2, 0)[qv::kMain + b] = 0x00;
    });
    const auto* prog = Find(r, "program");
    ASSERT_NE(prog, nullptr);
    ASSERT_TRUE(prog->exception.has_value()) << Describe(r);
    EXPECT_EQ(553u, prog->exception->code);
    EXPECT_NE(std::string::npos, prog->exception->text.find("Datafile has invalid bad block mark: blk=2, page=0"));
}

TEST_F(MarkJobs, InfinionScanTakesABlockAsGoodWhileOneOfItsMarkBytesIsErased) {
    // The programmer's devices mark a factory bad block in spare byte 0
    // only: bytes 52 and 53 are still erased, so by the table the block is
    // good.  The other schemes see it as bad.
    for (uint32_t id : {0x88u, 0xBEu}) {
        SCOPED_TRACE(id);
        qv::Job job;
        job.scheme = id;
        job.prefix = id == 0x88 ? "IMP" : "QMP";
        job.parts = {{0, 9, 4}};
        job.ops = {"powerup", "powerdown"};
        job.sockets = "[[socket]]\nindex = 0\nbad_blocks = [3]\n";
        auto r = Run(job);
        EXPECT_TRUE(r.passed()) << Describe(r);
        EXPECT_EQ(id == 0x88, LogContains(r, "Skt4 bad blocks= < 0>")) << Describe(r);
        EXPECT_EQ(id != 0x88, LogContains(r, "Skt4 bad blocks= < 1> 3,")) << Describe(r);
    }
}

TEST_F(MarkJobs, MlcLeavesErasedImagePagesUnprogrammed) {
    qv::Job job;
    job.scheme = 0x99;
    job.parts = {{0, 9, 6}};
    job.imageBlocks = 6;
    job.sockets = "[[socket]]\nindex = 0\nbad_blocks = [1]\n";
    std::vector<uint8_t> dev0, dev2, spare0;
    auto r = Run(
        job,
        [](std::vector<uint8_t>& img) {
            std::fill_n(qv::PageOf(img, 2, 5), qv::kPage, 0xFF);
            uint8_t* p = qv::PageOf(img, 3, 7);
            std::fill_n(p, qv::kPage, 0xFF);
            p[qv::kMain + 10] = 0xFE;
        },
        [&](const sim::Programmer& p) {
            dev0 = p.ReadPage(0, 3, 5);  // logical 2 on socket index 0
            dev2 = p.ReadPage(2, 2, 5);
            spare0 = p.ReadPage(0, 4, 7);
        });
    EXPECT_TRUE(r.passed()) << Describe(r);
    // One page fewer programmed on every socket, skipped once (verify
    // compares it as it is).
    for (int s = 0; s < 4; ++s) EXPECT_EQ(6u * 64u - 1u, r.sockets[s].counters.programs) << s;
    EXPECT_EQ(1, DebugCount(r, "Page Skip on Blk = 2, Page = 5"));
    EXPECT_EQ(1, DebugCount(r, "Page Skip on Blk"));
    EXPECT_EQ(std::vector<uint8_t>(qv::kPage, 0xFF), dev0);
    EXPECT_EQ(std::vector<uint8_t>(qv::kPage, 0xFF), dev2);
    EXPECT_EQ(0xFE, spare0[qv::kMain + 10]);
}
