// Skip ECC BL: page 0 of logical block 0 per socket carries the low bytes
// of the blocks of logical blocks 1..32 at main bytes 8..39 and the
// SmartMedia 256-byte codes of its eight sectors in the spare area.
#include <string>
#include <vector>

#include "QmpVarFixture.h"
#include "qmp/BBMgr_Skip_ECC_BL.h"

using qv::Part;

namespace {

class EccBl : public qv::QmpScheme {};
class EccBlJob : public qv::QmpJob {};

// The SmartMedia 256-byte code as defined, bit by bit: line parities LP0..
// LP15 (LP(2k) over the bytes whose index has bit k clear, LP(2k+1) set),
// column parities CP0..CP5 over the bit positions; each stored
// complemented: ecc1 = LP15..LP8, ecc2 = LP7..LP0, ecc3 = CP5..CP0, 1, 1.
void SmCode(const uint8_t* d, uint8_t out[3]) {
    int lp[16] = {}, cp[6] = {};
    for (int i = 0; i < 256; ++i) {
        const int par = __builtin_parity(d[i]);
        for (int k = 0; k < 8; ++k) lp[2 * k + ((i >> k) & 1)] ^= par;
        for (int b = 0; b < 8; ++b) {
            const int bit = (d[i] >> b) & 1;
            for (int k = 0; k < 3; ++k) cp[2 * k + ((b >> k) & 1)] ^= bit;
        }
    }
    uint8_t e1 = 0, e2 = 0, e3 = 0;
    for (int k = 0; k < 8; ++k) {
        e1 = uint8_t(e1 | ((lp[8 + k] ^ 1) << k));
        e2 = uint8_t(e2 | ((lp[k] ^ 1) << k));
    }
    for (int k = 0; k < 6; ++k) e3 = uint8_t(e3 | ((cp[k] ^ 1) << (k + 2)));
    e3 |= 3;
    out[0] = e1;
    out[1] = e2;
    out[2] = e3;
}

// The boot page by its definition, from an image page and the map bytes.
std::vector<uint8_t> BootPage(const std::vector<uint8_t>& image, const std::vector<uint8_t>& map) {
    std::vector<uint8_t> p(qv::kPage, 0xFF);
    std::copy(image.begin(), image.begin() + qv::kMain, p.begin());
    std::copy(map.begin(), map.end(), p.begin() + 8);
    for (int j = 0; j < 8; ++j) {
        uint8_t e[3];
        SmCode(p.data() + 256 * j, e);
        p[qv::kMain + 4 * j] = e[1];
        p[qv::kMain + 4 * j + 1] = e[0];
        p[qv::kMain + 4 * j + 2] = e[2];
    }
    return p;
}

std::vector<uint8_t> Seq(uint8_t first, size_t n, int skip = -1) {
    std::vector<uint8_t> v;
    for (uint8_t b = first; v.size() < n; ++b)
        if (int(b) != skip) v.push_back(b);
    return v;
}

}  // namespace

TEST_F(EccBl, ZeroPageKnownAnswer) {
    std::vector<uint8_t> img(qv::kPage, 0x00);
    std::vector<uint8_t> out(qv::kPage + 100, 0x00);
    const std::vector<uint8_t> map = Seq(1, 32);
    BBMgr_Skip_ECC_BL::BuildBootPage(img.data(), map.data(), out.data(), qv::kPage);
    out.resize(qv::kPage);
    EXPECT_EQ(qv::Hex(map.data(), 32), qv::Hex(out, 8, 32));
    EXPECT_EQ("95 A5 67", qv::Hex(out, qv::kMain, 3));
    for (int j = 1; j < 8; ++j) EXPECT_EQ("FF FF FF", qv::Hex(out, qv::kMain + 4 * j, 3)) << j;
    for (uint32_t b = 0; b < 64; ++b)
        if (b >= 32 || b % 4 == 3) EXPECT_EQ(0xFF, out[qv::kMain + b]) << b;
    // The same by the code's definition.
    EXPECT_EQ(BootPage(img, map), out);
}

TEST_F(EccBlJob, BootPagePerSocket) {
    qv::Job job;
    job.scheme = 0x105;
    job.parts = {{0, 39, 34}};
    job.imageBlocks = 2;
    // The codes sit where the factory mark of block 0 would be.
    job.settings = "\"Check BB Marker In DataFile\" = 0\n";
    job.sockets = "[[socket]]\nindex = 1\nbad_blocks = [2]\n";
    std::vector<uint8_t> p0[4], p1[4];
    auto r = Run(
        job,
        [](std::vector<uint8_t>& img) {
            uint8_t* p = qv::PageOf(img, 0, 0);
            std::fill_n(p, qv::kMain, 0x00);
            std::fill_n(p + qv::kMain, qv::kSpare, 0x11);  // the image's spare bytes are not used
        },
        [&](const sim::Programmer& p) {
            for (int s = 0; s < 4; ++s) {
                p0[s] = p.ReadPage(s, 0, 0);
                p1[s] = p.ReadPage(s, 0, 1);
            }
        });
    ASSERT_TRUE(r.passed()) << Describe(r);  // verify compares the rebuilt page
    const auto img0 = qv::PageCopy(prepared_.image, 0, 0);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        // Socket index 1: block 2 bad, logical 2..32 one block up.
        const std::vector<uint8_t> map = s == 1 ? Seq(1, 32, 2) : Seq(1, 32);
        EXPECT_EQ(BootPage(img0, map), p0[s]);
        EXPECT_EQ(qv::PageCopy(prepared_.image, 0, 1), p1[s]);
    }
    EXPECT_EQ("01 03 04", qv::Hex(p0[1], 8, 3));
    EXPECT_EQ("21", qv::Hex(p0[1], 39, 1));
    EXPECT_EQ("95 A5 67", qv::Hex(p0[0], qv::kMain, 3));
    EXPECT_NE(qv::Hex(p0[0], qv::kMain, 3), qv::Hex(p0[1], qv::kMain, 3));
}

