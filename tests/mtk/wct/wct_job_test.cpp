// "MTK WCT/SE2/CS5 Style V306" and its first version "MTK WCT/SE2/CS5
// Style" end to end on a device with 2048-byte pages and 4 pages per block: the code-area maps of the three feature
// formats, the generated boot header, list, space, FOTA, ex-header and
// block table pages per socket, the FMD 4 pattern blocks and the FMD 5
// regions with their mapping-table pages, and the socket failures.
#include "WctFixture.h"

namespace wcttest {
namespace {

constexpr uint32_t kV306 = 0xB9;
constexpr uint32_t kFirst = 0xB2;
constexpr uint32_t N_ = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------
// Feature format 3 under FMD 4: P0 from block 2 (blocks 0, 1 unprogrammed),
// the list page in P1's first block, a block table in P2, the file system
// of 4 image blocks from logical 12 with its pattern block at logical 16
// and the map table in image block 17.

std::vector<WPart> Format3Parts() { return {{2, 3, 0, 0}, {5, 2, 0, 0}, {7, 3, 0x01, 0}}; }

class Format3 : public WctJob {
protected:
    Wct w_;
    std::vector<uint32_t> seq_ = {0, 1, 2, 3};  // the file-system block sequence
    // settings may change the job's settings before the host takes them.
    void Prepare(uint32_t id = kV306, const std::function<void()>& settings = nullptr) {
        w_.feature = 3;
        w_.fs = true;
        w_.fsL = 12;
        w_.fsP = 12;
        w_.mapOffset = uint32_t(Off(17));
        Settings(id, w_, Format3Parts());
        if (settings) settings();
        StartImage(18, [&](Bytes& img) {
            Put32(img, Off(17), uint32_t(seq_.size()));
            for (uint32_t i = 0; i < seq_.size(); ++i) Put32(img, Off(17) + 4 + 4 * i, seq_[i]);
        });
    }
    void Go(uint32_t id = kV306) {
        Prepare(id);
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
    }
};

// A sequence number the regions cannot hold: refused from the image when
// it lies beyond all regions, a socket failure when that socket's bad
// blocks make the regions too small for it.
TEST_F(Format3, SequenceNumbersBeyondTheRegions) {
    seq_ = {0, 1, 2, 244};
    Prepare();
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "File system block table entry beyond the file-system area.");

    TearDown();
    SetUp();
    seq_ = {0, 1, 2, 243};
    Bad(1, {20});
    Go();
    EXPECT_TRUE(pcbtest::LogHas(*host_, "FS Image does not fit the FS area on DUT3 \n"));
    EXPECT_TRUE(pcbtest::Reported(*host_, 1u << 1));
    EXPECT_EQ(host_->failReports().size(), 1u);
    ProgramVerify();
    EXPECT_TRUE(Holds(0, 16, 15));
}

TEST_F(Format3, CodePagesPatternBlocksAndFileSystemPerSocket) {
    Bad(1, {1, 13});  // a code block and a file-system block
    Bad(2, {12});     // the region's first block
    Bad(3, {2, 5});
    Go();
    ProgramVerify();
    struct Expect {
        uint32_t code[10];  // logical 2..11
        uint32_t pattern, patternValue, fs[4];
    };
    const Expect ex[4] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 12, 12, {13, 14, 15, 16}},
        {{0, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 12, 13, {14, 15, 16, 17}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 13, 13, {14, 15, 16, 17}},
        {{0, 1, 3, 4, 6, 7, 8, 9, 10, 11}, 12, 12, {13, 14, 15, 16}},
    };
    for (int s = 0; s < 4; ++s) {
        const Expect& e = ex[s];
        auto map = [&](uint32_t L) { return e.code[L - 2]; };
        const std::string at = "socket " + std::to_string(s) + " ";
        // Blocks of plain image data.
        for (uint32_t L : {3u, 4u, 6u, 8u, 9u}) EXPECT_TRUE(Holds(s, map(L), L)) << at << L;
        for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(Holds(s, e.fs[i], 12 + i)) << at << "fs " << i;
        // The gap behind P2's data is mapped but not programmed.
        EXPECT_TRUE(AllFF(Page(s, map(10), 0), 0, PageBytes())) << at;
        EXPECT_TRUE(AllFF(Page(s, map(11), 3), 0, PageBytes())) << at;

        // Boot header: logical 3 and 4 lie below P1, 5..8 do not.
        const Bytes boot = Page(s, map(2), 0), bootImg = ImagePage(2, 0);
        std::vector<std::pair<size_t, size_t>> f;
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(Le16(boot, 64 * r + 50), map(3)) << at;
            EXPECT_EQ(Le16(boot, 64 * r + 52), map(4)) << at;
            for (int j = 2; j < 6; ++j) EXPECT_EQ(Le16(boot, 64 * r + 50 + 2 * j), 0) << at;
            f.push_back({64u * r + 50, 12});
        }
        EXPECT_TRUE(MainSameExcept(boot, bootImg, f)) << at;
        NormalSpare1(boot, bootImg, at + "boot");
        for (uint32_t p = 1; p < 4; ++p) EXPECT_EQ(Page(s, map(2), p), ImagePage(2, p)) << at;

        // List page: the last page of P1's first block.
        const Bytes list = Page(s, map(5), 3), listImg = ImagePage(5, 3);
        EXPECT_EQ(Le32(list, 8), map(5)) << at;
        EXPECT_EQ(Sub(list, 12, 4), Sub(listImg, 12, 4)) << at;
        EXPECT_EQ(Le32(list, 16 + 8), map(7)) << at;
        EXPECT_EQ(Sub(list, 16 + 12, 4), (Bytes{'E', 'N', 'F', 'B'})) << at;
        for (int k = 2; k < 10; ++k) {
            EXPECT_EQ(Le32(list, 16 * k + 8), 0u) << at << k;
            EXPECT_EQ(Sub(list, 16 * k + 12, 4), Sub(listImg, 16 * k + 12, 4)) << at << k;
        }
        EXPECT_EQ(Le32(list, 160), 2u) << at;
        f.clear();
        for (int k = 0; k < 10; ++k) f.push_back({16u * k + 8, 8});
        f.push_back({160, 4});
        EXPECT_TRUE(MainSameExcept(list, listImg, f)) << at;
        NormalSpare1(list, listImg, at + "list");
        EXPECT_EQ(Page(s, map(5), 0), ImagePage(5, 0)) << at;

        // P2's block table: logical 8, 9 and 10; page 1 is the image's.
        const Bytes tab = Page(s, map(7), 0), tabImg = ImagePage(7, 0);
        for (uint32_t g = 0; g < 3; ++g) EXPECT_EQ(Le32(tab, 4 * g), map(8 + g)) << at;
        EXPECT_TRUE(MainSameExcept(tab, tabImg, {{0, 12}})) << at;
        NormalSpare1(tab, tabImg, at + "table");
        EXPECT_EQ(Page(s, map(7), 1), ImagePage(7, 1)) << at;

        // Pattern page: the page that ends at the map table, with the
        // region's bad blocks + 12 at main bytes 64 and 320.
        const Bytes pat = Page(s, e.pattern, 0), tmpl = ImagePage(16, 3);
        EXPECT_EQ(Le32(pat, 64), e.patternValue) << at;
        EXPECT_EQ(Le32(pat, 320), e.patternValue) << at;
        EXPECT_TRUE(MainSameExcept(pat, tmpl, {{64, 4}, {320, 4}})) << at;
        FsSpare1(pat, tmpl, &e.patternValue, at + "pattern");
        for (uint32_t p = 1; p < 4; ++p) EXPECT_EQ(Page(s, e.pattern, p), ImagePage(16, p)) << at;
    }
    // Blocks 0, 1 and the map-table block go nowhere: the last block, where
    // unmapped logical blocks translate, stays erased.
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(AllFF(Page(s, dev_.blocks - 1, 0), 0, PageBytes()));
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

