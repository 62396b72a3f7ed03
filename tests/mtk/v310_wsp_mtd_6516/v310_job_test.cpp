// "MTK WCT/SE2/CS5 Style V310" end to end on an 8-bit device with 2048-byte
// pages and 4 pages per block: an IM file with two boot images, five code
// images (the first with the CBR, list and space pages, one with mapping
// pages, one placed first-block-last, a U-Image and a B-Image) and one
// file-system region, placed on sockets with and without bad blocks.  The
// expected blocks, positions and page words below are worked out by hand
// from the placement rules; the page codes come from the bit-serial
// reference register.
#include <algorithm>

#include "V310Ref.h"
#include "mtk/MtkFixture.h"

namespace mtk3test {
namespace {

using mtktest::Le32;
using mtktest::Put32;

constexpr uint32_t kPage = 2048 + 64;
constexpr uint32_t kPpb = 4;
constexpr uint32_t kImageBlocks = 17;

struct Entry {
    uint32_t start, count, flags, region;
};

// The IM file's tables, all in the main area of image block 0, page 0.
struct Im {
    uint16_t pageSize = 2048, blockKb = 8;
    uint8_t ioWidth = 8;
    uint32_t feature = 0;
    uint16_t fdm = 0x0500, ecc = 3;
    uint32_t imex = 1;
    std::vector<Entry> boot = {{1, 2, 0, 0}, {3, 1, 0, 2}};
    std::vector<Entry> images = {{4, 2, 0, 3},     {6, 3, 0x01, 0}, {9, 2, 0x60, 4},
                                 {11, 1, 0x10, 0}, {12, 1, 0x80, 0}, {13, 4, 0x04, 0}};
    std::vector<uint32_t> ctrl;  // phyBlkIdx: position p is physical block p + 1
    // The file-system region at block 13: one unprogrammed block, one
    // mapping-table block (64 table bytes), two data blocks; its block list
    // 20 .. 25, all group 0, replacements from index 2.
    uint32_t fsSkip = 1, fsGroups = 1, fsData = 2, fsRvd = 2, fsTableBytes = 64;
    std::vector<uint32_t> fsList = {20, 21, 22, 23, 24, 25};
    // Image offset of m_ctrlInfo; 0: right after the two tables.
    uint32_t ctrlOffset = 0;
    Im() {
        for (uint32_t i = 0; i < 40; ++i) ctrl.push_back(i + 1);
    }

