// Schemes 0x98 "BBM ICERA" and 0xF0 "BBM ICERA 4bit ECC": jobs on the
// simulated programmer.  The header and bitmap pages on each device are
// compared with pages built here from their definition (record fields,
// checksum, the fragment codes from references written below), the layout
// with the skip placement per area, and the power-up table read with the
// pages the first job left on the devices.
#include <optional>
#include <set>

#include "cust/BBMgr_ICERA.h"
#include "cust/BBMgr_ICERA_4bitECC.h"
#include "cust/CustFixture.h"
#include "StorageBoard.h"

namespace custtest {
namespace {

// --- references ------------------------------------------------------------

// The 16-bit fragment word: the XOR of the indexes of all bytes with an odd
// number of one bits, times 16, and four column bits of the XOR of all
// bytes.  Bits counted one by one.
uint16_t RefIcera16(const uint8_t* d, unsigned n) {
    unsigned x = 0, l = 0;
    for (unsigned i = 0; i < n; ++i) {
        x ^= d[i];
        unsigned ones = 0;
        for (int b = 0; b < 8; ++b) ones += (d[i] >> b) & 1;
        if (ones % 2) l ^= i;
    }
    auto b = [x](int k) { return (x >> k) & 1; };
    const unsigned c0 = b(0) ^ b(1) ^ b(5) ^ b(6) ^ b(7);
    const unsigned c1 = b(1) ^ b(3) ^ b(4) ^ b(7);
    const unsigned c2 = b(0) ^ b(1) ^ b(2) ^ b(4) ^ b(6);
    const unsigned c3 = b(0) ^ b(2) ^ b(3) ^ b(5);
    return uint16_t(l * 16 + c3 * 8 + c2 * 4 + c1 * 2 + c0);
}

// The 52-bit BCH remainder with the generator x^52 + x^34 + x^33 + x^28 +
// x^27 + x^25 + x^24 + x^20 + x^19 + x^16 + x^15 + x^14 + x^13 + x^9 + x^7
// + x^6 + x^5 + x^3 + 1, data bits in byte order, each byte least
// significant bit first; register bit i = coefficient of x^(51 - i).
std::vector<uint8_t> RefIcera52(const uint8_t* d, unsigned n) {
    static const int kExp[] = {34, 33, 28, 27, 25, 24, 20, 19, 16, 15, 14, 13, 9, 7, 6, 5, 3, 0};
    uint64_t g = 0;
    for (int e : kExp) g |= 1ull << (51 - e);
    uint64_t r = 0;
    for (unsigned i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b) {
            const uint64_t f = ((d[i] >> b) & 1u) ^ (r & 1u);
            r >>= 1;
            if (f) r ^= g;
        }
    std::vector<uint8_t> out(8);
    for (int k = 0; k < 8; ++k) out[k] = uint8_t(r >> (8 * k));  // low word LE, then high word LE
    return out;
}

uint32_t RefChecksum(const uint8_t* p, unsigned n) {
    uint32_t s = 0;
    for (unsigned i = 0; i + 4 <= n; i += 4) s += uint32_t(p[i + 1]) * 65536u + uint32_t(p[i]) * 256u + p[i + 2];
    while (s >= 65536u) s = (s & 0xFFFFu) | (s >> 16);
    return ~s;
}

void Put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}

TEST(IceraCodes, KnownAnswers) {
    std::vector<uint8_t> f(528, 0);
    f[5] = 0x01;
    EXPECT_EQ(RefIcera16(f.data(), 528), 0x5D);
    EXPECT_EQ(BBMgr_ICERA::mphalnand_ECCCalculate(f.data(), 528), 0x5D);

    std::vector<uint8_t> ones(520, 0xFF), zeros(528, 0);
    const std::vector<uint8_t> want = {0xB5, 0x1F, 0x3D, 0x12, 0x0A, 0x4C, 0x05, 0x00};
    EXPECT_EQ(RefIcera52(ones.data(), 520), want);
    uint8_t out[8];
    BBMgr_ICERA_4bitECC::CalculateParity(ones.data(), 520, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), want);
    BBMgr_ICERA_4bitECC::CalculateParity(zeros.data(), 528, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(8, 0));