// A 16-bit device whose image holds each word high byte first: the scheme
// reads the map table and writes every field and code in the target's byte
// order, and the device gets the words back in the image's order.
TEST_F(Format3, SixteenBitDeviceFieldsInTheTargetsByteOrder) {
    dev_.busWidth = 16;
    Bad(1, {1, 13});
    w_.feature = 3;
    w_.fs = true;
    w_.fsL = 12;
    w_.fsP = 12;
    w_.mapOffset = uint32_t(Off(17));
    Settings(kV306, w_, Format3Parts());
    auto put = [](Bytes& img, size_t at, uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        img[at] = b[1], img[at + 1] = b[0], img[at + 2] = b[3], img[at + 3] = b[2];
    };
    Up(18, [&](Bytes& img) {
        put(img, Off(17), 4);
        for (uint32_t i = 0; i < 4; ++i) put(img, Off(17) + 4 + 4 * i, i);
    });
    ProgramVerify();
    const uint32_t code[2][10] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    const uint32_t fs[2][4] = {{13, 14, 15, 16}, {14, 15, 16, 17}};
    const uint32_t value[2] = {12, 13};
    for (int s = 0; s < 4; ++s) {
        const int k = s == 1 ? 1 : 0;
        auto map = [&](uint32_t L) { return code[k][L - 2]; };
        const std::string at = "socket " + std::to_string(s) + " ";
        auto target = [&](const Bytes& b) { return pcbtest::Stored(b, true); };
        for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(Holds(s, fs[k][i], 12 + i)) << at << i;
        const Bytes boot = target(Page(s, map(2), 0)), bootImg = target(ImagePage(2, 0));
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(Le16(boot, 64 * r + 50), map(3)) << at;
            EXPECT_EQ(Le16(boot, 64 * r + 52), map(4)) << at;
        }
        NormalSpare1(boot, bootImg, at + "boot");
        const Bytes list = target(Page(s, map(5), 3));
        EXPECT_EQ(Le32(list, 8), map(5)) << at;
        EXPECT_EQ(Sub(list, 16 + 12, 4), (Bytes{'E', 'N', 'F', 'B'})) << at;
        EXPECT_EQ(Le32(list, 160), 2u) << at;
        const Bytes pat = target(Page(s, 12, 0)), tmpl = target(ImagePage(16, 3));
        EXPECT_EQ(Le32(pat, 64), value[k]) << at;
        EXPECT_EQ(Le32(pat, 320), value[k]) << at;
        EXPECT_TRUE(MainSameExcept(pat, tmpl, {{64, 4}, {320, 4}})) << at;
        FsSpare1(pat, tmpl, &value[k], at + "pattern");
    }
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

// ---------------------------------------------------------------------------
// Feature format 2: the FOTA block is P1's first block; P2 keeps 8
// physical blocks, so P3 starts 8 blocks behind P2's physical start; the
// pages get spare layout 2.

