// Schemes beyond Skip Bad Blocks on the geometries they are made for:
// "Skip in Partitions with Table" needs 4096-byte pages with 16 spare bytes
// per 512-byte sector, which only the 4096 + 128 test device has.
#include <sstream>

#include "DeviceFixture.h"

namespace devtest {
namespace {

class PartitionTableOn4kPages : public DeviceJob, public ::testing::WithParamInterface<const char*> {};

// A 4-byte map field: its low 16 bits, little-endian.
uint32_t Field(const std::vector<uint8_t>& page, uint32_t at) {
    return uint32_t(page[at]) | uint32_t(page[at + 1]) << 8;
}

TEST_P(PartitionTableOn4kPages, MapsLogicalPairsOnGoodPhysicalPairs) {
    const Device d("large-page-4k-128");
    const std::vector<uint8_t> image = MarkedImage(d, 80);
    WriteImage(image);
    // Table partition from block 64; a bad block passes its whole pair over.
    const std::vector<uint32_t> bad[4] = {{}, {70}, {}, {65, 100}};
    const uint32_t lost[4] = {0, 2, 0, 4};
    std::ostringstream job;
    job << "image = \"image.bin\"\noperations = [\"powerup\", \"erase\", \"program\", \"verify\", \"read\", "
           "\"powerdown\"]\ndevice = \"large-page-4k-128\"\nfpga = \""
        << GetParam() << "\"\nwindow_blocks = 8\n[settings]\n\"Bad block handling type\" = 0xB7\n"
        << "\"SPWT:Table Partition Block Number\" = 1600\n[host]\nprogram_deselected = [[80, 2047]]\n"
        << "[[socket]]\nindex = 1\nbad_blocks = [70]\n[[socket]]\nindex = 3\nbad_blocks = [65, 100]\n";
    sim::JobResult r = RunText(job.str(), [&](const sim::Programmer& p) {
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE("socket index " + std::to_string(s));
            // Logical 72..79 behind the table blocks: the image's own pages,
            // two blocks up where one pair below was passed over.
            const uint32_t shift = s == 1 || s == 3 ? 2 : 0;
            for (uint32_t l = 72; l < 80; ++l)
                for (uint32_t pg = 0; pg < 64; pg += 21) {
                    const std::vector<uint8_t> got = p.ReadPage(s, l + shift, pg);
                    const uint8_t* want = image.data() + l * d.host.blockBytes() + pg * d.host.pageBytes();
                    EXPECT_TRUE(std::equal(got.begin(), got.end(), want)) << "logical " << l << " page " << pg;
                }
            // The first map page: good and lost blocks of this socket.
            const uint32_t first = s == 3 ? 66 : 64;
            const std::vector<uint8_t> map = p.ReadPage(s, first, 0);
            EXPECT_EQ(Field(map, 3284), 2048u - 64u - lost[s]);
            EXPECT_EQ(Field(map, 3288), lost[s]);
            EXPECT_EQ(Field(map, 1804), first) << "the table pair's first block";
        }
    });
    ASSERT_TRUE(Clean(r));
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(LogHas(r.eventLog, BadBlockLine(s, bad[s]))) << Describe(r);
        const auto& got = r.sockets[s].readData;
        ASSERT_EQ(got.size(), image.size());
        const long from = long(72 * d.host.blockBytes());
        EXPECT_TRUE(std::equal(got.begin() + from, got.end(), image.begin() + from)) << "socket index " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Fpgas, PartitionTableOn4kPages, ::testing::Values("standard", "accelerated"));

}  // namespace
}  // namespace devtest

namespace devtest {
namespace {

// The multi-partition schemes hand StdNand a mark table that must end
// within the spare words of the device: on a 16-bit bus (32 spare words)
// and on 512-byte pages (16) too, or no job could start.
struct QmpCase {
    uint32_t id;
    bool zeroBased;  // partitions counted from 0, with their count and data offset
    const char* device;
};

class QmpOnSmallSpareAreas : public DeviceJob, public ::testing::WithParamInterface<QmpCase> {};

TEST_P(QmpOnSmallSpareAreas, WholeJobRuns) {
    const QmpCase& c = GetParam();
    std::ostringstream job;
    job << "image_pattern = \"random\"\nimage_blocks = 8\n"
        << "operations = [\"powerup\", \"erase\", \"program\", \"verify\", \"powerdown\"]\n"
        << "device = \"" << c.device << "\"\nwindow_blocks = 4\n[settings]\n\"Bad block handling type\" = " << c.id
        << "\n";
    const int first = c.zeroBased ? 0 : 1;
    for (int n = first; n < first + 16; ++n) {
        const bool used = n == first;
        job << "\"QMP Partition " << n << " Start\" = " << (used ? 0u : 0xFFFFFFFFu) << "\n"
            << "\"QMP Partition " << n << " End\" = " << (used ? 15u : 0xFFFFFFFFu) << "\n"
            << "\"QMP Partition " << n << " Length\" = " << (used ? 8 : 0) << "\n";
    }
    if (c.zeroBased) job << "\"QMP Max Partitions\" = 1\n\"QMP Data Offset\" = 0\n";
    // A factory mark in the x16 mark word is found; the small-page table of
    // the first scheme accepts a block when any of its mark bytes is erased,
    // so its devices here carry none.
    if (std::string(c.device) == "large-page-x16") job << "[[socket]]\nindex = 2\nbad_blocks = [3]\n";
    sim::JobResult r = RunText(job.str());
    EXPECT_TRUE(Clean(r));
}

INSTANTIATE_TEST_SUITE_P(Schemes, QmpOnSmallSpareAreas,
                         ::testing::Values(QmpCase{0x1A, false, "large-page-x16"}, QmpCase{0x1A, false, "small-page-4"},
                                           QmpCase{0x73, true, "large-page-x16"}, QmpCase{0x73, true, "small-page-4"},
                                           QmpCase{0xB6, true, "large-page-x16"}, QmpCase{0xB6, true, "small-page-4"}),
                         [](const auto& i) {
                             std::string n = std::to_string(i.param.id) + "_" + i.param.device;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

}  // namespace
}  // namespace devtest