    // Random fragments against the references.
    uint32_t seed = 12345;
    for (int t = 0; t < 20; ++t) {
        for (auto& b : f) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
        EXPECT_EQ(BBMgr_ICERA::mphalnand_ECCCalculate(f.data(), 528), RefIcera16(f.data(), 528));
        BBMgr_ICERA_4bitECC::CalculateParity(f.data(), 528, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 8), RefIcera52(f.data(), 528));
    }

    // 00 01 02 00 and 52 zero bytes: 2^16 + 2 folds to 3.
    std::vector<uint8_t> c(56, 0);
    c[1] = 0x01;
    c[2] = 0x02;
    EXPECT_EQ(RefChecksum(c.data(), 56), 0xFFFFFFFCu);
    EXPECT_EQ(IceraHeaderCopy::CalculateChecksumI4(c.data(), 56), 0xFFFFFFFCu);
    // A carry out of the low half is ORed back, not added.
    std::vector<uint8_t> d(56, 0xFF);
    EXPECT_EQ(IceraHeaderCopy::CalculateChecksumI4(d.data(), 56), RefChecksum(d.data(), 56));
}

// --- jobs --------------------------------------------------------------------

struct Variant {
    uint32_t id;
    const char* name;
};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class IceraJob : public CustJob, public ::testing::WithParamInterface<Variant> {
protected:
    void SetUp() override {
        CustJob::SetUp();
        dev_.blocks = 64;
        dev_.pagesPerBlock = 8;
        dev_.maxBad = 4;
        Scheme(GetParam().id);
    }
    bool FourBit() const { return GetParam().id == 0xF0; }

    // The fragment codes of a page (logical order, 8-bit device), in turn.
    void Code(std::vector<uint8_t>& p) const {
        const uint32_t main = dev_.mainBytes, n = dev_.PageBytes() / 528;
        for (uint32_t k = 0; k < n; ++k) {
            uint8_t* w = &p[main + 16 * k + 8];
            if (FourBit()) {
                auto c = RefIcera52(&p[528 * k], k + 1 == n ? 520 : 528);
                std::memcpy(w, c.data(), 8);
            } else {
                w[0] = w[1] = 0;
                const uint16_t e = RefIcera16(&p[528 * k], 528);
                w[0] = uint8_t(e);
                w[1] = uint8_t(e >> 8);
            }
        }
    }
    std::vector<uint8_t> HeaderPage(uint32_t copy, const std::vector<uint32_t>& boot) const {
        std::vector<uint8_t> p(ImagePage(copy, 0), ImagePage(copy, 0) + dev_.PageBytes());
        Put32(&p[16], dev_.blocks);
        p[20] = uint8_t(copy);
        p[21] = p[22] = p[23] = 0;
        for (int k = 0; k < 4; ++k) Put32(&p[24 + 4 * k], boot[k]);
        Put32(&p[0], RefChecksum(&p[4], 56));
        Code(p);
        return p;
    }
    std::vector<uint8_t> BitmapPage(const std::set<uint32_t>& bad) const {
        std::vector<uint8_t> p(dev_.PageBytes(), 0x00);
        std::fill(p.begin() + dev_.mainBytes, p.end(), 0xFF);
        for (uint32_t b : bad) p[b / 8] = uint8_t(p[b / 8] | (1u << (b % 8)));
        Code(p);
        return p;
    }
    static uint32_t Skip(uint32_t l, uint32_t start, const std::set<uint32_t>& bad) {
        uint32_t p = start;
        for (uint32_t n = start;; ++p)
            if (!bad.count(p) && n++ == l) return p;
    }
    void UpOk() {
        auto e = Up(Image(64));
        ASSERT_FALSE(e.has_value()) << e->code << " " << e->file << ":" << e->line << " " << e->text;
    }
    // A second job on the same devices: a new host and algorithm object
    // with "bad block detection" set, through Initialize and PowerUp.
    std::optional<sim::HostJobAbort> Rejob(uint32_t detection) {
        MustRun([&] { alg_->PowerDown(); });
        std::vector<uint8_t> image = host_->image();
        Destroy();
        setup_.values["bad block detection"] = detection;
        host_ = std::make_unique<sim::SimHost>(*board_, setup_, std::move(image));
        alg_ = StdNand::CreateObj(&parms_, devdef::_pins, nullptr, &np_, 0, 0, 0, 0, 0, false);
        static_cast<FlashAlg*>(alg_)->ProgApiPtrSet(host_.get());
        if (auto e = Run([&] { alg_->Initialize(); })) return e;
        return Run([&] { alg_->PowerUp(); });
    }
    std::set<uint32_t> Listed(uint32_t s) const {
        std::set<uint32_t> r;
        for (uint32_t i = 0; i < Mgr()->BadBlocksListed(s); ++i) r.insert(Mgr()->BadBlockTableOf(s)[i].bad_block);
        return r;
    }
    // Rewrites socket s's bitmap page in every header copy with this list
    // (codes valid), as another programmer would have left it.
    void WriteBitmap(int s, const std::set<uint32_t>& bad) {
        auto p = BitmapPage(bad);
        for (uint32_t k = 0; k < 4; ++k) board_->WritePage(s, k, 1, p.data());
    }
};