TEST_F(WctJob, Format2FotaPagesReservedBlocksAndSpareLayout2) {
    Wct w;
    w.feature = 2;
    w.ecc = 2;
    Settings(kV306, w, {{0, 2, 0, 0}, {2, 1, 0, 0}, {3, 2, 0x02, 8}, {5, 3, 0x01, 0}});
    Bad(1, {1, 4, 14});
    Up(8, nullptr);
    ProgramVerify();
    const uint32_t maps[2][8] = {{0, 1, 2, 3, 4, 11, 12, 13}, {0, 2, 3, 5, 6, 13, 15, 16}};
    for (int s = 0; s < 4; ++s) {
        const uint32_t* m = maps[s == 1 ? 1 : 0];
        const std::string at = "socket " + std::to_string(s) + " ";
        for (uint32_t L : {1u, 4u, 6u, 7u}) EXPECT_TRUE(Holds(s, m[L], L)) << at << L;
        // Boot header: logical 1 lies below P1.
        const Bytes boot = Page(s, m[0], 0), bootImg = ImagePage(0, 0);
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(Le16(boot, 64 * r + 50), m[1]) << at;
            for (int j = 1; j < 6; ++j) EXPECT_EQ(Le16(boot, 64 * r + 50 + 2 * j), 0) << at;
        }
        NormalSpare2(boot, bootImg, at + "boot");

        // FOTA header: the magic, the image's spare bytes.
        const Bytes hdr = Page(s, m[2], 0), hdrImg = ImagePage(2, 0);
        const char magic[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
        EXPECT_EQ(Sub(hdr, 0, 31), Bytes(magic, magic + 31)) << at;
        EXPECT_EQ(Sub(hdr, 31, hdr.size() - 31), Sub(hdrImg, 31, hdrImg.size() - 31)) << at;

        // Space page: records of P2 (its end by Max Blks) and P3, count 2.
        const Bytes sp = Page(s, m[2], 1), spImg = ImagePage(2, 1);
        EXPECT_EQ(Sub(sp, 0, 4), Sub(spImg, 0, 4)) << at;
        EXPECT_EQ(Le32(sp, 4), 2u) << at;
        const uint32_t rec[6] = {m[3], m[4], m[3] + 7, m[5], m[7], m[7]};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(Le32(sp, 8 + 4 * k), rec[k]) << at << k;
        for (size_t b = 8 + 24; b < 128; ++b) EXPECT_EQ(sp[b], 0) << at << b;
        EXPECT_TRUE(AllFF(sp, 128, 144)) << at;
        for (size_t b = 144; b < 268; ++b) EXPECT_EQ(sp[b], 0) << at << b;
        uint32_t sum = 0;
        for (int k = 0; k < 67; ++k) sum += Le32(sp, 4 * k);
        EXPECT_EQ(Le32(sp, 268), sum) << at;
        EXPECT_TRUE(MainSameExcept(sp, spImg, {{4, 268}})) << at;
        NormalSpare2(sp, spImg, at + "space");

        // List page: P2 "RESB", P3 "ENFB", zeros behind, count 2.
        const Bytes list = Page(s, m[2], 2), listImg = ImagePage(2, 2);
        EXPECT_EQ(Le32(list, 8), m[3]) << at;
        EXPECT_EQ(Sub(list, 12, 4), (Bytes{'R', 'E', 'S', 'B'})) << at;
        EXPECT_EQ(Le32(list, 24), m[5]) << at;
        EXPECT_EQ(Sub(list, 28, 4), (Bytes{'E', 'N', 'F', 'B'})) << at;
        for (int k = 2; k < 10; ++k) EXPECT_EQ(Le32(list, 16 * k + 8), 0u) << at << k;
        EXPECT_EQ(Le32(list, 160), 2u) << at;
        NormalSpare2(list, listImg, at + "list");
        EXPECT_EQ(Page(s, m[2], 3), ImagePage(2, 3)) << at;

        // P3's table lists logical 6, 7 and 8 (the last one unmapped).
        const Bytes tab = Page(s, m[5], 0);
        EXPECT_EQ(Le32(tab, 0), m[6]) << at;
        EXPECT_EQ(Le32(tab, 4), m[7]) << at;
        EXPECT_EQ(Le32(tab, 8), 0xFFFFFFFFu) << at;
        NormalSpare2(tab, ImagePage(5, 0), at + "table");
        // P2's first block has no table (attribute 0x02).
        EXPECT_TRUE(Holds(s, m[3], 3)) << at;
    }
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

// ---------------------------------------------------------------------------
// Feature format 1 under FMD 4 without a file system: the blocks from P3 on
// lie five good blocks further than the first code block's skip gives (the
// FOTA super-block area), P5 (the first from P4 on with Max Blks) follows
// P4's last block, P6 starts 6 blocks behind P5's physical start; every
// page carries physical blocks.  Maps worked out by hand per socket.

TEST_F(WctJob, Format1UnderFmd4FotaGapReservePlacementAndPhysicalValues) {
    Wct w;
    w.feature = 1;
    w.exBlock = 1 | (2u << 16);
    w.exAddr = 2 * 2048 + 100;  // page 2, inside the page
    Settings(kV306, w,
             {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 1, 0, 0}, {6, 2, 0, 0}, {8, 2, 0x01, 0}, {10, 2, 0, 6}, {12, 2, 0x01, 0}});
    Bad(1, {2, 9});
    Bad(2, {7});
    Bad(3, {15, 21});
    Up(14, nullptr);
    ProgramVerify();
    // Logical 1..13 -> physical.
    const uint32_t maps[4][14] = {
        {N_, 0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 20, 21},
        {N_, 0, 1, 3, 4, 5, 12, 13, 14, 15, 16, 17, 22, 23},
        {N_, 0, 1, 2, 3, 4, 11, 12, 13, 14, 15, 16, 21, 22},
        {N_, 0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 16, 20, 22},
    };
    for (int s = 0; s < 4; ++s) {
        const uint32_t* m = maps[s];
        const std::string at = "socket " + std::to_string(s) + " ";
        for (uint32_t L : {3u, 4u, 6u, 7u, 9u, 10u, 11u, 13u}) EXPECT_TRUE(Holds(s, m[L], L)) << at << L;

        // Ex-headers of blocks 1 and 2: P1's physical blocks 3 and 4.
        for (uint32_t b : {1u, 2u}) {
            Bytes ex = Sub(ImagePage(b, 2), 100, 128);
            Put32(ex, 32, m[3]);
            Put32(ex, 40, m[4]);
            Put32(ex, 108, m[4]);
            const Bytes got = Page(s, m[b], 2);
            EXPECT_EQ(Sub(got, 100, 128), ex) << at << b;
            EXPECT_TRUE(MainSameExcept(got, ImagePage(b, 2), {{100, 128}})) << at << b;
            NormalSpare1(got, ImagePage(b, 2), at + "ex");
            if (b == 1) {
                uint32_t x = 0;
                for (int k = 0; k < 32; ++k) x ^= Le32(ex, 4 * k);
                const Bytes boot = Page(s, m[1], 0), bootImg = ImagePage(1, 0);
                for (int r = 0; r < 8; ++r) {
                    EXPECT_EQ(Le32(boot, 64 * r + 24), Le32(bootImg, 64 * r + 24) ^ x) << at;
                    EXPECT_EQ(Le16(boot, 64 * r + 50), m[2]) << at;
                    for (int j = 1; j < 6; ++j) EXPECT_EQ(Le16(boot, 64 * r + 50 + 2 * j), 0) << at;
                }
            }
        }

        // FOTA block P2: space records of P3..P6 (P5's end by its Max
        // Blks), count C - 3; list entries of P2..P11, count C - 2.
        const Bytes sp = Page(s, m[5], 1);
        EXPECT_EQ(Le32(sp, 4), 4u) << at;
        const uint32_t rec[12] = {m[6], m[7], m[7], m[8], m[9], m[9], m[10], m[11], m[10] + 5, m[12], m[13], m[13]};
        for (int k = 0; k < 12; ++k) EXPECT_EQ(Le32(sp, 8 + 4 * k), rec[k]) << at << k;
        for (size_t b = 56; b < 128; ++b) EXPECT_EQ(sp[b], 0) << at << b;
        EXPECT_TRUE(AllFF(sp, 128, 144)) << at;
        uint32_t sum = 0;
        for (int k = 0; k < 67; ++k) sum += Le32(sp, 4 * k);
        EXPECT_EQ(Le32(sp, 268), sum) << at;

        const Bytes list = Page(s, m[5], 2), listImg = ImagePage(5, 2);
        const uint32_t blocks[10] = {0, m[6], m[8], m[10], m[12], 0, 0, 0, 0, 0};
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(Le32(list, 16 * k + 8), blocks[k]) << at << k;
            if (k == 2 || k == 4)
                EXPECT_EQ(Sub(list, 16 * k + 12, 4), (Bytes{'E', 'N', 'F', 'B'})) << at << k;
            else
                EXPECT_EQ(Sub(list, 16 * k + 12, 4), Sub(listImg, 16 * k + 12, 4)) << at << k;
        }
        EXPECT_EQ(Le32(list, 160), 5u) << at;

        // Block tables of P4 and P6 (its second entry the unmapped 14).
        const Bytes t4 = Page(s, m[8], 0), t6 = Page(s, m[12], 0);
        EXPECT_EQ(Le32(t4, 0), m[9]) << at;
        EXPECT_EQ(Le32(t4, 4), m[10]) << at;
        EXPECT_EQ(Le32(t6, 0), m[13]) << at;
        EXPECT_EQ(Le32(t6, 4), 0xFFFFFFFFu) << at;
        EXPECT_TRUE(MainSameExcept(t6, ImagePage(12, 0), {{0, 8}})) << at;
        NormalSpare1(t6, ImagePage(12, 0), at + "table6");
    }
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

// The second ex-header block lies beyond the image: nothing of it is
// programmed, so nothing of it is read; the first block's ex-header and
// the boot header's check word are made as usual.
class SecondExHeaderBeyondImage : public WctJob, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(SecondExHeaderBeyondImage, JobRuns) {
    Wct w;
    w.feature = 1;
    w.exBlock = 1 | (40u << 16);
    w.exAddr = 2 * 2048 + 100;
    Settings(GetParam(), w, {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 1, 0, 0}});
    Bad(2, {2});
    StartImage(6, nullptr);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    ProgramVerify();
    for (int s = 0; s < 4; ++s) {
        const uint32_t p3 = s == 2 ? 3 : 2, p4 = s == 2 ? 4 : 3;
        const std::string at = "socket " + std::to_string(s) + " ";
        Bytes ex = Sub(ImagePage(1, 2), 100, 128);
        Put32(ex, 32, p3);
        Put32(ex, 40, p4);
        Put32(ex, 108, p4);
        const Bytes got = Page(s, 0, 2);
        EXPECT_EQ(Sub(got, 100, 128), ex) << at;
        EXPECT_TRUE(MainSameExcept(got, ImagePage(1, 2), {{100, 128}})) << at;
        uint32_t x = 0;
        for (int k = 0; k < 32; ++k) x ^= Le32(ex, 4 * k);
        const Bytes boot = Page(s, 0, 0), bootImg = ImagePage(1, 0);
        for (int r = 0; r < 8; ++r) EXPECT_EQ(Le32(boot, 64 * r + 24), Le32(bootImg, 64 * r + 24) ^ x) << at;
    }
    EXPECT_TRUE(host_->failReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Both, SecondExHeaderBeyondImage, ::testing::Values(kV306, kFirst));

