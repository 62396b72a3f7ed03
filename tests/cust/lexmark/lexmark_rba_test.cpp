// Scheme 0xDE "Lexmark RBA style" on the simulated programmer: the table in
// block 0 is seeded as an earlier job would have left it, the job programs
// and verifies, and each device is read back and compared with values
// worked out from the table's definition.
#include <initializer_list>
#include <map>
#include <set>

#include "cust/BBMgrLexmarkRBA.h"
#include "cust/CustFixture.h"

namespace custtest {
namespace {

using Bytes = std::vector<uint8_t>;

// CRC-16/MCRF4XX bit by bit: reflected 0x1021, preset 0xFFFF, no final XOR.
uint16_t RefCrc(const uint8_t* d, size_t n) {
    uint16_t c = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= d[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? uint16_t((c >> 1) ^ 0x8408) : uint16_t(c >> 1);
    }
    return c;
}

// The sector's Hamming words straight from their definition, bit by bit.
uint32_t RefEcc(const uint8_t* d) {
    uint32_t e = 0, o = 0;
    for (unsigned i = 0; i < 512; ++i)
        for (unsigned b = 0; b < 8; ++b) {
            if (!((d[i] >> b) & 1)) continue;
            for (unsigned k = 0; k < 9; ++k) {
                if ((i >> k) & 1)
                    o ^= 1u << (k + 3);
                else
                    e ^= 1u << (k + 3);
            }
            const auto in = [b](std::initializer_list<unsigned> set) {
                for (unsigned x : set)
                    if (x == b) return 1u;
                return 0u;
            };
            e ^= in({0, 1, 2, 3}) << 2 | in({0, 1, 4, 5}) << 1 | in({0, 2, 4, 6});
            o ^= in({4, 5, 6, 7}) << 2 | in({2, 3, 6, 7}) << 1 | in({1, 3, 5, 7});
        }
    return e << 16 | o;
}

// The 16-byte spare slice of a sector taken in reversed 4-byte groups.
Bytes RefSlice(const uint8_t* sector) {
    uint8_t in[512];
    for (unsigned g = 0; g < 128; ++g)
        for (unsigned i = 0; i < 4; ++i) in[4 * g + i] = sector[4 * g + 3 - i];
    const uint8_t crc = uint8_t(RefCrc(in, 512));
    const uint32_t ecc = RefEcc(in);
    Bytes s{0x00, crc, crc, crc};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i) s.push_back(uint8_t(ecc >> (8 * i)));
    return s;
}

Bytes Field(uint32_t v, uint32_t mode) {
    const uint8_t b0 = uint8_t(v), b1 = uint8_t(v >> 8), b2 = uint8_t(v >> 16), b3 = uint8_t(v >> 24);
    if (mode == 2) return {b0, b1, b2, b3};
    if (mode == 1) return {b2, b3, b0, b1};
    return {b3, b2, b1, b0};
}

TEST(LexmarkCode, KnownAnswers) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    ASSERT_EQ(RefCrc(check, 9), 0x6F91);  // the catalogue check value anchors the reference
    struct Case {
        uint8_t fill;
        unsigned ecc;
        uint8_t crc;
    };
    for (const Case& c : {Case{0x00, 0, 0x68}, Case{0xFF, 0, 0x96}}) {
        uint8_t d[512];
        std::memset(d, c.fill, sizeof d);
        unsigned e = 1;
        unsigned char k = 0;
        GenerateECCandCRC_512(d, &e, &k);
        EXPECT_EQ(e, c.ecc);
        EXPECT_EQ(k, c.crc);
    }
    uint8_t d[512];
    for (int seed = 1; seed < 20; ++seed) {
        for (unsigned i = 0; i < 512; ++i) d[i] = uint8_t((i * 131u + unsigned(seed) * 977u) ^ (i >> 3));
        if (seed > 10) {
            std::memset(d, 0, sizeof d);
            d[(seed * 37) % 512] = uint8_t(1u << (seed % 8));  // a single bit
        }
        unsigned e = 0;
        unsigned char k = 0;
        GenerateECCandCRC_512(d, &e, &k);
        EXPECT_EQ(e, RefEcc(d)) << seed;
        EXPECT_EQ(k, uint8_t(RefCrc(d, 512))) << seed;
    }
}