    void Write(pcbtest::Bytes& img) const {
        uint8_t* h = img.data();
        h[0] = uint8_t(pageSize);
        h[1] = uint8_t(pageSize >> 8);
        h[2] = uint8_t(blockKb);
        h[3] = uint8_t(blockKb >> 8);
        Put32(img, 8, (feature << 8) | ioWidth);
        h[12] = uint8_t(fdm);
        h[13] = uint8_t(fdm >> 8);
        h[14] = uint8_t(ecc);
        h[15] = uint8_t(ecc >> 8);
        Put32(img, 16, imex);
        const uint32_t bootAt = 48, imageAt = bootAt + 16 * uint32_t(boot.size());
        const uint32_t ctrlAt = ctrlOffset ? ctrlOffset : imageAt + 16 * uint32_t(images.size());
        Put32(img, 32, bootAt);
        Put32(img, 36, imageAt);
        Put32(img, 40, ctrlAt);
        h[44] = uint8_t(boot.size());
        h[45] = 0;
        h[46] = uint8_t(images.size());
        h[47] = 0;
        auto entry = [&](uint32_t at, const Entry& e) {
            Put32(img, at, e.start);
            Put32(img, at + 4, e.count);
            Put32(img, at + 8, e.flags);
            Put32(img, at + 12, e.region);
        };
        for (size_t i = 0; i < boot.size(); ++i) entry(bootAt + 16 * uint32_t(i), boot[i]);
        for (size_t i = 0; i < images.size(); ++i) entry(imageAt + 16 * uint32_t(i), images[i]);
        // The record lies in the main-area stream: a byte that would fall
        // into a spare area goes to the next page's main area instead.
        auto putMain = [&](uint32_t at, uint32_t v) {
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t page = at / kPage, in = at % kPage + k;
                const uint32_t raw = in < 2048 ? page * kPage + in : (page + 1) * kPage + (in - 2048);
                img[raw] = uint8_t(v >> (8 * k));
            }
        };
        putMain(ctrlAt, uint32_t(ctrl.size()));
        uint32_t at = ctrlAt;
        for (size_t i = 0; i < ctrl.size(); ++i) {
            at += 4;
            if (at % kPage >= 2048) at = (at / kPage + 1) * kPage + (at % kPage - 2048);
            putMain(at, ctrl[i]);
        }
        const size_t fs = size_t(13) * kPpb * kPage;
        Put32(img, fs + 0, fsSkip);
        Put32(img, fs + 4, fsGroups);
        Put32(img, fs + 8, uint32_t(fsList.size()));
        Put32(img, fs + 12, fsData);
        Put32(img, fs + 20, fsRvd);
        Put32(img, fs + 28, fsTableBytes);
        for (size_t i = 0; i < fsList.size(); ++i) Put32(img, fs + 48 + 4 * i, fsList[i] << 8);
    }
};

class V310Job : public mtktest::MtkJob {
protected:
    void Go(const Im& im) {
        Scheme(0xE8);
        // In the sector layout the device's mark column holds data bytes.
        Set("Check BB Marker In DataFile", 0);
        StartImage(kImageBlocks, [&](pcbtest::Bytes& img) { im.Write(img); });
    }
    void UpAndProgram(const Im& im) {
        Go(im);
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        ProgramVerify();
    }
    // The image page in the controller's sector layout, unchanged.
    Bytes Phys(uint32_t block, uint32_t page) const { return Physical(ImagePage(block, page), 2048); }
    // A generated page: its logical form in the sector layout, coded.
    static Bytes Gen(const Bytes& logical) { return Coded(Physical(logical, 2048)); }
    static Bytes With32(Bytes p, std::vector<std::pair<uint32_t, uint32_t>> words) {
        for (auto& w : words) Put32(p, w.first, w.second);
        return p;
    }
};

// Per socket: the physical block of each logical block, and the words of
// the generated pages.
struct Expect {
    std::vector<std::pair<uint32_t, uint32_t>> blocks;  // logical -> physical
    std::vector<std::pair<uint32_t, uint32_t>> brlyt, cbr, list, space, map6, map9;
};

Expect Socket0() {
    Expect e;
    e.blocks = {{0, 63}, {1, 0},  {2, 1},   {3, 2},   {4, 4},   {5, 5},   {6, 7},   {7, 8},
                {8, 9},  {9, 11}, {10, 10}, {11, 14}, {12, 15}, {14, 25}, {15, 20}, {16, 21}};
    e.brlyt = {{12, 4}, {16, 12}, {28, 4}, {32, 12}};
    e.cbr = {{64, 3}};
    e.list = {{20, 2}, {24, 3}, {28, 5}, {52, 24}, {56, 35}, {68, 36}, {72, 51}};
    e.space = {{8, 6},        {12, 8},        {16, 8},  {20, 9},  {24, 10}, {28, 12},
               {128, 13},     {132, 13},      {136, 14}, {140, 14}};
    e.map6 = {{0, 7}, {4, 8}, {8, 10}};
    e.map9 = {{0, 9}, {4, 13}};
    return e;
}

// Socket 1 with blocks 1, 6, 21 and 63 bad: the re-mark block moves to 62,
// boot image 0 skips block 1 (its last block 2 is position 1), code image 0
// takes position 5's replacement from position 6 on, the file-system data
// block on 21 is replaced by list entry 2 (block 22).
Expect Socket1() {
    Expect e;
    e.blocks = {{0, 62}, {1, 0},  {2, 2},   {3, 3},   {4, 5},   {5, 7},   {6, 8},   {7, 9},
                {8, 10}, {9, 12}, {10, 11}, {11, 15}, {12, 16}, {14, 25}, {15, 20}, {16, 22}};
    e.brlyt = {{12, 8}, {16, 16}, {28, 8}, {32, 16}};
    e.cbr = {{64, 4}};
    e.list = {{20, 3}, {24, 4}, {28, 6}, {52, 28}, {56, 39}, {68, 40}, {72, 55}};
    e.space = {{8, 7}, {12, 9}, {16, 9}, {20, 10}, {24, 11}, {28, 13}, {128, 14}, {132, 14}, {136, 15}, {140, 15}};
    e.map6 = {{0, 8}, {4, 9}, {8, 11}};
    e.map9 = {{0, 10}, {4, 14}};
    return e;
}

// Target bytes of a 16-bit device's buffer: each pair exchanged.
Bytes PairSwap(Bytes b) {
    for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

class V310Placement : public V310Job, public ::testing::WithParamInterface<int> {
protected:
    // The image page in the target's byte order.
    Bytes Target(uint32_t block, uint32_t page) const {
        return dev_.busWidth == 16 ? PairSwap(ImagePage(block, page)) : ImagePage(block, page);
    }
    // A device page in the target's byte order (the array holds each bus
    // word as the buffer had it, high byte first).
    Bytes DevTarget(int s, uint32_t block, uint32_t page) const {
        return dev_.busWidth == 16 ? PairSwap(Page(s, block, page)) : Page(s, block, page);
    }
};

TEST_P(V310Placement, PlacesTheImageAndPatchesEachSocketsLayoutPages) {
    dev_.busWidth = GetParam();
    Bad(1, {1, 6, 21, 63});
    Bad(3, {1, 6, 21, 63});
    Im im;
    im.ioWidth = uint8_t(dev_.busWidth);
    Scheme(0xE8);
    Set("Check BB Marker In DataFile", 0);
    // The tables are written in the target's order; a 16-bit image holds
    // each bus word high byte first.
    StartImage(kImageBlocks, [&](pcbtest::Bytes& img) {
        im.Write(img);
        if (dev_.busWidth == 16) img = PairSwap(img);
    });
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    ProgramVerify();
    // The device pages, read back in the target's order, compared with the
    // target's pages patched (u32 little-endian) and coded over that order.
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Expect e = (s == 1 || s == 3) ? Socket1() : Socket0();
        auto phys = [&](uint32_t l) {
            for (auto& b : e.blocks)
                if (b.first == l) return b.second;
            return 0xFFFFFFFFu;
        };
        // The re-mark page, unconverted and uncoded; the rest of the block erased.
        Bytes remark(kPage, 0xFF);
        const char* text = "REMARKED BLOCK";
        std::copy(text, text + 14, remark.begin());
        remark[512] = 0x34;
        remark[513] = 0x12;
        EXPECT_EQ(DevTarget(s, phys(0), 0), remark);
        for (uint32_t p = 1; p < kPpb; ++p) EXPECT_TRUE(AllFF(Page(s, phys(0), p), 0, kPage)) << p;
        // Every image block on its physical block, in the sector layout;
        // the generated pages patched and coded.
        for (auto& b : e.blocks) {
            if (b.first == 0) continue;
            for (uint32_t p = 0; p < kPpb; ++p) {
                SCOPED_TRACE(testing::Message() << "logical " << b.first << " page " << p);
                const Bytes img = Target(b.first, p);
                Bytes want = Physical(img, 2048);
                if (b.first == 1 && p == 1) want = Gen(With32(img, e.brlyt));
                if (b.first == 4 && p == 0) want = Gen(With32(img, e.cbr));
                if (b.first == 4 && p == 2) want = Gen(With32(img, e.list));
                if (b.first == 4 && p == 3) {
                    Bytes sp = With32(img, e.space);
                    uint32_t sum = 0;
                    for (uint32_t w = 0; w < 67; ++w) sum += Le32(sp, 4 * w);
                    Put32(sp, 4 * 67, sum);
                    want = Gen(sp);
                }
                if (b.first == 6 && p == 0) want = Gen(With32(img, e.map6));
                if (b.first == 9 && p == 1) want = Gen(With32(img, e.map9));
                if (b.first == 14 && p == 0 && (s == 1 || s == 3)) {
                    // Data block 1 replaced by list entry 2 (row 2); group 0's
                    // next row is 3.
                    Bytes t = img;
                    t[2] = 2, t[3] = 0, t[48] = 3, t[49] = 0;
                    want = Gen(t);
                }
                EXPECT_EQ(DevTarget(s, b.second, p), want);
            }
        }
        // The unprogrammed block before the region's mapping table.
        EXPECT_TRUE(AllFF(Page(s, 13, 0), 0, kPage));
    }
    // A logical block that no image covers goes to the device's last block.
    u32 phys[4];
    MustRun([&] { alg_->Scheme()->BlockNumTranslate(30, phys); });
    for (int s = 0; s < 4; ++s) EXPECT_EQ(phys[s], 63u);
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 60u);
}