// A 16-bit device whose image holds each word high byte first, with the
// ex-header at an odd address across a page end: its 128 bytes are the
// target's bytes from that address, so every byte around the rewritten
// fields stays the image's and the boot header's check word covers them.
class OddExHeaderOn16Bit : public WctJob, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(OddExHeaderOn16Bit, TargetBytesKept) {
    dev_.busWidth = 16;
    const uint32_t o = 2048 - 51;  // 51 bytes in page 1, 77 in page 2
    Wct w;
    w.feature = 1;
    w.exBlock = 1 | (2u << 16);
    w.exAddr = 2048 + o;
    Settings(GetParam(), w, {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 1, 0, 0}});
    Bad(2, {2});
    StartImage(6, nullptr);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    ProgramVerify();
    auto target = [](const Bytes& b) { return pcbtest::Stored(b, true); };
    auto imageEx = [&](uint32_t block) {
        Bytes ex = Sub(target(ImagePage(block, 1)), o, 51);
        const Bytes tail = Sub(target(ImagePage(block, 2)), 0, 77);
        ex.insert(ex.end(), tail.begin(), tail.end());
        return ex;
    };
    for (int s = 0; s < 4; ++s) {
        const uint32_t p3 = s == 2 ? 3 : 2, p4 = s == 2 ? 4 : 3;
        const std::string at = "socket " + std::to_string(s) + " ";
        auto fields = [&](Bytes ex) {
            Put32(ex, 32, p3);
            Put32(ex, 40, p4);
            Put32(ex, 108, p4);
            return ex;
        };
        const Bytes ex1 = fields(imageEx(1));
        // Block 2: its own bytes (V306) or block 1's copy (first version).
        const Bytes ex2 = GetParam() == kV306 ? fields(imageEx(2)) : ex1;
        const Bytes exs[2] = {ex1, ex2};
        for (uint32_t b = 1; b <= 2; ++b) {
            const Bytes& ex = exs[b - 1];
            const uint32_t phys = b - 1;  // logical 1, 2 on blocks 0, 1 everywhere
            const Bytes g1 = target(Page(s, phys, 1)), g2 = target(Page(s, phys, 2));
            EXPECT_EQ(Sub(g1, o, 51), Sub(ex, 0, 51)) << at << b;
            EXPECT_EQ(Sub(g2, 0, 77), Sub(ex, 51, 77)) << at << b;
            EXPECT_TRUE(MainSameExcept(g1, target(ImagePage(b, 1)), {{o, 51}})) << at << b;
            EXPECT_TRUE(MainSameExcept(g2, target(ImagePage(b, 2)), {{0, 77}})) << at << b;
            NormalSpare1(g1, target(ImagePage(b, 1)), at + "ex1 ");
            NormalSpare1(g2, target(ImagePage(b, 2)), at + "ex2 ");
        }
        uint32_t x = 0;
        for (int k = 0; k < 32; ++k) x ^= Le32(ex1, 4 * k);
        const Bytes boot = target(Page(s, 0, 0)), bootImg = target(ImagePage(1, 0));
        for (int r = 0; r < 8; ++r) EXPECT_EQ(Le32(boot, 64 * r + 24), Le32(bootImg, 64 * r + 24) ^ x) << at;
    }
    EXPECT_TRUE(host_->failReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Both, OddExHeaderOn16Bit, ::testing::Values(kV306, kFirst));

// ---------------------------------------------------------------------------
// Feature format 1 under FMD 5.  Block 0 holds the map table (entry n names
// physical block n + 1; it starts 8 bytes before the end of page 0's main
// area, so entries from 1 on lie behind page 0's spare area).  P0 1..2
// holds the ex-header in both blocks across pages 1 and 2; P2 (block 5) is
// the FOTA block; P3 the U-Image; P4 a block table from page 1 and its
// start in list entry 0, 6 reserved blocks; P5 the B-Image, rotated; P6 the
// file system: one region from logical 13 (header block), its mapping-table
// block 14, data 15..18 listed as blocks 40..43.

constexpr uint32_t kMapAt = 2040;
constexpr uint32_t kExAddr = 2048 + 1948;
constexpr uint32_t kTableSize = 2048 + 32;

std::vector<WPart> Format1Parts(uint32_t uAttr = 0x10, uint32_t bAttr = 0xC0) {
    return {{1, 2, 0, 0},      {3, 2, 0, 0},     {5, 1, 0, 0},    {6, 2, uAttr, 0},
            {8, 3, 0x29, 6},   {11, 2, bAttr, 0}, {13, 6, 0x04, 0}};
}

class Format1 : public WctJob {
protected:
    static void PutTableEntry(Bytes& img, uint32_t n, uint32_t v) {
        const uint32_t o = kMapAt + 4 + 4 * n;
        Put32(img, o + (o / 2048) * 64, v);
    }
    uint32_t tableBase_ = 1;  // map-table entry n names block n + tableBase_
    // A 16-bit device whose image holds each word high byte first: the
    // image is composed in the target's byte order and then exchanged, and
    // the pages below are looked at in the target's byte order.
    bool target16_ = false;
    Bytes Page(int socket, uint32_t block, uint32_t page) const {
        return pcbtest::Stored(WctJob::Page(socket, block, page), target16_);
    }
    Bytes ImagePage(uint32_t block, uint32_t page) const {
        return pcbtest::Stored(WctJob::ImagePage(block, page), target16_);
    }
    void Fmd5Job();
    void Go(uint32_t id, const std::vector<WPart>& parts) {
        Wct w;
        w.fmd = 0x500;
        w.feature = 1;
        w.mapOffset = kMapAt;
        w.exBlock = 1 | (2u << 16);
        w.exAddr = kExAddr;
        Settings(id, w, parts);
        Up(19, [&](Bytes& img) {
            for (uint32_t n = 0; n < 48; ++n) PutTableEntry(img, n, n + tableBase_);
            const size_t h = Off(13);
            const uint32_t words[12] = {1, 2, 12, 4, 0, 8, 0, kTableSize, 0, 0, 0, 0};
            for (int k = 0; k < 12; ++k) Put32(img, h + 4 * k, words[k]);
            for (uint32_t i = 0; i < 12; ++i) Put32(img, h + 48 + 4 * i, ((40 + i) << 8) | (i & 1));
            img = pcbtest::Stored(img, target16_);
        });
    }
    // The image's ex-header of a block with the blocks of P1 written in.
    Bytes ExHeader(uint32_t block, uint32_t v3, uint32_t v4) const {
        Bytes ex = Sub(ImagePage(block, 1), 1948, 100);
        const Bytes tail = Sub(ImagePage(block, 2), 0, 28);
        ex.insert(ex.end(), tail.begin(), tail.end());
        Put32(ex, 32, v3);
        Put32(ex, 40, v4);
        Put32(ex, 108, v4);
        return ex;
    }
    void ExpectExHeaderPages(int s, uint32_t phys, uint32_t block, const Bytes& ex, const std::string& at) {
        const Bytes p1 = Page(s, phys, 1), p2 = Page(s, phys, 2);
        EXPECT_EQ(Sub(p1, 1948, 100), Sub(ex, 0, 100)) << at;
        EXPECT_EQ(Sub(p2, 0, 28), Sub(ex, 100, 28)) << at;
        EXPECT_TRUE(MainSameExcept(p1, ImagePage(block, 1), {{1948, 100}})) << at;
        EXPECT_TRUE(MainSameExcept(p2, ImagePage(block, 2), {{0, 28}})) << at;
        NormalSpare1(p1, ImagePage(block, 1), at + "ex1");
        NormalSpare1(p2, ImagePage(block, 2), at + "ex2");
        EXPECT_EQ(Page(s, phys, 3), ImagePage(block, 3)) << at;
    }
    static uint32_t Xor(const Bytes& ex) {
        uint32_t x = 0;
        for (int k = 0; k < 32; ++k) x ^= Le32(ex, 4 * k);
        return x;
    }
};