class LexJob : public CustJob {
protected:
    static constexpr uint32_t kTablePage = 63;
    void SetUp() override {
        CustJob::SetUp();
        dev_.blocks = 64;
        dev_.pagesPerBlock = 64;
        dev_.maxBad = 8;
        Scheme(0xDE);
        Set("Lex: Manufactory ID", 0xEC);
        Set("Lex: Device ID", 0xDA);
        Set("Lex: Number of Reserved blocks", 4);
        // The sealed sector slices start with a zero byte where the factory
        // mark column lies: the job does not look for marks in the data.
        Set("Check BB Marker In DataFile", 0);
        // The table is only read back when the job asks for detection.
        Set("bad block detection", 1);
    }
    void Fresh() {
        TearDown();
        setup_ = sim::JobSetup{};
        cfg_ = sim::ProgrammerConfig{};
        SetUp();
    }
    // The table page an earlier job left on socket s: entries from byte 1024.
    void Seed(int s, const std::vector<std::pair<uint32_t, uint32_t>>& entries, uint32_t mode = 2) {
        Bytes page(dev_.PageBytes(), 0xFF);
        for (size_t i = 0; i < entries.size(); ++i) {
            const Bytes f = Field(entries[i].first << 16 | entries[i].second, mode);
            std::copy(f.begin(), f.end(), page.begin() + 1024 + 4 * i);
        }
        seeds_[s] = page;
    }
    // Initialize, seed the tables, power up, erase.
    std::optional<sim::HostJobAbort> Open(uint32_t imageBlocks = 64) {
        image_ = Image(imageBlocks);
        Start(image_);
        if (auto e = Run([&] { alg_->Initialize(); })) return e;
        for (const auto& [s, page] : seeds_) board_->WritePage(s, 0, kTablePage, page.data());
        if (auto e = Run([&] { alg_->PowerUp(); })) return e;
        return Run([&] { alg_->Erase(); });
    }
    Bytes Page(int s, uint32_t b, uint32_t p) const { return DevPage(s, b, p); }
    const uint8_t* Img(uint32_t b, uint32_t p) const { return image_.data() + (uint64_t(b) * 64 + p) * dev_.PageBytes(); }
    // A page equals the image's but for [from, to) ranges listed.
    bool SameBut(const Bytes& got, const uint8_t* want, std::vector<std::pair<uint32_t, uint32_t>> except) const {
        for (uint32_t i = 0; i < got.size(); ++i) {
            bool skip = false;
            for (auto [a, b] : except) skip |= i >= a && i < b;
            if (!skip && got[i] != want[i]) return false;
        }
        return true;
    }
    static Bytes Sub(const Bytes& v, uint32_t at, uint32_t n) { return Bytes(v.begin() + at, v.begin() + at + n); }
    std::map<int, Bytes> seeds_;
    Bytes image_;
};

TEST_F(LexJob, ReplacementsFromTheTableAndTheTableRewritten) {
    Seed(1, {{5, 0}, {9, 0}});
    // 7 is replaced by 63, itself bad, whose replacement 62 takes block 7.
    Seed(2, {{7, 0}, {63, 0}});
    ASSERT_FALSE(Open().has_value());
    EXPECT_EQ(Mgr()->BadBlocksListed(0), 0u);
    EXPECT_EQ(Mgr()->BadBlocksListed(1), 2u);
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 60u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());

    for (uint32_t l = 1; l < 60; ++l) {
        EXPECT_TRUE(Holds(0, l, l)) << l;
        const uint32_t p1 = l == 5 ? 63 : l == 9 ? 62 : l;
        const uint32_t p2 = l == 7 ? 62 : l;
        EXPECT_TRUE(Holds(1, p1, l)) << l;
        EXPECT_TRUE(Holds(2, p2, l)) << l;
    }
    // Header of page 0, little-endian fields.
    const Bytes h = Page(1, 0, 0);
    EXPECT_EQ(Sub(h, 68, 4), (Bytes{0xEC, 0xDA, 0, 0}));
    EXPECT_EQ(Sub(h, 72, 4), Field(2048 * 64, 2));
    EXPECT_EQ(Sub(h, 76, 4), Field(64u * 2048 * 64, 2));
    EXPECT_EQ(Sub(h, 104, 4), Field(8, 2));
    EXPECT_EQ(Sub(h, 108, 4), Field(130048, 2));
    EXPECT_EQ(Sub(h, 132, 4), Field(2048, 2));
    EXPECT_EQ(Sub(h, 2048, 16), RefSlice(h.data()));
    EXPECT_TRUE(SameBut(h, Img(0, 0), {{68, 80}, {104, 112}, {132, 136}, {2048, 2064}}));
    // Entries of the table page from byte 1024.
    const Bytes t = Page(1, 0, kTablePage);
    EXPECT_EQ(Sub(t, 1024, 8), (Bytes{63, 0, 5, 0, 62, 0, 9, 0}));
    EXPECT_EQ(Sub(t, 2048 + 32, 16), RefSlice(t.data() + 1024));
    EXPECT_TRUE(SameBut(t, Img(0, kTablePage), {{1024, 1032}, {2080, 2096}}));
    EXPECT_EQ(Sub(Page(2, 0, kTablePage), 1024, 8), (Bytes{63, 0, 7, 0, 62, 0, 63, 0}));
    // A socket without bad blocks: the image's pages, only the slices sealed.
    const Bytes t0 = Page(0, 0, kTablePage);
    EXPECT_TRUE(SameBut(t0, Img(0, kTablePage), {{2080, 2096}}));
    EXPECT_EQ(Sub(t0, 2080, 16), RefSlice(t0.data() + 1024));

    // The next power-up reads the table just written.
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(Mgr()->BadBlocksListed(0), 0u);
    EXPECT_EQ(Mgr()->BadBlocksListed(1), 2u);
    EXPECT_EQ(Mgr()->BadBlocksListed(2), 2u);
    uint32_t phys[4];
    MustRun([&] { Mgr()->BlockNumTranslate(5, phys); });
    EXPECT_EQ(phys[1], 63u);
    MustRun([&] { Mgr()->BlockNumTranslate(7, phys); });
    EXPECT_EQ(phys[2], 62u);
}

