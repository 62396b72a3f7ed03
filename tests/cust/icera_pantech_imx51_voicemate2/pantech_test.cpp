// Scheme 0x76 "Pantech Bad Block Management": jobs on a simulated 2048-block
// device.  The placement per partition and the OKNFS system block in pages
// 0 .. 7 of block 0 are compared with what is built here from their
// definition, with a Reed-Solomon reference that multiplies in GF(2^10)
// bit by bit and derives its generator from the roots.
#include <map>
#include <set>

#include "cust/BBMgr_PantechH9_Skip.h"
#include "cust/CustFixture.h"

namespace custtest {
namespace {

// --- Reed-Solomon reference: GF(2^10) with x^10 + x^3 + 1 ---------------------

uint32_t GfMul(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    for (int i = 0; i < 10; ++i) {
        if ((b >> i) & 1) r ^= a;
        a <<= 1;
        if (a & 0x400) a ^= 0x409;
    }
    return r;
}

// Parity of 520 data bytes (already in the order the code reads them).
std::vector<uint8_t> RefRs(const uint8_t* d) {
    // g(x) = (x + a^0)(x + a^1) ... (x + a^5), g[i] = coefficient of x^i.
    uint32_t g[7] = {1, 0, 0, 0, 0, 0, 0};
    uint32_t root = 1;
    for (int i = 0; i < 6; ++i) {
        for (int k = i + 1; k > 0; --k) g[k] = g[k - 1] ^ GfMul(g[k], root);
        g[0] = GfMul(g[0], root);
        root = GfMul(root, 2);
    }
    // Long division of m(x) x^6, m's first symbol the highest power.
    std::vector<uint32_t> r(6, 0);  // r[0] = coefficient of x^5
    for (int k = 0; k < 520; ++k) {
        uint32_t sym = 0;
        for (int b = 0; b < 8; ++b) sym |= ((d[k] >> b) & 1u) << (9 - b);
        const uint32_t f = sym ^ r[0];
        for (int i = 0; i < 5; ++i) r[i] = r[i + 1] ^ GfMul(f, g[5 - i]);
        r[5] = GfMul(f, g[0]);
    }
    std::vector<int> bits(4, 0);
    for (int j = 0; j < 6; ++j)
        for (int b = 0; b < 10; ++b) bits.push_back((r[j] >> b) & 1);
    std::vector<uint8_t> out(8, 0);
    for (int t = 0; t < 64; ++t) out[t / 8] = uint8_t(out[t / 8] | (bits[t] << (7 - t % 8)));
    return out;
}

// One sector as programmed: 4-byte groups of the first 520 bytes reversed,
// then the parity of those 520 bytes.
void RefSector(const uint8_t* in, uint8_t* out) {
    for (int g = 0; g < 130; ++g)
        for (int i = 0; i < 4; ++i) out[4 * g + i] = in[4 * g + 3 - i];
    auto p = RefRs(out);
    std::memcpy(out + 520, p.data(), 8);
}

std::vector<uint8_t> RefProgrammedPage(const uint8_t* logical, uint32_t page) {
    std::vector<uint8_t> scratch(2112, 0xFF), out(2112, 0xFF);
    for (int k = 0; k < 4; ++k) std::memcpy(&scratch[528 * k], logical + 512 * k, 512);
    if (page < 2) {
        std::memcpy(&scratch[512], logical + 2000, 4);
        std::memset(&scratch[2048], 0xFF, 4);
    }
    for (int k = 0; k < 4; ++k) RefSector(&scratch[528 * k], &out[528 * k]);
    return out;
}

void Put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}

// The logical system block for these drive records (bad blocks per drive).
std::vector<uint8_t> RefSysBlock(const std::vector<uint32_t> (&records)[3]) {
    std::vector<uint8_t> b(16384, 0xFF);
    const char ver[] = "OKNFS_SYS_FAT_100S";
    std::memcpy(&b[0], ver, sizeof ver);
    std::memcpy(&b[0x3E00], ver, sizeof ver);
    Put32(&b[0x200], 3);
    Put32(&b[0x204], 13);
    Put32(&b[0x208], 11);
    const uint32_t at[3] = {0x210, 0x2B4, 0x358};
    const uint32_t par[3][3] = {{0x00010001, 16, 6128}, {0x00010001, 6144, 10240}, {0x00010001, 16384, 16384}};
    const uint32_t rec[3] = {0xA00, 0x1200, 0x1A00};
    for (int d = 0; d < 3; ++d) {
        for (int k = 0; k < 3; ++k) Put32(&b[at[d] + 4 * k], par[d][k]);
        std::memcpy(&b[rec[d]], "OKNFS1S0", 8);
        std::memcpy(&b[rec[d] + 2040], "OKNFS1S0", 8);
        Put32(&b[rec[d] + 8], uint32_t(records[d].size()));
        for (size_t i = 0; i < records[d].size(); ++i) Put32(&b[rec[d] + 12 + 4 * i], records[d][i] * 16);
    }
    return b;
}

TEST(PantechRs, KnownAnswers) {
    std::vector<uint8_t> zeros(520, 0), ones(520, 0xFF);
    EXPECT_EQ(RefRs(zeros.data()), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(RefRs(ones.data()), (std::vector<uint8_t>{0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB}));
}

// --- jobs ---------------------------------------------------------------------

class PantechJob : public CustJob {
protected:
    static constexpr uint32_t kImageBlocks = 1060;
    void SetUp() override {
        CustJob::SetUp();
        dev_.blocks = 2048;
        dev_.pagesPerBlock = 8;
        dev_.maxBad = 40;
        Scheme(0x76);
    }
    void Sizes(uint32_t boot, uint32_t data1, uint32_t data2) {
        Set("Pantech_Skip: Boot and DMSS Size (in blocks)", boot);
        Set("Pantech_Skip: Data 1 Size (in blocks)", data1);
        Set("Pantech_Skip: Data 2 Size (in blocks)", data2);
    }
    BBMgr_PantechH9_Skip* M() const { return static_cast<BBMgr_PantechH9_Skip*>(Mgr()); }
    std::optional<sim::HostJobAbort> ProgramBlocks(uint32_t first, uint32_t count) {
        auto& img = const_cast<std::vector<uint8_t>&>(host_->image());
        sim::WindowPlan w;
        w.firstBlock = first;
        w.numBlocks = count;
        w.offset = uint64_t(first) * dev_.BlockBytes();
        w.bytes = uint64_t(count) * dev_.BlockBytes();
        w.imageBytes = w.bytes;
        ImagePageInfo ipi = sim::MakeWindow(w, img.data() + w.offset, 0, false);
        return Run([&] { alg_->Program(ipi); });
    }
    // The placement of one socket by the definition: each partition's used
    // logical blocks on the good blocks from its first block; every bad
    // block met is filed under drive 2 above 1024, drive 1 above 384, else
    // drive 0 (so 384 and 1024 go to the drive below).
    struct Placement {
        std::map<uint32_t, uint32_t> map;
        std::vector<uint32_t> records[3];
    };
    static Placement Place(const std::set<uint32_t>& bad, uint32_t boot, uint32_t data1, uint32_t n) {
        Placement p;
        const uint32_t first[3] = {0, 384, 1024}, end[3] = {boot, 384 + data1, n};
        for (int part = 0; part < 3; ++part) {
            uint32_t j = first[part];
            for (uint32_t i = first[part]; i < end[part]; ++i) {
                while (bad.count(j)) {
                    p.records[j > 1024 ? 2 : j > 384 ? 1 : 0].push_back(j);
                    ++j;
                }
                p.map[i] = j++;
            }
        }
        return p;
    }
};

TEST_F(PantechJob, PartitionsAndSystemBlockPerSocket) {
    Sizes(10, 20, 30);
    const std::set<uint32_t> bad[4] = {{100}, {384, 1030}, {3}, {390, 1024, 1025}};
    for (int s = 0; s < 4; ++s) Bad(s, {bad[s].begin(), bad[s].end()});
    {
        auto e = Up(Image(kImageBlocks));
        ASSERT_FALSE(e.has_value()) << e->code << " " << e->file << ":" << e->line << " " << e->text;
    }
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(M()->NumBlocksProgGet(), 2008u);
    for (uint32_t b = 0; b < 2048; ++b) {
        const bool in = b < 10 || (b >= 384 && b < 404) || (b >= 1024 && b < 1054) || b == 2047;
        ASSERT_EQ(host_->SectorSelGet(1, b), in) << b;
    }
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());

    std::vector<uint8_t> image0;
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Placement p = Place(bad[s], 10, 20, 2008);
        std::set<uint32_t> used;
        for (const auto& lp : p.map) {
            const uint32_t l = lp.first;
            if (!(l < 10 || (l >= 384 && l < 404) || (l >= 1024 && l < 1054))) continue;
            used.insert(lp.second);
            if (l == 0) continue;
            EXPECT_TRUE(Holds(s, lp.second, l)) << l;
        }
        for (uint32_t b = 0; b < kImageBlocks; ++b)
            if (!used.count(b) && !bad[s].count(b)) EXPECT_TRUE(Erased(s, b)) << b;
        const auto sys = RefSysBlock(p.records);
        EXPECT_EQ(0, std::memcmp(M()->SysBlock(s), sys.data(), sys.size()));
        for (uint32_t pg = 0; pg < 8; ++pg)
            EXPECT_EQ(DevPage(s, 0, pg), RefProgrammedPage(&sys[2048 * pg], pg)) << pg;
        if (s == 0) image0.assign(M()->SysBlockImage(0), M()->SysBlockImage(0) + 16896);
    }
    // Socket index 2: logical 0 .. 9 on 0 .. 2 and 4 .. 10, block 3 filed
    // as entry 48 in drive 0's record; the other records empty.
    const uint8_t* s2 = M()->SysBlock(2);
    EXPECT_EQ(s2[0xA08], 1);
    EXPECT_EQ(s2[0xA0C], 48);
    EXPECT_EQ(s2[0x1208], 0);
    EXPECT_EQ(s2[0x1A08], 0);
    EXPECT_TRUE(Holds(2, 10, 9));
    // Socket index 1: block 384 is met by data 1's walk (which starts at
    // 385 on it) and filed as 6144 in drive 0's record; block 1030 goes to
    // drive 2's.
    const uint8_t* s1 = M()->SysBlock(1);
    EXPECT_EQ(s1[0xA08], 1);
    EXPECT_EQ(s1[0xA0C] | s1[0xA0D] << 8, 6144);
    EXPECT_EQ(s1[0x1208], 0);
    EXPECT_EQ(s1[0x1A08], 1);
    EXPECT_EQ(s1[0x1A0C] | s1[0x1A0D] << 8, 1030 * 16);
    EXPECT_TRUE(Holds(1, 385, 384));
    // Socket index 3: 390 in drive 1's record, 1024 filed under drive 1
    // too, 1025 under drive 2.
    const uint8_t* s3 = M()->SysBlock(3);
    EXPECT_EQ(s3[0xA08], 0);
    EXPECT_EQ(s3[0x1208], 2);
    EXPECT_EQ(s3[0x120C] | s3[0x120D] << 8, 390 * 16);
    EXPECT_EQ(s3[0x1210] | s3[0x1211] << 8, 1024 * 16);
    EXPECT_EQ(s3[0x1A08], 1);
    EXPECT_EQ(s3[0x1A0C] | s3[0x1A0D] << 8, 1025 * 16);
    EXPECT_TRUE(Holds(3, 1026, 1024));
    // Socket index 0's bad block lies beyond partition 0's used part: never
    // met, not filed, and data 1 / data 2 are placed as on a good device.
    const std::vector<uint32_t> none[3];
    const auto empty = RefSysBlock(none);
    EXPECT_EQ(0, std::memcmp(M()->SysBlock(0), empty.data(), empty.size()));
    EXPECT_TRUE(Holds(0, 384, 384));
    // A number stored least significant byte first reaches the device most
    // significant byte first; texts are reversed in groups of four.
    const auto dev0 = DevPage(0, 0, 0);
    EXPECT_EQ(std::string(dev0.begin(), dev0.begin() + 4), "FNKO");
    // Logical 0x200 (the value 3) opens sector 1: 00 00 00 03.
    EXPECT_EQ(std::vector<uint8_t>(dev0.begin() + 528, dev0.begin() + 532), (std::vector<uint8_t>{0, 0, 0, 3}));
}

