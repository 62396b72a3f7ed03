// "Multiple Partition Uboot" (0xB8) end to end: the generic partition map,
// the boot loader's main table as page 0 of the last block and its mirror in
// the block before, each in the controller's interleaved layout.
//
// The page check counts a block bad only where page 0 bytes 512, 517 and
// 2048 all differ from 0xFF; the simulated devices mark spare byte 0 (page
// byte 2048) only, so a factory-bad block of these tests also reads
// programmed bytes 512 and 517.
#include "bbt/BbtFixture.h"

#include "bbt/BBMgr_MPF_Uboot.h"

namespace bbttest {
namespace {

class UbootJob : public BbtJob {
protected:
    void SetUp() override {
        BbtJob::SetUp();
        Scheme(0xB8);
        Part(1, 0, 31, 28);
        Part(2, 32, 61, 26);
        Unused(3);
    }
    void Flip(int s, uint32_t b, uint32_t byte) { cfg_.sockets[s].faults.bitFlips.push_back({b, 0, byte, 0xFF}); }
    void FactoryBad(int s, const std::vector<uint32_t>& blocks) {
        Bad(s, blocks);
        for (uint32_t b : blocks) {
            Flip(s, b, 512);
            Flip(s, b, 517);
        }
    }
    // Hand-built table page: plain layout (bitmap over 2048 bytes, the
    // signature text at spare byte 0, each slice's code of its sector and
    // slice bytes 0..6 at slice bytes 7..15), then the 528-byte chunks.
    static std::vector<uint8_t> Table(const std::vector<uint32_t>& bad, bool mirror) {
        std::vector<uint8_t> plain(kPageBytes, 0xFF);
        for (uint32_t b : bad) plain[b / 4] &= uint8_t(~(3u << (2 * (b % 4))));
        const char* sig = mirror ? "1tbB" : "Bbt0";
        std::memcpy(&plain[2048], sig, 4);
        plain[2052] = 0x01;
        plain[2055] = 0x00;
        for (int i = 0; i < 4; ++i) {
            uint8_t sub[519];
            std::memcpy(sub, &plain[512 * i], 512);
            std::memcpy(sub + 512, &plain[2048 + 16 * i], 7);
            RefNfcRs(sub, &plain[2048 + 16 * i + 7]);
        }
        std::vector<uint8_t> page(kPageBytes);
        for (int i = 0; i < 4; ++i) {
            std::memcpy(&page[528 * i], &plain[512 * i], 512);
            std::memcpy(&page[528 * i + 512], &plain[2048 + 16 * i], 16);
        }
        return page;
    }
    static std::vector<uint8_t> Slice(const std::vector<uint8_t>& p, size_t from, size_t to) {
        return std::vector<uint8_t>(p.begin() + long(from), p.begin() + long(to));
    }
};

TEST_F(UbootJob, EmptyTablesMatchTheKnownAnswers) {
    Up();
    ProgramVerify();
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s) {
        const auto main = DevPage(s, 63, 0), mirror = DevPage(s, 62, 0);
        EXPECT_EQ(main, Table({}, false)) << s;
        EXPECT_EQ(mirror, Table({}, true)) << s;
        EXPECT_EQ(Slice(main, 0, 512), std::vector<uint8_t>(512, 0xFF));
        EXPECT_EQ(Slice(main, 512, 528),
                  (std::vector<uint8_t>{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9,
                                        0x62, 0xB7, 0xEB}));
        EXPECT_EQ(Slice(mirror, 512, 528),
                  (std::vector<uint8_t>{0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A,
                                        0xEB, 0x9B, 0x35}));
        // Chunks 1..3: erased sectors, their code all 0xFF too.
        EXPECT_EQ(Slice(main, 528, kPageBytes), std::vector<uint8_t>(kPageBytes - 528, 0xFF));
        // Pages 1.. of both blocks: programmed blank.
        for (uint32_t b : {62u, 63u})
            for (uint32_t p = 1; p < kPages; ++p)
                EXPECT_EQ(DevPage(s, b, p), std::vector<uint8_t>(kPageBytes, 0xFF)) << s << " " << b << " " << p;
        for (uint32_t l = 0; l < 28; ++l) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
        for (uint32_t l = 32; l < 58; ++l) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
    }
}

TEST_F(UbootJob, BadBlocksSkippedAndTabled) {
    FactoryBad(1, {5});
    FactoryBad(2, {40, 41});
    Up();
    EXPECT_EQ(Listed(1), (std::vector<uint32_t>{5}));
    EXPECT_EQ(Listed(2), (std::vector<uint32_t>{40, 41}));
    ProgramVerify();
    EXPECT_TRUE(host_->failReports().empty());
    const std::vector<std::vector<uint32_t>> bad = {{}, {5}, {40, 41}, {}};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(DevPage(s, 63, 0), Table(bad[s], false)) << s;
        EXPECT_EQ(DevPage(s, 62, 0), Table(bad[s], true)) << s;
        auto phys = [&](uint32_t l, uint32_t from) {
            uint32_t p = l;
            for (uint32_t b : bad[s])
                if (b >= from && b <= p) ++p;
            return p;
        };
        for (uint32_t l = 0; l < 28; ++l) EXPECT_TRUE(Holds(s, phys(l, 0), l)) << s << " " << l;
        for (uint32_t l = 32; l < 58; ++l) EXPECT_TRUE(Holds(s, phys(l, 32), l)) << s << " " << l;
    }
    EXPECT_EQ(DevPage(1, 63, 0)[1], 0xF3);
    EXPECT_EQ(DevPage(1, 62, 0)[1], 0xF3);
    EXPECT_EQ(DevPage(2, 63, 0)[10], 0xF0);
}

