// "Skip in Partitions with Table" (0xB7): pairs of logical blocks on pairs of
// good blocks, and the per-socket map pages in the first eight blocks of the
// table partition.
#include <map>
#include <set>

#include "PskipFixture.h"
#include "bbm/BbmFixture.h"
#include "ecc/Bch8Ecc.h"
#include "pskip/BBMgr_Skip_Partition_Table.h"

namespace pskiptest {
namespace {

constexpr uint32_t kMain = 4096;

// Reference pair walk: from physical `first`, each logical pair takes the
// next physical pair (p, p + 1) without a bad block.
void RefPairs(std::map<uint32_t, uint32_t>& map, const std::set<uint32_t>& bad, uint32_t& p, uint32_t lFirst,
              uint32_t lEnd, uint32_t dev, uint32_t* mapped = nullptr, bool stopOutside = false) {
    for (uint32_t l = lFirst; l < lEnd; l += 2) {
        while (bad.count(p) || bad.count(p + 1)) p += 2;
        if (p < dev) map[l] = p;
        if (p + 1 < dev && l + 1 < dev) map[l + 1] = p + 1;
        if (stopOutside && p >= dev) return;
        p += 2;
        if (mapped) ++*mapped;
    }
}

void Field(std::vector<uint8_t>& page, uint32_t at, uint32_t v) {
    page[at] = uint8_t(v);
    page[at + 1] = uint8_t(v >> 8);
    page[at + 2] = 0;
    page[at + 3] = 0;
}

void Reencode(std::vector<uint8_t>& page, uint32_t sector) {
    uint8_t msg[515];
    std::memcpy(msg, page.data() + 512 * sector, 512);
    std::memcpy(msg + 512, page.data() + kMain + 16 * sector, 3);
    ecc::Ecc_13B_BCH(msg, page.data() + kMain + 16 * sector + 3, 515);
}

class TableJob : public PskipJob {
protected:
    void SetUp() override {
        PskipJob::SetUp();
        dev_.blocks = 128;
        dev_.pagesPerBlock = 16;
        dev_.mainBytes = kMain;
        dev_.spareBytes = 128;
        dev_.maxBad = 12;
        Scheme(0xB7);
        Set("SPWT:Table Partition Start Block", 8);
        Set("SPWT:Table Partition Block Number", 100);
        Set("SPWT:Data Partition Start Block", 16);
        Set("SPWT:Free Block Numer", 16);
    }
    // The whole expected map of a socket (logical -> physical).
    std::map<uint32_t, uint32_t> RefMap(const std::set<uint32_t>& bad, uint32_t* freeMapped) const {
        std::map<uint32_t, uint32_t> m;
        uint32_t p = 0;
        RefPairs(m, bad, p, 0, 8, 128);
        p = 8;
        RefPairs(m, bad, p, 8, 112, 128);
        *freeMapped = 0;
        RefPairs(m, bad, p, 112, 128, 128, freeMapped, true);
        return m;
    }
    static uint32_t At(const std::map<uint32_t, uint32_t>& m, uint64_t l) {
        auto it = m.find(uint32_t(l));
        return (l < 128 && it != m.end()) ? it->second : 0xFFFFFFFFu;
    }
    // The map page of logical table block b, page p, for a socket, built from
    // the field layout.
    std::vector<uint8_t> Expected(const std::map<uint32_t, uint32_t>& m, uint32_t good, uint32_t lost, uint32_t b,
                                  uint32_t p) const {
        std::vector<uint8_t> page(ImagePage(b, p), ImagePage(b, p) + dev_.PageBytes());
        const uint32_t q = ((b - 8) / 2) * 8 + p / 2;
        if (p & 1) {
            for (uint32_t i = 0; i < 8; ++i) Field(page, 16 + 4 * i, At(m, 16 + 16 * q + 2 * i));
            Reencode(page, 0);
            return page;
        }
        for (uint32_t n = 0; n < 24; ++n) Field(page, 12 + 4 * n, At(m, 64 + 2 * n));
        for (uint32_t i = 0; i < 8; ++i) Field(page, 1208 + 4 * i, At(m, 16 + 16 * q + 2 * i));
        Field(page, 1804, At(m, 2 * (b / 2)));
        Field(page, 3284, good);
        Field(page, 3288, lost);
        for (uint32_t i : {0u, 2u, 3u, 6u}) Reencode(page, i);
        return page;
    }
};

TEST_F(TableJob, MapPagesCarryEachSocketsPairs) {
    const std::set<uint32_t> bad[4] = {{3, 9}, {70}, {70, 71}, {71, 120}};
    for (int s = 0; s < 4; ++s) Bad(s, std::vector<uint32_t>(bad[s].begin(), bad[s].end()));
    ASSERT_FALSE(Up(Image(112)).has_value());
    EXPECT_TRUE(LogHas("Partition 0 nStart Block = 0x0, Length = 0x0, Free Block Num = 0x10, Data Start block = 0x10\n"));
    EXPECT_TRUE(LogHas("Partition 1 nStart Block = 0x8, Length = 0x64, Free Block Num = 0x10, Data Start block = 0x10\n"));
    for (uint32_t b = 0; b < 128; ++b) EXPECT_EQ(host_->SectorSelGet(1, b), b >= 8) << b;
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 112u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());