class Format1Both : public Format1, public ::testing::WithParamInterface<uint32_t> {};

struct F1Expect {
    uint32_t phys[19];  // logical -> physical (0xFFFFFFFF: none)
    uint32_t idx[13];   // logical -> map-table index of the code blocks
    uint32_t fs[4];     // data blocks 15..18
    // mapping-table page values: (table byte, u16) written on this socket
    std::vector<std::pair<uint32_t, uint16_t>> table;
};

// Feature format 1 / FMD 5 job of the Format1 layout, checked per socket.
void Format1::Fmd5Job() {
    Bad(1, {3});       // a code block that the map table lists
    Bad(2, {41});      // data block 1 (group 1): entry 9, row 4
    Bad(3, {41, 43});  // data blocks 1 and 3 (group 1): rows 4 and 5
    Go(kV306, Format1Parts());
    ProgramVerify();
    const F1Expect code0 = {{N_, 0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 19, 18, N_, 50, 40, 41, 42, 43},
                            {N_, N_, N_, 1, 2, 3, 9, 10, 11, 12, 13, 18, 17},
                            {40, 41, 42, 43},
                            {}};
    F1Expect ex[4] = {code0,
                      {{N_, 0, 1, 2, 4, 5, 11, 12, 13, 14, 15, 20, 19, N_, 50, 40, 41, 42, 43},
                       {N_, N_, N_, 1, 3, 4, 10, 11, 12, 13, 14, 19, 18},
                       {40, 41, 42, 43},
                       {}},
                      code0,
                      code0};
    ex[2].fs[1] = 49;
    ex[2].table = {{2, 4}, {kTableSize - 16 + 2, 5}};
    ex[3].fs[1] = 49;
    ex[3].fs[3] = 51;
    ex[3].table = {{2, 4}, {6, 5}, {kTableSize - 16 + 2, 6}};

    for (int s = 0; s < 4; ++s) {
        const F1Expect& e = ex[s];
        const uint32_t* m = e.phys;
        auto idx = [&](uint32_t L) { return e.idx[L]; };
        const std::string at = "socket " + std::to_string(s) + " ";
        for (uint32_t L : {3u, 4u, 6u, 7u, 9u, 10u, 12u}) EXPECT_TRUE(Holds(s, m[L], L)) << at << L;
        for (uint32_t k = 0; k < 4; ++k) EXPECT_TRUE(Holds(s, e.fs[k], 15 + k)) << at << "fs " << k;

        // Ex-headers: MTK map-table indices of P1's blocks, each block
        // around its own image bytes.
        const Bytes ex1 = ExHeader(1, idx(3), idx(4)), ex2 = ExHeader(2, idx(3), idx(4));
        ExpectExHeaderPages(s, m[1], 1, ex1, at + "block 1 ");
        ExpectExHeaderPages(s, m[2], 2, ex2, at + "block 2 ");

        // Boot header: physical block of logical 2, check word XOR the
        // ex-header of block 1.
        const Bytes boot = Page(s, m[1], 0), bootImg = ImagePage(1, 0);
        std::vector<std::pair<size_t, size_t>> f;
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(Le32(boot, 64 * r + 24), Le32(bootImg, 64 * r + 24) ^ Xor(ex1)) << at;
            EXPECT_EQ(Le16(boot, 64 * r + 50), m[2]) << at;
            for (int j = 1; j < 6; ++j) EXPECT_EQ(Le16(boot, 64 * r + 50 + 2 * j), 0) << at;
            f.push_back({64u * r + 24, 4});
            f.push_back({64u * r + 50, 12});
        }
        EXPECT_TRUE(MainSameExcept(boot, bootImg, f)) << at;
        NormalSpare1(boot, bootImg, at + "boot");

        // FOTA block (P2): magic, space page, list page.
        const char magic[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
        EXPECT_EQ(Sub(Page(s, m[5], 0), 0, 31), Bytes(magic, magic + 31)) << at;
        const Bytes sp = Page(s, m[5], 1), spImg = ImagePage(5, 1);
        EXPECT_EQ(Le32(sp, 4), 1u) << at;  // C - 3, less the B-Image and the U-Image
        for (size_t b = 8; b < 20; ++b) EXPECT_EQ(sp[b], 0) << at << " U record " << b;
        EXPECT_EQ(Le32(sp, 20), idx(8)) << at;
        EXPECT_EQ(Le32(sp, 24), idx(10)) << at;
        EXPECT_EQ(Le32(sp, 28), idx(8) + 5) << at;
        for (size_t b = 32; b < 128; ++b) EXPECT_EQ(sp[b], 0) << at << b;
        EXPECT_EQ(Le32(sp, 128), idx(6)) << at;
        EXPECT_EQ(Le32(sp, 132), idx(7)) << at;
        EXPECT_EQ(Le32(sp, 136), idx(11)) << at;
        EXPECT_EQ(Le32(sp, 140), idx(12)) << at;
        uint32_t sum = 0;
        for (int k = 0; k < 67; ++k) sum += Le32(sp, 4 * k);
        EXPECT_EQ(Le32(sp, 268), sum) << at;
        NormalSpare1(sp, spImg, at + "space");

        const Bytes list = Page(s, m[5], 2), listImg = ImagePage(5, 2);
        EXPECT_EQ(Le32(list, 8), idx(8)) << at;  // entry 0 zeroed, then P4's 0x08
        EXPECT_EQ(Sub(list, 12, 4), Sub(listImg, 12, 4)) << at;
        EXPECT_EQ(Sub(list, 16, 16), Sub(listImg, 16, 16)) << at;  // the U-Image's entry
        EXPECT_EQ(Le32(list, 32 + 8), idx(8)) << at;
        EXPECT_EQ(Sub(list, 32 + 12, 4), (Bytes{'E', 'N', 'F', 'B'})) << at;
        for (int k = 3; k < 10; ++k) {
            EXPECT_EQ(Le32(list, 16 * k + 8), 0u) << at << k;
            EXPECT_EQ(Sub(list, 16 * k + 12, 4), Sub(listImg, 16 * k + 12, 4)) << at << k;
        }
        EXPECT_EQ(Le32(list, 160), 2u) << at;
        NormalSpare1(list, listImg, at + "list");

        // P4's table from page 1 (0x20); P5's (0x40) on page 0, its second
        // entry the unmapped logical 13.
        EXPECT_EQ(Page(s, m[8], 0), ImagePage(8, 0)) << at;
        const Bytes t4 = Page(s, m[8], 1);
        for (uint32_t g = 0; g < 3; ++g) EXPECT_EQ(Le32(t4, 4 * g), idx(9 + g)) << at << g;
        EXPECT_TRUE(MainSameExcept(t4, ImagePage(8, 1), {{0, 12}})) << at;
        NormalSpare1(t4, ImagePage(8, 1), at + "table4");
        const Bytes t5 = Page(s, m[11], 0);
        EXPECT_EQ(Le32(t5, 0), idx(12)) << at;
        EXPECT_EQ(Le32(t5, 4), 0xFFFFFFFFu) << at;
        EXPECT_TRUE(MainSameExcept(t5, ImagePage(11, 0), {{0, 8}})) << at;
        EXPECT_EQ(Page(s, m[11], 1), ImagePage(11, 1)) << at;

        // Mapping-table block: the rows of this socket's replacements, the
        // other bytes the image's; pages from the table size on untouched.
        for (uint32_t p = 0; p < 2; ++p) {
            const Bytes got = Page(s, m[14], p), img = ImagePage(14, p);
            Bytes want = Sub(img, 0, 2048);
            for (auto& v : e.table)
                if (v.first / 2048 == p) {
                    want[v.first % 2048] = uint8_t(v.second);
                    want[v.first % 2048 + 1] = uint8_t(v.second >> 8);
                }
            EXPECT_EQ(Sub(got, 0, 2048), want) << at << p;
            FsSpare1(got, img, nullptr, at + "mapping table " + std::to_string(p));
        }
        EXPECT_EQ(Page(s, m[14], 2), ImagePage(14, 2)) << at;
    }
    // The region's header block and block 0 are not programmed.
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(AllFF(Page(s, dev_.blocks - 1, 0), 0, PageBytes()));
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(board_->TotalViolations(), 0u);
}


