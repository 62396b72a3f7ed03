// BroadCom XOR remapping: the skip works on window blocks; each chosen
// window block is stored as the device block behind it.  On the module's
// device (2048 blocks of 64 x 2048 main bytes, 256 MiB) the window starts at
// 0x10000000 and device block = window block XOR 0x7E0.
#include <set>
#include <string>
#include <vector>

#include "QmpVarFixture.h"
#include "qmp/BBMgr_BH200_Broadcom.h"

using qv::Part;

namespace {

class Broadcom : public qv::QmpScheme {};
class BroadcomJob : public qv::QmpJob {};

// Worked out by hand for the module's device: the window address of window
// block w is w * 0x20000 + 0x10000000; XOR 0x1FC00000 flips address bits
// 22..27 (0x0FC00000), that is bits 5..10 of the block number.
uint32_t Dev(uint32_t w) { return w ^ 0x7E0u; }

// Logical block l of a partition from block 0 when the window blocks in bad
// are passed over.
uint32_t Window(const std::set<uint32_t>& bad, uint32_t l) {
    uint32_t w = 0;
    for (uint32_t seen = 0;; ++w) {
        if (bad.count(w)) continue;
        if (seen++ == l) return w;
    }
}

}  // namespace

TEST_F(Broadcom, WindowTranslationOnTheModuleDevice) {
    auto* m = static_cast<BBMgr_BH200_Broadcom*>(Build(0x56, {{0, 19, 16}}));
    m->Initialize();
    EXPECT_EQ(0x10000000u, m->StartOffset());
    EXPECT_TRUE(DebugHas("m_dev_blocks = 2048, m_dwStartOffset = 0x10000000"));
    const uint32_t pairs[][2] = {{0, 2016}, {1, 2017}, {31, 2047}, {32, 1984}, {2047, 31}, {2021, 5}};
    for (auto& p : pairs) {
        EXPECT_EQ(p[1], m->WindowToDevice(p[0])) << p[0];
        EXPECT_EQ(p[0], m->DeviceToWindow(p[1])) << p[1];
    }
    EXPECT_FALSE(m->HasSpecialBBmark());
    EXPECT_EQ(nullptr, m->GetSpecialBBmark());
}

TEST_F(Broadcom, WindowStartByDeviceSize) {
    struct Case {
        u32 blocks;
        u32 offset;
        u32 window0;  // device block of window block 0
    };
    // 1024 blocks = 128 MiB: 0x18000000 ^ 0x1FC00000 = 0x07C00000 -> block 992.
    // 4096 blocks = 512 MiB: 0 ^ 0x1FC00000 -> block 4064.
    const Case cases[] = {{1024, 0x18000000u, 992}, {2048, 0x10000000u, 2016}, {4096, 0, 4064}};
    for (const Case& c : cases) {
        ::Geometry g;
        g.devBlocks = g.userBlocks = c.blocks;
        auto* m = static_cast<BBMgr_BH200_Broadcom*>(Build(0x56, {{0, 19, 16}}, g));
        m->Initialize();
        EXPECT_EQ(c.offset, m->StartOffset()) << c.blocks;
        EXPECT_EQ(c.window0, m->WindowToDevice(0)) << c.blocks;
        Release();
    }
}

TEST_F(Broadcom, DevicesTheWindowDoesNotCoverAreRefused) {
    // 512 blocks (64 MiB): window block 0 would be device block 992.
    ::Geometry g;
    g.devBlocks = g.userBlocks = 512;
    BadBlockMgr* m = Build(0x56, {{0, 19, 16}}, g);
    std::string text;
    EXPECT_EQ(553u, AbortCode([&] { m->Initialize(); }, &text));
    EXPECT_NE(std::string::npos, text.find("does not fit the XOR window")) << text;
}

TEST_F(Broadcom, ShortageCountsWindowBlocks) {
    BadBlockMgr* m = Build(0x56, {{0, 19, 16}});
    m->Initialize();
    // Socket index 0: device blocks 2016..2020 are window blocks 0..4, five
    // bad blocks against a reserve of four.  Socket index 1: device blocks
    // 1..5 are window blocks 2017..2021, outside the partition.
    const std::vector<u32> bad[4] = {{2016, 2017, 2018, 2019, 2020}, {1, 2, 3, 4, 5}, {}, {}};
    EXPECT_FALSE(PowerUp(m, bad));
    const auto& log = host_->eventLog();
    EXPECT_EQ(1, int(std::count(log.begin(), log.end(), std::string("Not enough blocks in partition 0 on DUT4 \n"))));
    ASSERT_EQ(1u, host_->failReports().size());
    EXPECT_EQ(0x1, host_->failReports()[0].mask);
    for (u32 l = 0; l < 16; ++l) {
        u32 phys[4];
        m->BlockNumTranslate(l, phys);
        EXPECT_EQ(Dev(l + 5), phys[0]) << l;  // failed, still mapped
        EXPECT_EQ(Dev(l), phys[1]) << l;
        EXPECT_EQ(Dev(l), phys[2]) << l;
    }
    // Outside every partition: no block.
    u32 phys[4];
    m->BlockNumTranslate(20, phys);
    EXPECT_EQ(0xFFFFFFFFu, phys[2]);
}

TEST_F(BroadcomJob, ImageLandsBehindTheWindowSkippingBadWindowBlocks) {
    qv::Job job;
    job.scheme = 0x56;
    job.parts = {{0, 39, 34}};
    job.imageBlocks = 34;
    // Socket index 0: device block 2016 is window block 0.  Socket index 2:
    // device blocks 1984 and 2017 are window blocks 32 and 1 -- reported in
    // device order, passed over in window order.
    job.sockets =
        "[[socket]]\nindex = 0\nbad_blocks = [2016]\n"
        "[[socket]]\nindex = 2\nbad_blocks = [1984, 2017]\n";
    const std::set<uint32_t> badWin[4] = {{0}, {}, {1, 32}, {}};
    std::vector<uint8_t> got[4][34];
    std::vector<uint8_t> low[4];
    auto r = Run(job, {}, [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s) {
            for (uint32_t l = 0; l < 34; ++l) got[s][l] = p.ReadPage(s, Dev(Window(badWin[s], l)), l % 64);
            low[s] = p.ReadPage(s, 0, 0);  // device block 0 is window block 2016: no image there
        }
    });
    ASSERT_TRUE(r.passed()) << Describe(r);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        for (uint32_t l = 0; l < 34; ++l) EXPECT_EQ(qv::PageCopy(prepared_.image, l, l % 64), got[s][l]) << l;
        EXPECT_EQ(std::vector<uint8_t>(qv::kPage, 0xFF), low[s]);
    }
    // The examples of the hand translation: logical 0 on socket index 0 is
    // window block 1, device block 2017.
    EXPECT_EQ(2017u, Dev(Window(badWin[0], 0)));
}