    // Counted by hand: 9 is a lost pair on socket 0 (3 lies before the table
    // partition); 70 or 71 or both is one lost pair; 120 is in the free area.
    const uint32_t lost[4] = {2, 2, 2, 4};
    const uint32_t good[4] = {118, 118, 118, 116};
    const uint32_t freeMapped[4] = {7, 7, 7, 6};
    auto* m = static_cast<BBMgr_Skip_Partition_Table*>(Mgr());
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket " + std::to_string(s));
        uint32_t fm = 0;
        const auto ref = RefMap(bad[s], &fm);
        EXPECT_EQ(fm, freeMapped[s]);
        EXPECT_EQ(m->LostBlocks(s), lost[s]);
        EXPECT_EQ(m->GoodBlocks(s), good[s]);
        EXPECT_EQ(m->FreeMapped(s), freeMapped[s]);
        for (uint32_t l = 8; l < 128; ++l) EXPECT_EQ(m->MapEntry(s, l), At(ref, l)) << "logical " << l;
        // Image blocks after the map blocks are plain image copies.
        for (uint32_t l = 16; l < 112; ++l) EXPECT_TRUE(Holds(s, At(ref, l), l)) << "logical " << l;
        for (uint32_t b = 8; b < 16; ++b)
            for (uint32_t p = 0; p < 16; ++p) {
                const auto want = Expected(ref, good[s], lost[s], b, p);
                const auto got = DevPage(s, At(ref, b), p);
                ASSERT_EQ(std::memcmp(got.data(), want.data(), want.size()), 0) << "block " << b << " page " << p;
            }
    }
    // By hand on socket 3, map block 8 page 0 (physical 8).
    const auto pg = DevPage(3, 8, 0);
    const uint8_t lost4[] = {0x04, 0, 0, 0}, good116[] = {0x74, 0, 0, 0}, p72[] = {0x48, 0, 0, 0},
                  own8[] = {0x08, 0, 0, 0}, none[] = {0xFF, 0xFF, 0, 0};
    EXPECT_EQ(std::memcmp(&pg[3288], lost4, 4), 0);
    EXPECT_EQ(std::memcmp(&pg[3284], good116, 4), 0);
    EXPECT_EQ(std::memcmp(&pg[12 + 4 * 3], p72, 4), 0);  // logical 70 -> 72
    EXPECT_EQ(std::memcmp(&pg[1804], own8, 4), 0);
    // Group 6 of page 12: logical 112.. in the free area, 124 has no pair left.
    const auto g6 = DevPage(3, 8, 12);
    const uint8_t p114[] = {114, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&g6[1208], p114, 4), 0);
    EXPECT_EQ(std::memcmp(&g6[1208 + 4 * 6], none, 4), 0);
    // Sectors without fields keep the image's spare bytes.
    for (uint32_t sec : {1u, 4u, 5u, 7u})
        EXPECT_EQ(std::memcmp(&pg[kMain + 16 * sec], ImagePage(8, 0) + kMain + 16 * sec, 16), 0) << sec;
    // The odd page repeats the even page's group entries.
    const auto odd = DevPage(0, 10, 1);
    const auto even = DevPage(0, 10, 0);
    EXPECT_EQ(std::memcmp(&odd[16], &even[1208], 32), 0);
}

