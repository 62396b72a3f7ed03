// Scheme 0x10B "Skip Avaya": the partition head in page 0 of block 0 with
// its t = 8 BCH parities, and the blocks the partitions leave out of the
// program selection.  The head and the parities are built here from their
// definitions (the BCH remainder bit by bit from the published generator).
#include <bitset>
#include <cstring>
#include <functional>

#include "cust/BBMgr_Skip_Avaya.h"
#include "cust/listpage/ListJob.h"

namespace custtest {
namespace {

// Remainder of m(x) x^104 by the generator, message bit 7 of byte 0 first,
// parity highest coefficient first.
Bytes Bch8Ref(const uint8_t* d, size_t n) {
    // 0x115F914E07B0C138741C5C4FB23, x^104 the top bit.
    const char* hex = "115F914E07B0C138741C5C4FB23";
    std::bitset<105> g;
    for (size_t i = 0; hex[i]; ++i) {
        const char c = hex[i];
        const int v = c <= '9' ? c - '0' : c - 'A' + 10;
        g <<= 4;
        g |= std::bitset<105>(unsigned(v));
    }
    std::bitset<105> r;  // r holds the 104-bit remainder
    for (size_t i = 0; i < n; ++i)
        for (int b = 7; b >= 0; --b) {
            const bool in = ((d[i] >> b) & 1) != r[103];
            r <<= 1;
            r[104] = false;
            if (in) r ^= g, r[104] = false;
        }
    Bytes p(13, 0);
    for (int k = 0; k < 104; ++k)
        if (r[103 - k]) p[k / 8] |= uint8_t(0x80 >> (k % 8));
    return p;
}

TEST(AvayaBch, KnownAnswers) {
    Bytes ff(512, 0xFF), one(512, 0x00);
    one[511] = 0x01;
    const Bytes wantFF = {0x10, 0xAE, 0xD1, 0xF6, 0x12, 0x6C, 0x65, 0x3D, 0x68, 0x86, 0x1A, 0xDB, 0x4A};
    const Bytes wantOne = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
    EXPECT_EQ(Bch8Ref(ff.data(), 512), wantFF);
    EXPECT_EQ(Bch8Ref(one.data(), 512), wantOne);
    uint8_t p[13];
    BBMgr_Skip_Avaya::bch_ecc(ff.data(), 512, p, 13, 8);
    EXPECT_EQ(Bytes(p, p + 13), wantFF);
    BBMgr_Skip_Avaya::bch_ecc(one.data(), 512, p, 13, 8);
    EXPECT_EQ(Bytes(p, p + 13), wantOne);
    Bytes zero(512, 0);
    BBMgr_Skip_Avaya::bch_ecc(zero.data(), 512, p, 13, 8);
    EXPECT_EQ(Bytes(p, p + 13), Bytes(13, 0));
    uint32_t seed = 5;
    Bytes d(512);
    for (int k = 0; k < 8; ++k) {
        for (auto& b : d) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
        BBMgr_Skip_Avaya::bch_ecc(d.data(), 512, p, 13, 8);
        EXPECT_EQ(Bytes(p, p + 13), Bch8Ref(d.data(), 512)) << k;
    }
    uint8_t w[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    BBMgr_Skip_Avaya::SwapEndianBuff_4BYTE(w, 8);
    EXPECT_EQ(Bytes(w, w + 8), (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
}

class AvayaJob : public ListJob {
protected:
    static constexpr uint32_t kBlockBytes = 4 * 2048;  // main-area bytes of a block
    void SetUp() override {
        ListJob::SetUp();
        dev_.blocks = 256;
        dev_.pagesPerBlock = 4;
        dev_.maxBad = 8;
        Scheme(0x10B);
        // Nine partitions of 20 blocks at 0, 20, ..., 160, 18 image blocks each.
        for (int n = 0; n < 9; ++n) Partition(n + 1, 20 * n, 20 * n + 19, 18);
    }
    void Partition(int n, uint32_t start, uint32_t end, uint32_t length) {
        Set("QMP Partition " + std::to_string(n) + " Start", start);
        Set("QMP Partition " + std::to_string(n) + " End", end);
        Set("QMP Partition " + std::to_string(n) + " Length", length);
    }
    // The head of socket s as the target reads it.
    Bytes Head(int s) const {
        Bytes h(428, 0);
        auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) h[at + i] = uint8_t(v >> (8 * i));
        };
        put(0, 0xB005F1AD);
        put(4, 9);
        const char* names[9] = {"boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "AvayaFS"};
        uint32_t start = 0, area = 0;
        for (uint32_t j = 0; j < 9; ++j) {
            const uint32_t end = Good(s, 20 * j + 19);
            if (j == 0) {
                start = Good(s, 0) * kBlockBytes;
                area = (end - Good(s, 0) + 1) * kBlockBytes;
            } else {
                start += area;
                area = (end - start / kBlockBytes + 1) * kBlockBytes;
            }
            put(8 + 28 * j, start);
            put(12 + 28 * j, 18 * kBlockBytes);
            put(16 + 28 * j, area);
            std::copy(names[j], names[j] + std::strlen(names[j]), h.begin() + 20 + 28 * j);
        }
        return h;
    }
    Bytes HeadPage(int s) const {
        Bytes p(dev_.PageBytes(), 0xFF);
        const Bytes h = Head(s);
        std::copy(h.begin(), h.end(), p.begin());
        p[2048 + 1] = 0x85;
        p[2048 + 2] = 0x19;
        for (int k = 0; k < 4; ++k) {
            const Bytes par = Bch8Ref(p.data() + 512 * k, 512);
            std::copy(par.begin(), par.end(), p.begin() + 2048 + 3 + 16 * k);
        }
        return p;
    }
    static bool Selected(uint32_t l) { return l == 0 || (l < 180 && l % 20 < 18); }
};

TEST_F(AvayaJob, HeadPerSocketAndThePartitionGapsLeftOut) {
    Bad(1, {10});
    Bad(2, {25, 41});
    ASSERT_FALSE(Job().has_value());
    EXPECT_TRUE(host_->failReports().empty());
    for (uint32_t l = 0; l < 256; ++l) EXPECT_EQ(host_->SectorSelGet(1, l), Selected(l)) << l;
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(DevPage(s, 0, 0), HeadPage(s));
        for (uint32_t p = 1; p < 4; ++p) {
            const Bytes got = DevPage(s, 0, p);
            EXPECT_TRUE(std::equal(got.begin(), got.end(), ImagePage(0, p))) << p;
        }
        for (uint32_t l = 1; l < 248; ++l) {
            if (Selected(l))
                EXPECT_TRUE(Holds(s, Good(s, l), l)) << l;
            else
                EXPECT_TRUE(Erased(s, Good(s, l))) << l;
        }
    }
    // Worked bytes: the magic and the count; entry 0 and 1 without bad
    // blocks, and with block 10 bad (entry 0 covers 21 blocks).
    const Bytes h0 = DevPage(0, 0, 0);
    EXPECT_EQ(Bytes(h0.begin(), h0.begin() + 8), (Bytes{0xAD, 0xF1, 0x05, 0xB0, 9, 0, 0, 0}));
    EXPECT_EQ(Bytes(h0.begin() + 8, h0.begin() + 20),
              (Bytes{0, 0, 0, 0, 0x00, 0x40, 0x02, 0x00, 0x00, 0x80, 0x02, 0x00}));
    EXPECT_EQ(Bytes(h0.begin() + 36, h0.begin() + 40), (Bytes{0x00, 0x80, 0x02, 0x00}));
    const Bytes h1 = DevPage(1, 0, 0);
    EXPECT_EQ(Bytes(h1.begin() + 16, h1.begin() + 20), (Bytes{0x00, 0xA0, 0x02, 0x00}));
    EXPECT_EQ(Bytes(h1.begin() + 36, h1.begin() + 40), (Bytes{0x00, 0xA0, 0x02, 0x00}));
}

// All sixteen partitions used: the blocks behind the last partition's image
// data leave the selection up to the device end, as do those behind every
// other partition's data; the head still describes the first nine.
TEST_F(AvayaJob, SixteenPartitionsUpToTheDeviceEnd) {
    // Partitions 10 to 15 of 10 blocks from 180 (7 image blocks each),
    // partition 16 the last 16 blocks with 6 image blocks.
    for (int n = 10; n <= 15; ++n) Partition(n, 180 + 10 * (n - 10), 189 + 10 * (n - 10), 7);
    Partition(16, 240, 255, 6);
    Bad(3, {3, 200});
    ASSERT_FALSE(Job().has_value());
    EXPECT_TRUE(host_->failReports().empty());
    auto selected = [](uint32_t l) {
        if (l == 0) return true;
        if (l < 180) return l % 20 < 18;
        if (l < 240) return (l - 180) % 10 < 7;
        return l - 240 < 6;
    };
    for (uint32_t l = 0; l < 256; ++l) EXPECT_EQ(host_->SectorSelGet(1, l), selected(l)) << l;
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(DevPage(s, 0, 0), HeadPage(s));
        for (uint32_t l = 1; l < 248; ++l) {
            if (selected(l))
                EXPECT_TRUE(Holds(s, Good(s, l), l)) << l;
            else
                EXPECT_TRUE(Erased(s, Good(s, l))) << l;
        }
    }
}

// The last named partition running to the device end: on a device with bad
// blocks the skip would place its last block beyond the device, but the
// partition ends where the device does.  The head says so, and the job goes
// on (it does not stop at the power-up).
TEST_F(AvayaJob, LastPartitionToTheDeviceEnd) {
    Partition(9, 160, 255, 18);
    Bad(1, {10});
    Bad(2, {170, 250});
    const auto e = Job();
    ASSERT_FALSE(e.has_value()) << e->code << " " << e->file << ":" << e->line;
    EXPECT_TRUE(host_->failReports().empty());
    for (uint32_t l = 160; l < 256; ++l) EXPECT_EQ(host_->SectorSelGet(1, l), l < 178) << l;
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Bytes got = DevPage(s, 0, 0);
        Bytes want = HeadPage(s);
        // Entry 8 (offset 8 + 28 x 8 = 232): its area reaches the last block.
        auto le = [&](size_t at) {
            return uint32_t(got[at]) | uint32_t(got[at + 1]) << 8 | uint32_t(got[at + 2]) << 16 |
                   uint32_t(got[at + 3]) << 24;
        };
        const uint32_t start8 = le(232);
        EXPECT_EQ(start8, Good(s, 160) * kBlockBytes);
        EXPECT_EQ(le(232 + 4), 18 * kBlockBytes);
        EXPECT_EQ(le(232 + 8), (256 - start8 / kBlockBytes) * kBlockBytes);
        // Entries 0 to 7 as worked out for any layout.
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 232, want.begin()));
        for (uint32_t l = 1; l < 178; ++l)
            if (Selected(l)) EXPECT_TRUE(Holds(s, Good(s, l), l)) << l;
    }
}

TEST_F(AvayaJob, PartitionsThatAreNotContiguousStopTheJob) {
    Partition(2, 21, 39, 18);
    Start(Image(4));
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
    EXPECT_TRUE(LogHas("BBMgr_Skip_Avaya::Initialize===> Partition table check failed!"));
    EXPECT_TRUE(LogHas("Partition 1 start 21 not contiguous with Parition 0 end 19\n"));
}

TEST_F(AvayaJob, SettingsWithoutMeaningAreRefused) {
    struct Case {
        const char* what;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"partition 3 absent", [this] { setup_.values.erase("QMP Partition 3 Start"); }},
        {"data into the next partition", [this] { Partition(4, 60, 79, 21); }},
        {"data past the device", [this] { Partition(10, 180, 255, 80); }},
        {"partition 12 after an unused 11", [this] { Partition(12, 180, 199, 4); }},
        {"small pages",
         [this] {
             dev_.mainBytes = 512;
             dev_.spareBytes = 16;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        setup_ = sim::JobSetup{};
        dev_ = Device{};
        SetUp();
        c.set();
        auto e = InitOnly();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
    }
}

}  // namespace
}  // namespace custtest
