// "Mixed style Multiple Partition" (0x9C) end to end: per-partition styles
// (in place, forward skip, reverse skip with map page, in place with map
// page), the per-socket map page with its GF(2^10) Reed-Solomon parity, the
// exchange of block 0 and the map block while programming, and the map read
// back at the next power-up.
#include <functional>

#include "bbt/BbtFixture.h"

#include "bbt/BBMgr_MixedStyleMPF.h"

BB_SCHEME_QUERY_DECL(0x9C)

namespace bbttest {
namespace {

// ---------------------------------------------------------------------------
// independent reference of the map page code, from its definition: GF(2^10)
// with x^10 + x^3 + 1, generator (x + a)(x + a^2)..(x + a^8), message byte j
// the coefficient of x^(519 - j), parity P0..P7 packed LSB first in 80 bits.

uint32_t Mul10(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    for (int i = 0; i < 10; ++i) {
        if (b & 1u) r ^= a;
        b >>= 1;
        a <<= 1;
        if (a & 0x400u) a ^= 0x409u;
    }
    return r;
}

void RefRs10(const uint8_t* data, uint8_t* out) {
    uint32_t g[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t root = 1;
    for (int i = 1; i <= 8; ++i) {
        root = Mul10(root, 2);
        uint32_t n[9] = {};
        for (int k = 0; k < 9; ++k) {
            if (k > 0) n[k] ^= g[k - 1];
            n[k] ^= Mul10(g[k], root);
        }
        std::memcpy(g, n, sizeof g);
    }
    uint32_t rem[8] = {};
    for (int j = 0; j < 512; ++j) {
        const uint32_t f = data[j] ^ rem[7];
        for (int k = 7; k > 0; --k) rem[k] = rem[k - 1] ^ Mul10(f, g[k]);
        rem[0] = Mul10(f, g[0]);
    }
    std::memset(out, 0, 10);
    for (int k = 0; k < 8; ++k)
        for (int t = 0; t < 10; ++t)
            if ((rem[k] >> t) & 1u) out[(10 * k + t) / 8] |= uint8_t(1u << ((10 * k + t) % 8));
}

// The map page of a socket with these bad blocks, built on the image page.
std::vector<uint8_t> RefMap(const uint8_t* image, const std::vector<uint32_t>& bad, bool lastBlock) {
    std::vector<uint8_t> p(image, image + kPageBytes);
    for (uint32_t c = 0; c < 4; ++c) {
        uint8_t* cw = &p[528 * c];
        std::memset(cw, 0xFF, 512);
        for (uint32_t b : bad)
            if (b >= 2048 * c && b < 2048 * (c + 1)) cw[(b % 2048) / 4] &= uint8_t(~(3u << (2 * (b % 4))));
        if (c == 1) cw[512] = 0x01;
        if (c == 0) std::memcpy(cw + 514, lastBlock ? "Bbt0" : "1tbB", 4);
        RefRs10(cw, cw + 518);
    }
    return p;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> r;
    for (int x : v) r.push_back(uint8_t(x));
    return r;
}

class MixedJob : public BbtJob {
protected:
    void SetUp() override {
        BbtJob::SetUp();
        BadBlockMgr::BBQueryFn q = nullptr;
        if (!BadBlockMgr::GetBBSchemeCallBack(0x9C, &q)) BadBlockMgr::AddBBScheme(&BBSchemeQuery_0x9C);
        Scheme(0x9C);
        Unused(1);
    }
    // New board, settings and host: the job as SetUp leaves it.
    void Fresh() {
        TearDown();
        board_.reset();
        cfg_ = sim::ProgrammerConfig();
        setup_ = sim::JobSetup();
        SetUp();
    }
    void Attr(uint32_t n, uint32_t attr) { Set("QMP Partition " + std::to_string(n) + " Attribute", attr); }

    // Program and verify as the host runs them (operation codes 3 and 10).
    void ProgVer(int programOp = 3, int verifyOp = 10) {
        for (int pass = 0; pass < 2; ++pass) {
            host_->setCurDevOp(pass == 0 ? programOp : verifyOp);
            int r = -1;
            MustRun([&] {
                for (uint32_t b = 0; b < kBlocks; b += 8) {
                    sim::WindowPlan w;
                    w.firstBlock = b;
                    w.numBlocks = 8;
                    w.offset = uint64_t(b) * kPages * kPageBytes;
                    w.bytes = uint64_t(8) * kPages * kPageBytes;
                    w.imageBytes = w.bytes;
                    ImagePageInfo ipi = sim::MakeWindow(w, image_.data() + w.offset, 0, false);
                    r = pass == 0 ? alg_->Program(ipi) : alg_->Verify(ipi);
                    if (r) return;
                }
            });
            EXPECT_EQ(r, 0) << (pass == 0 ? "program" : "verify");
        }
        host_->setCurDevOp(0);
    }
    // The event-log entries of the partition lines.
    std::vector<std::string> PartitionLines() const {
        std::vector<std::string> out;
        for (const auto& l : host_->eventLog())
            if (l.rfind("Partition#", 0) == 0) out.push_back(l);
        return out;
    }
    BBMgr_MixedStyleMPF* Mixed() const { return static_cast<BBMgr_MixedStyleMPF*>(Mgr()); }
    std::vector<uint32_t> Phys(uint32_t l) {
        uint32_t p[4] = {};
        MustRun([&] { Mgr()->BlockNumTranslate(l, p); });
        return {p[0], p[1], p[2], p[3]};
    }
};

// Reverse skip from end over a socket's bad blocks (reference).
uint32_t RevSkip(uint32_t e, uint32_t end, const std::vector<uint32_t>& bad) {
    int64_t c = e, bound = end;
    for (;;) {
        int64_t j = 0;
        for (uint32_t b : bad)
            if (b >= c && b <= bound) ++j;
        if (!j) break;
        bound = c - 1;
        c -= j;
    }
    return uint32_t(c);
}
uint32_t FwdSkip(uint32_t e, uint32_t start, const std::vector<uint32_t>& bad) {
    uint32_t c = e;
    for (uint32_t b : bad)  // ascending
        if (b >= start && b <= c) ++c;
    return c;
}

TEST(MixedMapCode, ReferenceMatchesTheKnownAnswers) {
    std::vector<uint8_t> d(512, 0x00);
    uint8_t out[10];
    RefRs10(d.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), std::vector<uint8_t>(10, 0));
    d.assign(512, 0xFF);
    RefRs10(d.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), Bytes({0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}));
    d.assign(512, 0x00);
    d[511] = 0x01;
    RefRs10(d.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), Bytes({0x44, 0x2F, 0xA9, 0x03, 0xE8, 0x97, 0x0E, 0x35, 0x83, 0x7F}));
    d.assign(512, 0x00);
    d[0] = 0x01;
    RefRs10(d.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), Bytes({0x5C, 0x5C, 0xD9, 0x72, 0xC7, 0x93, 0x07, 0xA1, 0xBD, 0x73}));
}