TEST_F(TableJob, SocketWhoseTablePartitionRunsOutFails) {
    std::vector<uint32_t> pairs;
    for (uint32_t b = 10; b <= 30; b += 2) pairs.push_back(b);  // 11 bad pairs
    Bad(1, pairs);
    ASSERT_FALSE(Up(Image(112)).has_value());
    EXPECT_TRUE(LogHas("Not enough blocks in partition 1 on DUT3 \n"));
    EXPECT_EQ(FailReportsOf(0x02), 1);
    EXPECT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    auto* m = static_cast<BBMgr_Skip_Partition_Table*>(Mgr());
    EXPECT_EQ(m->FreeMapped(1), 0u);
    EXPECT_EQ(m->LostBlocks(1), 22u);
}

TEST_F(TableJob, SettingsThatDoNotFitTheDevice) {
    struct Case {
        const char* what;
        std::map<std::string, uint32_t> set;
        std::vector<std::string> drop;
        const char* text;
    } cases[] = {
        {"defaults on 128 blocks", {}, {"SPWT:Table Partition Start Block", "SPWT:Table Partition Block Number",
                                        "SPWT:Data Partition Start Block", "SPWT:Free Block Numer"},
         "SPWT partitions exceed device size."},
        {"table past the free area", {{"SPWT:Table Partition Block Number", 105}}, {}, "SPWT partitions exceed device size."},
        {"free area too large", {{"SPWT:Free Block Numer", 129}}, {}, "SPWT partitions exceed device size."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        setup_ = sim::JobSetup{};
        SetUp();
        for (const auto& kv : c.set) Set(kv.first, kv.second);
        for (const auto& d : c.drop) setup_.values.erase(d);
        Start(Image(1));
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->file, "BBMgr_Skip_Partition_Table");
    }
}

// The defaults (the table partition of a 4096-block device) are logged,
// then refused on 128 blocks.
TEST_F(TableJob, DefaultsAreLogged) {
    for (const char* n : {"SPWT:Table Partition Start Block", "SPWT:Table Partition Block Number",
                          "SPWT:Data Partition Start Block", "SPWT:Free Block Numer"})
        setup_.values.erase(n);
    Start(Image(1));
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_TRUE(LogHas("Partition 0 nStart Block = 0x0, Length = 0x0, Free Block Num = 0xD0, Data Start block = 0x70\n"));
    EXPECT_TRUE(LogHas("Partition 1 nStart Block = 0x40, Length = 0xec0, Free Block Num = 0xD0, Data Start block = 0x70\n"));
}

TEST_F(TableJob, PagesOtherThan4096BytesAreRefused) {
    dev_.mainBytes = 2048;
    dev_.spareBytes = 64;
    Start(Image(1));
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, "BBMgr_Skip_Partition_Table");
}

// --- the last map page needs 128 pages per block: at the scheme itself --------

class TableScheme : public BbmFixture {};