// Which of the three bytes of a block's page 0 read programmed; each case
// on its own socket and block, one power-up.
TEST_F(UbootJob, MarkNeedsAllThreeBytes) {
    struct Case {
        const char* name;
        int socket;
        uint32_t block;
        bool b512, b517, b2048, bad;
    };
    const Case cases[] = {
        {"512 only", 0, 5, true, false, false, false},
        {"2048 only (factory byte)", 1, 5, false, false, true, false},
        {"512 and 517", 2, 5, true, true, false, false},
        {"517 and 2048", 3, 5, false, true, true, false},
        {"all three", 0, 9, true, true, true, true},
        {"all three, other socket", 3, 12, true, true, true, true},
    };
    std::vector<uint32_t> factory[4];
    for (const auto& c : cases) {
        if (c.b512) Flip(c.socket, c.block, 512);
        if (c.b517) Flip(c.socket, c.block, 517);
        if (c.b2048) factory[c.socket].push_back(c.block);
    }
    for (int s = 0; s < 4; ++s) Bad(s, factory[s]);
    Up();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto l = Listed(c.socket);
        EXPECT_EQ(std::count(l.begin(), l.end(), c.block), c.bad ? 1 : 0);
    }
    EXPECT_EQ(Listed(0), (std::vector<uint32_t>{9}));
    EXPECT_EQ(Listed(1), (std::vector<uint32_t>{}));
    EXPECT_EQ(Listed(2), (std::vector<uint32_t>{}));
    EXPECT_EQ(Listed(3), (std::vector<uint32_t>{12}));
}

TEST_F(UbootJob, TablesOfTheLastJobAreNoBadBlocks) {
    FactoryBad(3, {7});
    Up();
    ProgramVerify();
    Reboot();
    for (int s = 0; s < 3; ++s) EXPECT_TRUE(Listed(s).empty()) << s;
    EXPECT_EQ(Listed(3), (std::vector<uint32_t>{7}));
    ProgramVerify();
    EXPECT_EQ(DevPage(3, 63, 0), Table({7}, false));
}

