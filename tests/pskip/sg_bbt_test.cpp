// "Skip_SG_BBT" (0xE3): the image by plain skipping and, per socket, the
// two-copy bad-block table in the two highest good blocks.
#include <set>

#include "PskipFixture.h"
#include "pskip/BBMgr_SG_BBT.h"
#include "pskip/BBMgr_SG_BBT_MPF.h"

namespace pskiptest {
namespace {

// The table's code word straight from its definition: data bit i = 8 x
// byte + bit; word bits 0..10 XOR of the set bits' indexes, bit 12 (13) the
// parity of the set bits with index bit 0 (1) clear, bit 15 the parity of
// word bits 1..10 and 13.
uint16_t RefEcc(const uint8_t* d) {
    // Example: with bit 0 of byte 0 set, the index XOR is 0 and both e0 and e1 are 1, which gives
    // 0x3000; the final parity is then 1, which gives 0xB000. With all 2048 bits set, each sum
    // cancels and the word is 0.
    uint32_t w = 0, e0 = 0, e1 = 0;
    for (uint32_t i = 0; i < 2048; ++i) {
        if (!((d[i / 8] >> (i % 8)) & 1)) continue;
        w ^= i;
        e0 ^= (i & 1) ? 0 : 1;
        e1 ^= (i & 2) ? 0 : 1;
    }
    w = (w & 0x7FF) | (e0 << 12) | (e1 << 13);
    // Word bit 0 and e0 stay out of this parity. For index 1 alone the word is 0x2001 before it
    // and 0xA001 after.
    uint32_t p = e1;
    for (int b = 1; b <= 10; ++b) p ^= (w >> b) & 1;
    return uint16_t(w | (p << 15));
}

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

class SgJob : public PskipJob {
protected:
    void SetUp() override {
        PskipJob::SetUp();
        dev_.blocks = 32;
        dev_.markColumn = 48;
        Scheme(0xE3);
    }
    // Page `page` of the table copy on socket s in physical block phys,
    // checked against the definition for the listed bad blocks.
    void ExpectTablePage(int s, uint32_t phys, uint32_t copy, uint32_t page, const std::set<uint32_t>& bad) {
        // Builds all 2112 bytes and compares them at once, so stray bytes show up too. Page 0 is
        // taken as the header and other page numbers as the bitmap, so the helper fits pages 0 and
        // 1.
        SCOPED_TRACE("socket " + std::to_string(s) + " block " + std::to_string(phys) + " page " +
                     std::to_string(page));
        auto got = DevPage(s, phys, page);
        ASSERT_EQ(got.size(), 2112u);
        std::vector<uint8_t> want(2112, 0xFF);
        if (page == 0) {
            // Byte 8 tells the two copies apart and byte 16 holds the number of bad blocks. Bytes
            // 20 to 30 are zero; the rest of the main area stays 0xFF.
            const uint8_t head[20] = {0x42, 0x42, 0x54, 0, 0, 0, 0, 0, uint8_t(copy), 0, 0, 0, 0, 2, 0, 0,
                                      uint8_t(bad.size()), 0, 0, 0};
            std::memcpy(want.data(), head, 20);
            std::memset(want.data() + 20, 0, 11);
        } else {
            // Two bits per block, four blocks per byte, cleared for a bad block. Block 30 has bits
            // 4 and 5 of byte 7, block 29 bits 2 and 3; both bad turn FF into C3.
            for (uint32_t b : bad) want[b / 4] = uint8_t(want[b / 4] & ~(3u << (2 * (b % 4))));
        }
        // The main area must be complete here, as the code words cover it in chunks of 256 bytes.
        // In the page a word lies low byte first, the reverse of what NAND_m_Ecc1Calculate
        // returns.
        for (int k = 0; k < 8; ++k) {
            const uint16_t w = RefEcc(want.data() + 256 * k);
            want[2048 + 2 * k] = uint8_t(w);
            want[2048 + 2 * k + 1] = uint8_t(w >> 8);
        }
        EXPECT_EQ(std::memcmp(got.data(), want.data(), 2112), 0);
        // And the image's own pages after the table.
    }
};

TEST(SgBbtEcc, KnownAnswers) {
    struct Case {
        std::vector<std::pair<int, uint8_t>> bytes;
        uint16_t word;
    } cases[] = {
        {{}, 0x0000}, {{{0, 0x01}}, 0xB000}, {{{0, 0x02}}, 0xA001}, {{{255, 0x80}}, 0x07FF},
        {{{0, 0x61}, {1, 0x62}, {2, 0x63}}, 0xB00B},
    };
    for (const auto& c : cases) {
        uint8_t d[256] = {};
        for (auto& b : c.bytes) d[b.first] = b.second;
        // 0x55 occurs in none of the expected words, so a byte the function leaves unwritten is
        // noticed.
        uint8_t r[2] = {0x55, 0x55};
        BBMgr_SG_BBT::NAND_m_Ecc1Calculate(d, r, 256);
        EXPECT_EQ((r[0] << 8) | r[1], c.word);  // stored big-endian
        // The reference must give the same answers, since the page checks in the job tests rely on
        // it.
        EXPECT_EQ(RefEcc(d), c.word);
    }
    uint8_t ff[256];
    std::memset(ff, 0xFF, sizeof ff);
    uint8_t r[2];
    BBMgr_SG_BBT::NAND_m_Ecc1Calculate(ff, r, 256);
    EXPECT_EQ(r[0] | r[1], 0);
}

TEST_F(SgJob, TablesInTheTwoHighestGoodBlocksOfEachSocket) {
    Bad(1, {5});
    Bad(2, {31});
    Bad(3, {29, 30});
    ASSERT_FALSE(Up(Image(32)).has_value());
    EXPECT_EQ(alg_->BadBlkmarkOffset(), 48u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());

    const std::set<uint32_t> bad[4] = {{}, {5}, {31}, {29, 30}};
    // Copy 0 goes to the highest good block and copy 1 to the next good one below it: with 29 and
    // 30 bad, these are 31 and 28.
    const uint32_t copy0[4] = {31, 31, 30, 31};
    const uint32_t copy1[4] = {30, 30, 29, 28};
    for (int s = 0; s < 4; ++s) {
        for (uint32_t p = 0; p < 2; ++p) {
            ExpectTablePage(s, copy0[s], 0, p, bad[s]);
            ExpectTablePage(s, copy1[s], 1, p, bad[s]);
        }
        // The rest of the table blocks comes from the image's top blocks.
        for (uint32_t p = 2; p < 8; ++p) {
            // The image source stays the same wherever a copy lands: on socket 2 copy 0 is in
            // block 30 but carries the pages of image block 31.
            EXPECT_EQ(std::memcmp(DevPage(s, copy0[s], p).data(), ImagePage(31, p), 2112), 0) << s << " " << p;
            EXPECT_EQ(std::memcmp(DevPage(s, copy1[s], p).data(), ImagePage(30, p), 2112), 0) << s << " " << p;
        }
        // Image blocks 0 .. 32 - 4 - 1 skip the socket's bad blocks.
        uint32_t phys = 0;
        for (uint32_t l = 0; l < 28; ++l, ++phys) {
            while (bad[s].count(phys)) ++phys;
            EXPECT_TRUE(Holds(s, phys, l)) << "socket " << s << " logical " << l;
        }
    }
    // By hand: bad block 5 is byte 1 = F3 of the bitmap.
    EXPECT_EQ(DevPage(1, 31, 1)[1], 0xF3);
    EXPECT_EQ(DevPage(2, 30, 1)[7], 0x3F);
    EXPECT_EQ(DevPage(3, 28, 1)[7], 0xC3);
    EXPECT_EQ(Le32(DevPage(3, 28, 0).data() + 16), 2u);
    // An all-0xFF chunk has the code word 00 00.
    EXPECT_EQ(DevPage(0, 31, 1)[2048 + 14], 0x00);
    EXPECT_EQ(DevPage(0, 31, 1)[2048 + 15], 0x00);
    EXPECT_EQ(DevPage(0, 31, 1)[2048 + 16], 0xFF);
}

TEST_F(SgJob, ImageBlocksNeverLandOnATableBlock) {
    // Socket 3's bad blocks sit at the top: its image blocks 26 and 27 would
    // land on the table copies 27 and 28.
    Bad(3, {3, 29, 30, 31});
    ASSERT_FALSE(Up(Image(32)).has_value());
    EXPECT_TRUE(LogHas("No room for the bad block table beside the image on DUT1 \n"));
    // Mask 0x08 is socket index 3, printed as DUT1 because the message shows 4 - index. The other
    // sockets go on.
    EXPECT_EQ(FailReportsOf(0x08), 1);
    EXPECT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(Holds(0, 27, 27));
    ExpectTablePage(0, 31, 0, 0, {});
}

TEST_F(SgJob, NoTableClashWhenTheImageStopsBelowIt) {
    Bad(3, {3, 29, 30, 31});
    // Blocks 26..29 hold no image data: nothing lands on the tables.
    for (uint32_t b = 26; b < 30; ++b) setup_.deselected[1].push_back(b);
    ASSERT_FALSE(Up(Image(32)).has_value());
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    ExpectTablePage(3, 28, 0, 1, {3, 29, 30, 31});
    ExpectTablePage(3, 27, 1, 0, {3, 29, 30, 31});
    EXPECT_TRUE(Holds(3, 26, 25));
}

TEST_F(SgJob, GeometryAndWorkBuffer) {
    dev_.mainBytes = 4096;
    dev_.spareBytes = 128;
    Start(Image(1));
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Not supported NAND GEOMETRY ");
    EXPECT_EQ(e->file, "BBMgr_Skip_SG_BBT");

    TearDown();
    SetUp();
    // SgJob's own SetUp does not set the page size, so it is put back here; the geometry has to be
    // accepted for the buffer check to be reached. The buffer is one byte short of sixteen pages.
    dev_.mainBytes = 2048;
    dev_.spareBytes = 64;
    setup_.workBufBytes = 16 * 2112 - 1;
    Start(Image(1));
    e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 545u);
    EXPECT_EQ(e->text, "Work Space not large enough, check Database !!!");
}

TEST_F(SgJob, EveryPowerUpRebuildsTheTables) {
    Bad(0, {7});
    ASSERT_FALSE(Up(Image(32)).has_value());
    MustRun([&] { alg_->PowerDown(); });
    // A new device without bad blocks in socket 0.
    board_->MarkBlockBad(1, 9);
    MustRun([&] { alg_->PowerUp(); });
    MustRun([&] { alg_->Erase(); });
    EXPECT_EQ(ProgramAll(), 0);
    ExpectTablePage(0, 31, 0, 1, {7});
    ExpectTablePage(1, 31, 0, 1, {9});
    ExpectTablePage(1, 30, 1, 0, {9});
}

}  // namespace
}  // namespace pskiptest