INSTANTIATE_TEST_SUITE_P(BusWidth, V310Placement, ::testing::Values(8, 16));

TEST_F(V310Job, ASocketWithoutReplacementsForTheFileSystemFailsAlone) {
    // Socket 2: data block 20 goes to list entry 4 (22 and 23 bad); the
    // mapping-table block then finds entry 5 (25) bad and none above the
    // replacements.
    Bad(2, {20, 22, 23, 25});
    Go(Im());
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(pcbtest::LogHas(*host_, "Not enough blocks on SKT 2 \n"));
    EXPECT_TRUE(pcbtest::Reported(*host_, 0x04));
    EXPECT_EQ(host_->failReports().size(), 1u);
    ProgramVerify();
    EXPECT_EQ(Page(0, 20, 0), Phys(15, 0));
}

TEST_F(V310Job, BadImagesEndTheJobWithTheirText) {
    struct Case {
        const char* what;
        std::function<void(Im&)> change;
        const char* text;
    };
    const Case cases[] = {
        {"FDM 4", [](Im& m) { m.fdm = 0x0400; }, "IM File is not supported"},
        {"feature set", [](Im& m) { m.feature = 1; }, "IM File is not supported"},
        {"ECC version", [](Im& m) { m.ecc = 2; }, "IM File is not supported"},
        {"bus width", [](Im& m) { m.ioWidth = 16; }, "IM File is unmatch with device"},
        {"block size", [](Im& m) { m.blockKb = 16; }, "IM File is unmatch with device"},
        {"boot covers block 0", [](Im& m) { m.boot[0] = {0, 3, 0, 0}; }, "DummyBlk shouldn't be programmed!"},
        {"B-Image not last", [](Im& m) { m.images[3].flags = 0x80; }, "B-Image is not the last code image"},
        {"U-Image without B-Image", [](Im& m) { m.images[4].flags = 0; }, "U-Image is not the last code image"},
        {"no boot entry", [](Im& m) { m.boot.clear(); }, "Invalid parameter for GetImageData.\n"},
        {"no physical blocks", [](Im& m) { m.ctrl.clear(); }, "Invalid parameter for GetImageData.\n"},
        {"region beyond its image", [](Im& m) { m.fsData = 3; }, "IM File Error.\n"},
        {"image beyond the device", [](Im& m) { m.images[1].count = 70; }, "IM File Error.\n"},
        {"physical block beyond the device", [](Im& m) { m.ctrl[3] = 64; }, "IM File Error.\n"},
        {"list entry beyond the device", [](Im& m) { m.fsList[4] = 64; }, "IM File Error.\n"},
        {"table without its trailer", [](Im& m) { m.fsTableBytes = 8; }, "IM File Error.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Im im;
        c.change(im);
        Go(im);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
        Destroy();
        TearDown();
        SetUp();
    }
}

TEST_F(V310Job, ImageDeliveryOfTheHost) {
    // The host may hand the bytes over in its own storage: the same tables.
    setup_.imageRedirect = true;
    Go(Im());
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    ProgramVerify();
    EXPECT_EQ(Page(0, 4, 1), Phys(4, 1));
    Destroy();
    TearDown();
    SetUp();
    // A host that delivers less than asked ends the job.
    setup_.imageRedirect = false;
    setup_.imageShortBy = 1;
    Go(Im());
    const auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Size unmatch.\n");
}

TEST_F(V310Job, RemarkSettingsGiveTheTextAndIndicator) {
    Set("MTK: Rmark pattern BI", 0xA55A);
    setup_.strings["MTK: Rmark pattern"] = "MINE";
    UpAndProgram(Im());
    Bytes remark(kPage, 0xFF);
    remark[0] = 'M', remark[1] = 'I', remark[2] = 'N', remark[3] = 'E';
    remark[512] = 0x5A;
    remark[513] = 0xA5;
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Page(s, 63, 0), remark) << s;
}