// All four styles in one job, each socket with other bad blocks.
TEST_F(MixedJob, FourStylesLaidOutPerSocket) {
    Part(1, 0, 19, 18);  // skip (no attribute), maxBB 2
    Part(2, 20, 29, 10);
    Attr(2, 0xFFFF0000);  // None, maxBB 9
    Part(3, 30, 49, 16);
    Attr(3, 0xFFFF0002);  // map skip, image blocks 34..49, maxBB 4
    Part(4, 50, 63, 14);
    Attr(4, 0xFFFF0003);  // map none, maxBB 12
    const std::vector<std::vector<uint32_t>> bad = {{}, {5, 22, 47, 49}, {3, 4, 55}, {40, 63}};
    for (int s = 0; s < 4; ++s) Bad(s, bad[s]);
    Up();
    ASSERT_NE(Mixed(), nullptr);
    EXPECT_EQ(Mixed()->BbMapBlock(), 63u);
    EXPECT_EQ(Mixed()->TablePages(), 16u);
    EXPECT_EQ(Mgr()->BB_QueryStyle(), 2);
    EXPECT_TRUE(Mgr()->BBMDisturbBlankCheck());
    for (uint32_t b : {18u, 19u, 30u, 31u, 32u, 33u}) EXPECT_FALSE(Selected(1, b)) << b;
    for (uint32_t b : {0u, 17u, 20u, 29u, 34u, 49u, 50u, 63u}) EXPECT_TRUE(Selected(1, b)) << b;
    // One event-log entry per used partition, each line whole.
    EXPECT_EQ(PartitionLines(),
              (std::vector<std::string>{
                  "Partition#0: start = 0x0, end = 0x13, length = 0x12, (datafile start = #0) style = 0x1, maxBB = #2 "
                  "[IN BLOCK]\n",
                  "Partition#1: start = 0x14, end = 0x1D, length = 0xA, (datafile start = #20) style = 0x0, maxBB = #9 "
                  "[IN BLOCK]\n",
                  "Partition#2: start = 0x1E, end = 0x31, length = 0x10, (datafile start = #30) style = 0x2, maxBB = #4 "
                  "[IN BLOCK]\n",
                  "Partition#3: start = 0x32, end = 0x3F, length = 0xE, (datafile start = #50) style = 0x3, maxBB = "
                  "#12 [IN BLOCK]\n"}));
    EXPECT_TRUE(LogHas("style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not "
                       "supportted!\n"));
    EXPECT_TRUE(LogHas("BB Mark Location = #49, m_bbmarkmask = 0xFF00\n"));
    ProgVer();
    EXPECT_TRUE(host_->failReports().empty());

    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const auto& bs = bad[s];
        auto isBad = [&](uint32_t b) { return std::count(bs.begin(), bs.end(), b) > 0; };
        for (uint32_t l = 0; l < 18; ++l) EXPECT_TRUE(Holds(s, FwdSkip(l, 0, bs), l)) << l;
        for (uint32_t l = 20; l < 30; ++l) {
            if (isBad(l)) EXPECT_TRUE(Erased(s, l, 1)) << l;
            else EXPECT_TRUE(Holds(s, l, l)) << l;
        }
        // Map partitions: page 0 is the socket's map page, the rest the image.
        auto mapBlock = [&](uint32_t phys, uint32_t l) {
            EXPECT_EQ(DevPage(s, phys, 0), RefMap(ImagePage(l, 0), bs, l == 63)) << l;
            EXPECT_TRUE(Holds(s, phys, l, 1)) << l;
        };
        for (uint32_t l = 34; l < 50; ++l) mapBlock(RevSkip(l, 49, bs), l);
        for (uint32_t l = 50; l < 64; ++l) {
            if (isBad(l)) continue;
            mapBlock(l, l);
        }
    }
    // The in-place styles leave a bad block unprogrammed: its only
    // programmed byte is the factory mark.
    EXPECT_TRUE(board_->PageErased(1, 22, 1));
    EXPECT_TRUE(board_->PageErased(2, 55, 1));
    EXPECT_TRUE(board_->PageErased(3, 63, 1));
    // Reverse skip of socket 1 (47 and 49 bad): 49 -> 48, 48 -> 46, 34 -> 32.
    EXPECT_EQ(RevSkip(49, 49, bad[1]), 48u);
    EXPECT_EQ(RevSkip(48, 49, bad[1]), 46u);
    EXPECT_EQ(Phys(34), (std::vector<uint32_t>{34, 32, 34, 33}));
    // Map bytes: socket 1 block 5 in byte 1 bits 2..3; the erased-page answer.
    EXPECT_EQ(DevPage(1, 50, 0)[1], 0xF3);
    const auto p0 = DevPage(0, 50, 0);
    EXPECT_EQ(std::vector<uint8_t>(p0.begin() + 518, p0.begin() + 528),
              Bytes({0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}));
    EXPECT_EQ(std::string(p0.begin() + 514, p0.begin() + 518), "1tbB");
    const auto p63 = DevPage(0, 63, 0);
    EXPECT_EQ(std::string(p63.begin() + 514, p63.begin() + 518), "Bbt0");
    EXPECT_EQ(p0[528 + 512], 0x01);
}

