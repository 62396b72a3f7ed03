// The base schemes: skip translation per socket, block counts, the None
// scheme's mark offset.
#include <set>
#include <vector>

#include "BBMgr_None.h"
#include "BBMgr_Qualcomm.h"
#include "BBMgr_Skip.h"
#include "BbmFixture.h"

namespace {

class SchemesTest : public BbmFixture {};

// The reference: blocks below start stay; from start on, logical l is the
// (l - start)-th block at or after start that is not bad.
u32 NthGood(const std::vector<u32>& bad, u32 logical, u32 start) {
    if (logical < start) return logical;
    std::set<u32> b(bad.begin(), bad.end());
    u32 blk = start;
    for (u32 seen = 0;; ++blk) {
        if (b.count(blk)) continue;
        if (seen++ == logical - start) return blk;
    }
}

// Replaces only the three-argument form: the two-argument one follows.
class SkipFrom8 : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(u32 logical, u32* phys, u32) override {
        BBMgr_Skip::BlockNumTranslate(logical, phys, 8);
    }
};

}  // namespace

TEST_F(SchemesTest, EachSocketSkipsItsOwnBadBlocks) {
    const std::vector<u32> bad[4] = {{}, {0, 1}, {2, 6, 7, 100, 101, 102}, {5, 9, 10, 11, 2000}};
    BBMgr_Skip* m = Make<BBMgr_Skip>();
    m->Initialize();
    PowerUp(m, bad);
    for (u32 start : {0u, 8u, 100u}) {
        for (u32 l = 0; l < 1900; ++l) {
            u32 phys[4];
            if (start == 0)
                m->BlockNumTranslate(l, phys);
            else
                m->BlockNumTranslate(l, phys, start);
            u32 shared[4];
            m->BlockNumTranslate_Skip(l, shared, start);
            for (int s = 0; s < 4; ++s) {
                ASSERT_EQ(NthGood(bad[s], l, start), phys[s]) << "socket " << s << " logical " << l
                                                              << " start " << start;
                ASSERT_EQ(phys[s], shared[s]);
            }
        }
    }
    // Bad blocks 0 and 1 on one socket only: logical 0 moves there alone.
    u32 phys[4];
    m->BlockNumTranslate(0, phys);
    EXPECT_EQ(0u, phys[0]);
    EXPECT_EQ(2u, phys[1]);
    EXPECT_EQ(0u, phys[2]);
    // 2, 6 and 7 bad: logical 5 passes all three.
    m->BlockNumTranslate(5, phys);
    EXPECT_EQ(8u, phys[2]);
}

TEST_F(SchemesTest, LogicalBlockBeyondTheDeviceIsError40) {
    const std::vector<u32> bad[4] = {{}, {}, {10, 20, 30}, {}};
    setup_.socketsInJob = 0x0B;  // socket index 2 out of the job
    NewHost();
    BBMgr_Skip* m = Make<BBMgr_Skip>();
    m->Initialize();
    PowerUp(m, bad);
    u32 phys[4];
    m->BlockNumTranslate(2044, phys);
    EXPECT_EQ(2047u, phys[2]);

    // A socket out of the job does not stop the others; its block is
    // still named.
    m->BlockNumTranslate(2045, phys);
    EXPECT_EQ(2048u, phys[2]);
    EXPECT_EQ(2045u, phys[0]);
    m->BlockNumTranslate_Skip(2045, phys, 0);
    EXPECT_EQ(2048u, phys[2]);
    host_->setSocketsInJob(0x0F);
    sim::HostJobAbort e = ExpectAbort([&] { m->BlockNumTranslate(2045, phys); });
    EXPECT_EQ(40u, e.code);
    EXPECT_EQ("BBMgr_Skip", e.file);
    EXPECT_FALSE(e.hasText);
    e = ExpectAbort([&] { m->BlockNumTranslate_Skip(2045, phys, 0); });
    EXPECT_EQ(40u, e.code);
    EXPECT_EQ("BadBlockMgr", e.file);
    // Far beyond: no wrap of the block number.
    EXPECT_EQ(40u, ExpectAbort([&] { m->BlockNumTranslate(0xFFFFFFFEu, phys); }).code);
}