TEST_F(LexJob, ByteOrderOfTheSwapModes) {
    for (uint32_t mode : {2u, 1u, 0u}) {
        SCOPED_TRACE(mode);
        Fresh();
        Set("Lex: Data Swap Mode", mode);
        Seed(3, {{5, 0}}, mode);
        ASSERT_FALSE(Open().has_value());
        EXPECT_EQ(Mgr()->BadBlocksListed(3), 1u);
        EXPECT_EQ(ProgramAll(), 0);
        EXPECT_EQ(Sub(Page(3, 0, 0), 68, 4), Field(0xDAEC, mode));
        EXPECT_EQ(Sub(Page(3, 0, kTablePage), 1024, 4), Field(5u << 16 | 63u, mode));
        EXPECT_TRUE(Holds(3, 63, 5));
    }
    EXPECT_EQ(Field(0x012307FE, 2), (Bytes{0xFE, 0x07, 0x23, 0x01}));
    EXPECT_EQ(Field(0x012307FE, 1), (Bytes{0x23, 0x01, 0xFE, 0x07}));
    EXPECT_EQ(Field(0x012307FE, 0), (Bytes{0x01, 0x23, 0x07, 0xFE}));
}

TEST_F(LexJob, TooManyBadBlocksFailsThatSocketOnly) {
    Seed(3, {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}});
    ASSERT_FALSE(Open().has_value());
    EXPECT_TRUE(LogHas("Found too many bad blocks: 5, on DUT1, max allowed is 4 \n"));
    EXPECT_TRUE(FailedBadBlocks(0x8));
    EXPECT_EQ(FailReportsOf(0x1) + FailReportsOf(0x2) + FailReportsOf(0x4), 0);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_TRUE(Holds(0, 5, 5));
}

TEST_F(LexJob, ErasedTablePageMeansNoBadBlocks) {
    // Factory marks are not consulted: the table alone says what is bad.
    Bad(0, {12});
    ASSERT_FALSE(Open().has_value());
    EXPECT_EQ(Mgr()->BadBlocksListed(0), 0u);
    uint8_t info[64];
    EXPECT_TRUE(Mgr()->BB_GetBadBlockInfo(info));
    EXPECT_TRUE(std::all_of(info, info + 64, [](uint8_t v) { return v == 0; }));
}