// While programming, logical block 0 takes the map block's turn and the
// map block block 0's; other operations translate plainly.
TEST_F(MixedJob, MapBlockExchangesTurnsWithBlockZero) {
    Part(1, 0, 49, 45);
    Part(2, 62, 63, 2);
    Attr(2, 0xFFFF0003);
    Up();
    EXPECT_EQ(Mixed()->BbMapBlock(), 63u);
    struct Case {
        int op;
        uint32_t l0, l63;
    };
    for (const Case& c : {Case{3, 63, 0}, Case{10, 63, 0}, Case{5, 0, 63}, Case{0, 0, 63}, Case{13, 0, 63}}) {
        SCOPED_TRACE(c.op);
        host_->setCurDevOp(c.op);
        EXPECT_EQ(Phys(0)[0], c.l0);
        EXPECT_EQ(Phys(63)[0], c.l63);
    }
    host_->setCurDevOp(0);
    // The first page programmed is the map page of block 63 ("Bbt0"); a
    // program failure at block 1 leaves block 0 (the last turn) erased.
    cfg_.sockets[0].faults.programFails.push_back({1, 0});
    TearDown();
    board_.reset();
    setup_ = sim::JobSetup();
    SetUp();
    Part(1, 0, 49, 45);
    Part(2, 62, 63, 2);
    Attr(2, 0xFFFF0003);
    Up();
    host_->setCurDevOp(3);
    MustRun([&] {
        sim::WindowPlan w;
        w.firstBlock = 0;
        w.numBlocks = 8;
        w.bytes = w.imageBytes = uint64_t(8) * kPages * kPageBytes;
        ImagePageInfo ipi = sim::MakeWindow(w, image_.data(), 0, false);
        EXPECT_EQ(alg_->Program(ipi), 0);
    });
    EXPECT_TRUE(host_->socketFailed(0));
    EXPECT_EQ(DevPage(0, 63, 0), RefMap(ImagePage(63, 0), {}, true));
    EXPECT_TRUE(Holds(0, 63, 63, 1));
    EXPECT_TRUE(Erased(0, 0));
    EXPECT_EQ(DevPage(1, 63, 0), RefMap(ImagePage(63, 0), {}, true));
}