TEST_F(PantechJob, SizeSettingsAndGeometryAreChecked) {
    struct Case {
        const char* what;
        uint32_t boot, data1, data2;
        uint32_t blocks;
        const char* text;
    } const cases[] = {
        {"boot too large", 385, 0, 0, 2048, "Too many bytes in Boot and DMSS Code"},
        {"data 1 too large", 384, 641, 0, 2048, "Data 1 Size too large"},
        {"data 2 too large", 384, 640, 1024, 2048, "Data 2 Size too large"},
        {"small device", 10, 10, 10, 1024, "Pantech Bad Block Management needs 2048 blocks of 8 pages of 2048 + 64 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(0x76);
        Sizes(c.boot, c.data1, c.data2);
        dev_.blocks = c.blocks;
        Start(Image(8));
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
    }
}

TEST_F(PantechJob, FullPartitionWithABadBlockStopsAtPowerUp) {
    struct Case {
        const char* what;
        uint32_t boot, data1;
        std::vector<uint32_t> bad;
        bool stops;
    } const cases[] = {
        {"boot 384, one bad block", 384, 10, {5}, true},
        {"boot 383, one bad block", 383, 10, {5}, false},
        {"data 1 640, one bad block", 10, 640, {500}, true},
        {"data 1 639, one bad block", 10, 639, {500}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(0x76);
        Sizes(c.boot, c.data1, 0);
        for (int s = 0; s < 4; ++s) Bad(s, {});
        Bad(3, c.bad);
        auto e = Up(Image(8));
        if (c.stops) {
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->text, "Device Block in block map exceeds device FS start.");
        } else {
            ASSERT_FALSE(e.has_value()) << e->code << " " << e->text;
            uint32_t phys[4];
            const uint32_t last = c.boot == 383 ? 382 : 384 + 638;
            MustRun([&] { M()->BlockNumTranslate(last, phys); });
            EXPECT_EQ(phys[3], last + 1);
            EXPECT_EQ(phys[0], last);
        }
    }
}

TEST_F(PantechJob, EmptyBootPartitionLeavesBlockZeroUnmapped) {
    Sizes(0, 2, 2);
    {
        auto e = Up(Image(8));
        ASSERT_FALSE(e.has_value()) << e->code << " " << e->text;
    }
    EXPECT_TRUE(host_->SectorSelGet(1, 0));
    auto e = ProgramBlocks(0, 4);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "A bad block (unused) padding sector is being translated.");
}