TEST_P(IceraJob, DefaultLayoutPlacesEachAreaAndWritesTheHeaderCopies) {
    const std::set<uint32_t> bad[4] = {{}, {5}, {9, 20}, {17, 33}};
    for (int s = 0; s < 4; ++s) Bad(s, {bad[s].begin(), bad[s].end()});
    UpOk();
    for (const auto& f : host_->failReports()) ADD_FAILURE() << f.op << " " << int(f.mask);
    auto* m = static_cast<IceraHeaderCopy*>(Mgr());
    EXPECT_EQ(m->NumBlocksProgGet(), 60u);
    EXPECT_EQ(m->BootAreaSpare(), 8u);
    EXPECT_EQ(m->FsStart(0), 16u);
    EXPECT_EQ(m->FsDataBlocks(0), 44u);
    EXPECT_EQ(m->FsBBMax(0), 4u);
    for (uint32_t i = 1; i < 5; ++i) EXPECT_EQ(m->FsStart(i), 60u) << i;
    EXPECT_FALSE(m->BBMDisturbBlankCheck());
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());

    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        std::vector<uint32_t> boot;
        for (uint32_t k = 0; k < 4; ++k) boot.push_back(Skip(4 + k, 4, bad[s]));
        for (uint32_t copy = 0; copy < 4; ++copy) {
            EXPECT_EQ(DevPage(s, copy, 0), HeaderPage(copy, boot)) << copy;
            EXPECT_EQ(DevPage(s, copy, 1), BitmapPage(bad[s])) << copy;
            for (uint32_t p = 2; p < 8; ++p)
                EXPECT_EQ(0, std::memcmp(DevPage(s, copy, p).data(), ImagePage(copy, p), dev_.PageBytes()));
        }
        std::set<uint32_t> used = {0, 1, 2, 3};
        for (uint32_t l = 4; l < 8; ++l) {
            used.insert(Skip(l, 4, bad[s]));
            EXPECT_TRUE(Holds(s, Skip(l, 4, bad[s]), l)) << l;
        }
        for (uint32_t l = 16; l < 60; ++l) {
            used.insert(Skip(l, 16, bad[s]));
            EXPECT_TRUE(Holds(s, Skip(l, 16, bad[s]), l)) << l;
        }
        // The boot-code spare is a reserve, never programmed as such.
        for (uint32_t b = 0; b < 64; ++b)
            if (!used.count(b) && !bad[s].count(b)) EXPECT_TRUE(Erased(s, b)) << b;
    }
    // Block 5 bad on socket index 1: its boot copies are at 4, 6, 7, 8.
    EXPECT_EQ(DevPage(1, 0, 0)[28], 6);
    EXPECT_EQ(DevPage(0, 0, 0)[28], 5);
    EXPECT_EQ(DevPage(0, 0, 0)[2], 0xFF);
    EXPECT_EQ(DevPage(0, 0, 0)[3], 0xFF);
}