// A reverse-skip map partition at the top of the device: its last image
// block is the map block that takes block 0's turn.  The signature follows
// the block's place in the partition, not the block it is skipped onto, and
// the next power-up finds the maps in the blocks the data was moved to.
TEST_F(MixedJob, ReverseSkipMapPartitionAtTheDeviceTop) {
    Part(1, 0, 49, 45);
    Part(2, 54, 63, 8);
    Attr(2, 0xFFFF0002);  // image blocks 56..63, reserve 2
    const std::vector<std::vector<uint32_t>> bad = {{}, {63}, {58, 60}, {}};
    for (int s = 0; s < 4; ++s) Bad(s, bad[s]);
    Up();
    EXPECT_EQ(Mixed()->BbMapBlock(), 63u);
    for (uint32_t b = 45; b < 56; ++b) EXPECT_FALSE(Selected(1, b)) << b;
    ProgVer();
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        for (uint32_t l = 56; l < 64; ++l) {
            const uint32_t phys = RevSkip(l, 63, bad[s]);
            EXPECT_EQ(DevPage(s, phys, 0), RefMap(ImagePage(l, 0), bad[s], l == 63)) << l;
            EXPECT_TRUE(Holds(s, phys, l, 1)) << l;
        }
        for (uint32_t l = 0; l < 45; ++l) EXPECT_TRUE(Holds(s, l, l)) << l;
    }
    // Socket 1: block 63 bad, the last block's data and "Bbt0" are on 62.
    EXPECT_EQ(RevSkip(63, 63, bad[1]), 62u);
    const auto p62 = DevPage(1, 62, 0);
    EXPECT_EQ(std::string(p62.begin() + 514, p62.begin() + 518), "Bbt0");
    ose::host::debug_clear();
    Reboot();
    EXPECT_TRUE(DebugHas("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"));
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Listed(s), bad[s]) << s;
}

// Maps written by one job are what the next power-up takes as the bad
// blocks; an active socket without a verified map page sends every socket
// back to the factory scan.
TEST_F(MixedJob, MapsReadBackAtTheNextPowerUp) {
    Part(1, 0, 49, 45);
    Part(2, 50, 63, 12);
    Attr(2, 0xFFFF0002);  // map skip: image blocks 52..63
    const std::vector<std::vector<uint32_t>> bad = {{}, {9}, {51, 60}, {7, 8}};
    for (int s = 0; s < 4; ++s) Bad(s, bad[s]);
    Up();
    ProgVer();
    EXPECT_TRUE(host_->failReports().empty());
    ose::host::debug_clear();
    Reboot();
    EXPECT_TRUE(DebugHas("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"));
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Listed(s), bad[s]) << s;
    ProgVer();
    EXPECT_TRUE(host_->failReports().empty());
}

