// Mixed on-chip ECC: from partition 2's start block on the spare areas are
// left out of verify; the blocks before it are verified in full.
#include <string>
#include <vector>

#include "QmpVarFixture.h"

using qv::Part;

namespace {

class MixedEcc : public qv::QmpScheme {};
class MixedEccJob : public qv::QmpJob {};

}  // namespace

TEST_F(MixedEcc, OnChipEccFromPartitionTwoOn) {
    struct Case {
        std::vector<Part> parts;
        std::vector<std::pair<int, int>> answers;  // block, answer
    };
    const Case cases[] = {
        {{{0, 99, 90}, {100, 199, 90}}, {{0, 0}, {99, 0}, {100, 15}, {150, 15}, {2047, 15}}},
        {{{0, 99, 90}}, {{0, 0}, {100, 0}, {2047, 0}}},  // no partition 2
    };
    for (const Case& c : cases) {
        setup_.values = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}};
        BadBlockMgr* m = Build(0x103, c.parts);
        EXPECT_EQ(0, m->QueryExpOnChipECCState(100));  // before Initialize
        m->Initialize();
        for (auto& a : c.answers) EXPECT_EQ(a.second, m->QueryExpOnChipECCState(a.first)) << a.first;
        // The settings table is built, never handed out.
        EXPECT_FALSE(m->HasSpecialBBmark());
        EXPECT_EQ(nullptr, m->GetSpecialBBmark());
        Release();
    }
}

TEST_F(MixedEccJob, SpareAreasFromPartitionTwoOnAreNotCompared) {
    // Each socket's device changes one byte when read: socket index 0 a spare
    // byte in partition 2, 1 a spare byte in partition 1, 2 a main byte in
    // partition 2; socket index 3 none.
    qv::Job job;
    job.scheme = 0x103;
    job.parts = {{0, 9, 5}, {10, 19, 5}};
    job.imageBlocks = 15;
    job.sockets =
        "[[socket]]\nindex = 0\nbit_flips = [{ block = 12, page = 3, byte = 2058, bits = 1 }]\n"
        "[[socket]]\nindex = 1\nbit_flips = [{ block = 2, page = 3, byte = 2058, bits = 1 }]\n"
        "[[socket]]\nindex = 2\nbit_flips = [{ block = 12, page = 3, byte = 100, bits = 1 }]\n";
    auto r = Run(job);
    EXPECT_TRUE(r.sockets[0].passed) << Describe(r);
    EXPECT_TRUE(r.sockets[3].passed) << Describe(r);
    EXPECT_TRUE(r.sockets[1].failed);
    EXPECT_TRUE(r.sockets[2].failed);
    bool v1 = false, v2 = false;
    for (const auto& f : r.failures) {
        if (f.op == AlgorithmTypes::DEV_OP_VERIFY && f.mask == 0x2 && f.address == ((2u << 12) | 3u)) v1 = true;
        if (f.op == AlgorithmTypes::DEV_OP_VERIFY && f.mask == 0x4 && f.address == ((12u << 12) | 3u)) v2 = true;
    }
    EXPECT_TRUE(v1) << Describe(r);
    EXPECT_TRUE(v2) << Describe(r);
}

TEST_F(MixedEccJob, WithoutPartitionTwoEveryBlockIsComparedInFull) {
    qv::Job job;
    job.scheme = 0x103;
    job.parts = {{0, 19, 15}};
    job.imageBlocks = 15;
    job.sockets = "[[socket]]\nindex = 0\nbit_flips = [{ block = 12, page = 3, byte = 2058, bits = 1 }]\n";
    auto r = Run(job);
    EXPECT_TRUE(r.sockets[0].failed) << Describe(r);
    for (int s = 1; s < 4; ++s) EXPECT_TRUE(r.sockets[s].passed) << Describe(r);
}
