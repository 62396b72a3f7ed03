// "MTK File Trans format" and "MTK NAND FDM 4.5" end to end on an 8-bit
// device with 2048-byte pages and 4 pages per block: code partitions
// skip-mapped from block 0, the generated boot header, list, table, FOTA
// and pattern pages per socket, and the FMD 4 region placement.
#include "mtk/MtkFixture.h"

namespace mtktest {
namespace {

// P0 blocks 0..2, P1 3..4, P2 5..7 (block table), file system from 12 with
// one region and 4 image blocks; pattern block logical 16; the block table
// of the file system in image block 17.
std::vector<Part> FtLayout(uint32_t fsBlocks = 4) {
    return {{0, 3, 1, 0}, {3, 2, 1, 0}, {5, 3, 1, 1}, {12, 256, 0, fsBlocks}};
}
void FsTable(Bytes& img, uint32_t block, uint32_t n) {
    const size_t at = size_t(block) * 4 * 2112;
    for (uint32_t l = 0; l < n; ++l) Put32(img, at + 4 * l, l);
}

class FileTransJob : public MtkJob {
protected:
    void Go(const std::vector<Part>& parts, uint32_t imageBlocks, uint32_t tableBlock, uint32_t fsBlocks) {
        Scheme(0x63);
        Parts(parts, false);
        StartImage(imageBlocks, [&](Bytes& img) { FsTable(img, tableBlock, fsBlocks); });
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
    }
    // Normal page, spare layout 1: four codes at 44.., checksum at 62.
    void ExpectNormalSpare(const Bytes& p, const Bytes& img) {
        for (int i = 0; i < 4; ++i) EXPECT_EQ(At(p, 2048 + 44 + 4 * i, 4), Ref512(p.data() + 512 * i)) << i;
        uint32_t sum = 0;
        for (int h = 0; h < 31; ++h) sum += Le16(p, 2048 + 2 * h);
        EXPECT_EQ(Le16(p, 2110), uint16_t(sum));
        EXPECT_EQ(At(p, 2048, 44), At(img, 2048, 44));
    }
};

TEST_F(FileTransJob, GeneratedPagesCarryEachSocketsBlocks) {
    // Socket 1: block 1 (code) and 13 (file-system data) bad.
    Bad(1, {1, 13});
    Go(FtLayout(), 18, 17, 4);
    ProgramVerify();
    struct Expect {
        uint32_t l1, l2, p1, p2, t[3], fs[4], pattern, patternValue;
    };
    const Expect ex[2] = {{1, 2, 3, 5, {6, 7, 8}, {13, 14, 15, 16}, 12, 12},
                          {2, 3, 4, 6, {7, 8, 9}, {14, 15, 16, 17}, 12, 13}};
    for (int s = 0; s < 4; ++s) {
        const Expect& e = ex[s == 1 ? 1 : 0];
        // Boot header: logical blocks 1, 2 (below P0's size 3), then zeros.
        const Bytes boot = Page(s, 0, 0), bootImg = ImagePage(0, 0);
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(Le16(boot, 64 * r + 50), e.l1);
            EXPECT_EQ(Le16(boot, 64 * r + 52), e.l2);
            for (int j = 2; j < 6; ++j) EXPECT_EQ(Le16(boot, 64 * r + 50 + 2 * j), 0);
        }
        std::vector<std::pair<size_t, size_t>> f;
        for (int r = 0; r < 8; ++r) f.push_back({64u * r + 50, 12});
        f.push_back({2048, 64});
        EXPECT_TRUE(SameExcept(boot, bootImg, f));
        ExpectNormalSpare(boot, bootImg);
        // List page: last page of P1's first block.
        const Bytes list = Page(s, e.p1, 3), listImg = ImagePage(3, 3);
        EXPECT_EQ(Le32(list, 8), e.p1);
        EXPECT_EQ(Le32(list, 16 + 8), e.p2);
        EXPECT_EQ(At(list, 16 + 12, 4), (Bytes{'E', 'N', 'F', 'B'}));
        EXPECT_EQ(At(list, 12, 4), At(listImg, 12, 4));
        for (int k = 2; k < 10; ++k) EXPECT_EQ(Le32(list, 16 * k + 8), 0u) << k;
        EXPECT_EQ(Le16(list, 160), 2);
        EXPECT_EQ(At(list, 162, 2), At(listImg, 162, 2));
        ExpectNormalSpare(list, listImg);
        // P2's block table: blocks 6, 7, 8; page 1 is the image's.
        const Bytes tab = Page(s, e.p2, 0);
        for (int g = 0; g < 3; ++g) EXPECT_EQ(Le32(tab, 4 * g), e.t[g]);
        EXPECT_EQ(At(tab, 12, 2036), At(ImagePage(5, 0), 12, 2036));
        EXPECT_EQ(Page(s, e.p2, 1), ImagePage(5, 1));
        // File system: pattern block first, data behind it.
        const Bytes pat = Page(s, e.pattern, 0), patImg = ImagePage(16, 0);
        EXPECT_EQ(Le32(pat, 64), e.patternValue);
        EXPECT_EQ(Le32(pat, 320), e.patternValue);
        EXPECT_EQ(Le32(pat, 2048 + 4), e.patternValue);
        EXPECT_EQ(At(pat, 2048 + 8, 4), Ref512(pat.data()));
        EXPECT_EQ(At(pat, 2048 + 24, 4), Ref512(pat.data() + 512));
        // Only two sectors are coded: the rest keeps the image's bytes.
        EXPECT_EQ(At(pat, 2048 + 40, 24), At(patImg, 2048 + 40, 24));
        for (int l = 0; l < 4; ++l) EXPECT_TRUE(Holds(s, e.fs[l], 12 + l)) << s << " " << l;
        EXPECT_TRUE(Holds(s, e.t[2] - 1, 7));
    }
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

TEST_F(FileTransJob, TooManyBadBlocksInTheFileSystemAreaFailOnlyThatSocket) {
    // 241 image blocks in one region: 3 bad blocks allowed.
    dev_.blocks = 300;
    Bad(2, {20, 30, 40, 50});
    Bad(0, {20, 30, 40});
    Go(FtLayout(241), 12 + 241 + 2, 12 + 241 + 1, 241);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Found too many bad blocks in FS area: 4, on DUT2, max allowed is 3 \n"));
    EXPECT_TRUE(pcbtest::Reported(*host_, 1u << 2));
    EXPECT_FALSE(pcbtest::Reported(*host_, 1u << 0));
}

struct BadSetting {
    const char* what;
    std::function<void(MtkJob*)> change;
    const char* text;
};

TEST_F(FileTransJob, SettingErrorsEndTheJob) {
    Scheme(0x63);
    Parts(FtLayout(), false);
    setup_.values.erase("MTK Partition 2 Start");
    StartImage(18, [](Bytes& img) { FsTable(img, 17, 4); });
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Missing parameter: MTK Partition 2 Start");
}

class FileTransLimits : public FileTransJob, public ::testing::WithParamInterface<int> {};

TEST_P(FileTransLimits, PartitionStartAndFileSystemTable) {
    Scheme(0x63);
    auto parts = FtLayout();
    const int c = GetParam();
    if (c == 0) parts.push_back({64, 1, 1, 0});  // equal to the device size: accepted
    if (c == 1) parts[3].start = 65;  // one more: refused
    if (c == 2) setup_.imageShortBy = 4096;      // the table is not in the image
    if (c == 3) parts[3].flag = 245;              // more than one region holds
    Parts(parts, false);
    StartImage(c == 2 ? 17 : 18, [](Bytes& img) {
        if (img.size() >= 18u * 4 * 2112) FsTable(img, 17, 4);
    });
    auto e = Run([&] { alg_->Initialize(); });
    if (c == 0) {
        EXPECT_FALSE(e.has_value());
        return;
    }
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    if (c == 1) EXPECT_EQ(e->text, "Partition Address exceeds device size.");
}
INSTANTIATE_TEST_SUITE_P(Cases, FileTransLimits, ::testing::Values(0, 1, 2, 3));

// FDM 4.5, FOTA layout ("Feature set" 0), "Version" 2: P0 0..1, P1 2 (FOTA
// block), P2 3..4 with 20 blocks reserved, P3 and P4 placed behind it,
// file system from 40.
class Fdm45Job : public MtkJob {};

TEST_F(Fdm45Job, FotaPagesReservesAndVersion2Spare) {
    dev_.blocks = 96;
    Scheme(0x9D);
    Parts({{0, 2, 1, 0}, {2, 1, 1, 0}, {3, 2, 1, 2, 20}, {5, 2, 1, 1}, {7, 1, 1, 0}, {40, 256, 0, 0, 3}}, true);
    Set("Version", 2);
    Set("Feature set", 0);
    Bad(3, {1, 24});
    StartImage(45, [](Bytes& img) { FsTable(img, 44, 3); });
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    ProgramVerify();
    for (int s = 0; s < 4; ++s) {
        const bool b = s == 3;
        // Skip up to P3's... P2 is skip-mapped (h = 2: P2 has the reserve),
        // P3 starts 20 after P2's physical start, P4 right after P3.
        const uint32_t p2 = b ? 4 : 3, p3 = p2 + 20 + (b && p2 + 20 == 24 ? 1 : 0);
        const uint32_t p3b = p3 + 1 + (b && p3 + 1 == 24 ? 1 : 0);
        const uint32_t p4 = p3b + 1 + (b && p3b + 1 == 24 ? 1 : 0);
        const uint32_t fota = b ? 3 : 2;
        const Bytes h = Page(s, fota, 0);
        EXPECT_EQ(std::string(h.begin(), h.begin() + 31), "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
        EXPECT_EQ(At(h, 31, 2081), At(ImagePage(2, 0), 31, 2081));  // spare not recomputed
        const Bytes sp = Page(s, fota, 1);
        EXPECT_EQ(Le32(sp, 4), 3u);
        EXPECT_EQ(Le32(sp, 8), p2);
        EXPECT_EQ(Le32(sp, 12), p2 + 1);
        EXPECT_EQ(Le32(sp, 16), p2 + 19);
        EXPECT_EQ(Le32(sp, 20), p3);
        EXPECT_EQ(Le32(sp, 24), p3b);
        EXPECT_EQ(Le32(sp, 28), p3b);
        EXPECT_EQ(Le32(sp, 32), p4);
        EXPECT_EQ(Le32(sp, 40), p4);
        for (size_t i = 44; i < 128; ++i) ASSERT_EQ(sp[i], 0) << i;
        for (size_t i = 128; i < 144; ++i) ASSERT_EQ(sp[i], 0xFF) << i;
        uint32_t sum = 0;
        for (int w = 0; w < 67; ++w) sum += Le32(sp, 4 * w);
        EXPECT_EQ(Le32(sp, 268), sum);
        // Version 2 normal page: codes in slice bytes 8..13, FDM and 14..15 kept.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(At(sp, 2048 + 16 * i + 8, 3), Ref256(sp.data() + 512 * i));
            EXPECT_EQ(At(sp, 2048 + 16 * i + 11, 3), Ref256(sp.data() + 512 * i + 256));
            EXPECT_EQ(At(sp, 2048 + 16 * i, 8), At(ImagePage(2, 1), 2048 + 16 * i, 8));
            EXPECT_EQ(At(sp, 2048 + 16 * i + 14, 2), At(ImagePage(2, 1), 2048 + 16 * i + 14, 2));
        }
        const Bytes li = Page(s, fota, 2);
        EXPECT_EQ(Le32(li, 8), p2);
        EXPECT_EQ(At(li, 12, 4), (Bytes{'R', 'E', 'S', 'B'}));
        EXPECT_EQ(Le32(li, 24), p3);
        EXPECT_EQ(At(li, 28, 4), (Bytes{'E', 'N', 'F', 'B'}));
        EXPECT_EQ(Le32(li, 40), p4);
        EXPECT_EQ(Le32(li, 56), 0u);
        EXPECT_EQ(Le32(li, 160), 3u);
        // P3's block table (MRFlag 1): blocks 6 and 7 of the image.
        const Bytes t = Page(s, p3, 0);
        EXPECT_EQ(Le32(t, 0), p3b);
        EXPECT_TRUE(Holds(s, p3b, 6));
        EXPECT_TRUE(Holds(s, p4, 7));
        // Pattern page, version 2 file-system page: two sectors coded plus
        // the FDM code.
        const Bytes pat = Page(s, 40, 0);
        EXPECT_EQ(Le32(pat, 64), 12u);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(At(pat, 2048 + 16 * i + 14, 2), Ref8(pat.data() + 2048 + 16 * i));
        EXPECT_EQ(At(pat, 2048 + 32, 32), At(ImagePage(43, 0), 2048 + 32, 32));
    }
}

// ---------------------------------------------------------------------------
// A code area pushed onto the file-system area.  P0 0..1, P1 2, P2 3..4, P3
// 5..6, P4 7 (no tables), the gap 8..11 unprogrammed, the file system from
// 12 with 4 image blocks, its pattern block logical 16, its block table in
// image block 17.  The file-system placement starts at block 12 on every
// socket, so a programmed code block there or beyond would share a device
// block with the pattern or a file-system block.

struct OverrunCase {
    const char* what;
    uint32_t scheme;
    uint32_t feature;   // FDM 4.5 only; bit 0 clear: the FOTA layout
    uint32_t p2Reserve; // Max blocks of P2 (FOTA layout)
    std::vector<uint32_t> bad[4];
    int failing;        // the socket that fails
    const char* text;
    uint32_t code[4][8];  // physical block of code logical 0..7 on the others
};

void PrintTo(const OverrunCase& c, std::ostream* os) { *os << c.what; }

class CodeOverrun : public MtkJob, public ::testing::WithParamInterface<OverrunCase> {};

TEST_P(CodeOverrun, FailsOnlyThatSocketAtPowerUp) {
    const OverrunCase& c = GetParam();
    const bool fdm45 = c.scheme == 0x9D;
    dev_.maxBad = 8;
    Scheme(c.scheme);
    Parts({{0, 2, 1, 0}, {2, 1, 1, 0}, {3, 2, 1, 0, c.p2Reserve}, {5, 2, 1, 0}, {7, 1, 1, 0}, {12, 256, 0, 4, 4}},
          fdm45);
    if (fdm45) {
        Set("Version", 1);
        Set("Feature set", c.feature);
    }
    for (int s = 0; s < 4; ++s) Bad(s, c.bad[s]);
    StartImage(18, [](Bytes& img) { FsTable(img, 17, 4); });
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(pcbtest::LogHas(*host_, c.text));
    EXPECT_TRUE(pcbtest::Reported(*host_, uint8_t(1u << c.failing)));
    EXPECT_EQ(host_->failReports().size(), 1u);
    ProgramVerify();
    for (int s = 0; s < 4; ++s) {
        if (s == c.failing) {
            // Out before anything was programmed.
            for (uint32_t b : {0u, 12u, 13u}) EXPECT_TRUE(AllFF(Page(s, b, 0), 0, PageBytes())) << b;
            continue;
        }
        // Blocks 0 and 2 carry generated pages.
        for (uint32_t L : {1u, 3u, 4u, 5u, 6u, 7u}) EXPECT_TRUE(Holds(s, c.code[s][L], L)) << s << " " << L;
        EXPECT_EQ(Le32(Page(s, 12, 0), 64), 12u) << s;
        for (uint32_t l = 0; l < 4; ++l) EXPECT_TRUE(Holds(s, 13 + l, 12 + l)) << s << " fs " << l;
    }
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Both, CodeOverrun,
    ::testing::Values(
        // Four bad code blocks still fit (code block 7 on 11); five push it
        // onto 12.  The gap blocks behind it land in the file-system area
        // but are not programmed.
        OverrunCase{"file trans five bad code blocks",
                    0x63, 1, 0, {{}, {1, 2, 3, 4}, {1, 2, 3, 4, 5}, {}}, 2,
                    "Code area runs into the FS area on DUT2: code block 7 lands on block 12, FS area starts at 12, "
                    "5 bad blocks in the code area \n",
                    {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 5, 6, 7, 8, 9, 10, 11}, {}, {0, 1, 2, 3, 4, 5, 6, 7}}},
        OverrunCase{"fdm45 bad blocks just before the file system",
                    0x9D, 1, 0, {{1, 8, 9, 10, 11}, {}, {8, 9, 10}, {}}, 0,
                    "Code area runs into the FS area on DUT4: code block 7 lands on block 12, FS area starts at 12, "
                    "5 bad blocks in the code area \n",
                    {{}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}}},
        // FOTA layout: P3 six blocks after P2's physical start (9, 10), P4
        // behind it (11).  A bad block in the reserve is absorbed; one in
        // P3 pushes P4 onto 12.
        OverrunCase{"fdm45 fota reserve",
                    0x9D, 0, 6, {{}, {6}, {}, {9}}, 3,
                    "Code area runs into the FS area on DUT1: code block 7 lands on block 12, FS area starts at 12, "
                    "1 bad blocks in the code area \n",
                    {{0, 1, 2, 3, 4, 9, 10, 11}, {0, 1, 2, 3, 4, 9, 10, 11}, {0, 1, 2, 3, 4, 9, 10, 11}, {}}}),
    [](const ::testing::TestParamInfo<OverrunCase>& i) {
        std::string n = i.param.what;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace
}  // namespace mtktest