// --- "Skip_SG_BBT_MPF" (0xF4): the same table, the image by QMP partitions ----

namespace pskiptest {
namespace {

class SgMpfJob : public SgJob {
protected:
    void SetUp() override {
        SgJob::SetUp();
        Scheme(0xF4);
        // Fills in all sixteen partitions as unused, because even a missing attribute of partition
        // 16 aborts Initialize. A test then overwrites the ones it needs by calling Qmp again.
        for (int n = 1; n <= 16; ++n) Qmp(n, 0xFFFFFFFFu, 0xFFFFFFFFu, 0);
    }
    void Qmp(int n, uint32_t start, uint32_t end, uint32_t length, uint32_t attr = 0) {
        const std::string p = "QMP Partition " + std::to_string(n);
        Set(p + " Start", start);
        Set(p + " End", end);
        Set(p + " Length", length);
        Set(p + " Attribute", attr);
    }
};

TEST_F(SgMpfJob, PartitionsAndTablesOnEachSocket) {
    // Partition 1 has ten blocks for eight of data, a reserve of 2; partition 2 has nine for six,
    // a reserve of 3. Two bad blocks on socket 2 therefore fit: logical 17 ends at 19.
    Qmp(1, 0, 9, 8);
    Qmp(2, 12, 20, 6, 5);
    Bad(0, {2, 3, 4});  // three in partition 1, whose reserve is 2
    Bad(1, {3});
    Bad(2, {13, 14});
    Bad(3, {30});
    ASSERT_FALSE(Up(Image(32)).has_value());
    EXPECT_TRUE(LogHas("Bad blocking scheme = Skip_SG_BBT_MPF"));
    for (uint32_t b = 0; b < 32; ++b) {
        // The reserves are not selected, but 30 and 31 are, as they hold the image pages for the
        // table blocks.
        const bool sel = b < 8 || (b >= 12 && b < 18) || b >= 30;
        EXPECT_EQ(host_->SectorSelGet(1, b), sel) << b;
    }
    // The settings count partitions from 1, the message and the arrays from 0. DUT4 is socket
    // index 0, again 4 - index.
    EXPECT_TRUE(LogHas("Not enough blocks in partition 0 on DUT4 \n"));
    EXPECT_EQ(FailReportsOf(0x01), 1);
    EXPECT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);