TEST_F(V310Job, TablesAreGatheredOverMainAreasAcrossPages) {
    // m_ctrlInfo starts 8 bytes before the end of page 0's main area: its
    // count and first entry stand there, every later entry in page 1 after
    // page 0's spare area (which holds random bytes).  Placed exactly as
    // with the record inside one page.
    Bad(1, {1, 6, 21, 63});
    Im im;
    im.ctrlOffset = 2040;
    UpAndProgram(im);
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const Expect e = s == 1 ? Socket1() : Socket0();
        for (auto& b : e.blocks) {
            u32 phys[4];
            MustRun([&] { alg_->Scheme()->BlockNumTranslate(b.first, phys); });
            EXPECT_EQ(phys[s], b.second) << "logical " << b.first;
        }
        // The list page carries positions taken from the record.
        const Bytes list = Gen(With32(ImagePage(4, 2), e.list));
        EXPECT_EQ(Page(s, e.blocks[4].second, 2), list);
    }
}

TEST_F(V310Job, MappingTableOverTwoBlocksGoesToBothOfTheSocketsTableBlocks) {
    // 10240 table bytes: T = 2 mapping-table blocks (8192 main bytes each),
    // the region spans 1 + 2 + 2 blocks from block 13.  Socket 1 has list
    // entry 1 (block 21) bad: data block 1 (logical 17) takes entry 2
    // (block 22, row 2), group 0's trailer word at table byte 10224 (page 4
    // = second table block's page 0, offset 2032) becomes 3.  The table
    // blocks take entries 5 and 4 (blocks 25, 24).
    Bad(1, {21});
    Im im;
    im.images[5].count = 5;
    im.fsTableBytes = 10240;
    Scheme(0xE8);
    Set("Check BB Marker In DataFile", 0);
    StartImage(kImageBlocks + 1, [&](pcbtest::Bytes& img) { im.Write(img); });
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    ProgramVerify();
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const std::vector<std::pair<uint32_t, uint32_t>> want =
            s == 1 ? std::vector<std::pair<uint32_t, uint32_t>>{{14, 25}, {15, 24}, {16, 20}, {17, 22}}
                   : std::vector<std::pair<uint32_t, uint32_t>>{{14, 25}, {15, 24}, {16, 20}, {17, 21}};
        for (auto& b : want) {
            u32 phys[4];
            MustRun([&] { alg_->Scheme()->BlockNumTranslate(b.first, phys); });
            EXPECT_EQ(phys[s], b.second) << "logical " << b.first;
        }
        for (uint32_t p = 0; p < kPpb; ++p) {
            SCOPED_TRACE(p);
            Bytes first = Phys(14, p), second = Phys(15, p);
            if (s == 1) {
                // The socket's copy of the table: every page of the first
                // block, page 0 of the second, each patched and coded.
                Bytes t = ImagePage(14, p);
                if (p == 0) t[2] = 2, t[3] = 0;
                first = Gen(t);
                if (p == 0) {
                    Bytes u = ImagePage(15, 0);
                    u[2032] = 3, u[2033] = 0;
                    second = Gen(u);
                }
            }
            EXPECT_EQ(Page(s, 25, p), first);
            EXPECT_EQ(Page(s, 24, p), second);
            EXPECT_EQ(Page(s, 20, p), Phys(16, p));
            EXPECT_EQ(Page(s, s == 1 ? 22 : 21, p), Phys(17, p));
        }
        EXPECT_TRUE(AllFF(Page(s, 13, 0), 0, kPage));
    }
}

