// Harman V2: in the last image block of the fifth and later partitions the
// pages after the partition's valid-page count stay unwritten.
#include <string>
#include <vector>

#include "QmpVarFixture.h"
#include "qmp/BBMgr_HarmanMPF_V2.h"

using qv::Part;

namespace {

class HarmanV2Job : public qv::QmpJob {};
class HarmanV2 : public qv::QmpScheme {};

// Partitions 1..4 of one image block each, partition 5 with 10 image blocks
// from block 8 (last image block 17), partition 6 with 2 from block 21 (last
// image block 22).
const std::vector<Part> kSix = {{0, 1, 1}, {2, 3, 1}, {4, 5, 1}, {6, 7, 1}, {8, 20, 10}, {21, 24, 2}};

// Valid-page counts from the first page of the Start block: partition 5
// 600 -> pages 0..600 are data, 600 - 9 * 64 = 24: pages 0..24 of block 17;
// partition 6 74 -> 74 - 64 = 10: pages 0..10 of block 22.
const char kCounts[] = "\"QMP Partition 5 validpagecnt\" = 600\n\"QMP Partition 6 validpagecnt\" = 74\n";

}  // namespace

TEST_F(HarmanV2Job, PagesAfterTheValidCountStayErased) {
    qv::Job job;
    job.scheme = 0xDD;
    job.parts = kSix;
    job.settings = kCounts;
    job.imageBlocks = 23;
    job.ops = {"powerup", "erase", "program", "verify", "read", "powerdown"};
    // Socket index 1: bad block 12 inside partition 5 moves logical 12..17 up by one.
    job.sockets = "[[socket]]\nindex = 1\nbad_blocks = [12]\n";
    // (socket, physical block) -> the last valid page of the logical block
    // there (63 = the whole block).
    struct Check {
        int socket;
        uint32_t phys, logical, lastValid;
    };
    const Check checks[] = {
        {2, 17, 17, 24}, {2, 22, 22, 10}, {2, 16, 16, 63}, {2, 21, 21, 63}, {2, 8, 8, 63},
        {2, 7, 6, 63},  // partition 4's block (only blocks 6.. hold image data; block 7 is its reserve)
        {1, 18, 17, 24}, {1, 17, 16, 63}, {1, 22, 22, 10},
    };
    std::vector<std::vector<uint8_t>> got;
    auto r = Run(job, {}, [&](const sim::Programmer& p) {
        for (const Check& c : checks)
            for (uint32_t pg = 0; pg < qv::kPages; ++pg) got.push_back(p.ReadPage(c.socket, c.phys, pg));
    });
    ASSERT_TRUE(r.passed()) << Describe(r);
    const std::vector<uint8_t> erased(qv::kPage, 0xFF);
    size_t i = 0;
    for (const Check& c : checks) {
        SCOPED_TRACE("socket " + std::to_string(c.socket) + " block " + std::to_string(c.phys));
        for (uint32_t pg = 0; pg < qv::kPages; ++pg, ++i) {
            if (c.phys == 7 && c.socket == 2) {
                // Reserve of partition 4: out of the program range.
                EXPECT_EQ(erased, got[i]) << pg;
            } else if (pg <= c.lastValid) {
                EXPECT_EQ(qv::PageCopy(prepared_.image, c.logical, pg), got[i]) << pg;
            } else {
                EXPECT_EQ(erased, got[i]) << pg;
            }
        }
    }
    // Per socket: 1 + 1 + 1 + 1 + 9 * 64 + 25 + 64 + 11 pages programmed.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(4u * 64u + 9u * 64u + 25u + 64u + 11u, r.sockets[s].counters.programs) << s;
    // A read places every page, the unwritten ones as the device holds them.
    const auto& rd = r.sockets[2].readData;
    ASSERT_EQ(23u * qv::kBlockBytes, rd.size());
    EXPECT_EQ(qv::PageCopy(prepared_.image, 17, 24), qv::PageCopy(rd, 17, 24));
    EXPECT_EQ(erased, qv::PageCopy(rd, 17, 25));
    EXPECT_EQ(erased, qv::PageCopy(rd, 22, 63));
}

TEST_F(HarmanV2Job, ValidPageCountsAreMandatoryFromPartitionFiveOn) {
    qv::Job job;
    job.scheme = 0xDD;
    job.parts = kSix;
    job.settings = "\"QMP Partition 5 validpagecnt\" = 600\n";
    job.ops = {"powerup", "powerdown"};
    auto r = Run(job);
    const auto* init = Find(r, "initialize");
    ASSERT_NE(init, nullptr);
    ASSERT_TRUE(init->exception.has_value()) << Describe(r);
    EXPECT_EQ(553u, init->exception->code);
    EXPECT_EQ("Missing parameter: QMP Partition 6 validpagecnt", init->exception->text);
}