TEST_F(LexJob, RingOfReplacementsIsRefusedNotLoopedOn) {
    // With the reserve counted down from the device end, the bad top blocks
    // 62 and 63 replace each other: block 62 has nowhere to go.
    Seed(0, {{62, 0}, {63, 0}});
    ASSERT_FALSE(Open().has_value());
    uint32_t phys[4];
    auto e = Run([&] { Mgr()->BlockNumTranslate(62, phys); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
    MustRun([&] { Mgr()->BlockNumTranslate(4, phys); });
    EXPECT_EQ(phys[0], 4u);
}

TEST_F(LexJob, SettingErrors) {
    struct Case {
        const char* drop;
        const char* set;
        uint32_t value;
        const char* text;
        uint32_t blocks;
    };
    const Case cases[] = {
        {"Lex: Manufactory ID", nullptr, 0, "Missed Special Feature 'Lex: Manufactory ID'", 64},
        {"Lex: Device ID", nullptr, 0, "Missed Special Feature 'Lex: Device ID'", 64},
        {"Lex: Number of Reserved blocks", nullptr, 0, "Missed Special Feature 'Lex: Number of Reserved blocks'", 64},
        {nullptr, "Lex: Number of Reserved blocks", 40, "the value of 'Lex: Number of Reserved blocks' is over range!",
         32},
        // Replacements numbered down from block 7 would land on image
        // blocks; from beyond the device, on blocks it does not have.
        {nullptr, "Lex: Next Block of Reserved Area", 7,
         "the value of 'Lex: Next Block of Reserved Area' is over range!", 64},
        {nullptr, "Lex: Next Block of Reserved Area", 65,
         "the value of 'Lex: Next Block of Reserved Area' is over range!", 64},
        // More than the read-back's 64 slots could not be found again.
        {nullptr, "Lex: Number of Reserved blocks", 65, "the value of 'Lex: Number of Reserved blocks' is over range!",
         128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fresh();
        dev_.blocks = c.blocks;
        if (c.drop) setup_.values.erase(c.drop);
        if (c.set) Set(c.set, c.value);
        Start(Image(4));
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
    }
    // A reserve of 64 on a 128-block device is taken.
    Fresh();
    dev_.blocks = 128;
    Set("Lex: Number of Reserved blocks", 64);
    Start(Image(4));
    MustRun([&] { alg_->Initialize(); });
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 64u);
}

TEST_F(LexJob, PageGeometryWithoutATablePlaceIsRefused) {
    struct Case {
        uint32_t main, spare, pages;
    };
    for (const Case& c : {Case{4096, 128, 64}, Case{2048, 64, 32}, Case{2048, 32, 64}}) {
        SCOPED_TRACE(c.main * 1000 + c.pages);
        Fresh();
        dev_.mainBytes = c.main;
        dev_.spareBytes = c.spare;
        dev_.pagesPerBlock = c.pages;
        Start(Image(4));
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
    }
}

// 512-byte pages: the table is page 30 of block 0 with the entries from byte
// 0, both pages sealed in spare bytes 0..15, and the table address 15360.
// (The simulated sockets take no program of this geometry from the
// module's definition: the read-back page is handed to the scheme as the
// power-up would hand it, and the pages are taken from the scheme.)
TEST_F(LexJob, SmallPagesKeepTheTableOnPage30) {
    constexpr uint32_t kSmallTable = 30;
    dev_.mainBytes = 512;
    dev_.spareBytes = 16;
    dev_.pagesPerBlock = 32;
    Set("Lex: Data Swap Mode", 0);  // big-endian fields
    image_ = Image(64);
    Start(image_);
    MustRun([&] { alg_->Initialize(); });
    Bytes seeded(dev_.PageBytes(), 0xFF);
    const Bytes e0 = Field(9u << 16 | 1u, 0), e1 = Field(3u << 16 | 2u, 0);
    std::copy(e0.begin(), e0.end(), seeded.begin());
    std::copy(e1.begin(), e1.end(), seeded.begin() + 4);
    MustRun([&] { alg_->PowerUp(); });
    // The power-up's calls, with socket index 2's table page as read back
    // (an 8-bit device hands over one byte per 16-bit word).
    std::vector<uint16_t> words[4];
    u16* pages[4];
    for (int s = 0; s < 4; ++s) {
        words[s].assign(dev_.PageBytes(), 0xFFFF);
        if (s == 2)
            for (uint32_t i = 0; i < dev_.PageBytes(); ++i) words[s][i] = seeded[i];
        pages[s] = words[s].data();
    }
    uint8_t info[64];
    MustRun([&] {
        EXPECT_EQ(Mgr()->BB_InitialHandleBBMark(), 1);
        EXPECT_EQ(Mgr()->BB_TableAnalyzeResult(0, pages), 1);
        ASSERT_TRUE(Mgr()->BB_GetBadBlockInfo(info));
        Mgr()->NewDevicesNotify();
        for (uint32_t b = 0; b < 64; ++b)
            if (info[b]) EXPECT_EQ(Mgr()->ReportBadBlock(info[b], b), 0);
        EXPECT_FALSE(Mgr()->BadBlocksReadNotify());
    });
    EXPECT_EQ(info[3], 0x4);
    EXPECT_EQ(info[9], 0x4);
    ASSERT_EQ(Mgr()->BadBlocksListed(2), 2u);
    EXPECT_EQ(Mgr()->BadBlocksListed(0), 0u);
    int block = -1, page = -1;
    EXPECT_EQ(Mgr()->BB_TableQueryPage(0, block, page), 1);
    EXPECT_EQ(block, 0);
    EXPECT_EQ(page, int(kSmallTable));

    auto& img = const_cast<std::vector<uint8_t>&>(host_->image());
    sim::WindowPlan w;
    w.firstBlock = 0;
    w.numBlocks = dev_.blocks;
    w.offset = 0;
    w.bytes = w.imageBytes = img.size();
    ImagePageInfo ipi = sim::MakeWindow(w, img.data(), 0, false);
    auto get = [&](uint32_t p, int s) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        u8* d[4] = {};
        MustRun([&] { Mgr()->PageDataGet(0, p, mode, d, ipi); });
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        return d[s] ? Bytes(d[s], d[s] + dev_.PageBytes()) : Bytes{};
    };
    const uint8_t* imgPage0 = img.data();
    const uint8_t* imgTable = img.data() + uint64_t(kSmallTable) * dev_.PageBytes();
    // Header on page 0, big-endian, sealed in spare bytes 0..15.
    const Bytes h = get(0, 2);
    ASSERT_EQ(h.size(), dev_.PageBytes());
    EXPECT_EQ(Sub(h, 68, 4), (Bytes{0, 0, 0xDA, 0xEC}));
    EXPECT_EQ(Sub(h, 72, 4), Field(512 * 32, 0));
    EXPECT_EQ(Sub(h, 76, 4), Field(64u * 512 * 32, 0));
    EXPECT_EQ(Sub(h, 104, 4), Field(8, 0));
    EXPECT_EQ(Sub(h, 108, 4), Field(15360, 0));
    EXPECT_EQ(Sub(h, 132, 4), Field(512, 0));
    EXPECT_EQ(Sub(h, 512, 16), RefSlice(h.data()));
    EXPECT_TRUE(SameBut(h, imgPage0, {{68, 80}, {104, 112}, {132, 136}, {512, 528}}));
    // Entries from byte 0 of page 30, in the stored (ascending) order: 3 -> 63,
    // 9 -> 62 on the seeded socket.
    const Bytes t = get(kSmallTable, 2);
    ASSERT_EQ(t.size(), dev_.PageBytes());
    EXPECT_EQ(Sub(t, 0, 8), (Bytes{0, 3, 0, 63, 0, 9, 0, 62}));
    EXPECT_EQ(Sub(t, 512, 16), RefSlice(t.data()));
    EXPECT_TRUE(SameBut(t, imgTable, {{0, 8}, {512, 528}}));
    // A socket without bad blocks: the image's table page, sealed only.
    const Bytes t0 = get(kSmallTable, 0);
    EXPECT_TRUE(SameBut(t0, imgTable, {{512, 528}}));
    EXPECT_EQ(Sub(t0, 512, 16), RefSlice(t0.data()));
    uint32_t phys[4];
    MustRun([&] { Mgr()->BlockNumTranslate(3, phys); });
    EXPECT_EQ(phys[2], 63u);
    EXPECT_EQ(phys[0], 3u);
}

TEST_F(LexJob, ErrorBitAllowances) {
    Set("No Error Bits Area: Start Block", 0);
    Set("No Error Bits Area: Num Blocks", 4);
    Set("Max Error Bits Per Block", 12);
    ASSERT_FALSE(Open().has_value());
    for (int b = 0; b < 6; ++b) EXPECT_EQ(Mgr()->ErrorBitsAllowedPerSector(b), b < 4 ? 0u : 0xFFFFFFFFu) << b;
    EXPECT_EQ(Mgr()->TotallyErrorBitsAllowedInBlock(30), 12u);
    EXPECT_TRUE(LogContains("Only #12 error-bits allowed at maximum per block"));
    EXPECT_TRUE(LogContains("#4 Block(s) from #0 DO NOT allow error-bits"));
}

TEST_F(LexJob, ReserveLeavesTheProgramSelection) {
    ASSERT_FALSE(Open().has_value());
    for (uint32_t b = 58; b < 64; ++b) EXPECT_EQ(host_->SectorSelGet(1, b), b < 60) << b;
}

}  // namespace
}  // namespace custtest