    for (uint32_t l = 0; l < 3; ++l) EXPECT_TRUE(Holds(1, l, l));
    for (uint32_t l = 3; l < 8; ++l) EXPECT_TRUE(Holds(1, l + 1, l)) << l;
    EXPECT_TRUE(Holds(1, 12, 12));
    EXPECT_TRUE(Holds(2, 12, 12));
    for (uint32_t l = 13; l < 18; ++l) EXPECT_TRUE(Holds(2, l + 2, l)) << l;
    for (uint32_t l = 12; l < 18; ++l) EXPECT_TRUE(Holds(3, l, l)) << l;
    EXPECT_TRUE(Erased(3, 8));
    EXPECT_TRUE(Erased(3, 18));

    ExpectTablePage(1, 31, 0, 0, {3});
    ExpectTablePage(1, 30, 1, 1, {3});
    ExpectTablePage(2, 31, 0, 1, {13, 14});
    ExpectTablePage(3, 31, 0, 0, {30});
    ExpectTablePage(3, 29, 1, 0, {30});
    ExpectTablePage(3, 29, 1, 1, {30});
    auto* m = static_cast<BBMgr_SG_BBT_MPF*>(Mgr());
    EXPECT_EQ(m->Partitions().m_dwPartitionAttribute[1], 5u);
    EXPECT_FALSE(m->IsPartitionUsed(2));
}

TEST_F(SgMpfJob, SettingErrors) {
    struct Case {
        const char* what;
        int n;
        uint32_t start, end, length;
        const char* drop;
        const char* text;
    } cases[] = {
        {"no attribute", 1, 0, 9, 8, "QMP Partition 16 Attribute", "Missing parameter: QMP Partition 16 Attribute"},
        {"start beyond", 1, 33, 0xFFFFFFFFu, 0, "", "Partition Start Address is invalid value."},
        {"length beyond", 1, 28, 0xFFFFFFFFu, 5, "", "Partition Length is invalid value."},
        {"end beyond", 1, 0, 32, 8, "", "Partition End Address exceeds device size."},
        {"reaches the table", 1, 21, 30, 10, "", "Partition 0 reaches the bad block table blocks."},
    };
    // The limits on 32 blocks: start 33 is too high, 28 + 5 = 33 is too long, end 32 is one past
    // the last block, and ten blocks from 21 reach block 30, which the tables need.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        // The reset must come before SetUp here, because SetUp stores the scheme and the sixteen
        // unused partitions in these settings.
        setup_ = sim::JobSetup{};
        cfg_ = sim::ProgrammerConfig{};
        SetUp();
        Qmp(c.n, c.start, c.end, c.length);
        if (c.drop[0]) setup_.values.erase(c.drop);
        Start(Image(1));
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->file, "BBMgr_Skip_SG_BBT_MPF");
    }
}

TEST_F(SgMpfJob, StartAndLengthThatEndAtTheTableBlocksPass) {
    // Thirty blocks from 0 end at 29, directly below copy 1 in block 30: the longest partition
    // from block 0 that leaves the tables their two blocks.
    Qmp(1, 0, 29, 30);
    ASSERT_FALSE(Up(Image(32)).has_value());
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(Holds(0, 29, 29));
    ExpectTablePage(0, 30, 1, 0, {});
}

}  // namespace
}  // namespace pskiptest