TEST_F(EccBl, MapBytesAreLowBytesOrErased) {
    struct Case {
        const char* what;
        std::vector<Part> parts;
        std::vector<u32> bad0;
        u32 badMax;
        std::vector<uint8_t> first;  // map bytes 0.. of socket index 0
    };
    std::vector<u32> many;
    for (u32 b = 1; b <= 299; ++b) many.push_back(b);
    std::vector<uint8_t> uncovered = Seq(1, 9);
    uncovered.resize(32, 0xFF);
    const Case cases[] = {
        // Logical 1 lands on block 300 = 0x12C.
        {"block 300", {{0, 2047, 1000}}, many, 400, {0x2C, 0x2D, 0x2E}},
        // Logical 1..9 are partition 1's blocks (the reserve included), 10..32
        // belong to no partition.
        {"uncovered", {{0, 9, 5}}, {}, 40, uncovered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::Geometry g;
        g.badMax = c.badMax;
        auto* m = static_cast<BBMgr_Skip_ECC_BL*>(Build(0x105, c.parts, g));
        m->Initialize();
        const std::vector<u32> bad[4] = {c.bad0, {}, {}, {}};
        EXPECT_FALSE(PowerUp(m, bad));
        EXPECT_EQ(qv::Hex(c.first.data(), c.first.size()), qv::Hex(m->BootMap(0), c.first.size()));
        Release();
    }
}

TEST_F(EccBl, OnlyPageZeroOfBlockZeroChanges) {
    BadBlockMgr* m = Build(0x105, {{0, 39, 34}});
    m->Initialize();
    const std::vector<u32> bad[4] = {};
    PowerUp(m, bad);
    std::vector<uint8_t> img(2 * qv::kBlockBytes, 0x33);
    ImagePageInfo ipi = Window(img);
    for (auto bp : std::vector<std::pair<u32, u32>>{{0, 1}, {0, 63}, {1, 0}}) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        u8* data[4] = {};
        m->PageDataGet(bp.first, bp.second, mode, data, ipi);
        EXPECT_EQ(BadBlockMgr::DATA_MODE_SHARED, mode);
        EXPECT_EQ(img.data() + (uint64_t(bp.first) * 64 + bp.second) * qv::kPage, data[0]);
    }
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    u8* data[4] = {};
    m->PageDataGet(0, 0, mode, data, ipi);
    EXPECT_EQ(BadBlockMgr::DATA_MODE_PER_SOCKET, mode);
    for (int s = 0; s < 4; ++s) {
        ASSERT_NE(nullptr, data[s]);
        EXPECT_NE(img.data(), data[s]);
    }
    // The image page itself is left as it was.
    EXPECT_EQ(0x33, img[8]);
}

TEST_F(EccBl, NoSocketLeftStillTakesTheMapsAsTheyStand) {
    BadBlockMgr* m = Build(0x105, {{0, 39, 34}});
    m->Initialize();
    const std::vector<u32> bad[4] = {{0}, {0}, {0}, {0}};
    EXPECT_TRUE(PowerUp(m, bad));
    EXPECT_EQ(qv::Hex(std::vector<uint8_t>(32, 0xFF), 0, 32), qv::Hex(static_cast<BBMgr_Skip_ECC_BL*>(m)->BootMap(2), 32));
}

TEST_F(EccBl, PagesOtherThanTheBootPageLayoutAreRefused) {
    for (auto geo : {std::make_pair(512u, 16u), std::make_pair(4096u, 128u), std::make_pair(2048u, 16u)}) {
        ::Geometry g;
        g.pageWords = geo.first;
        g.spareWords = geo.second;
        BadBlockMgr* m = Build(0x105, {{0, 19, 10}}, g);
        std::string text;
        EXPECT_EQ(553u, AbortCode([&] { m->Initialize(); }, &text)) << geo.first;
        EXPECT_NE(std::string::npos, text.find("boot page needs 2048 main")) << text;
        Release();
    }
    // A 16-bit device with 2048 main bytes has the same page in bytes.
    ::Geometry g;
    g.pageWords = 1024;
    g.spareWords = 32;
    g.width = 16;
    BadBlockMgr* m = Build(0x105, {{0, 19, 10}}, g);
    m->Initialize();
}