// Hand-written map pages on fresh devices: what the reader accepts.
TEST_F(MixedJob, ReaderAcceptsOnlyVerifiedMapPages) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> mutate;  // of socket 3's page
        bool taken;
    };
    const Case cases[] = {
        {"valid", [](std::vector<uint8_t>&) {}, true},
        {"entry 01 and 10 count bad",
         [](std::vector<uint8_t>& p) {
             p[3] = uint8_t((p[3] & ~0x03u) | 0x01u);  // block 12: 01
             p[3] = uint8_t((p[3] & ~0x0Cu) | 0x08u);  // block 13: 10
             RefRs10(p.data(), &p[518]);
         },
         true},
        {"parity wrong", [](std::vector<uint8_t>& p) { p[518] ^= 0x01; }, false},
        {"bitmap changed under the parity", [](std::vector<uint8_t>& p) { p[20] = 0xFC; }, false},
        {"no signature", [](std::vector<uint8_t>& p) { std::memcpy(&p[514], "Bbt1", 4); }, false},
        {"other signature accepted", [](std::vector<uint8_t>& p) { std::memcpy(&p[514], "Bbt0", 4); }, true},
        {"page erased", [](std::vector<uint8_t>& p) { p.assign(kPageBytes, 0xFF); }, false},
    };
    const std::vector<std::vector<uint32_t>> mapBad = {{}, {7}, {7, 9}, {33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Part(1, 0, 59, 56);
        Part(2, 60, 63, 4);
        Attr(2, 0xFFFF0003);
        Bad(2, {44});  // the factory mark, which a taken map overrides
        ASSERT_FALSE(Init().has_value());
        for (int s = 0; s < 4; ++s) {
            auto page = RefMap(ImagePage(60, 0), mapBad[s], false);
            if (s == 3) c.mutate(page);
            board_->WritePage(s, 61, 0, page.data());
        }
        ose::host::debug_clear();
        MustRun([&] { alg_->PowerUp(); });
        if (c.taken) {
            EXPECT_TRUE(DebugHas("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"));
            for (int s = 0; s < 3; ++s) EXPECT_EQ(Listed(s), mapBad[s]) << s;
            const bool odd = std::string(c.name).find("01") != std::string::npos;
            EXPECT_EQ(Listed(3), odd ? (std::vector<uint32_t>{12, 13, 33}) : (std::vector<uint32_t>{33}));
        } else {
            EXPECT_TRUE(LogHas("Use BBMARK_DEFAULT BB mark style As error met\n"));
            for (int s : {0, 1, 3}) EXPECT_TRUE(Listed(s).empty()) << s;
            EXPECT_EQ(Listed(2), (std::vector<uint32_t>{44}));
        }
    }
}

TEST_F(MixedJob, TooManyBadBlocksInAPartitionFailTheSocket) {
    Part(1, 0, 19, 18);  // maxBB 2
    Part(2, 20, 63, 40);
    Bad(2, {3, 4, 5});
    Bad(1, {21, 22, 23, 24, 25});  // reserve 4 of partition 2: fails too
    Up();
    EXPECT_TRUE(LogHas("There are too many bad blocks(3) in partition#0 on DUT2, only #2 BB allowed\n"));
    EXPECT_TRUE(LogHas("There are too many bad blocks(5) in partition#1 on DUT1, only #4 BB allowed\n"));
    ASSERT_EQ(host_->failReports().size(), 2u);
    for (const auto& f : host_->failReports()) {
        EXPECT_EQ(int(f.op), 7);
        EXPECT_EQ(f.address, 0u);
        EXPECT_EQ(f.data, 1);
    }
    EXPECT_EQ(host_->failReports()[0].mask, 0x02);
    EXPECT_EQ(host_->failReports()[1].mask, 0x04);
    ProgVer();
    for (int s : {0, 3})
        for (uint32_t l = 0; l < 18; ++l) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
}

// maxBB from the attribute or "maxBB" -1: a socket that needs more than
// the partition's reserve must not spill into the next partition.
TEST_F(MixedJob, AllowanceAboveTheReserveStopsAtThePartitionEnd) {
    struct Case {
        const char* name;
        std::function<void()> set;
        uint32_t maxBB;
    };
    const Case cases[] = {
        {"attribute", [this] { Attr(1, 0x00050001); }, 5},
        {"maxBB -1", [this] { Set("QMP Partition 1 maxBB", 0xFFFFFFFFu); }, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Part(1, 0, 19, 18);
        Part(2, 20, 39, 18);
        c.set();
        Bad(1, {3, 4, 5});
        Up();
        EXPECT_EQ(Mixed()->PartitionMaxBB(0), c.maxBB);
        EXPECT_TRUE(host_->failReports().empty());
        host_->setCurDevOp(3);
        auto e = Run([&] {
            uint32_t p[4];
            Mgr()->BlockNumTranslate(17, p);
        });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 40u);
        EXPECT_EQ(e->line, 573);
        EXPECT_EQ(Phys(14), (std::vector<uint32_t>{14, 17, 14, 14}));
    }
}

