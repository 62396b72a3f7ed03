// The multi-bad-block scheme with a BCH-4 table (0xF9) end to end: boot
// loader block groups and skip partitions per socket, the main and mirror
// table in the device's last good blocks in the interleaved layout, their
// BCH-4 check bytes, and the tables read back and carried forward at the
// next power-up.
#include <functional>
#include <random>
#include <set>

#include "bbt/mbbs/MbbsJob.h"

#include "bbt/BBMgr_MBBS_MPF_BCH4.h"

namespace bbttest {
namespace {

constexpr uint32_t kNo = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------
// independent reference of the table code, from its definition: message
// bits most significant first, remainder of m(x) x^52 by the degree-52
// generator 0x1381A10BDA2D8F, bit by bit; 52 bits packed from the top.

void RefBch4(const uint8_t* d, size_t len, uint8_t out[8]) {
    const uint64_t mask = (uint64_t(1) << 52) - 1;
    const uint64_t g = 0x1381A10BDA2D8Full & mask;
    uint64_t r = 0;
    for (size_t i = 0; i < len; ++i)
        for (int k = 7; k >= 0; --k) {
            const uint64_t fb = ((r >> 51) ^ (d[i] >> k)) & 1u;
            r = (r << 1) & mask;
            if (fb) r ^= g;
        }
    const uint64_t v = r << 12;
    for (int j = 0; j < 8; ++j) out[j] = uint8_t(v >> (56 - 8 * j));
}

std::vector<uint8_t> Hex(std::initializer_list<int> v) {
    std::vector<uint8_t> r;
    for (int x : v) r.push_back(uint8_t(x));
    return r;
}

// The table page as the device holds it: bitmap of the bad blocks, the
// code of each 512-byte quarter, signature and version, interleaved into
// four chunks of 512 + 8 bytes followed by spare bytes 32..63.
std::vector<uint8_t> RefTable(const std::set<uint32_t>& bad, bool mirror, uint8_t version) {
    std::vector<uint8_t> l(kPageBytes, 0xFF);
    for (uint32_t b : bad) l[b / 4] &= uint8_t(~(3u << (2 * (b % 4))));
    for (int i = 0; i < 4; ++i) RefBch4(&l[512 * i], 512, &l[2048 + 8 * i]);
    std::memcpy(&l[2048 + 56], mirror ? "1tbB" : "Bbt0", 4);
    l[2048 + 60] = version;
    std::vector<uint8_t> p(kPageBytes, 0xFF);
    for (int i = 0; i < 4; ++i) {
        std::memcpy(&p[520 * i], &l[512 * i], 512);
        std::memcpy(&p[520 * i + 512], &l[2048 + 8 * i], 8);
    }
    std::memcpy(&p[2080], &l[2048 + 32], 32);
    return p;
}

TEST(Bch4TableCode, KnownAnswersAndReference) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        std::vector<uint8_t> code;
    };
    std::vector<uint8_t> last(512, 0), first(512, 0);
    last[511] = 0x01;
    first[0] = 0x80;
    const Case cases[] = {
        {"zeros", std::vector<uint8_t>(512, 0), std::vector<uint8_t>(8, 0)},
        {"ones", std::vector<uint8_t>(512, 0xFF), Hex({0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x90, 0x00})},
        {"last bit", last, Hex({0x38, 0x1A, 0x10, 0xBD, 0xA2, 0xD8, 0xF0, 0x00})},
        {"first bit", first, Hex({0x89, 0xF3, 0x74, 0xA7, 0x89, 0x38, 0xA0, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t ref[8], got[8];
        RefBch4(c.data.data(), c.data.size(), ref);
        EXPECT_EQ(std::vector<uint8_t>(ref, ref + 8), c.code);
        BBMgr_MBBS_MPF_BCH4::BCH_4bits_m13(c.data.data(), got, 512, 8);
        EXPECT_EQ(std::vector<uint8_t>(got, got + 8), c.code);
    }
    std::mt19937 rng(77);
    for (int n = 0; n < 8; ++n) {
        std::vector<uint8_t> d(512);
        for (auto& x : d) x = uint8_t(rng());
        uint8_t ref[8], got[8];
        RefBch4(d.data(), d.size(), ref);
        BBMgr_MBBS_MPF_BCH4::BCH_4bits_m13(d.data(), got, 512, 8);
        EXPECT_EQ(std::vector<uint8_t>(got, got + 8), std::vector<uint8_t>(ref, ref + 8)) << n;
    }
}

class Bch4Job : public MbbsJobBase {
protected:
    void SetUp() override {
        MbbsJobBase::SetUp();
        Scheme(0xF9);
        // Boot loader blocks 0..5 in groups of 3, a skip partition 6..59;
        // the tables go to the top four blocks.
        Layout({{0, 6, 6}, {6, 50, 54}});
    }
    // Init, the pages written before the power-up, then power-up and erase.
    void UpWith(const std::function<void()>& write) {
        ASSERT_FALSE(Init().has_value());
        write();
        MustRun([&] { alg_->PowerUp(); });
        MustRun([&] { alg_->Erase(); });
    }
};

// A fresh job: each socket's table lists its own bad blocks, version 0,
// main table in the last good block of the window, mirror in the next.
TEST_F(Bch4Job, FreshDevicesGetMainAndMirrorTables) {
    const std::vector<std::set<uint32_t>> bad = {{}, {4}, {20}, {62, 63}};
    for (int s = 0; s < 4; ++s) Bad(s, std::vector<uint32_t>(bad[size_t(s)].begin(), bad[size_t(s)].end()));
    Up();
    EXPECT_EQ(Mgr()->BB_QueryStyle(), 2);
    for (uint32_t b = 0; b < kBlocks; ++b) EXPECT_EQ(Selected(1, b), b < 56 || b >= 62) << b;
    EXPECT_FALSE(LogContains("may be replaced"));
    ProgramVerify();
    EXPECT_TRUE(host_->failReports().empty());

    EXPECT_EQ(Phys(63), (std::vector<uint32_t>{63, 63, 63, 61}));
    EXPECT_EQ(Phys(62), (std::vector<uint32_t>{62, 62, 62, 60}));
    EXPECT_EQ(Phys(4), (std::vector<uint32_t>{4, kNo, 4, 4}));
    EXPECT_EQ(Phys(20), (std::vector<uint32_t>{20, 20, 21, 20}));
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const uint32_t mainBlk = s == 3 ? 61 : 63, mirrorBlk = s == 3 ? 60 : 62;
        EXPECT_EQ(DevPage(s, mainBlk, 0), RefTable(bad[size_t(s)], false, 0));
        EXPECT_EQ(DevPage(s, mirrorBlk, 0), RefTable(bad[size_t(s)], true, 0));
        EXPECT_TRUE(Erased(s, mainBlk, 1));
        EXPECT_TRUE(Erased(s, mirrorBlk, 1));
        for (uint32_t l : {0u, 5u, 6u, 30u, 55u}) {
            const uint32_t p = Phys(l)[size_t(s)];
            if (p != kNo) EXPECT_TRUE(Holds(s, p, l)) << l;
        }
    }
    // Without bad blocks every quarter's code is that of 512 bytes of 0xFF.
    const auto p0 = DevPage(0, 63, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::vector<uint8_t>(p0.begin() + 520 * i + 512, p0.begin() + 520 * i + 520),
                  Hex({0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x90, 0x00}))
            << i;
    EXPECT_EQ(std::vector<uint8_t>(p0.begin() + 2104, p0.begin() + 2109), Hex({'B', 'b', 't', '0', 0}));
    EXPECT_EQ(DevPage(1, 63, 0)[1], 0xFC);  // block 4: byte 1, bits 0..1
}

// A table found on every socket replaces the factory scan, keeps its
// bitmap and is written again with the next version, or with the version
// the job sets.
TEST_F(Bch4Job, TablesFoundAreCarriedForward) {
    struct Case {
        const char* name;
        std::function<void()> set;
        uint8_t version;
    };
    const Case cases[] = {
        {"next version", [] {}, 6},
        {"init version", [this] { Set("MBBS BCH4: BB-Table Init Version", 9); }, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.set();
        ose::host::debug_clear();
        UpWith([&] {
            // Main table on three sockets, only the mirror on socket 3.
            for (int s = 0; s < 4; ++s) {
                const auto page = RefTable({7, 40}, s == 3, 5);
                board_->WritePage(s, s == 3 ? 62 : 63, 0, page.data());
            }
        });
        EXPECT_TRUE(DebugHas("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"));
        for (int s = 0; s < 4; ++s) EXPECT_EQ(Listed(s), (std::vector<uint32_t>{7, 40})) << s;
        EXPECT_EQ(Phys(7)[0], 8u);
        ProgramVerify();
        EXPECT_TRUE(host_->failReports().empty());
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(DevPage(s, 63, 0), RefTable({7, 40}, false, c.version)) << s;
            EXPECT_EQ(DevPage(s, 62, 0), RefTable({7, 40}, true, c.version)) << s;
        }
    }
}

// A socket out of the job counts as having a table; a socket in the job
// without one sends every socket to the factory scan.  A table found is
// still carried forward, with the blocks the scan found bad added; the
// socket without a table gets a new one from an erased page.
TEST_F(Bch4Job, SocketsWithoutATable) {
    ASSERT_FALSE(Init().has_value());
    host_->setSocketsInJob(0x7);
    for (int s = 0; s < 3; ++s) board_->WritePage(s, 63, 0, RefTable({7}, false, 2).data());
    ose::host::debug_clear();
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(DebugHas("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"));
    for (int s = 0; s < 3; ++s) EXPECT_EQ(Listed(s), (std::vector<uint32_t>{7})) << s;

    Fresh();
    Bad(0, {11});
    Bad(3, {9});
    std::vector<uint8_t> junk(kPageBytes);
    std::mt19937 rng(5);
    for (auto& x : junk) x = uint8_t(rng());
    junk[2048] = 0xFF;  // no factory mark
    UpWith([&] {
        for (int s = 0; s < 3; ++s) board_->WritePage(s, 63, 0, RefTable({7}, false, 2).data());
        // The last page searched on socket 3 holds no table.
        board_->WritePage(3, 60, 0, junk.data());
    });
    EXPECT_TRUE(LogHas("Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_EQ(Listed(0), (std::vector<uint32_t>{11}));
    EXPECT_TRUE(Listed(1).empty());
    EXPECT_EQ(Listed(3), (std::vector<uint32_t>{9}));
    ProgramVerify();
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(DevPage(0, 63, 0), RefTable({7, 11}, false, 3));
    EXPECT_EQ(DevPage(1, 63, 0), RefTable({7}, false, 3));
    EXPECT_EQ(DevPage(3, 63, 0), RefTable({9}, false, 0));
    EXPECT_EQ(DevPage(3, 62, 0), RefTable({9}, true, 0));
}

// Tables written by one job are found by the next.
TEST_F(Bch4Job, NextJobReadsTheTablesBack) {
    Bad(1, {13, 50});
    Up();
    ProgramVerify();
    ose::host::debug_clear();
    Reboot();
    EXPECT_TRUE(DebugHas("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"));
    EXPECT_EQ(Listed(1), (std::vector<uint32_t>{13, 50}));
    ProgramVerify();
    EXPECT_EQ(DevPage(1, 63, 0), RefTable({13, 50}, false, 1));
}

// Boot loader groups: each group of three needs one good block; a bad
// block of a group has no block on that socket.
TEST_F(Bch4Job, BootLoaderGroups) {
    Bad(1, {3, 4, 5});
    Bad(2, {1});
    Up();
    EXPECT_TRUE(LogHas("Not enough blocks in partition 0 on SKT 3 \n"));
    EXPECT_EQ(Reports(0x02, 0, 1), 1);
    EXPECT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(Phys(0)[2], 0u);
    EXPECT_EQ(Phys(1)[2], kNo);
    EXPECT_EQ(Phys(2)[2], 2u);
    ProgramVerify();
    EXPECT_TRUE(Holds(2, 0, 0));
    EXPECT_TRUE(Holds(2, 2, 2));
    EXPECT_TRUE(Erased(2, 1, 1));
}

// No good block in the table window fails the socket.
TEST_F(Bch4Job, NoRoomForTheTable) {
    Set("BB-Table reserved block number", 2);
    Bad(1, {62, 63});
    Up();
    EXPECT_TRUE(LogHas("Not enough blocks to store BBTable on SKT 3 \n"));
    EXPECT_EQ(Reports(0x02, 0, 1), 1);
    EXPECT_EQ(Phys(63)[1], kNo);
}

// One good block in the table window holds the main table; the mirror has
// no block on that socket, which is no failure, and the next power-up finds
// the main table there.
TEST_F(Bch4Job, OneGoodBlockHoldsTheMainTableOnly) {
    Set("BB-Table reserved block number", 2);
    Bad(2, {63});
    Up();
    EXPECT_FALSE(LogContains("Not enough blocks to store BBTable"));
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(Phys(63), (std::vector<uint32_t>{63, 63, 62, 63}));
    EXPECT_EQ(Phys(62), (std::vector<uint32_t>{62, 62, kNo, 62}));
    ProgramVerify();
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(DevPage(2, 62, 0), RefTable({63}, false, 0));
    EXPECT_EQ(DevPage(0, 62, 0), RefTable({}, true, 0));
    ose::host::debug_clear();
    Reboot();
    EXPECT_TRUE(DebugHas("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"));
    EXPECT_EQ(Listed(2), (std::vector<uint32_t>{63}));
    ProgramVerify();
    EXPECT_EQ(DevPage(2, 62, 0), RefTable({63}, false, 1));
}

TEST_F(Bch4Job, BadSettingsEndTheJob) {
    ExpectInitErrors({
        {"group does not divide the boot loader", [this] { Set("MBBS BCH4: Blocks Group for U-Boot", 4); }, 346,
         "U-Boot Size must be multiple of Blocks Group."},
        {"group of no blocks", [this] { Set("MBBS BCH4: Blocks Group for U-Boot", 0); }, -1,
         "MBBS BCH4: Blocks Group for U-Boot must be at least 1."},
        {"location beyond the device", [this] { Set("BB-Table location", 64); }, 436,
         "BB-Table location or reserved block number error."},
        {"one reserved block", [this] { Set("BB-Table reserved block number", 1); }, 436,
         "BB-Table location or reserved block number error."},
        {"window below block 0",
         [this] {
             Set("BB-Table location", 2);
             Set("BB-Table reserved block number", 4);
         },
         436, "BB-Table location or reserved block number error."},
        {"length above size", [this] { Layout({{0, 6, 6}, {6, 55, 54}}); }, 296, "Partition size too small for data."},
        {"overlap", [this] { Layout({{0, 6, 6}, {6, 30, 30}, {30, 10, 10}}); }, 301, "Partition overlap."},
        {"boot partition undefined",
         [this] { Set("ALG_MBBS: BBS 0 partition", 2); }, -1,
         "Partition 2 is not defined but is needed for the boot loader block groups."},
    },
                     "BBMgr_MBBS_MPF_BCH4");
}

// Image blocks in the two table blocks are replaced by the tables: the job
// is warned.
TEST_F(Bch4Job, TableBlocksInsideTheImageAreWarnedAbout) {
    Layout({{0, 6, 6}, {6, 58, 58}});
    Up();
    EXPECT_TRUE(LogHas("Warning: BBT reserved block 63 may be replaced with BBT information!\n"));
    EXPECT_TRUE(LogHas("Warning: BBT reserved block 62 may be replaced with BBT information!\n"));
    ProgramVerify();
    EXPECT_EQ(DevPage(0, 63, 0), RefTable({}, false, 0));
    EXPECT_TRUE(Holds(0, 61, 61));
}

}  // namespace
}  // namespace bbttest
