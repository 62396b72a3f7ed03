// The per-partition reserve check of the variants whose own files carry the
// shortage message (Harman V2, mixed ECC, ECC boot loader, BTTS), and the
// settings mark table that the mixed-ECC and boot-loader schemes build but
// never hand out.
#include <algorithm>
#include <string>
#include <vector>

#include "QmpVarFixture.h"

using qv::Part;

namespace {

class Shortage : public qv::QmpScheme {};

::Geometry Geo(u32 pageWords, u32 spareWords, u8 width) {
    ::Geometry g;
    g.pageWords = pageWords;
    g.spareWords = spareWords;
    g.width = width;
    return g;
}

}  // namespace

TEST_F(Shortage, MessageReportAndMapPerScheme) {
    struct Case {
        uint32_t id;
        bool attribute;
        const char* message;
    };
    const Case cases[] = {
        {0xDD, false, "Not enough blocks in partition 1 on DUT1 \n"},
        {0x103, false, "Not enough blocks in partition 1 on SKT 1 \n"},
        {0x105, false, "Not enough blocks in partition 1 on SKT 1 \n"},
        {0xED, true, "Not enough blocks in partition 1 on DUT1 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + std::to_string(c.id));
        // Partition 2 (slot 1) has blocks 4..11 with 6 image blocks: a reserve
        // of 2.  Socket index 3 has three bad blocks in it, socket index 1 one.
        BadBlockMgr* m = Build(c.id, {{0, 3, 2}, {4, 11, 6}}, ::Geometry(), "QMP", c.attribute);
        m->Initialize();
        const std::vector<u32> bad[4] = {{}, {9}, {}, {5, 6, 7}};
        // Socket index 3 fails; the others remain.
        EXPECT_FALSE(PowerUp(m, bad));
        const auto& log = host_->eventLog();
        EXPECT_EQ(1, int(std::count(log.begin(), log.end(), std::string(c.message))));
        EXPECT_EQ(1, int(std::count_if(log.begin(), log.end(), [](const std::string& l) {
                      return l.find("Not enough blocks") != std::string::npos;
                  })));
        ASSERT_EQ(1u, host_->failReports().size());
        const auto& f = host_->failReports()[0];
        EXPECT_EQ(AlgorithmTypes::DEV_OP_OTHER, f.op);
        EXPECT_EQ(0x8, f.mask);
        EXPECT_EQ(0u, f.address);
        EXPECT_EQ(1u, f.data);
        // The failed socket is still mapped: 5, 6 and 7 passed over.
        const u32 want[4][6] = {{4, 5, 6, 7, 8, 9}, {4, 5, 6, 7, 8, 10}, {4, 5, 6, 7, 8, 9}, {4, 8, 9, 10, 11, 12}};
        for (u32 l = 4; l < 10; ++l) {
            u32 phys[4];
            m->BlockNumTranslate(l, phys);
            for (int s = 0; s < 4; ++s) EXPECT_EQ(want[s][l - 4], phys[s]) << "socket " << s << " logical " << l;
        }
        Release();
    }
}

TEST_F(Shortage, ABadBlockCountEqualToTheReserveStillPasses) {
    for (uint32_t id : {0xDDu, 0x103u, 0x105u, 0xEDu}) {
        SCOPED_TRACE(id);
        BadBlockMgr* m = Build(id, {{0, 3, 2}, {4, 11, 6}}, ::Geometry(), "QMP", id == 0xED);
        m->Initialize();
        const std::vector<u32> bad[4] = {{2, 3}, {}, {10, 11}, {5, 6}};
        EXPECT_FALSE(PowerUp(m, bad));
        EXPECT_TRUE(host_->failReports().empty());
        Release();
    }
}

TEST_F(Shortage, SettingsTableIsBuiltButNeverHandedOut) {
    for (uint32_t id : {0x103u, 0x105u}) {
        SCOPED_TRACE(id);
        setup_.values = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}};
        BadBlockMgr* m = Build(id, {{0, 99, 90}});
        m->Initialize();
        EXPECT_FALSE(m->HasSpecialBBmark());
        EXPECT_EQ(nullptr, m->GetSpecialBBmark());
        Release();
        EXPECT_EQ(0u, host_->liveAllocations());
    }
    // The table is built while the scheme is set up: a bus that is neither
    // 8 nor 16 bits wide stops the job there, also in these two and in the
    // other settings-table schemes.
    for (uint32_t id : {0x103u, 0x105u, 0x99u, 0xDDu}) {
        SCOPED_TRACE(id);
        setup_.values.clear();
        BadBlockMgr* m = Build(id, {{0, 99, 90}}, Geo(512, 16, 32));
        std::string text;
        EXPECT_EQ(553u, AbortCode([&] { m->Initialize(); }, &text));
        EXPECT_EQ("device data width specified niether 16 nor 8!?", text);
        Release();
    }
}
