// The i.MX boot-parameter skip schemes Skip_MX31 (0x86) and Skip_MX51
// (0xB1), and the i.MX51 chunk code.  Jobs run on the simulated programmer;
// the tests read each device back and compare against values worked out
// from the structure's definition.
#include <set>

#include "cust/CustFixture.h"
#include "ecc/Imx51BchEcc.h"

namespace custtest {
namespace {

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The boot Hamming code, bit by bit from its definition: line parity
// LP(2k) / LP(2k+1) over the bytes whose index has bit k clear / set,
// column parity CP(2k) / CP(2k+1) over the bit positions with bit k clear
// / set; packed complemented.
void Parities(const uint8_t* d, unsigned n, unsigned idxBits, int* lp, int* cp) {
    for (unsigned i = 0; i < 2 * idxBits; ++i) lp[i] = 0;
    for (unsigned i = 0; i < 6; ++i) cp[i] = 0;
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < 8; ++j) {
            const int bit = (d[i] >> j) & 1;
            for (unsigned k = 0; k < idxBits; ++k) lp[2 * k + ((i >> k) & 1)] ^= bit;
            for (unsigned k = 0; k < 3; ++k) cp[2 * k + ((j >> k) & 1)] ^= bit;
        }
}
uint32_t RefHamming512(const uint8_t* d) {
    int lp[18], cp[6];
    Parities(d, 512, 9, lp, cp);
    uint32_t v = 0;
    const int order[24] = {lp[1], lp[0], cp[5], cp[4], cp[3], cp[2], cp[1], cp[0], lp[17], lp[16], lp[15], lp[14],
                           lp[13], lp[12], lp[11], lp[10], lp[9], lp[8], lp[7], lp[6], lp[5], lp[4], lp[3], lp[2]};
    for (int b : order) v = v << 1 | unsigned(b);
    return ~v & 0xFFFFFF;
}
uint32_t RefHamming3(const uint8_t* d) {
    int lp[4], cp[6];
    Parities(d, 3, 2, lp, cp);
    uint32_t v = 0;
    const int order[10] = {lp[1], lp[0], cp[5], cp[4], cp[3], cp[2], cp[1], cp[0], lp[3], lp[2]};
    for (int b : order) v = v << 1 | unsigned(b);
    return ~v & 0x3FF;
}

TEST(Imx51BchEcc, KnownAnswers) {
    std::vector<uint8_t> z(524, 0), c(14);
    ecc::ECC_Skip_MX51_14BYTE(z.data(), c.data());
    EXPECT_EQ(Hex(c.data(), 14), "34 C6 10 DA 92 29 EC 4C 8F FE A0 EC FF 1D");
    ecc::ECC_Skip_iMX51_8BYTE(z.data(), c.data());
    EXPECT_EQ(Hex(c.data(), 8), "FB 9B 27 E6 89 1E FF CF");
    std::vector<uint8_t> f(524, 0xFF);
    ecc::ECC_Skip_MX51_14BYTE(f.data(), c.data());
    EXPECT_EQ(Hex(c.data(), 14), "FF FF FF FF FF FF FF FF FF FF FF FF FF FF");
    ecc::ECC_Skip_iMX51_8BYTE(f.data(), c.data());
    EXPECT_EQ(Hex(c.data(), 8), "FF FF FF FF FF FF FF FF");
    // One flipped data bit changes the code (the data does enter it).
    f[100] = 0xFE;
    ecc::ECC_Skip_MX51_14BYTE(f.data(), c.data());
    EXPECT_NE(Hex(c.data(), 14), "FF FF FF FF FF FF FF FF FF FF FF FF FF FF");
}

// The chunk code straight from its definition: complemented little-endian
// words, each from bit 15 down, divided bit by bit by the generator given
// as a hexadecimal polynomial; the complemented remainder highest degree
// first, the trailing ones, then 16-bit words stored low byte first.
std::vector<uint8_t> RefImx51Bch(const uint8_t* d, size_t n, const char* genHex, unsigned deg, size_t codeBytes) {
    std::vector<int> g(deg + 1, 0);
    const std::string hex(genHex);
    for (size_t i = 0; i < hex.size(); ++i) {
        const int v = std::stoi(hex.substr(hex.size() - 1 - i, 1), nullptr, 16);
        for (int b = 0; b < 4; ++b)
            if ((v >> b) & 1) {
                EXPECT_LE(4 * i + b, deg);
                if (4 * i + b <= deg) g[4 * i + b] = 1;
            }
    }
    EXPECT_EQ(g[deg], 1);
    std::vector<int> r(deg, 0);  // r[k] = coefficient of x^k
    for (size_t i = 0; i < n / 2; ++i) {
        const unsigned w = (d[2 * i] | d[2 * i + 1] << 8) ^ 0xFFFFu;
        for (int b = 15; b >= 0; --b) {
            const int fb = int((w >> b) & 1) ^ r[deg - 1];
            for (unsigned k = deg - 1; k > 0; --k) r[k] = r[k - 1] ^ (fb & g[k]);
            r[0] = fb & g[0];
        }
    }
    std::vector<int> bits;
    for (unsigned k = deg; k-- > 0;) bits.push_back(!r[k]);
    while (bits.size() < 8 * codeBytes) bits.push_back(1);
    auto byteAt = [&](size_t first) {
        unsigned v = 0;
        for (size_t m = 0; m < 8; ++m) v = v << 1 | unsigned(bits[first + m]);
        return uint8_t(v);
    };
    std::vector<uint8_t> out(codeBytes);
    for (size_t k = 0; k < codeBytes; k += 2) {
        out[k] = byteAt(8 * k + 8);
        out[k + 1] = byteAt(8 * k);
    }
    return out;
}

TEST(Imx51BchEcc, MatchesTheDefinitionOnRandomChunks) {
    const char* g8 = "115F914E07B0C138741C5C4FB23";
    const char* g4 = "14523043AB86AB";
    // The reference reproduces the hand-derived all-zero codes first.
    std::vector<uint8_t> z(524, 0);
    EXPECT_EQ(Hex(RefImx51Bch(z.data(), 524, g8, 104, 14).data(), 14), "34 C6 10 DA 92 29 EC 4C 8F FE A0 EC FF 1D");
    EXPECT_EQ(Hex(RefImx51Bch(z.data(), 520, g4, 52, 8).data(), 8), "FB 9B 27 E6 89 1E FF CF");
    // Data of no symmetry: the word order (low byte first) and the bit
    // order within each word both enter the code.
    uint32_t x = 0x2468ACE1u;
    std::vector<uint8_t> d(524);
    uint8_t c[14];
    for (int round = 0; round < 20; ++round) {
        for (auto& b : d) {
            x = x * 1103515245u + 12345u;
            b = uint8_t(x >> 23);
        }
        if (round == 0) std::fill(d.begin(), d.end(), 0), d[0] = 0x01;  // one bit at the start
        if (round == 1) std::fill(d.begin(), d.end(), 0), d[1] = 0x80;  // the highest bit of word 0
        ecc::ECC_Skip_MX51_14BYTE(d.data(), c);
        ASSERT_EQ(Hex(c, 14), Hex(RefImx51Bch(d.data(), 524, g8, 104, 14).data(), 14)) << round;
        ecc::ECC_Skip_iMX51_8BYTE(d.data(), c);
        ASSERT_EQ(Hex(c, 8), Hex(RefImx51Bch(d.data(), 520, g4, 52, 8).data(), 8)) << round;
    }
}

struct Entry {
    uint32_t k, tag, block;
};

// The structure's fields in one image block's first pages; `adj` is the
// spare bytes after each 512 data bytes of the physical layout.
class DpsJob : public CustJob {
protected:
    uint32_t Phys(uint32_t logical) const { return logical + logical / 512 * adj_; }
    void WriteDps(std::vector<uint8_t>& img, const std::vector<Entry>& entries) {
        uint8_t* a = img.data() + uint64_t(dev_.blocks - 4) * dev_.BlockBytes();
        const uint8_t sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
        std::memcpy(a, sig, 4);
        PutLe32(a + Phys(52), 0x11111111);
        PutLe32(a + Phys(68), 0x22222222);
        for (uint32_t k = 0; k < 16; ++k) {
            PutLe32(a + Phys(96 + 48 * k + 4), 255);
            PutLe32(a + Phys(96 + 48 * k + 8), 0);
        }
        for (const auto& e : entries) {
            PutLe32(a + Phys(96 + 48 * e.k + 4), e.tag);
            PutLe32(a + Phys(96 + 48 * e.k + 8), e.block);
        }
    }
    bool Selected(uint32_t b) const { return host_->SectorSelGet(1, b); }
    // Reference skip of logical l from block 0 past the socket's bad blocks.
    static uint32_t Skip(uint32_t l, const std::set<uint32_t>& bad) {
        uint32_t p = 0;
        for (uint32_t n = 0;; ++p)
            if (!bad.count(p) && n++ == l) return p;
    }
    uint32_t adj_ = 16;
};

class Mx31Job : public DpsJob {
protected:
    void SetUp() override {
        DpsJob::SetUp();
        dev_.blocks = 64;
        dev_.pagesPerBlock = 8;
        dev_.maxBad = 4;
        Scheme(0x86);
    }
};

TEST_F(Mx31Job, EachSocketGetsItsOwnStructureOnTheHighestGoodBlocks) {
    auto img = Image(64);
    WriteDps(img, {{0, 1, 5}, {1, 255, 7}, {2, 2, 20}, {9, 3, 40}});
    const std::set<uint32_t> bad[4] = {{}, {3, 63}, {10, 11, 12}, {61, 62}};
    for (int s = 0; s < 4; ++s) Bad(s, {bad[s].begin(), bad[s].end()});
    ASSERT_FALSE(Up(img).has_value());
    for (uint32_t b = 0; b < 64; ++b) EXPECT_EQ(Selected(b), b < 56 || b >= 60) << "block " << b;
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());