TEST_F(TableScheme, LastMapPageListsTheFreeArea) {
    Geometry g;
    g.devBlocks = 4096;
    g.userBlocks = 4096;
    g.pagesPerBlock = 128;
    g.pageWords = 4096;
    g.spareWords = 128;
    g.badMax = 40;
    auto* m = Make<BBMgr_Skip_Partition_Table>(g);
    m->Initialize();  // the defaults: table 64.., 3776 blocks, data 112, free 208
    const std::vector<u32> bad[4] = {{}, {3900}, {}, {}};
    ASSERT_FALSE(PowerUp(m, bad));
    EXPECT_EQ(m->FreeMapped(0), 104u);
    EXPECT_EQ(m->FreeMapped(1), 103u);

    // Logical 70 (pair 3), page 86: q = 3 * 64 + 43 = 235, the last group.
    const u32 pageBytes = 4096 + 128;
    std::vector<u8> win(pageBytes * 4, 0xFF);
    for (u32 i = 0; i < 4096; ++i) win[i] = u8(i * 7);
    ImagePageInfo ipi{};
    const u64 at = (u64(70) * 128 + 86) * pageBytes;
    ipi.beg_data_p = win.data();
    ipi.end_data_p = win.data() + win.size() - 1;
    ipi.beg_addr = u32(at);
    ipi.beg_addr_hi = u32(at >> 32);
    ipi.beg_addr64_hi = ipi.beg_addr64_lo = 0xFFFFFFFFu;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    u8* data[4] = {};
    m->PageDataGet(70, 86, mode, data, ipi);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (int s = 0; s < 2; ++s) {
        const u8* pg = data[s];
        ASSERT_NE(pg, win.data());
        const u32 n = s == 0 ? 104 : 103;
        EXPECT_EQ(pg[2256] | (pg[2257] << 8), int(n));
        // Free area from logical 3888; socket 1 passes the pair 3900, 3901.
        for (u32 i = 0; i < n; ++i) {
            u32 want = 3888 + 2 * i;
            if (s == 1 && want >= 3900) want += 2;
            ASSERT_EQ(u32(pg[2260 + 4 * i] | (pg[2261 + 4 * i] << 8)), want) << "socket " << s << " entry " << i;
        }
        // Every sector of the last map page is re-encoded.
        std::vector<uint8_t> copy(pg, pg + pageBytes);
        for (u32 sec = 0; sec < 8; ++sec) Reencode(copy, sec);
        EXPECT_EQ(std::memcmp(copy.data(), pg, pageBytes), 0);
        EXPECT_NE(pg[4096 + 16 * 1 + 3], 0xFF) << "sector 1's parity is written";
    }
    // The next group would be the 237th: the image page as it is.
    ipi.beg_addr = u32((u64(70) * 128 + 88) * pageBytes);
    m->PageDataGet(70, 88, mode, data, ipi);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(data[0], win.data());
    // Read-back pages always land at their image position.
    u8* rd = nullptr;
    ipi.beg_addr = u32(at);
    m->PageDataGetRead(70, 86, rd, ipi);
    EXPECT_EQ(rd, win.data());
}

TEST_F(TableScheme, ParityOfTheMapSectorsMatchesTheKnownAnswer) {
    // 515 bytes of 0xFF: the reorderings change nothing.
    u8 msg[515];
    std::memset(msg, 0xFF, sizeof msg);
    u8 par[13];
    BBMgr_Skip_Partition_Table::Ecc_13B_BCH(msg, par, 515);
    const u8 want[13] = {0xC5, 0x27, 0xB4, 0xB1, 0xFF, 0xF9, 0xD5, 0xAA, 0x7B, 0xF6, 0xF9, 0x83, 0x43};
    EXPECT_EQ(std::memcmp(par, want, 13), 0);
    u8 f[4];
    BBMgr_Skip_Partition_Table::UpdateInfo(f, 0x123);
    const u8 w123[4] = {0x23, 0x01, 0, 0};
    EXPECT_EQ(std::memcmp(f, w123, 4), 0);
    BBMgr_Skip_Partition_Table::UpdateInfo(f, 0xFFFFFFFFu);
    const u8 wff[4] = {0xFF, 0xFF, 0, 0};
    EXPECT_EQ(std::memcmp(f, wff, 4), 0);
}

}  // namespace
}  // namespace pskiptest