TEST_F(Format1, Fmd5CodeIndicesExHeaderUImageBImageAndRemapRecords) {
    Fmd5Job();
}

// The same job on a 16-bit device whose image holds each word high byte
// first: the region header, block list, map table and ex-headers are read,
// and every generated field and code written, in the target's byte order.
TEST_F(Format1, Fmd5JobOnA16BitDevice) {
    dev_.busWidth = 16;
    target16_ = true;
    Fmd5Job();
}

TEST_F(Format1, NoGoodGroup0BlockForTheMappingTableFailsThatSocket) {
    Bad(0, {50});  // the only group-0 entry above the reserve
    Go(kV306, Format1Parts());
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Found too many bad blocks on DUT4, Can not allocate FS remap block \n"));
    EXPECT_TRUE(pcbtest::Reported(*host_, 1u << 0));
    EXPECT_EQ(host_->failReports().size(), 1u);
    // The other sockets go on.
    ProgramVerify();
    EXPECT_TRUE(Holds(1, 40, 15));
}

// A map table without the first partition's last block gives no start for
// the other partitions: those sockets fail, the others go on.
TEST_F(Format1, MapTableWithoutTheFirstPartitionsLastBlock) {
    tableBase_ = 2;  // lists blocks 2 .. 49
    Bad(1, {1});     // socket 1's P0 ends on block 2, the others' on block 1
    Go(kV306, Format1Parts());
    for (int s : {0, 2, 3}) {
        char text[96];
        std::snprintf(text, sizeof text, "Map table holds no entry for block 1, on DUT%d \n", 4 - s);
        EXPECT_TRUE(pcbtest::LogHas(*host_, text)) << s;
        EXPECT_TRUE(pcbtest::Reported(*host_, uint8_t(1u << s))) << s;
    }
    EXPECT_FALSE(pcbtest::Reported(*host_, 1u << 1));
    ProgramVerify();
    // P1 from entry 1 on: blocks 3 and 4.
    EXPECT_TRUE(Holds(1, 3, 3));
    EXPECT_TRUE(Holds(1, 4, 4));
}

// ---------------------------------------------------------------------------
// Settings and image errors end the job from Initialize.

struct SettingCase {
    const char* what;
    uint32_t feature;
    std::vector<WPart> parts;
    std::function<void(WctJob*)> change;
    const char* text;  // null: accepted
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.what; }

class WctSettings : public WctJob, public ::testing::WithParamInterface<SettingCase> {
public:
    void Change(const std::string& k) { setup_.values.erase(k); }
};

TEST_P(WctSettings, Refused) {
    const SettingCase& c = GetParam();
    Wct w;
    w.feature = c.feature;
    Settings(kV306, w, c.parts);
    if (c.change) c.change(this);
    StartImage(4, nullptr);
    if (!c.text) {
        MustRun([&] { alg_->Initialize(); });
        return;
    }
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
}

const std::vector<WPart> kTwo = {{0, 1, 0, 0}, {1, 1, 0, 0}};
const std::vector<WPart> kThree = {{0, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}};