TEST_F(MixedJob, NoPaddingMovesLaterImagesDown) {
    Part(1, 0, 9, 8);
    Attr(1, 0xFFFF0081);  // skip, no reserve in the image
    Part(2, 10, 21, 10);
    Bad(1, {12});
    Up();
    EXPECT_TRUE(LogHas("Partition#0: start = 0x0, end = 0x9, length = 0x8, (datafile start = #0) NO PADDING style = "
                       "0x1, maxBB = #2 [IN BLOCK]\n"));
    EXPECT_EQ(PartitionLines().size(), 2u);
    EXPECT_EQ(Mixed()->ImageStartBlock(1), 8u);
    for (uint32_t b = 18; b < kBlocks; ++b) EXPECT_FALSE(Selected(1, b)) << b;
    ProgVer();
    for (int s = 0; s < 4; ++s) {
        const std::vector<uint32_t> bad = s == 1 ? std::vector<uint32_t>{12} : std::vector<uint32_t>{};
        for (uint32_t l = 0; l < 8; ++l) EXPECT_TRUE(Holds(s, l, l)) << s << " " << l;
        for (uint32_t l = 8; l < 18; ++l) EXPECT_TRUE(Holds(s, FwdSkip(l + 2, 10, bad), l)) << s << " " << l;
    }
}

// Settings the scheme cannot place end the job with a clear error.
TEST_F(MixedJob, BadLayoutsEndTheJob) {
    struct Case {
        const char* name;
        std::function<void()> set;
        uint32_t code;
        int line;  // -1: any
        const char* text;
    };
    const Case cases[] = {
        {"End beyond the device", [this] { Part(1, 0, 64, 10); }, 553, 356,
         "Partition End Address exceeds device size."},
        {"Length above the size", [this] { Part(1, 0, 9, 11); }, 553, -1,
         "Partition#0: partition size too small for data."},
        {"map skip without End",
         [this] {
             Part(1, 0, 0xFFFFFFFFu, 10);
             Attr(1, 0xFFFF0002);
         },
         553, -1, "Partition#0: this style needs a partition End."},
        {"image blocks shared",
         [this] {
             Part(1, 0, 19, 18);
             Part(2, 10, 29, 18);
         },
         553, -1, "Partition#0 and partition#1 share image blocks."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.set();
        auto e = Init();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, c.code);
        if (c.line >= 0) EXPECT_EQ(e->line, c.line);
        EXPECT_EQ(e->file, "BBMgr_MixedStyleMPF");
        EXPECT_EQ(e->text, c.text);
    }
}

// A style outside 0..3 is reported when a block of it is placed.
TEST_F(MixedJob, UnknownStyleFailsTranslation) {
    for (bool viaStyle : {false, true}) {
        SCOPED_TRACE(viaStyle);
        Fresh();
        Part(1, 0, 19, 18);
        if (viaStyle) Set("QMP Partition 1 Style", 0xFFFFFFFFu);
        else Attr(1, 0xFFFF0005);
        Up();
        auto e = Run([&] {
            uint32_t p[4];
            Mgr()->BlockNumTranslate(3, p);
        });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 40u);
        EXPECT_EQ(e->line, 640);
    }
}

// The blank check asks the scheme which sockets take part: a bad block of
// an in-place partition is no failure.
TEST_F(MixedJob, BlankCheckLeavesInPlaceBadBlocksOut) {
    Part(1, 0, 29, 30);
    Attr(1, 0xFFFF0000);
    Part(2, 30, 63, 30);
    Bad(2, {6});
    Up();
    EXPECT_EQ(Mgr()->BB_QueryStyle(), 0);
    int r = -1;
    MustRun([&] { r = alg_->BlankCheck(); });
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(host_->failReports().empty());
}

}  // namespace
}  // namespace bbttest