TEST_P(IceraJob, FileSystemPartitionsAndTheirAllowances) {
    // Partition 1: 16 .. 25, partition 2 from 28 for 10 blocks; the third
    // start lies below the second, so partitions 3 to 5 are absent.  The
    // gap 26, 27 is partition 1's reserve (2 blocks).
    Set("ICERA: Filesystem 1st Partition Blocks", 10);
    Set("ICERA: Filesystem 2nd Partition Start Block", 28);
    Set("ICERA: Filesystem 2nd Partition Blocks", 10);
    Set("ICERA: Filesystem 3rd Partition Start Block", 20);
    Set("ICERA: Filesystem 4th Partition Start Block", 50);
    Bad(2, {17, 26, 27});  // 3 in partition 1's data and reserve: too many
    Bad(3, {26, 27, 30});  // 2 in partition 1's reserve, 1 in partition 2's data
    UpOk();
    auto* m = static_cast<IceraHeaderCopy*>(Mgr());
    EXPECT_EQ(m->FsStart(1), 28u);
    EXPECT_EQ(m->FsDataBlocks(1), 10u);
    EXPECT_EQ(m->FsBBMax(0), 2u);
    EXPECT_EQ(m->FsBBMax(1), 4u);
    EXPECT_EQ(m->FsStart(2), 60u);
    EXPECT_EQ(m->FsStart(3), 60u);
    for (uint32_t b = 0; b < 64; ++b) {
        const bool in = b < 8 || (b >= 16 && b < 26) || (b >= 28 && b < 38) || b >= 60;
        EXPECT_EQ(host_->SectorSelGet(1, b), in) << b;
    }
    EXPECT_TRUE(LogContains("There are too many bad blocks(3) within FS partition(0) on DUT2, only #2 BB allowed"));
    EXPECT_EQ(FailReportsOf(0x04), 1);
    EXPECT_EQ(FailReportsOf(0x08), 0);
    EXPECT_EQ(ProgramAll(), 0);
    // Partition 2 is skipped from its own start, not from partition 1's.
    for (uint32_t l = 16; l < 26; ++l) EXPECT_TRUE(Holds(3, l, l)) << l;
    for (uint32_t l = 28; l < 38; ++l) EXPECT_TRUE(Holds(3, l < 30 ? l : l + 1, l)) << l;
    EXPECT_TRUE(Erased(3, 39));
}

TEST_P(IceraJob, AreaLimitsFailTheSocket) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, uint32_t>> settings;
        uint32_t maxBad;
        std::vector<uint32_t> bad;  // socket index 1
        const char* text;           // null: the socket passes
    } const cases[] = {
        {"two header blocks, one allowed", {{"ICERA: Max BB in Header Area", 1}}, 4, {2, 3},
         "There are too many bad blocks(2) within header copy area on DUT3, only #1 BB allowed\n"},
        {"one header block, one allowed", {{"ICERA: Max BB in Header Area", 1}}, 4, {2}, nullptr},
        {"a header block, none allowed", {}, 4, {1},
         "There are too many bad blocks(1) within header copy area on DUT3, only #0 BB allowed\n"},
        {"block 0 with header blocks allowed", {{"ICERA: Max BB in Header Area", 2}}, 4, {0},
         "Block 0 is bad on Skt3"},
        {"nine in the boot area", {}, 12, {4, 5, 6, 7, 8, 9, 10, 11, 12},
         "There are too many bad blocks(9) within boot code copy area on DUT3, only #8 BB allowed\n"},
        {"eight in the boot area", {}, 12, {4, 5, 6, 7, 8, 9, 10, 11}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(GetParam().id);
        for (const auto& kv : c.settings) Set(kv.first, kv.second);
        dev_.maxBad = c.maxBad;
        for (int s = 0; s < 4; ++s) Bad(s, {});
        Bad(1, c.bad);
        UpOk();
        if (c.text) {
            EXPECT_TRUE(LogHas(c.text));
            EXPECT_EQ(FailReportsOf(0x02), 1);
        } else {
            EXPECT_TRUE(host_->failReports().empty());
        }
        EXPECT_EQ(FailReportsOf(0x01) + FailReportsOf(0x04) + FailReportsOf(0x08), 0);
    }
}