    // By hand: socket 1 (bad 3, 63) puts logical 63..60 on 62..59; socket
    // 3 (bad 61, 62) on 63, 60, 59, 58.
    const uint32_t top[4][4] = {{63, 62, 61, 60}, {62, 61, 60, 59}, {63, 62, 61, 60}, {63, 60, 59, 58}};
    const uint8_t* src = ImagePage(60, 0);
    for (int s = 0; s < 4; ++s) {
        for (uint32_t l = 0; l < 56; ++l) EXPECT_TRUE(Holds(s, Skip(l, bad[s]), l)) << s << " " << l;
        for (int j = 0; j < 4; ++j) {
            const uint32_t phys = top[s][j];
            auto pg0 = DevPage(s, phys, 0);
            ASSERT_EQ(pg0.size(), dev_.PageBytes());
            EXPECT_EQ(Le32(&pg0[52]), Skip(56, bad[s])) << "socket " << s;
            EXPECT_EQ(Le32(&pg0[68]), bad[s].size());
            EXPECT_EQ(Le32(&pg0[96 + 8]), Skip(5, bad[s]));
            EXPECT_EQ(Le32(&pg0[96 + 48 + 8]), 7u);  // tag 255: as in the image
            EXPECT_EQ(Le32(&pg0[96 + 96 + 8]), Skip(20, bad[s]));
            EXPECT_EQ(Le32(&pg0[96 + 432 + 8 + 16]), Skip(40, bad[s]));  // beyond 512: sector 1
            // Sectors of pages 0..2 carry the boot code; pages 3..7 are the image's.
            for (uint32_t p = 0; p < 8; ++p) {
                auto pg = DevPage(s, phys, p);
                for (uint32_t sec = 0; sec < 4; ++sec) {
                    const uint8_t* d = pg.data() + 528 * sec;
                    if (p < 3) {
                        const uint32_t c = RefHamming512(d), c3 = RefHamming3(d + 512);
                        EXPECT_EQ(d[518] | d[519] << 8 | d[520] << 16, int(c)) << p << "/" << sec;
                        EXPECT_EQ(d[521] | d[522] << 8, int(c3)) << p << "/" << sec;
                    } else {
                        EXPECT_EQ(std::memcmp(d, src + p * dev_.PageBytes() + 528 * sec, 528), 0);
                    }
                }
            }
        }
    }
}

