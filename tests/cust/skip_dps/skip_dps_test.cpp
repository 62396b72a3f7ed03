// Scheme 0x54 "Skip with DPS": jobs on the simulated programmer; each
// device is read back and compared with values worked out by hand from the
// structure's definition.
#include <set>

#include "cust/CustFixture.h"
#include "cust/BBMgr_Skip_DPS.h"

namespace custtest {
namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
// Main-area offset of the structure in the 528-byte sector layout.
uint32_t Phys(uint32_t l) { return l + l / 512 * 16; }

// The boot Hamming code of 512 bytes, bit by bit from its definition.
uint32_t RefHamming512(const uint8_t* d) {
    int lp[18] = {}, cp[6] = {};
    for (unsigned i = 0; i < 512; ++i)
        for (unsigned j = 0; j < 8; ++j) {
            const int bit = (d[i] >> j) & 1;
            for (unsigned k = 0; k < 9; ++k) lp[2 * k + ((i >> k) & 1)] ^= bit;
            for (unsigned k = 0; k < 3; ++k) cp[2 * k + ((j >> k) & 1)] ^= bit;
        }
    const int order[24] = {lp[1], lp[0], cp[5], cp[4], cp[3], cp[2], cp[1], cp[0], lp[17], lp[16], lp[15], lp[14],
                           lp[13], lp[12], lp[11], lp[10], lp[9], lp[8], lp[7], lp[6], lp[5], lp[4], lp[3], lp[2]};
    uint32_t v = 0;
    for (int b : order) v = v << 1 | unsigned(b);
    return ~v & 0xFFFFFF;
}

uint32_t Skip(uint32_t l, const std::set<uint32_t>& bad) {
    uint32_t p = 0;
    for (uint32_t n = 0;; ++p)
        if (!bad.count(p) && n++ == l) return p;
}

class DpsJob : public CustJob {
protected:
    void SetUp() override {
        CustJob::SetUp();
        dev_.blocks = 64;
        dev_.pagesPerBlock = 8;
        dev_.maxBad = 4;
        Scheme(0x54);
    }
    // The scheme's mark table judges spare bytes 0 and 53 together, the
    // simulated device marks only one column: the bad blocks are handed to
    // the scheme as the scan would.
    void Listed(const std::set<uint32_t> (&bad)[4]) {
        MustRun([&] {
            Mgr()->NewDevicesNotify();
            for (int s = 0; s < 4; ++s)
                for (uint32_t b : bad[s]) Mgr()->ReportBadBlock(u16(1u << s), b);
            ASSERT_FALSE(Mgr()->BadBlocksReadNotify());
        });
    }
    // The structure in page 0 of logical block 56 (the lowest top block):
    // block word 56, entries 10, 20, 5, then 0, entry 15 50.
    std::vector<uint8_t> DpsImage() {
        auto img = Image(64);
        uint8_t* a = img.data() + uint64_t(56) * dev_.BlockBytes();
        PutLe32(a + Phys(52), 56);
        PutLe32(a + Phys(68), 0x22222222);
        const uint32_t words[16] = {10, 20, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50};
        for (uint32_t k = 0; k < 16; ++k) PutLe32(a + Phys(96 + 48 * k + 8), words[k]);
        return img;
    }
};

TEST_F(DpsJob, TopBlocksAndRewrittenStructurePerSocket) {
    const std::set<uint32_t> bad[4] = {{}, {3, 63}, {10, 11, 12}, {61, 62}};
    for (int s = 0; s < 4; ++s) Bad(s, {bad[s].begin(), bad[s].end()});
    auto img = DpsImage();
    ASSERT_FALSE(Up(img).has_value());
    Listed(bad);
    EXPECT_EQ(Mgr()->NumBlocksProgGet(), 60u);
    EXPECT_EQ(Mgr()->NumBlocksReadGet(), 56u);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    for (const auto& f : host_->failReports()) ADD_FAILURE() << f.op << " " << int(f.mask) << " " << f.address;
    for (const auto& l : host_->eventLog()) std::printf("LOG %s\n", l.c_str());

    // By hand: logical 56..59 on the four highest good blocks (socket 3:
    // 61 and 62 bad, so 58, 59, 60 and 63).
    const uint32_t top[4][4] = {{60, 61, 62, 63}, {59, 60, 61, 62}, {60, 61, 62, 63}, {58, 59, 60, 63}};
    // Structure words after the rewrite: block word, entries 0, 1, 2, 15.
    struct Want {
        uint32_t w52, e0, e1, e2, e15;
    } const want[4] = {
        {56, 10, 20, 5, 50},
        {57, 11, 21, 5, 49},  // 3 below each; 63 above entry 15
        {59, 13, 23, 5, 50},  // 10, 11, 12 at or below 56, 10, 20
        {56, 10, 20, 5, 48},  // 62 then 61 at or above 50, 49
    };
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        for (uint32_t l = 0; l < 56; ++l) EXPECT_TRUE(Holds(s, Skip(l, bad[s]), l)) << l;
        for (uint32_t j = 0; j < 4; ++j) {
            const uint32_t phys = top[s][j];
            for (uint32_t p = 1; p < 8; ++p)
                EXPECT_EQ(DevPage(s, phys, p), std::vector<uint8_t>(ImagePage(56 + j, p),
                                                                      ImagePage(56 + j, p) + dev_.PageBytes()));
            auto pg = DevPage(s, phys, 0);
            ASSERT_EQ(pg.size(), dev_.PageBytes());
            EXPECT_EQ(Le32(&pg[68]), bad[s].size());
            for (uint32_t sec = 0; sec < 4; ++sec) {
                const uint8_t* d = pg.data() + 528 * sec;
                EXPECT_EQ(uint32_t(d[518] | d[519] << 8 | d[520] << 16), RefHamming512(d)) << sec;
                // The rest of the sector's spare is the image's.
                EXPECT_EQ(d[512], ImagePage(56 + j, 0)[528 * sec + 512]);
                EXPECT_EQ(d[521], ImagePage(56 + j, 0)[528 * sec + 521]);
            }
            if (j != 0) continue;
            EXPECT_EQ(Le32(&pg[52]), want[s].w52);
            EXPECT_EQ(Le32(&pg[96 + 8]), want[s].e0);
            EXPECT_EQ(Le32(&pg[96 + 48 + 8]), want[s].e1);
            EXPECT_EQ(Le32(&pg[96 + 96 + 8]), want[s].e2);
            EXPECT_EQ(Le32(&pg[Phys(96 + 48 * 15 + 8)]), want[s].e15);
        }
    }
}