TEST_P(IceraJob, BadSettingsStopTheJob) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, uint32_t>> settings;
        const char* text;
    } const cases[] = {
        {"one header copy", {{"ICERA: Header Copies", 1}}, "Too many BB allowed in header area!"},
        {"no header copy", {{"ICERA: Header Copies", 0}}, "Too many BB allowed in header area!"},
        {"three of four allowed", {{"ICERA: Max BB in Header Area", 3}}, "Too many BB allowed in header area!"},
        {"file system over the boot copies", {{"ICERA: Filesystem Start Block", 7}}, "Filesystem start block error"},
        {"file system beyond the device", {{"ICERA: Filesystem Start Block", 61}}, "Filesystem start block error"},
        {"first partition without a length runs into the second",
         {{"ICERA: Filesystem 2nd Partition Start Block", 40}},
         "FS partition settings overlapped!"},
        {"first partition longer than the gap",
         {{"ICERA: Filesystem 1st Partition Blocks", 30}, {"ICERA: Filesystem 2nd Partition Start Block", 40}},
         "FS partition settings overlapped!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(GetParam().id);
        for (const auto& kv : c.settings) Set(kv.first, kv.second);
        Start(Image(64));
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
    }
}

TEST_P(IceraJob, AllowedBadHeaderBlockIsLeftAloneOnItsSocket) {
    Set("ICERA: Max BB in Header Area", 1);
    Bad(0, {2});
    UpOk();
    EXPECT_TRUE(Mgr()->BBMDisturbBlankCheck());
    std::vector<std::vector<uint8_t>> before;
    for (uint32_t p = 0; p < 8; ++p) before.push_back(DevPage(0, 2, p));
    // The blank check leaves the bad block out on its socket: its mark
    // would otherwise count as programmed.
    int r = -1;
    MustRun([&] { r = alg_->BlankCheck(); });
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host_->failReports().empty());
    for (uint32_t p = 0; p < 8; ++p) EXPECT_EQ(DevPage(0, 2, p), before[p]) << p;
    for (int s = 1; s < 4; ++s) {
        EXPECT_EQ(DevPage(s, 2, 1), BitmapPage({})) << s;
        for (uint32_t p = 2; p < 8; ++p)
            EXPECT_EQ(0, std::memcmp(DevPage(s, 2, p).data(), ImagePage(2, p), dev_.PageBytes()));
    }
    EXPECT_EQ(DevPage(0, 1, 1), BitmapPage({2}));
}

TEST_P(IceraJob, PowerUpReadsTheBitmapPagesOfTheHeaderCopies) {
    Bad(1, {5});
    Bad(2, {40});
    UpOk();
    EXPECT_EQ(ProgramAll(), 0);
    // Socket index 3's pages now also name block 50, which carries no
    // factory mark: only the table can make it bad.
    WriteBitmap(3, {50});
    auto e = Rejob(1);
    ASSERT_FALSE(e.has_value()) << e->code << " " << e->text;
    EXPECT_TRUE(host_->failReports().empty());
    auto* m = static_cast<IceraHeaderCopy*>(Mgr());
    EXPECT_EQ(m->LastTablePage(), 3);
    EXPECT_EQ(Listed(0), std::set<uint32_t>{});
    EXPECT_EQ(Listed(1), std::set<uint32_t>{5});
    EXPECT_EQ(Listed(2), std::set<uint32_t>{40});
    EXPECT_EQ(Listed(3), std::set<uint32_t>{50});
}