TEST_F(PantechJob, SpareOfTheFirstSectorCarriesBytes2000To2003OfTheFirstTwoPages) {
    Sizes(1, 0, 0);
    {
        auto e = Up(Image(8));
        ASSERT_FALSE(e.has_value()) << e->code << " " << e->text;
    }
    std::vector<uint8_t> logical(2048, 0x00);
    for (int i = 0; i < 2048; ++i) logical[i] = uint8_t(i * 7);
    logical[2000] = 0x11;
    logical[2001] = 0x22;
    logical[2002] = 0x33;
    logical[2003] = 0x44;
    std::vector<uint8_t> out(2112);
    for (uint32_t page : {0u, 1u, 2u, 7u}) {
        SCOPED_TRACE(page);
        M()->ConvertPage(logical.data(), page, out.data());
        EXPECT_EQ(out, RefProgrammedPage(logical.data(), page));
        const std::vector<uint8_t> moved(out.begin() + 512, out.begin() + 516);
        const std::vector<uint8_t> col(out.begin() + 2048, out.begin() + 2052);
        const std::vector<uint8_t> bytes = {0x44, 0x33, 0x22, 0x11}, erased(4, 0xFF);
        EXPECT_EQ(moved, page < 2 ? bytes : erased);
        EXPECT_EQ(col, page < 2 ? erased : bytes);
    }
    // The scheme's sector code against the reference on varied data.
    std::vector<uint8_t> in(528), got(528), want(528);
    uint32_t seed = 99;
    for (int t = 0; t < 10; ++t) {
        for (auto& b : in) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
        M()->ecc_gen_ecc(in.data(), got.data());
        RefSector(in.data(), want.data());
        EXPECT_EQ(got, want);
    }
}

}  // namespace
}  // namespace custtest
