// Page placement in an image window, byte swapping and table copies.
#include <cstring>
#include <vector>

#include "BBMgr_None.h"
#include "BigEndian.h"
#include "BBMgr_Skip.h"
#include "BbmFixture.h"

namespace {

constexpr u32 kPageBytes = 2112;
constexpr u32 kPpb = 64;

// An image window over blocks [first, first + count) of the image, each page
// starting with its block and page number so the tests can see which page
// they were handed.
struct Window {
    std::vector<u8> bytes;
    ImagePageInfo ipi{};
    Window(u32 first, u32 count, u32 trimTail = 0) {
        bytes.resize(size_t(count) * kPpb * kPageBytes);
        for (u32 b = 0; b < count; ++b)
            for (u32 p = 0; p < kPpb; ++p) {
                u8* page = &bytes[(size_t(b) * kPpb + p) * kPageBytes];
                be::Put32(page, first + b);
                be::Put32(page + 4, p);
            }
        u64 start = u64(first) * kPpb * kPageBytes;
        ipi.beg_data_p = bytes.data();
        ipi.end_data_p = bytes.data() + bytes.size() - 1 - trimTail;
        ipi.beg_addr = u32(start);
        ipi.beg_addr_hi = u32(start >> 32);
        ipi.first_block = first;
        ipi.num_blocks = count;
        ipi.beg_addr64_hi = ipi.beg_addr64_lo = 0xFFFFFFFFu;
    }
};

class PagesTest : public BbmFixture {
protected:
    // Which page a handed-out pointer shows (block, page).
    static std::pair<u32, u32> Seen(const u8* p) { return {be::Get32(p), be::Get32(p + 4)}; }
};

// A scheme with a PageDataGet of its own (another buffer) but the base's
// read placement.
class OwnPages : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    u8 own[16] = {};
    void PageDataGet(u32, u32, DATA_MODE_E& mode, u8** data, ImagePageInfo&) override {
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < 4; ++s) data[s] = own;
    }
};

}  // namespace

TEST_F(PagesTest, PageOfTheWindowIsHandedToEverySocket) {
    Geometry g;
    g.userBlocks = 4;
    BBMgr_None* m = Make<BBMgr_None>(g);
    m->Initialize();
    Window w(2, 2);
    for (auto [block, page] : {std::pair<u32, u32>{2, 0}, {2, 17}, {3, 63}}) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        u8* data[4] = {};
        m->PageDataGet(block, page, mode, data, w.ipi);
        EXPECT_EQ(BadBlockMgr::DATA_MODE_SHARED, mode);
        EXPECT_EQ((std::pair<u32, u32>{block, page}), Seen(data[0]));
        for (int s = 1; s < 4; ++s) EXPECT_EQ(data[0], data[s]);
        u8* read = nullptr;
        m->PageDataGetRead(block, page, read, w.ipi);
        EXPECT_EQ(data[0], read);
    }
}

TEST_F(PagesTest, PagesOutsideTheWindowOrTheImageAreRefused) {
    struct Case {
        const char* what;
        u32 block, page;
        u32 winFirst, winCount, trimTail;
    };
    const Case cases[] = {
        {"page before the window start", 1, 63, 2, 2, 0},
        {"page number equal to the pages per block", 2, 64, 2, 2, 0},
        {"window ends one byte short of the page", 3, 63, 2, 2, 1},
        {"page after the last user block", 4, 0, 3, 2, 0},
        {"page far beyond the image", 100000, 0, 2, 2, 0},
    };
    Geometry g;
    g.userBlocks = 4;
    BBMgr_None* m = Make<BBMgr_None>(g);
    m->Initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w(c.winFirst, c.winCount, c.trimTail);
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[4] = {};
        sim::HostJobAbort e = ExpectAbort([&] { m->PageDataGet(c.block, c.page, mode, data, w.ipi); });
        EXPECT_EQ(40u, e.code);
        EXPECT_EQ("BadBlockMgr", e.file);
        EXPECT_FALSE(e.hasText);
    }
    // The last page of the last user block is still handed out.
    Window w(3, 1);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    m->PageDataGet(3, 63, mode, data, w.ipi);
    EXPECT_EQ((std::pair<u32, u32>{3, 63}), Seen(data[0]));
}

TEST_F(PagesTest, WindowBeyondFourGigabytesIsPlacedByItsHighWord) {
    Geometry g;
    g.devBlocks = g.userBlocks = 65536;  // 8.8 GB of image
    BBMgr_None* m = Make<BBMgr_None>(g);
    Window w(40000, 1);
    ASSERT_EQ(1u, w.ipi.beg_addr_hi);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    m->PageDataGet(40000, 5, mode, data, w.ipi);
    EXPECT_EQ((std::pair<u32, u32>{40000, 5}), Seen(data[0]));
    // The same low word 4 GB earlier is another place of the image.
    w.ipi.beg_addr_hi = 0;
    EXPECT_EQ(40u, ExpectAbort([&] { m->PageDataGet(40000, 5, mode, data, w.ipi); }).code);
}