TEST_P(IceraJob, BitsBeyondTheDeviceInTheBitmapAreIgnored) {
    UpOk();
    EXPECT_EQ(ProgramAll(), 0);
    // Block 9 and bits for blocks 64 .. 71 (beyond the 64-block device).
    auto p = BitmapPage({9});
    p[8] = 0xFF;
    Code(p);
    for (uint32_t k = 0; k < 4; ++k) board_->WritePage(0, k, 1, p.data());
    auto e = Rejob(1);
    ASSERT_FALSE(e.has_value()) << e->code << " " << e->text;
    EXPECT_EQ(Listed(0), std::set<uint32_t>{9});
}

TEST_P(IceraJob, UnreadableTableFailsOrFallsBackToTheMarks) {
    struct Case {
        const char* what;
        bool program;       // first job programs the header copies
        uint32_t detection;
        bool damaged;         // the table page of socket index 2 in copy 1 is damaged
    } const cases[] = {
        {"erased devices, detection 1", false, 1, false},
        {"erased devices, detection 2", false, 2, false},
        {"damaged copy, detection 1", true, 1, true},
        {"damaged copy, detection 2", true, 2, true},
        {"erased devices, detection 0", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(GetParam().id);
        Bad(1, {5});
        UpOk();
        if (c.program) EXPECT_EQ(ProgramAll(), 0);
        if (c.damaged) {
            WriteBitmap(2, {50});
            auto p = DevPage(2, 1, 1);
            p[6] ^= 0x10;  // one bit: block 52 (the code no longer matches)
            board_->WritePage(2, 1, 1, p.data());
        }
        auto e = Rejob(c.detection);
        if (c.detection == 1) {
            EXPECT_TRUE(LogHas("BB_TableAnalyzeResult ECC mismatch!\n"));
            EXPECT_TRUE(LogHas("BB mark style As error met\n"));
            bool failed7 = false;
            for (const auto& f : host_->failReports())
                if (f.op == AlgorithmTypes::DEV_OP_BBMARK_STYLE && f.mask == 0x0F) failed7 = true;
            EXPECT_TRUE(failed7);
            continue;
        }
        ASSERT_FALSE(e.has_value()) << e->code << " " << e->text;
        if (c.detection == 2) {
            EXPECT_TRUE(LogHas("BB_TableAnalyzeResult ECC mismatch!\n"));
            EXPECT_TRUE(LogHas("Use BBMARK_DEFAULT BB mark style As error met\n"));
        } else {
            EXPECT_FALSE(LogHas("BB_TableAnalyzeResult ECC mismatch!\n"));
        }
        // The factory marks: the table's block 50 is not taken.
        EXPECT_TRUE(host_->failReports().empty());
        EXPECT_EQ(Listed(1), std::set<uint32_t>{5});
        EXPECT_EQ(Listed(2), std::set<uint32_t>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, IceraJob,
                         ::testing::Values(Variant{0x98, "Icera"}, Variant{0xF0, "Icera4bitEcc"}),
                         [](const ::testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

// One ICERA scheme alone on a host, as the algorithm would call it: a
// 64-block device of 8 pages, four bad blocks allowed.  Checks at the end
// that the scheme gave back all host memory.
struct DirectScheme {
    DirectScheme(uint32_t id, uint32_t pageWords, uint32_t spareWords, uint8_t width) {
        hw::BusAttach(&board);
        LM_Phapi::ResetForNewModule();
        sim::JobSetup setup;
        setup.blocks = 64;
        host.emplace(board, setup, std::vector<uint8_t>{});
        LM_Phapi::LMRegisterAPI(&*host);
        p.dev_blocks = p.user_blocks = 64;
        p.pages_per_block = 8;
        p.blk_bad_max = 4;
        p.page_size = pageWords;
        p.spare_size = spareWords;
        p.flash_api_p = &*host;
        p.dev_width = width;
        m = id == 0x98 ? BadBlockMgr::ConstructScheme<BBMgr_ICERA>(&p, 0)
                       : BadBlockMgr::ConstructScheme<BBMgr_ICERA_4bitECC>(&p, 0);
    }
    ~DirectScheme() {
        m->DeleteObj();
        EXPECT_EQ(host->liveAllocations(), 0u);
        LM_Phapi::ResetForNewModule();
        hw::BusAttach(nullptr);
    }
    sim::StorageBoard board;
    std::optional<sim::SimHost> host;
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    BadBlockMgr* m = nullptr;
};

// The 4-bit code on a 512 + 16-byte page: one fragment of 520 bytes, its
// code at spare bytes 8 .. 15.  The scheme alone on a host, as the
// algorithm would call it.
TEST(Icera4bitSmallPage, OneFragmentEndsBeforeItsCode) {
    DirectScheme ds(0xF0, 512, 16, 8);
    BadBlockMgr* m = ds.m;
    std::vector<uint8_t> image(64 * 8 * 528, 0x5A);
    try {
        m->Initialize();
        m->NewDevicesNotify();
        m->ReportBadBlock(0x1, 9);
        ASSERT_FALSE(m->BadBlocksReadNotify());
        ImagePageInfo ipi{};
        ipi.beg_data_p = image.data();
        ipi.end_data_p = image.data() + image.size() - 1;
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        uint8_t* d[4] = {};
        m->PageDataGet(2, 1, mode, d, ipi);
        ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        std::vector<uint8_t> want(528, 0x00);
        std::fill(want.begin() + 512, want.end(), 0xFF);
        want[1] = 0x02;  // block 9
        auto c = RefIcera52(want.data(), 520);
        std::memcpy(&want[520], c.data(), 8);
        EXPECT_EQ(std::vector<uint8_t>(d[0], d[0] + 528), want);
    } catch (const sim::HostJobAbort& e) {
        ADD_FAILURE() << e.code << " " << e.text;
    }
}

// On a 16-bit device the pages go to the bus as words of the byte pairs
// (2k, 2k + 1), byte 2k high; the power-up read hands the same words back
// as values.  A bitmap page the scheme built must pass its own table read
// and give back the socket's bad blocks, whatever the host's byte order.
TEST(IceraSixteenBit, BitmapPageRoundTrip) {
    for (uint32_t id : {0x98u, 0xF0u}) {
        SCOPED_TRACE(id);
        DirectScheme ds(id, 1024, 32, 16);  // bus words
        BadBlockMgr* m = ds.m;
        std::vector<uint8_t> image(64 * 8 * 2112, 0x5A);
        try {
            m->Initialize();
            m->NewDevicesNotify();
            m->ReportBadBlock(0x2, 9);
            m->ReportBadBlock(0x2, 30);
            ASSERT_FALSE(m->BadBlocksReadNotify());
            ImagePageInfo ipi{};
            ipi.beg_data_p = image.data();
            ipi.end_data_p = image.data() + image.size() - 1;
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
            uint8_t* d[4] = {};
            m->PageDataGet(0, 1, mode, d, ipi);
            // Device order: logical bytes 2m and 2m + 1 exchanged.
            EXPECT_EQ(d[1][1], 0x00);
            EXPECT_EQ(d[1][0], 0x02);  // block 9: logical byte 1, bit 1
            std::vector<uint16_t> words[4];
            uint16_t* pages[4];
            for (int s = 0; s < 4; ++s) {
                words[s].resize(1056);
                for (int w = 0; w < 1056; ++w) words[s][w] = uint16_t(d[s][2 * w] << 8 | d[s][2 * w + 1]);
                pages[s] = words[s].data();
            }
            m->BB_InitialHandleBBMark();
            for (int i = 0; i < 4; ++i) {
                int blk = 0, pg = 0;
                ASSERT_EQ(m->BB_TableQueryPage(i, blk, pg), 1);
                ASSERT_EQ(m->BB_TableAnalyzeResult(i, pages), 1) << i;
            }
            std::vector<uint8_t> info(64, 0xEE);
            ASSERT_TRUE(m->BB_GetBadBlockInfo(info.data()));
            for (uint32_t b = 0; b < 64; ++b) EXPECT_EQ(info[b], (b == 9 || b == 30) ? 0x02 : 0x00) << b;
        } catch (const sim::HostJobAbort& e) {
            ADD_FAILURE() << e.code << " " << e.text;
        }
    }
}

// The header page of a 16-bit device: every record field and every
// fragment code sits in the exchanged position of its logical byte (byte
// 2m of the page buffer holds logical byte 2m + 1).  Expected pages are
// built in logical order with the references above and exchanged here.
TEST(IceraSixteenBit, HeaderPageFieldsSitInTheExchangedPositions) {
    for (uint32_t id : {0x98u, 0xF0u}) {
        SCOPED_TRACE(id);
        DirectScheme ds(id, 1024, 32, 16);  // bus words
        BadBlockMgr* m = ds.m;
        const uint32_t pageBytes = 2112, mainBytes = 2048;
        std::vector<uint8_t> image(64 * 8 * pageBytes);
        for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13 + 7 + i / 2112);
        try {
            m->Initialize();
            m->NewDevicesNotify();
            m->ReportBadBlock(0x2, 5);
            ASSERT_FALSE(m->BadBlocksReadNotify());
            ImagePageInfo ipi{};
            ipi.beg_data_p = image.data();
            ipi.end_data_p = image.data() + image.size() - 1;
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
            uint8_t* d[4] = {};
            const uint32_t copy = 2;
            m->PageDataGet(copy, 0, mode, d, ipi);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
            auto exchange = [](std::vector<uint8_t>& v) {
                for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
            };
            for (int s = 0; s < 4; ++s) {
                SCOPED_TRACE(s);
                ASSERT_NE(d[s], nullptr);
                const uint8_t* img = &image[size_t(copy) * 8 * pageBytes];
                std::vector<uint8_t> want(img, img + pageBytes);
                exchange(want);  // logical order
                Put32(&want[16], 64);
                want[20] = uint8_t(copy);
                want[21] = want[22] = want[23] = 0;
                const uint32_t boot1[4] = {4, 6, 7, 8}, boot[4] = {4, 5, 6, 7};
                for (int k = 0; k < 4; ++k) Put32(&want[24 + 4 * k], s == 1 ? boot1[k] : boot[k]);
                Put32(&want[0], RefChecksum(&want[4], 56));
                const uint32_t n = pageBytes / 528;
                for (uint32_t k = 0; k < n; ++k) {
                    uint8_t* w = &want[mainBytes + 16 * k + 8];
                    if (id == 0xF0) {
                        auto c = RefIcera52(&want[528 * k], k + 1 == n ? 520 : 528);
                        std::memcpy(w, c.data(), 8);
                    } else {
                        w[0] = w[1] = 0;
                        const uint16_t e = RefIcera16(&want[528 * k], 528);
                        w[0] = uint8_t(e);
                        w[1] = uint8_t(e >> 8);
                    }
                }
                exchange(want);  // device order
                EXPECT_EQ(std::vector<uint8_t>(d[s], d[s] + pageBytes), want);
                // Spot checks in device order: the block count 64 (logical
                // byte 16) travels in buffer byte 17, the copy index
                // (logical 20) in 21.
                EXPECT_EQ(d[s][17], 64);
                EXPECT_EQ(d[s][16], 0);
                EXPECT_EQ(d[s][21], copy);
            }
        } catch (const sim::HostJobAbort& e) {
            ADD_FAILURE() << e.code << " " << e.text;
        }
    }
}

}  // namespace
}  // namespace custtest