TEST_F(Mx31Job, BadStructuresStopTheJob) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        bool badSig;
        uint32_t maxBad;
        uint32_t code;
    } cases[] = {
        {"wrong signature", {}, true, 4, 40},
        {"entry beyond the device", {{3, 1, 64}}, false, 4, 553},
        // With 8 blocks of allowance, blocks 56..59 hold no image block.
        {"entry in the allowance", {{3, 1, 57}}, false, 8, 553},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dev_.maxBad = c.maxBad;
        auto img = Image(64);
        WriteDps(img, c.entries);
        if (c.badSig) img[uint64_t(60) * dev_.BlockBytes() + 3] = 0x41;
        Start(img);
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, c.code);
        Destroy();
        TearDown();
        SetUp();
    }
}

TEST_F(Mx31Job, ImageWithoutTheStructureStops) {
    Start(Image(32));
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
}

class Mx51Job : public DpsJob {
protected:
    void SetUp() override {
        DpsJob::SetUp();
        dev_.blocks = 64;
        dev_.pagesPerBlock = 4;
        dev_.mainBytes = 4096;
        dev_.spareBytes = 224;
        dev_.maxBad = 4;
        adj_ = 26;
        Scheme(0xB1);
    }
    std::vector<uint8_t> Mx51Image(const char* badtSig) {
        auto img = Image(64);
        // Entry 1 names block 9, entry 2 is 0: block 9 holds the list page.
        WriteDps(img, {{0, 1, 5}, {1, 2, 9}, {2, 255, 0}, {15, 255, 33}});
        std::memcpy(img.data() + uint64_t(9) * dev_.BlockBytes(), badtSig, 4);
        return img;
    }
};