TEST_F(DpsJob, RunOfIncreasingEntries) {
    // Entries 1, 2, ..., 16: the run is cut at 14 entries; entry 14 stays,
    // entry 15 is lowered.
    const std::set<uint32_t> bad[4] = {{}, {}, {1}, {}};
    Bad(2, {1});
    auto img = DpsImage();
    uint8_t* a = img.data() + uint64_t(56) * dev_.BlockBytes();
    for (uint32_t k = 0; k < 16; ++k) PutLe32(a + Phys(96 + 48 * k + 8), k + 1);
    ASSERT_FALSE(Up(img).has_value());
    Listed(bad);
    EXPECT_EQ(ProgramAll(), 0);
    auto pg = DevPage(2, 60, 0);
    for (uint32_t k = 0; k < 14; ++k) EXPECT_EQ(Le32(&pg[Phys(96 + 48 * k + 8)]), k + 2) << k;
    EXPECT_EQ(Le32(&pg[Phys(96 + 48 * 14 + 8)]), 15u);
    EXPECT_EQ(Le32(&pg[Phys(96 + 48 * 15 + 8)]), 16u);  // bad 1 lies below 16
    auto p0 = DevPage(0, 60, 0);
    EXPECT_EQ(Le32(&p0[Phys(96 + 48 * 13 + 8)]), 14u);
}

TEST_F(DpsJob, MarkInOneOfTheTwoJudgedBytesLeavesTheBlockGood) {
    // Spare bytes 0 and 53 both carry the odd code 3: a block is bad only
    // when both differ from erased.  The simulated device marks one byte.
    dev_.markColumn = 0;
    Bad(1, {3});
    ASSERT_FALSE(Up(DpsImage()).has_value());
    EXPECT_EQ(Mgr()->BadBlocksListed(1), 0u);
}

TEST_F(DpsJob, MarkTableAndReadBack) {
    Start(DpsImage());
    MustRun([&] { alg_->Initialize(); });
    ASSERT_TRUE(Mgr()->HasSpecialBBmark());
    const u16* t = Mgr()->GetSpecialBBmark();
    for (int i = 0; i < 55; ++i) EXPECT_EQ(t[i], (i == 0 || i == 53) ? 3 : i == 54 ? 15 : 0) << i;
    // Reads go to the image's own place, never to a socket's copy.
    ImagePageInfo ipi{};
    auto& im = const_cast<std::vector<uint8_t>&>(host_->image());
    ipi.beg_data_p = im.data();
    ipi.end_data_p = im.data() + im.size() - 1;
    ipi.beg_addr64_hi = ipi.beg_addr64_lo = 0xFFFFFFFFu;
    u8* d = nullptr;
    Mgr()->PageDataGetRead(56, 0, d, ipi);
    EXPECT_EQ(d, im.data() + uint64_t(56) * dev_.BlockBytes());
}

TEST_F(DpsJob, UnsupportedDevicesStop) {
    struct Case {
        const char* what;
        uint8_t width;
        uint32_t mainBytes, spareBytes, maxBad;
        const char* text;
    } const cases[] = {
        {"16-bit bus", 16, 2048, 64, 4, "device data width specified niether 16 nor 8!?"},
        {"small page", 8, 512, 16, 4, nullptr},
        {"allowance fills the device", 8, 2048, 64, 62, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds its own job: the one before must go first.
        if (alg_) Destroy();
        Start(DpsImage());
        BadBlockMgr::BB_SCHEME_PARAMS p{};
        p.dev_blocks = 64;
        p.user_blocks = 64;
        p.pages_per_block = 8;
        p.blk_bad_max = c.maxBad;
        p.page_size = c.mainBytes / (c.width / 8);
        p.spare_size = c.spareBytes / (c.width / 8);
        p.flash_api_p = host_.get();
        p.dev_width = c.width;
        BadBlockMgr* m = BadBlockMgr::ConstructScheme<BBMgr_Skip_DPS>(&p, 0);
        auto e = Run([&] { m->Initialize(); });
        m->DeleteObj();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        if (c.text) EXPECT_EQ(e->text, c.text);
    }
}

}  // namespace
}  // namespace custtest