TEST_F(V310Job, CodeMappingTableOverSeveralPagesStartsAtPageOneWithFlag20) {
    // A code image of 520 blocks with flags 0x21 on a 600-block device:
    // 512 entries per page, so page 1 holds entries 0 .. 511 and page 2
    // entries 512 .. 519 (the positions of logical blocks 7 .. 526); pages 0
    // and 3 are the image's.  Socket 1's bad block 100 (position 99) moves
    // every later position up by one.
    dev_.blocks = 600;
    Bad(1, {100});
    Im im;
    im.images = {{4, 2, 0, 3}, {6, 520, 0x21, 0}, {526, 1, 0x10, 0}, {527, 1, 0x80, 0}};
    im.ctrl.clear();
    for (uint32_t i = 0; i < 560; ++i) im.ctrl.push_back(i + 1);
    Scheme(0xE8);
    Set("Check BB Marker In DataFile", 0);
    StartImage(528, [&](pcbtest::Bytes& img) { im.Write(img); });
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    ImagePageInfo ipi = WindowOf(image_.data(), 0, 528);
    for (uint32_t page = 0; page < kPpb; ++page) {
        SCOPED_TRACE(page);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        uint8_t* d[4] = {};
        MustRun([&] { alg_->Scheme()->PageDataGet(6, page, mode, d, ipi); });
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE(s);
            ASSERT_NE(d[s], nullptr);
            const Bytes got(d[s], d[s] + kPage);
            if (page == 0 || page == 3) {
                EXPECT_EQ(got, Phys(6, page));
                continue;
            }
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
            Bytes want = ImagePage(6, page);
            const uint32_t first = page == 1 ? 0 : 512, last = page == 1 ? 512 : 520;
            for (uint32_t u = first; u < last; ++u) {
                const uint32_t logical = 7 + u;
                const uint32_t pos = (s == 1 && logical >= 99) ? logical + 1 : logical;
                Put32(want, 4 * (u - first), pos);
            }
            EXPECT_EQ(got, Gen(want));
        }
    }
}