TEST_F(SchemesTest, ReplacingTheThreeArgumentFormChangesBoth) {
    SkipFrom8* m = Make<SkipFrom8>();
    m->Initialize();
    PowerUp(m, {{3, 9}, {}, {}, {}});
    u32 phys[4];
    m->BlockNumTranslate(3, phys);   // below the start: itself, though bad
    EXPECT_EQ(3u, phys[0]);
    m->BlockNumTranslate(9, phys);
    EXPECT_EQ(10u, phys[0]);
}

TEST_F(SchemesTest, BlockCounts) {
    struct Case {
        const char* what;
        u32 id;
        u32 devBlocks, userBlocks, badMax;
        u32 prog, read;
    };
    const Case cases[] = {
        {"None: image larger than the device", 0x0, 2048, 2100, 40, 2048, 2048},
        {"None: image smaller", 0x0, 2048, 100, 40, 100, 100},
        {"Skip: allowance kept free", 0x1, 2048, 2048, 40, 2008, 2008},
        {"Skip: small image", 0x1, 2048, 100, 40, 100, 100},
        {"Skip: allowance beyond the device", 0x1, 2048, 2048, 3000, 0, 0},
        {"Qualcomm as Skip", 0x6, 2048, 2048, 40, 2008, 2008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup_.values["Bad block handling type"] = c.id;
        NewHost();
        Geometry g;
        g.devBlocks = c.devBlocks;
        g.userBlocks = c.userBlocks;
        g.badMax = c.badMax;
        BadBlockMgr* m = Select(g);
        m->Initialize();
        EXPECT_EQ(c.prog, m->NumBlocksProgGet());
        EXPECT_EQ(c.read, m->NumBlocksReadGet());
        Release();
    }
}

TEST_F(SchemesTest, NonePlacesBlockForBlockAndFailsNoSocket) {
    BBMgr_None* m = Make<BBMgr_None>();
    m->Initialize();
    EXPECT_FALSE(PowerUp(m, {{0}, {0, 5}, {0}, {0}}));
    EXPECT_TRUE(host_->failReports().empty());
    u32 phys[4];
    m->BlockNumTranslate(5, phys);
    for (u32 p : phys) EXPECT_EQ(5u, p);
    // A block the device does not have is refused, not wrapped.
    EXPECT_EQ(40u, ExpectAbort([&] { m->BlockNumTranslate(2048, phys); }).code);
}

TEST_F(SchemesTest, NoneTakesTheLargePageMarkColumnWhenAsked) {
    struct Case {
        bool present;
        u32 value;
        u32 pageWords;
        int expect;  // mark offset, or -1 for error 553
    };
    const Case cases[] = {
        {false, 0, 2048, 0}, {true, 1, 2048, 48}, {true, 2, 2048, 0}, {true, 0, 512, 0}, {true, 1, 512, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageWords * 10 + c.value);
        setup_.values.clear();
        if (c.present) setup_.values["Bad Block Marker Offset"] = c.value;
        NewHost();
        Geometry g;
        g.pageWords = c.pageWords;
        g.spareWords = c.pageWords / 32;
        if (c.expect < 0) {
            sim::HostJobAbort e = ExpectAbort([&] { Make<BBMgr_None>(g); });
            EXPECT_EQ(553u, e.code);
            EXPECT_EQ("BBMgr_None", e.file);
            EXPECT_EQ("Invalid setting for \"BB Marker Offset\"", e.text);
            mgr_ = nullptr;
            EXPECT_EQ(0, LM_Phapi::AlignedBufLive());  // the half-built scheme is released
        } else {
            EXPECT_EQ(u32(c.expect), Make<BBMgr_None>(g)->GetBadBlockMarkOffset());
            Release();
        }
    }
}