INSTANTIATE_TEST_SUITE_P(
    V306, WctSettings,
    ::testing::Values(
        SettingCase{"no Max Partitions", 3, kTwo,
                    [](WctJob* j) { static_cast<WctSettings*>(j)->Change("Max Partitions"); },
                    "Image Error: Number of Partitions set to 0."},
        SettingCase{"start at the device end", 3, {{0, 1, 0, 0}, {64, 0, 0, 0}}, nullptr, nullptr},
        SettingCase{"start beyond the device", 3, {{0, 1, 0, 0}, {65, 0, 0, 0}}, nullptr,
                    "Partition Address exceeds device size."},
        SettingCase{"unused start", 3, {{0, 1, 0, 0}, {0xFFFFFFFFu, 0, 0, 0}}, nullptr, nullptr},
        SettingCase{"B-Image before the last", 1, {{0, 1, 0, 0}, {1, 1, 0x80, 0}, {2, 1, 0x80, 0}}, nullptr,
                    "B-Image is not the last code image"},
        SettingCase{"U-Image without a last B-Image", 1, {{0, 1, 0, 0}, {1, 1, 0x10, 0}, {2, 1, 0, 0}}, nullptr,
                    "U-Image is not the last code image"},
        SettingCase{"U-Image before a last B-Image", 1, {{0, 1, 0, 0}, {1, 1, 0x10, 0}, {2, 1, 0x80, 0}},
                    nullptr, nullptr},
        SettingCase{"file system first", 1, {{0, 1, 0x04, 0}, {1, 1, 0, 0}}, nullptr,
                    "Image Error: no code partition before the file system."},
        SettingCase{"seventeen partitions", 3, std::vector<WPart>(17, WPart{0, 1, 0, 0}), nullptr,
                    "Image Error: Number of Partitions exceeds 16."}),
    [](const ::testing::TestParamInfo<SettingCase>& i) {
        std::string n = i.param.what;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// ---------------------------------------------------------------------------
// File-system checks at power-up (FMD 4): the bad blocks the regions can
// absorb, and a file system that starts on or before a block of the code
// area.

TEST_F(WctJob, TooManyBadBlocksInTheFileSystemAreaFailOnlyThatSocket) {
    // 242 image blocks in one region: 2 bad blocks allowed.
    dev_.blocks = 300;
    dev_.pagesPerBlock = 2;
    Wct w;
    w.feature = 3;
    w.fs = true;
    w.fsL = 4;
    w.fsP = 4;
    w.mapOffset = uint32_t(Off(247));
    Settings(kV306, w, {{0, 2, 0, 0}, {2, 2, 0, 0}});
    Bad(2, {5, 6, 7});
    Bad(1, {10, 11});
    Up(248, [&](Bytes& img) {
        Put32(img, Off(247), 242);
        for (uint32_t i = 0; i < 242; ++i) Put32(img, Off(247) + 4 + 4 * i, i);
    });
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Found too many bad blocks in FS area: 3, on DUT2, max allowed is 2 \n"));
    EXPECT_TRUE(pcbtest::Reported(*host_, 1u << 2));
    EXPECT_EQ(host_->failReports().size(), 1u);
    ProgramVerify();
    // Socket 1: pattern block 4 (value 14), image block i on the (i+1)-th
    // good block behind it.
    EXPECT_EQ(Le32(Page(1, 4, 0), 64), 14u);
    EXPECT_TRUE(Holds(1, 9, 8));
    EXPECT_TRUE(Holds(1, 12, 9));
    EXPECT_TRUE(Holds(1, 248, 4 + 241));
    EXPECT_TRUE(Holds(0, 5, 4));
    EXPECT_TRUE(Holds(3, 245, 4 + 240));
}

// Three FMD 4 regions (physical 10..265, 266..521, 522..777) and three
// file-system image blocks with sequence numbers 0, 242 and 500: the
// region of each number follows each socket's capacities, a region the
// walk jumps over still gets its pattern block, and under "ECC Version" 2
// the pattern pages get the file-system form of spare layout 2 on all four
// sectors.
TEST_F(WctJob, Fmd4RegionsFollowEachSocketsCapacityWithSpareLayout2) {
    dev_.blocks = 800;
    dev_.pagesPerBlock = 2;
    dev_.maxBad = 8;
    Wct w;
    w.feature = 3;
    w.ecc = 2;
    w.fs = true;
    w.fsL = 4;
    w.fsP = 10;
    w.fsBlocks = 768;
    w.mapOffset = uint32_t(Off(10));
    Settings(kV306, w, {{0, 2, 0, 0}, {2, 2, 0, 0}});
    Bad(1, {10, 11, 12});    // region 0 loses 3: 242 falls in region 1
    Bad(2, {266, 300});      // region 1's first block bad
    Bad(3, {522, 523, 600}); // region 2 loses 3, its first two blocks
    Up(11, [&](Bytes& img) {
        Put32(img, Off(10), 3);
        const uint32_t seq[3] = {0, 242, 500};
        for (uint32_t i = 0; i < 3; ++i) Put32(img, Off(10) + 4 + 4 * i, seq[i]);
    });
    ProgramVerify();
    struct Expect {
        uint32_t fs[3];       // logical 4, 5, 6
        uint32_t pattern[3];  // logical 7, 8, 9
        uint32_t value[3];
    };
    const Expect ex[4] = {
        {{11, 12, 523}, {10, 266, 522}, {12, 12, 12}},
        {{14, 267, 523}, {13, 266, 522}, {15, 12, 12}},
        {{11, 12, 523}, {10, 267, 522}, {12, 14, 12}},
        {{11, 12, 525}, {10, 266, 524}, {12, 12, 15}},
    };
    const Bytes tmpl = ImagePage(9, 1);  // the page that ends at the map table
    const size_t M = dev_.mainBytes;
    for (int s = 0; s < 4; ++s) {
        const Expect& e = ex[s];
        const std::string at = "socket " + std::to_string(s) + " ";
        for (uint32_t L : {1u, 3u}) EXPECT_TRUE(Holds(s, L, L)) << at << L;
        for (uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(Holds(s, e.fs[i], 4 + i)) << at << "fs " << i;
        for (uint32_t j = 0; j < 3; ++j) {
            const std::string pj = at + "pattern " + std::to_string(j) + " ";
            const Bytes pat = Page(s, e.pattern[j], 0);
            EXPECT_EQ(Le32(pat, 64), e.value[j]) << pj;
            EXPECT_EQ(Le32(pat, 320), e.value[j]) << pj;
            EXPECT_TRUE(MainSameExcept(pat, tmpl, {{64, 4}, {320, 4}})) << pj;
            for (int i = 0; i < 4; ++i) {
                const size_t sl = M + 16 * i;
                EXPECT_EQ(Sub(pat, sl, 8), Sub(tmpl, sl, 8)) << pj << i;
                EXPECT_EQ(Sub(pat, sl + 8, 3), Ref256(pat.data() + 512 * i)) << pj << i;
                EXPECT_EQ(Sub(pat, sl + 11, 3), Ref256(pat.data() + 512 * i + 256)) << pj << i;
                EXPECT_EQ(Sub(pat, sl + 14, 2), mtktest::Ref8(pat.data() + sl)) << pj << i;
            }
            EXPECT_EQ(Page(s, e.pattern[j], 1), ImagePage(7 + j, 1)) << pj;
        }
        // The code pages get the normal form.
        const Bytes boot = Page(s, 0, 0);
        EXPECT_EQ(Le16(boot, 50), 1u) << at;
        NormalSpare2(boot, ImagePage(0, 0), at + "boot");
        const Bytes list = Page(s, 2, 1);
        EXPECT_EQ(Le32(list, 8), 2u) << at;
        EXPECT_EQ(Le32(list, 160), 1u) << at;
        NormalSpare2(list, ImagePage(2, 1), at + "list");
    }
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

struct FsStartCase {
    const char* what;
    uint32_t feature;
    std::vector<WPart> parts;
    uint32_t fsL, fsP;
    std::vector<uint32_t> bad1;  // socket 1's bad blocks
    const char* text;            // the failure of socket 1 (null: none)
    bool all;                    // every socket fails
};

void PrintTo(const FsStartCase& c, std::ostream* os) { *os << c.what; }

class FsStart : public WctJob, public ::testing::WithParamInterface<FsStartCase> {};

TEST_P(FsStart, FileSystemBehindTheCodeArea) {
    const FsStartCase& c = GetParam();
    Wct w;
    w.feature = c.feature;
    w.fs = true;
    w.fsL = c.fsL;
    w.fsP = c.fsP;
    w.mapOffset = uint32_t(Off(c.fsL + 2));
    Settings(kV306, w, c.parts);
    Bad(1, c.bad1);
    StartImage(c.fsL + 3, [&](Bytes& img) {
        Put32(img, Off(c.fsL + 2), 1);
        Put32(img, Off(c.fsL + 2) + 4, 0);
    });
    MustRun([&] { alg_->Initialize(); });
    Run([&] { alg_->PowerUp(); });
    if (c.text) EXPECT_TRUE(pcbtest::LogHas(*host_, c.text));
    EXPECT_EQ(pcbtest::Reported(*host_, 1u << 1), c.text != nullptr);
    EXPECT_EQ(pcbtest::Reported(*host_, 1u << 0), c.all);
}

INSTANTIATE_TEST_SUITE_P(
    V306, FsStart,
    ::testing::Values(
        // Code logical 2..11 on blocks 0..9, on socket 1 0, 2..10.
        FsStartCase{"format3 behind the code", 3, Format3Parts(), 12, 10, {}, nullptr, false},
        FsStartCase{"format3 on the last code block", 3, Format3Parts(), 12, 10, {1},
                    "FS Image start after 10, on DUT3, currently 10 \n", false},
        FsStartCase{"format3 inside the code", 3, Format3Parts(), 12, 5, {},
                    "FS Image start after 5, on DUT3, currently 9 \n", true},
        // P3 placed 8 blocks behind P2's start: blocks 11..13, on socket 1
        // (block 12 bad) 11, 13, 14.
        FsStartCase{"format2 behind the reserve-placed partition", 2,
                    {{0, 2, 0, 0}, {2, 1, 0, 0}, {3, 2, 0, 8}, {5, 3, 0, 0}}, 8, 14, {}, nullptr, false},
        FsStartCase{"format2 inside the reserve-placed partition", 2,
                    {{0, 2, 0, 0}, {2, 1, 0, 0}, {3, 2, 0, 8}, {5, 3, 0, 0}}, 8, 14, {12},
                    "FS Image start after 14, on DUT3, currently 14 \n", false}),
    [](const ::testing::TestParamInfo<FsStartCase>& i) {
        std::string n = i.param.what;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(WctJob, Format1FileSystemUnderFmd4FailsEverySocket) {
    Wct w;
    w.feature = 1;
    Settings(kV306, w, {{0, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0x04, 0}});
    StartImage(4, nullptr);
    MustRun([&] { alg_->Initialize(); });
    Run([&] { alg_->PowerUp(); });
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Format 3 does not use FMD4x \n"));
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(pcbtest::Reported(*host_, uint8_t(1u << s))) << s;
}

// ---------------------------------------------------------------------------
// The first version: the U-Image is the last code partition and is left out
// of the list and space pages, attribute 0x40 neither rotates nor makes a
// block table, 0x80 means nothing, and both ex-header blocks carry the
// socket's copy of the first block's ex-header.

TEST_F(Format1, FirstVersionUImageLastAndOneExHeaderCopy) {
    Bad(1, {3});
    Bad(2, {41});
    Go(kFirst, Format1Parts(0x80, 0x50));
    ProgramVerify();
    const uint32_t phys[2][13] = {{N_, 0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 18, 19},
                                  {N_, 0, 1, 2, 4, 5, 11, 12, 13, 14, 15, 19, 20}};
    const uint32_t idxs[2][13] = {{N_, N_, N_, 1, 2, 3, 9, 10, 11, 12, 13, 17, 18},
                                  {N_, N_, N_, 1, 3, 4, 10, 11, 12, 13, 14, 18, 19}};
    for (int s = 0; s < 4; ++s) {
        const int k = s == 1 ? 1 : 0;
        const uint32_t* m = phys[k];
        auto idx = [&](uint32_t L) { return idxs[k][L]; };
        const std::string at = "socket " + std::to_string(s) + " ";
        for (uint32_t L : {3u, 4u, 6u, 7u, 9u, 10u, 11u, 12u}) EXPECT_TRUE(Holds(s, m[L], L)) << at << L;
        EXPECT_TRUE(Holds(s, s == 2 ? 49 : 41, 16)) << at;

        const Bytes ex = ExHeader(1, idx(3), idx(4));
        ExpectExHeaderPages(s, m[1], 1, ex, at + "block 1 ");
        ExpectExHeaderPages(s, m[2], 2, ex, at + "block 2 ");
        const Bytes boot = Page(s, m[1], 0), bootImg = ImagePage(1, 0);
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(Le32(boot, 64 * r + 24), Le32(bootImg, 64 * r + 24) ^ Xor(ex)) << at;

        const Bytes sp = Page(s, m[5], 1);
        EXPECT_EQ(Le32(sp, 4), 2u) << at;  // C - 3, less the U-Image
        const uint32_t rec[6] = {idx(6), idx(7), idx(7), idx(8), idx(10), idx(8) + 5};
        for (int j = 0; j < 6; ++j) EXPECT_EQ(Le32(sp, 8 + 4 * j), rec[j]) << at << j;
        for (size_t b = 32; b < 128; ++b) EXPECT_EQ(sp[b], 0) << at << b;
        EXPECT_EQ(Le32(sp, 128), idx(11)) << at;
        EXPECT_EQ(Le32(sp, 132), idx(12)) << at;
        EXPECT_TRUE(AllFF(sp, 136, 144)) << at;
        uint32_t sum = 0;
        for (int j = 0; j < 67; ++j) sum += Le32(sp, 4 * j);
        EXPECT_EQ(Le32(sp, 268), sum) << at;

        const Bytes list = Page(s, m[5], 2), listImg = ImagePage(5, 2);
        EXPECT_EQ(Le32(list, 8), idx(8)) << at;
        EXPECT_EQ(Le32(list, 16 + 8), idx(6)) << at;
        EXPECT_EQ(Sub(list, 16 + 12, 4), Sub(listImg, 16 + 12, 4)) << at;
        EXPECT_EQ(Le32(list, 32 + 8), idx(8)) << at;
        EXPECT_EQ(Sub(list, 32 + 12, 4), (Bytes{'E', 'N', 'F', 'B'})) << at;
        for (int j = 3; j < 10; ++j) EXPECT_EQ(Le32(list, 16 * j + 8), 0u) << at << j;
        EXPECT_EQ(Le32(list, 160), 3u) << at;  // C - 2, less the U-Image
        NormalSpare1(list, listImg, at + "list");

        const Bytes t4 = Page(s, m[8], 1);
        for (uint32_t g = 0; g < 3; ++g) EXPECT_EQ(Le32(t4, 4 * g), idx(9 + g)) << at << g;
    }
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

// The replacement records are rebuilt at every power-up: repeated power-ups
// neither fill the records (one per stored bad block) nor change the pages.
TEST_P(Format1Both, RepeatedPowerUpsKeepOnlyTheCurrentReplacements) {
    Bad(3, {41, 43});
    Go(GetParam(), Format1Parts(0, 0));
    for (int i = 0; i < 3; ++i) MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(host_->failReports().empty());
    ProgramVerify();
    const Bytes p0 = Page(3, 50, 0), p1 = Page(3, 50, 1);
    EXPECT_EQ(Le16(p0, 2), 4);
    EXPECT_EQ(Le16(p0, 6), 5);
    EXPECT_EQ(Le16(p1, kTableSize - 16 + 2 - 2048), 6);
    EXPECT_EQ(Sub(Page(0, 50, 0), 0, 2048), Sub(ImagePage(14, 0), 0, 2048));
}

INSTANTIATE_TEST_SUITE_P(Both, Format1Both, ::testing::Values(kV306, kFirst));

TEST_F(WctJob, FirstVersionUImageRule) {
    struct Case {
        std::vector<WPart> parts;
        const char* text;
    };
    const Case cases[] = {
        {{{0, 1, 0, 0}, {1, 1, 0x10, 0}, {2, 1, 0x80, 0}}, "U-Image is not the last code image"},
        {{{0, 1, 0, 0}, {1, 1, 0x10, 0}, {2, 1, 0, 0}}, "U-Image is not the last code image"},
        {{{0, 1, 0, 0}, {1, 1, 0x80, 0}, {2, 1, 0x10, 0}}, nullptr},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Wct w;
        w.feature = 1;
        Settings(kFirst, w, c.parts);
        StartImage(4, nullptr);
        if (!c.text) {
            MustRun([&] { alg_->Initialize(); });
            continue;
        }
        auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
    }
}

// "Feature set" selects the code-area layout by bits 0-1; with both clear
// (also an absent setting) no code block would be mapped and all of them
// would be programmed into the last device block.  Both schemes refuse the
// job before any device is touched.
struct FeatureCase {
    const char* what;
    uint32_t id;
    bool absent;
    uint32_t value;
    const char* text;  // null: accepted
};

void PrintTo(const FeatureCase& c, std::ostream* os) { *os << c.what; }

class FeatureSet : public Format3, public ::testing::WithParamInterface<FeatureCase> {};

TEST_P(FeatureSet, FormatZeroRefused) {
    const FeatureCase& c = GetParam();
    // The feature format 3 layout; only the setting differs.
    Prepare(c.id, [&] {
        if (c.absent)
            setup_.values.erase("Feature set");
        else
            Set("Feature set", c.value);
    });
    if (!c.text) {
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        ProgramVerify();
        for (int s = 0; s < 4; ++s) EXPECT_TRUE(Holds(s, 1, 3)) << s;
        EXPECT_TRUE(host_->failReports().empty());
        return;
    }
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Both, FeatureSet,
    ::testing::Values(FeatureCase{"v306 absent", kV306, true, 3, "Missing parameter: Feature set"},
                      FeatureCase{"v306 zero", kV306, false, 0, "Invalid setting for \"Feature set\""},
                      FeatureCase{"v306 upper bits only", kV306, false, 4, "Invalid setting for \"Feature set\""},
                      FeatureCase{"v306 format 3 with upper bits", kV306, false, 7, nullptr},
                      FeatureCase{"first absent", kFirst, true, 3, "Missing parameter: Feature set"},
                      FeatureCase{"first zero", kFirst, false, 0, "Invalid setting for \"Feature set\""},
                      FeatureCase{"first format 3", kFirst, false, 3, nullptr}),
    [](const ::testing::TestParamInfo<FeatureCase>& i) {
        std::string n = i.param.what;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace
}  // namespace wcttest