// Re-programming: the scan reads the indicator at byte 512 of page 0 of
// every block; the highest block carrying the re-mark value is good, the
// blocks above it stay bad, the blocks below are bad unless erased there.
class V310Remarked : public V310Job {
protected:
    void Indicator(int s, uint32_t block, uint8_t lo, uint8_t hi) {
        Bytes p(kPage, 0xFF);
        p[512] = lo;
        p[513] = hi;
        board_->WritePage(s, block, 0, p.data());
    }
    std::vector<uint32_t> Listed(int s) const {
        std::vector<uint32_t> v;
        const BadBlockMgr* m = alg_->Scheme();
        for (uint32_t i = 0; i < m->BadBlocksListed(uint32_t(s)); ++i) v.push_back(m->BadBlockTableOf(uint32_t(s))[i].bad_block);
        return v;
    }
};

TEST_F(V310Remarked, ReMarkedDevicesGiveTheirOwnBadBlocks) {
    Set("bad block detection", 1);
    Go(Im());
    // Socket 0: 63 neither value (bad), 62 re-marked, 10 zero.  Socket 1:
    // re-marked at 63, block 5 with one byte of the indicator changed.
    Indicator(0, 63, 0xAA, 0xAA);
    Indicator(0, 62, 0x34, 0x12);
    Indicator(0, 10, 0x00, 0x00);
    Indicator(1, 63, 0x34, 0x12);
    Indicator(1, 5, 0xFF, 0x00);
    Indicator(2, 63, 0x34, 0x12);
    Indicator(3, 63, 0x34, 0x12);
    Indicator(3, 40, 0x34, 0x12);  // below the re-mark block: not erased, bad
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(Listed(0), (std::vector<uint32_t>{10, 63}));
    EXPECT_EQ(Listed(1), (std::vector<uint32_t>{5}));
    EXPECT_EQ(Listed(2), (std::vector<uint32_t>{}));
    EXPECT_EQ(Listed(3), (std::vector<uint32_t>{40}));
    EXPECT_TRUE(host_->failReports().empty());
    u32 phys[4];
    MustRun([&] { alg_->Scheme()->BlockNumTranslate(0, phys); });
    EXPECT_EQ(phys[0], 62u);
    EXPECT_EQ(phys[1], 63u);
}