TEST_F(HarmanV2Job, AHoleEndsTheLeadingPartitions) {
    // Partitions 1, 2 and 4..9 used, 3 not: two leading partitions, no count
    // is read and no page is left out.
    qv::Job job;
    job.scheme = 0xDD;
    job.parts = {{0, 1, 1}, {2, 3, 1}, {}, {4, 5, 1}, {6, 7, 1}, {8, 9, 1}, {10, 11, 1}, {12, 13, 1}, {14, 15, 1}};
    job.imageBlocks = 15;
    std::vector<uint8_t> last;
    auto r = Run(job, {}, [&](const sim::Programmer& p) { last = p.ReadPage(0, 8, 63); });
    ASSERT_TRUE(r.passed()) << Describe(r);
    EXPECT_EQ(qv::PageCopy(prepared_.image, 8, 63), last);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(8u * 64u, r.sockets[s].counters.programs);
}

TEST_F(HarmanV2, WhichPagesOfTheLastBlockAreLeftOut) {
    struct Case {
        uint32_t length, count;
        std::vector<uint32_t> leftOut;  // pages of the last block; empty: none
    };
    const Case cases[] = {
        {10, 600, {25, 26, 63}},
        {1, 0, {1, 2, 63}},          // only page 0
        {1, 63, {}},                 // the whole block
        {10, 700, {}},               // beyond the block
        {10, 100, {}},               // ends before the last block: wraps, nothing left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length) + " count " + std::to_string(c.count));
        setup_.values = {{"QMP Partition 5 validpagecnt", c.count}};
        auto* m = static_cast<BBMgr_HarmanMPF_V2*>(
            Build(0xDD, {{0, 1, 1}, {2, 3, 1}, {4, 5, 1}, {6, 7, 1}, {8, 30, c.length}}));
        m->Initialize();
        EXPECT_EQ(5u, m->LeadingPartitions());
        EXPECT_EQ(c.count, m->ValidPageCount(4));
        std::vector<uint8_t> img(size_t(8 + c.length) * qv::kBlockBytes, 0x5A);
        ImagePageInfo ipi = Window(img);
        const uint32_t last = 8 + c.length - 1;
        for (uint32_t pg = 0; pg < qv::kPages; ++pg) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
            u8* data[4] = {};
            m->PageDataGet(last, pg, mode, data, ipi);
            EXPECT_EQ(BadBlockMgr::DATA_MODE_SHARED, mode);
            const bool out = std::find(c.leftOut.begin(), c.leftOut.end(), pg) != c.leftOut.end() ||
                             (!c.leftOut.empty() && pg > c.leftOut.front());
            for (int s = 0; s < 4; ++s) EXPECT_EQ(out, data[s] == nullptr) << "page " << pg;
            // Reads place every page.
            u8* rd = nullptr;
            m->PageDataGetRead(last, pg, rd, ipi);
            EXPECT_EQ(img.data() + (uint64_t(last) * qv::kPages + pg) * qv::kPage, rd);
        }
        // The block before is whole.
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[4] = {};
        m->PageDataGet(last - 1 < 8 ? 7 : last - 1, 63, mode, data, ipi);
        EXPECT_NE(nullptr, data[0]);
        Release();
    }
}

TEST_F(HarmanV2, APartitionWithoutImageBlocksLeavesItsNeighbourAlone) {
    // Partition 5 has no image block: Start - 1 is partition 4's last image
    // block, which keeps all its pages.
    setup_.values = {{"QMP Partition 5 validpagecnt", 0}};
    auto* m = static_cast<BBMgr_HarmanMPF_V2*>(Build(0xDD, {{0, 1, 1}, {2, 3, 1}, {4, 5, 1}, {6, 7, 2}, {8, 30, 0}}));
    m->Initialize();
    std::vector<uint8_t> img(size_t(9) * qv::kBlockBytes, 0x5A);
    ImagePageInfo ipi = Window(img);
    for (uint32_t pg : {0u, 1u, 63u}) {
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[4] = {};
        m->PageDataGet(7, pg, mode, data, ipi);
        EXPECT_NE(nullptr, data[0]) << pg;
    }
}