TEST_F(Mx51Job, StructureAndListPagePerSocket) {
    const std::set<uint32_t> bad[4] = {{}, {7, 30, 63}, {}, {2}};
    for (int s = 0; s < 4; ++s) Bad(s, {bad[s].begin(), bad[s].end()});
    ASSERT_FALSE(Up(Mx51Image("BADT")).has_value());
    // The allowance 57..59 stays out; the block the structure's block word
    // names (56) and the job's own choice of 60 are kept.
    for (uint32_t b = 0; b < 64; ++b) EXPECT_EQ(Selected(b), b <= 56 || b >= 60) << "block " << b;
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());

    for (int s = 0; s < 4; ++s) {
        const uint32_t topPhys = s == 1 ? 62 : 63;
        auto pg = DevPage(s, topPhys, 0);
        ASSERT_EQ(pg.size(), dev_.PageBytes());
        EXPECT_EQ(Hex(&pg[40], 4), "02 00 00 CB");
        EXPECT_EQ(Le32(&pg[52]), Skip(56, bad[s]));
        EXPECT_EQ(Le32(&pg[56]), 1u);
        EXPECT_EQ(Le32(&pg[60]), 1u);
        EXPECT_EQ(Le32(&pg[68]), bad[s].size());
        EXPECT_EQ(Le32(&pg[104]), Skip(5, bad[s]));
        EXPECT_EQ(Le32(&pg[96 + 48 * 15 + 8 + 26]), 33u);  // tag 255
        uint8_t code[14];
        ecc::ECC_Skip_MX51_14BYTE(pg.data(), code);
        EXPECT_EQ(Hex(&pg[524], 14), Hex(code, 14));
        ecc::ECC_Skip_MX51_14BYTE(pg.data() + 538, code);
        EXPECT_EQ(Hex(&pg[538 + 524], 14), Hex(code, 14));

        auto badt = DevPage(s, Skip(9, bad[s]), 0);
        if (bad[s].empty()) {
            EXPECT_EQ(std::memcmp(badt.data(), ImagePage(9, 0), dev_.PageBytes()), 0);
        } else {
            ecc::ECC_Skip_MX51_14BYTE(badt.data(), code);
            EXPECT_EQ(Hex(&badt[524], 14), Hex(code, 14));
        }
    }
    auto b1 = DevPage(1, 10, 0);
    EXPECT_EQ(Hex(&b1[0], 20), "42 41 44 54 03 00 00 00 07 00 00 00 1E 00 00 00 3F 00 00 00");
    auto b3 = DevPage(3, 10, 0);
    EXPECT_EQ(Hex(&b3[0], 12), "42 41 44 54 01 00 00 00 02 00 00 00");
}