TEST_F(V310Remarked, SixteenBitDevicesCompareTheWholeIndicatorWord) {
    // On a 16-bit bus the indicator is bus word 256, compared as a whole:
    // a word with only one of its halves erased differs from 0xFFFF.
    dev_.busWidth = 16;
    Set("bad block detection", 1);
    Im im;
    im.ioWidth = 16;
    Scheme(0xE8);
    Set("Check BB Marker In DataFile", 0);
    StartImage(kImageBlocks, [&](pcbtest::Bytes& img) {
        im.Write(img);
        for (size_t i = 0; i + 1 < img.size(); i += 2) std::swap(img[i], img[i + 1]);
    });
    // The page array holds each bus word high byte first.
    auto word = [&](int s, uint32_t block, uint16_t v) {
        Bytes p(kPage, 0xFF);
        p[512] = uint8_t(v >> 8);
        p[513] = uint8_t(v);
        board_->WritePage(s, block, 0, p.data());
    };
    word(0, 63, 0xAAAA);  // neither value: bad
    word(0, 62, 0x1234);  // the re-mark block
    word(0, 10, 0x0000);
    word(1, 63, 0x1234);
    word(1, 5, 0xFF00);
    word(2, 63, 0x1234);
    word(2, 7, 0x00FF);
    word(2, 62, 0x12FF);  // above nothing: below the re-mark block, bad
    word(3, 63, 0x1234);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(Listed(0), (std::vector<uint32_t>{10, 63}));
    EXPECT_EQ(Listed(1), (std::vector<uint32_t>{5}));
    EXPECT_EQ(Listed(2), (std::vector<uint32_t>{7, 62}));
    EXPECT_EQ(Listed(3), (std::vector<uint32_t>{}));
    EXPECT_TRUE(host_->failReports().empty());
    u32 phys[4];
    MustRun([&] { alg_->Scheme()->BlockNumTranslate(0, phys); });
    EXPECT_EQ(phys[0], 62u);
    EXPECT_EQ(phys[2], 63u);
}

TEST_F(V310Remarked, ADeviceNeverReMarkedFailsTheStyle) {
    Set("bad block detection", 1);
    Go(Im());
    Indicator(0, 63, 0x34, 0x12);
    Indicator(1, 63, 0x34, 0x12);
    Indicator(3, 63, 0x34, 0x12);  // socket 2's top block is erased
    MustRun([&] { alg_->Initialize(); });
    (void)Run([&] { alg_->PowerUp(); });
    EXPECT_TRUE(pcbtest::LogHas(*host_, "BB mark style As error met\n"));
    bool style = false;
    for (const auto& f : host_->failReports()) style = style || f.op == AlgorithmTypes::DEV_OP_BBMARK_STYLE;
    EXPECT_TRUE(style);
}

TEST_F(V310Remarked, NoReMarkBlockAtAllIsLogged) {
    Set("bad block detection", 1);
    Go(Im());
    // Socket 1: every block carries a value that is neither.
    for (uint32_t b = 0; b < 64; ++b) Indicator(1, b, 0x00, 0x00);
    for (int s : {0, 2, 3}) Indicator(s, 63, 0x34, 0x12);
    MustRun([&] { alg_->Initialize(); });
    (void)Run([&] { alg_->PowerUp(); });
    EXPECT_TRUE(pcbtest::LogHas(
        *host_, "BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket 3\n"));
}

}  // namespace
}  // namespace mtk3test