TEST_F(PagesTest, ReadPlacementKeepsTheBaseRule) {
    Geometry g;
    g.userBlocks = 4;
    OwnPages* m = Make<OwnPages>(g);
    Window w(1, 1);
    u8* read = nullptr;
    m->PageDataGetRead(1, 2, read, w.ipi);
    EXPECT_EQ((std::pair<u32, u32>{1, 2}), Seen(read));
}

TEST_F(PagesTest, SwapEndianCopiesOrSwapsPerWord) {
    struct Case {
        const char* what;
        u8 width;
        u32 length;
        bool inPlace;
        std::vector<u8> want;  // of the source 00 01 02 .. 07
    };
    const Case cases[] = {
        {"8-bit copy", 8, 8, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"16-bit swap", 16, 8, false, {1, 0, 3, 2, 5, 4, 7, 6}},
        {"32-bit reverse", 32, 8, false, {3, 2, 1, 0, 7, 6, 5, 4}},
        {"16-bit in place", 16, 8, true, {1, 0, 3, 2, 5, 4, 7, 6}},
        {"32-bit in place, part", 32, 4, true, {3, 2, 1, 0, 4, 5, 6, 7}},
        {"device width (16)", 0, 8, false, {1, 0, 3, 2, 5, 4, 7, 6}},
    };
    Geometry g;
    g.width = 16;
    g.pageWords = 1024;
    g.spareWords = 32;
    BBMgr_Skip* m = Make<BBMgr_Skip>(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<u8> src = {0, 1, 2, 3, 4, 5, 6, 7};
        std::vector<u8> dst(8, 0xEE);
        m->BBMgr_SwapEndian(src.data(), c.length, c.inPlace ? nullptr : dst.data(), c.width);
        std::vector<u8> got = c.inPlace ? src : dst;
        if (!c.inPlace) got.resize(c.length);
        std::vector<u8> want = c.want;
        want.resize(got.size());
        EXPECT_EQ(want, got);
    }
    // Length 0 is one page with spare (2112 bytes on this device).
    std::vector<u8> page(kPageBytes + 2, 0);
    for (size_t i = 0; i < page.size(); ++i) page[i] = u8(i);
    m->BBMgr_SwapEndian(page.data(), 0, nullptr, 16);
    EXPECT_EQ(u8(2111 & 0xFF), page[2110]);
    EXPECT_EQ(u8(2112 & 0xFF), page[2112]);  // beyond the page: untouched
}

TEST_F(PagesTest, SwapEndianRefusesBadArguments) {
    struct Case {
        bool src, dst;
        u32 length;
        u8 width;
        const char* text;
    };
    const Case cases[] = {
        {false, true, 8, 16, "wrong parameters 1\n"},
        {false, false, 8, 16, "wrong parameters 1\n"},
        {true, true, 7, 16, "wrong parameters A\n"},
        {true, true, 6, 32, "wrong parameters A\n"},
        {true, true, 8, 12, "wrong parameters 2\n"},
    };
    BBMgr_Skip* m = Make<BBMgr_Skip>();
    u8 a[8] = {}, b[8] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sim::HostJobAbort e = ExpectAbort(
            [&] { m->BBMgr_SwapEndian(c.src ? a : nullptr, c.length, c.dst ? b : nullptr, c.width); });
        EXPECT_EQ(553u, e.code);
        EXPECT_EQ(c.text, e.text);
    }
}

TEST_F(PagesTest, FlexmemcpyTakesTheDevicesByteOfEachReadWord) {
    BBMgr_Skip* m = Make<BBMgr_Skip>();  // 8-bit device, 2112 words a page
    // The read-back buffer holds the bus words as values; the device's byte
    // is the low byte of each.
    std::vector<uint16_t> words(kPageBytes);
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t(0xA500 | ((i * 7 + 1) & 0xFF));
    std::vector<u8> src(2 * kPageBytes);
    std::memcpy(src.data(), words.data(), src.size());
    std::vector<u8> dst(2 * kPageBytes + 1, 0xEE);
    m->BBTable_Flexmemcpy(dst.data(), src.data(), 0, 0);
    for (u32 i = 0; i < kPageBytes; ++i) ASSERT_EQ(u8((i * 7 + 1) & 0xFF), dst[i]) << i;
    EXPECT_EQ(0xEE, dst[kPageBytes]);

    std::fill(dst.begin(), dst.end(), 0xEE);
    m->BBTable_Flexmemcpy(dst.data(), src.data(), 3, 16);
    EXPECT_EQ(0, std::memcmp(dst.data(), src.data(), 6));
    EXPECT_EQ(0xEE, dst[6]);

    sim::HostJobAbort e = ExpectAbort([&] { m->BBTable_Flexmemcpy(dst.data(), src.data(), 3, 32); });
    EXPECT_EQ(553u, e.code);
    EXPECT_EQ("BBTable_Flexmemcpy Error\n", e.text);
}