TEST_F(Mx51Job, AFullAllowanceFailsOnlyThatSocket) {
    // Socket index 2 has exactly the allowance of bad blocks below block 56:
    // logical 56 lands on block 60, the lowest of its top blocks, where the
    // structure (logical 60) must go.  That socket fails when the structure
    // would be programmed over it; the others hold block 56 and pass.
    const std::set<uint32_t> bad[4] = {{}, {7}, {1, 2, 3, 4}, {}};
    for (int s = 0; s < 4; ++s) Bad(s, {bad[s].begin(), bad[s].end()});
    ASSERT_FALSE(Up(Mx51Image("BADT")).has_value());
    ASSERT_TRUE(Selected(56));
    EXPECT_EQ(ProgramAll(), 0);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(host_->failReports()[0].mask, 0x4);
    EXPECT_EQ(host_->failReports()[0].op, AlgorithmTypes::DEV_OP_PROGRAM);
    EXPECT_EQ(host_->failReports()[0].address, 60u << 12);
    EXPECT_TRUE(LogHas("Skt2: logical block 60 maps to physical block 60, already programmed with logical block 56"));
    // The failed socket keeps block 56's image there, not a mix of the two.
    EXPECT_TRUE(Holds(2, 60, 56));
    EXPECT_EQ(VerifyAll(), 0);
    for (int s : {0, 1, 3}) {
        EXPECT_TRUE(Holds(s, Skip(56, bad[s]), 56)) << "socket " << s;
        auto pg = DevPage(s, 63, 0);
        EXPECT_EQ(Le32(&pg[52]), Skip(56, bad[s])) << "socket " << s;
    }
    EXPECT_EQ(host_->failReports().size(), 1u);
}

TEST_F(Mx51Job, WrongListSignatureFailsSocketsWithBadBlocks) {
    Bad(1, {7});
    Bad(2, {40});
    ASSERT_FALSE(Up(Mx51Image("BADX")).has_value());
    ProgramAll();
    EXPECT_EQ(FailReportsOf(0x2), 1);
    EXPECT_EQ(FailReportsOf(0x4), 1);
    EXPECT_EQ(FailReportsOf(0x1), 0);
    EXPECT_EQ(FailReportsOf(0x8), 0);
    EXPECT_TRUE(LogHas("BBT Signature is not correct in SKT3"));
    EXPECT_TRUE(LogHas("BBT Signature is not correct in SKT2"));
}

TEST_F(Mx51Job, MarkTableAndSettings) {
    Set("Special BB Mark Valid", 1);
    Set("Bad Block Marker Offset", 2);
    Start(Mx51Image("BADT"));
    MustRun([&] { alg_->Initialize(); });
    auto* m = Mgr();
    ASSERT_TRUE(m->HasSpecialBBmark());
    const u16* t = m->GetSpecialBBmark();
    EXPECT_EQ(t[0], 3);
    EXPECT_EQ(t[2], 3);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[5], 0);
    EXPECT_EQ(t[199], 15);
    EXPECT_EQ(m->GetBadBlockMarkOffset(), 96u);
}

TEST_F(Mx51Job, WrongGeometryAndSignature) {
    dev_.mainBytes = 2048;
    dev_.spareBytes = 64;
    Start(Image(64));
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
    Destroy();
    TearDown();
    SetUp();
    auto img = Mx51Image("BADT");
    img[uint64_t(60) * dev_.BlockBytes()] = 0;
    Start(img);
    e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
    EXPECT_TRUE(LogHas("Wrong DPS Signature in data file"));
}

}  // namespace
}  // namespace custtest