// A bad block among the top four fails its socket only (the last two are
// used as they are: identity on every socket).  Two jobs, two failing
// sockets each.
TEST_F(UbootJob, BadBlockInTableAreaFailsTheSocket) {
    struct Case {
        int socket;
        uint32_t block;
    };
    const std::vector<std::vector<Case>> jobs = {{{1, 60}, {2, 61}}, {{0, 62}, {3, 63}}};
    for (size_t j = 0; j < jobs.size(); ++j) {
        SCOPED_TRACE(j);
        if (j) {
            TearDown();
            board_.reset();
            cfg_ = sim::ProgrammerConfig();
            setup_ = sim::JobSetup();
            SetUp();
        }
        uint8_t failed = 0;
        for (const Case& c : jobs[j]) {
            FactoryBad(c.socket, {c.block});
            failed = uint8_t(failed | (1u << c.socket));
        }
        Up();
        ASSERT_EQ(host_->failReports().size(), jobs[j].size());
        for (size_t i = 0; i < jobs[j].size(); ++i) {
            const Case& c = jobs[j][i];
            EXPECT_TRUE(LogHas("Device failed due to bad block in table area: skt:" + std::to_string(c.socket) +
                               " blkNum:" + std::to_string(c.block)));
            const auto& f = host_->failReports()[i];
            EXPECT_EQ(int(f.op), 7);
            EXPECT_EQ(f.mask, 1u << c.socket);
            EXPECT_EQ(f.address, 0u);
            EXPECT_EQ(f.data, 0);
        }
        for (int s = 0; s < 4; ++s) EXPECT_EQ(host_->socketFailed(s), bool(failed & (1u << s))) << s;
        uint32_t phys[4];
        for (uint32_t b : {62u, 63u}) {
            MustRun([&] { Mgr()->BlockNumTranslate(b, phys); });
            for (int s = 0; s < 4; ++s) EXPECT_EQ(phys[s], b);
        }
        // The job goes on for the others (once is enough).
        if (j) continue;
        ProgramVerify();
        for (int s : {0, 3}) EXPECT_EQ(DevPage(s, 63, 0), Table({}, false)) << s;
    }
}

// Every socket failed for its table area: the power-up ends the job instead
// of going on without devices.
TEST_F(UbootJob, NoSocketLeftEndsThePowerUp) {
    for (int s = 0; s < 4; ++s) FactoryBad(s, {61});
    ASSERT_FALSE(Init().has_value());
    auto e = Run([&] { alg_->PowerUp(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "unexpected number or position of bad blocks see eventlog");
    EXPECT_EQ(host_->failReports().size(), 4u);
}

// The destructor names its own class in the debug output before its base
// does.
TEST_F(UbootJob, DestructorNamesItsClassFirst) {
    Up();
    Destroy();
    const auto lines = ose::host::debug_lines();
    const auto own = std::find(lines.begin(), lines.end(), "BBMgr_MPF_Uboot: dtor");
    const auto base = std::find(lines.begin(), lines.end(), "BBMgr_GenericMPF: dtor");
    ASSERT_NE(own, lines.end());
    ASSERT_NE(base, lines.end());
    EXPECT_LT(own, base);
}

TEST_F(UbootJob, BadInputsRefused) {
    struct Case {
        const char* name;
        uint32_t n, start, end, length;
        std::string text;
    };
    const Case cases[] = {
        {"End on the mirror block", 2, 32, 62, 26, "Partition 1 reaches the bad-block table blocks 62 and 63."},
        {"End on the main block", 2, 32, 63, 26, "Partition 1 reaches the bad-block table blocks 62 and 63."},
        {"End beyond the device", 2, 32, 64, 26, "Partition End Address exceeds device size."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (alg_) Destroy();
        SetUp();
        Part(c.n, c.start, c.end, c.length);
        auto e = Init();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
    }
    if (alg_) Destroy();
    SetUp();
    Up();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    u8* data[4] = {};
    ImagePageInfo ipi{};
    for (auto bp : {std::pair<uint32_t, uint32_t>{kBlocks, 0}, {63, kPages}}) {
        auto e = Run([&] { Mgr()->PageDataGet(bp.first, bp.second, mode, data, ipi); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 40u);
    }
    // Other page geometries: the mark words and the layout do not exist.
    struct Geo {
        uint32_t mainWords, spareWords;
        uint8_t width;
    };
    for (const Geo& g : {Geo{512, 16, 8}, Geo{1024, 32, 16}, Geo{4096, 128, 8}}) {
        auto e2 = Run([&] {
            BBMgr_MPF_Uboot m(kBlocks, kBlocks, kPages, 8, g.mainWords, g.spareWords, host_.get(), g.width, 0, 0, 0,
                              0, 0, 0);
        });
        ASSERT_TRUE(e2.has_value());
        EXPECT_EQ(e2->code, 553u);
        EXPECT_EQ(e2->text, "Bad block manager supports only 2048 + 64 byte pages on an 8-bit bus.");
    }
}

}  // namespace
}  // namespace bbttest
