// The test devices' definitions against their simulated dies, the choice of
// definition per job, the job keys whose limits follow the chosen device,
// and the example jobs of each device family.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "DeviceFixture.h"
#include "FlashAlg.h"
#include "LM_Phapi.h"
#include "NandParams.h"
#include "os/OseHost.h"

namespace devtest {
namespace {

// --- each definition describes the device its dies are ---------------------------

class Definition : public ::testing::TestWithParam<sim::TestDevice> {};

TEST_P(Definition, MatchesItsSimulatedDies) {
    const sim::TestDevice& t = GetParam();
    const devdef::DeviceDefinitionSet& d = t.definition ? *t.definition : devdef::OwnDefinition();
    const DEVPARMS& p = t.pristineParms ? *t.pristineParms : *d.parms;
    const StdNandParamsPins& n = *d.nand;
    const sim::DieGeometry& g = t.geometry;
    const uint32_t wb = p.DataWidth / 8u;

    EXPECT_EQ(p.DataWidth, g.busWidth);
    ASSERT_GE(g.id.size(), 2u);
    EXPECT_EQ(p.MakerId, g.id[0]);
    EXPECT_EQ(p.DeviceId, g.id[1]);
    EXPECT_EQ(n.MainColumns * wb, g.mainBytes);
    EXPECT_EQ(n.SpareColumns * wb, g.spareBytes);
    EXPECT_EQ(n.PagesPerBlock, g.pagesPerBlock);
    EXPECT_EQ(n.NumBlocks, g.DeviceBlocks());
    EXPECT_LE(n.NumUserBlocks, n.NumBlocks);
    EXPECT_GT(n.MaxBadBlocks, 0u);

    // Address cycles: column and row cycles of the style.
    ASSERT_LE(n.AleStyle, 7u);
    const int columnCycles = n.AleStyle <= 1 ? 1 : 2;
    const int rowCycles = (n.AleStyle == 1 || n.AleStyle == 3 || n.AleStyle >= 5) ? 3 : 2;
    EXPECT_EQ(columnCycles, g.ColumnCycles());
    EXPECT_EQ(columnCycles + rowCycles, g.addrCycles);
    EXPECT_GE(uint64_t(1) << (8 * rowCycles), uint64_t(g.RowsPerDie())) << "the row cycles reach every page";
    // Large pages read with 0x00 ... 0x30, small pages with one command.
    EXPECT_EQ((p.NandOptions & 0x11) != 0, !g.SmallPage());

    // Dies.
    const uint32_t dies = ((p.DieOptions >> 8) & 0xF) + 1;
    EXPECT_EQ(dies, uint32_t(g.dies));
    if (dies > 1) {
        ASSERT_NE(d.dies, nullptr);
        EXPECT_EQ((p.DieOptions & 0x1000) != 0, !g.absoluteDieRows) << "die-relative block numbers";
        const sim::AdapterWiring wiring;
        for (uint32_t i = 0; i < dies; ++i) {
            EXPECT_EQ(d.dies[i].FirstBlock, i * g.blocks);
            EXPECT_EQ(d.dies[i].LastBlock, (i + 1) * g.blocks - 1);
            EXPECT_EQ(int(d.dies[i].DieCePin), wiring.cePins[i]);
            EXPECT_EQ(d.dies[i].DieDeviceId & 0xFFFF, g.id[1]);
        }
    }

    // The factory mark: the column the module derives, and the pages it reads.
    uint32_t column = p.DataWidth == 8 ? 5 : d.use8BitMarks ? 2 : 0;
    if (p.BBMarkOption & 0x8000) column = p.BBMarkOption & 0x7FFF;
    EXPECT_EQ(column, g.bbMarkColumn);
    std::vector<uint32_t> markPages = {0, 1};
    if (p.DieOptions & 0x70) {
        markPages.clear();
        if (p.DieOptions & 0x40) markPages.push_back(0);
        if (p.DieOptions & 0x20) markPages.push_back(n.PagesPerBlock - 2);
        if (p.DieOptions & 0x10) markPages.push_back(n.PagesPerBlock - 1);
    }
    for (uint32_t pg : g.bbMarkPages)
        EXPECT_NE(std::find(markPages.begin(), markPages.end(), pg), markPages.end()) << "mark page " << pg;

    // Sector layout: blocks counted with spare areas, then the OTP sectors.
    const uint64_t blockBytes = uint64_t(g.PageBytes()) * g.pagesPerBlock;
    const uint32_t otpSectors = d.otp ? d.otp->NumOtpSectors : 0;
    EXPECT_EQ(p.NumSectors, n.NumBlocks + otpSectors);
    EXPECT_EQ(p.DeviceSize, g.DeviceBytes() + uint64_t(otpSectors) * g.PageBytes());
    ASSERT_NE(d.sects, nullptr);
    for (uint32_t s = 0; s < d.numSects; ++s) {
        const uint64_t size = uint64_t(d.sects[s].Last) - d.sects[s].First + 1;
        if (s < n.NumBlocks && d.numSects > n.NumBlocks) {
            EXPECT_EQ(d.sects[s].First, s * blockBytes) << "sector " << s;
            EXPECT_EQ(size, blockBytes) << "sector " << s;
        } else if (s >= n.NumBlocks) {
            EXPECT_EQ(d.sects[s].First, d.sects[s - 1].Last + 1) << "sector " << s;
        } else {
            EXPECT_EQ(size, blockBytes) << "sector " << s;
        }
    }
    if (d.numSects <= n.NumBlocks) EXPECT_EQ(uint64_t(d.sects[d.numSects - 1].Last) + 1, g.DeviceBytes());

    // The OTP area: the entry sequence, the confirms, pages and sizes.
    if (d.otp) {
        const NAND_OTP_Info& o = *d.otp;
        EXPECT_EQ(std::vector<uint8_t>(o.EntryCmds, o.EntryCmds + o.NumEntryCmds), g.otpEntry);
        EXPECT_EQ((o.OtpFlags & 1) != 0, g.otpReadConfirm != 0);
        EXPECT_EQ((o.OtpFlags & 2) != 0, g.otpProgConfirm != 0);
        if (o.OtpFlags & 1) EXPECT_EQ(o.ConfirmCmd, g.otpReadConfirm);
        if (o.OtpFlags & 2) EXPECT_EQ(o.ProgConfirmCmd, g.otpProgConfirm);
        ASSERT_EQ(d.numSects, n.NumBlocks + o.NumOtpSectors);
        for (uint32_t i = 0; i < o.NumOtpSectors; ++i) {
            const NAND_OTP_Entry& e = o.Entries[i];
            EXPECT_EQ(e.SectorNumber, n.NumBlocks + i);
            EXPECT_LT(e.Page, g.otpPages);
            const uint64_t size = uint64_t(d.sects[e.SectorNumber].Last) - d.sects[e.SectorNumber].First + 1;
            EXPECT_LE(e.Column * wb + size, g.PageBytes()) << "OTP sector " << i << " fits its page";
        }
    } else {
        EXPECT_EQ(g.otpPages, 0u);
    }

    // The pin record names the pins the algorithm drives.
    ASSERT_NE(d.pins, nullptr);
    auto hasPin = [&](uint32_t code) {
        for (uint32_t i = 0; i < p.NumPins; ++i)
            if (d.pins[i].Function == code) return true;
        return false;
    };
    for (uint32_t code : {n.PinWE, n.PinOE, n.PinALE, n.PinCLE, n.PinCE}) EXPECT_TRUE(hasPin(code)) << "pin " << code;
    for (uint32_t i = 0; d.dies && i < dies; ++i) EXPECT_TRUE(hasPin(d.dies[i].DieCePin)) << "die " << i;
}

INSTANTIATE_TEST_SUITE_P(Devices, Definition, ::testing::ValuesIn(sim::TestDevices()),
                         [](const ::testing::TestParamInfo<sim::TestDevice>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

// --- the module's factory builds over the chosen definition -----------------------------

TEST(DefinitionSelect, AlgoCreateBuildsOverTheChosenRecords) {
    ose::host::reset();
    LM_Phapi::ResetForNewModule();
    for (const auto& t : sim::TestDevices()) {
        SCOPED_TRACE(t.name);
        devdef::DefinitionSelect(t.Select());
        const devdef::DeviceDefinitionSet& d = t.definition ? *t.definition : devdef::OwnDefinition();
        TwAlgorithm* tw = AlgoCreate();
        ASSERT_NE(tw, nullptr);
        auto* fa = static_cast<FlashAlg*>(tw);
        EXPECT_EQ(tw->GetDevParms(), d.parms);
        EXPECT_EQ(tw->GetDevPins(), d.pins);
        EXPECT_EQ(fa->GetDevSectors(), d.sects);
        EXPECT_EQ(fa->GetNumSectors(), d.parms->NumSectors);
        TwAlgorithm::AlgorithmDestruct(tw);
        EXPECT_EQ(LM_Phapi::AlignedBufLive(), 0);
    }
    devdef::DefinitionSelect(nullptr);
    TwAlgorithm* tw = AlgoCreate();
    ASSERT_NE(tw, nullptr);
    EXPECT_EQ(tw->GetDevParms(), &devdef::_parms) << "null chooses the module's own";
    TwAlgorithm::AlgorithmDestruct(tw);
    ose::host::reset();
}

// --- the job's device chooses the definition ---------------------------------------------

using Selection = DeviceJob;

std::string ShortJob(const std::string& device = "") {
    std::string text = "operations = [\"powerup\", \"idcheck\", \"powerdown\"]\n";
    if (!device.empty()) text += "device = \"" + device + "\"\n";
    return text + "[settings]\n\"Bad block handling type\" = 1\n";
}

TEST_F(Selection, TheModulesOwnDefinitionRunsAgainAfterATestDevice) {
    sim::JobResult a = RunText(ShortJob("small-page-x16"));
    EXPECT_TRUE(Clean(a));
    EXPECT_EQ(a.geometry.mainBytes, 512u);
    EXPECT_EQ(devdef::DefinitionSelected(), nullptr);
    sim::JobResult b = RunText(ShortJob());
    EXPECT_TRUE(Clean(b));
    EXPECT_EQ(b.device, "H9DA2GG1GJMMMR");
    EXPECT_EQ(b.geometry.mainBytes, 2048u);
    EXPECT_EQ(b.geometry.blocks, 2048u);
}

TEST_F(Selection, EachJobStartsFromTheDefinitionAsWritten) {
    const sim::TestDevice* t = sim::FindTestDevice("small-page-3");
    ASSERT_NE(t, nullptr);
    // A record changed since it was written (on a multi-die device the
    // module writes the selected die's identity into it): the identity check
    // expects the identity as written.
    t->definition->parms->DeviceId = 0x00;
    sim::JobResult r = RunText(ShortJob("small-page-3"));
    EXPECT_TRUE(Clean(r));
    EXPECT_EQ(t->definition->parms->DeviceId, t->pristineParms->DeviceId);
}

TEST_F(Selection, TheHostRefusesAModuleThatRunsAnotherDevice) {
    sim::PreparedJob job = Prepare(ShortJob("small-page-3"));
    job.definition = nullptr;  // the module's own device, the host's small-page-3
    sim::JobResult r = Run(job);
    EXPECT_NE(r.fatal.find("is not the host's small-page-3"), std::string::npos) << r.fatal;
    EXPECT_FALSE(r.passed());
    EXPECT_EQ(r.operations.size(), 0u);
}

// --- bad job keys name the key, with the chosen device's limits ----------------------------

struct BadKey {
    const char* name;
    std::string text;
    const char* key;
    const char* says;
};

void PrintTo(const BadKey& c, std::ostream* os) { *os << c.name; }

const std::string kOps = "operations = [\"powerup\"]\n";

const BadKey kBadKeys[] = {
    {"UnknownDevice", kOps + "device = \"small-page-5\"\n", "device",
     "\"small-page-5\" is not a device of this programmer"},
    {"UnknownDeviceListsTheTestDevices", kOps + "device = \"x16\"\n", "device", "\"two-die\", \"otp\""},
    {"DeviceNotAString", kOps + "device = 16\n", "device", "must be a string"},
    {"BadBlockBeyondASmallDevice", kOps + "device = \"small-page-3\"\n[[socket]]\nindex = 0\nbad_blocks = [1024]\n",
     "socket[0].bad_blocks", "beyond the device's last block 1023"},
    {"BadBlockBeyondTheSecondDie", kOps + "device = \"two-die\"\n[[socket]]\nindex = 2\nbad_blocks = [256]\n",
     "socket[2].bad_blocks", "last block 255"},
    {"NoThirdDie", kOps + "device = \"two-die\"\n[[socket]]\nindex = 1\nnever_ready = [2]\n", "socket[1].never_ready",
     "die 2 does not exist (the device has 2)"},
    {"PageBeyondA64PageBlock", kOps + "device = \"large-page-x16\"\n[[socket]]\nindex = 3\nprogram_fail = [[0, 64]]\n",
     "socket[3].program_fail", "last page 63"},
    {"ByteBeyondASmallPage",
     kOps + "device = \"small-page-x16\"\n[[socket]]\nindex = 0\n" +
         "bit_flips = [{ block = 1, page = 0, byte = 528, bits = 1 }]\n",
     "socket[0].bit_flips", "last byte 527"},
    {"PatternBeyondTheOtpSectors",
     "operations = [\"program\"]\ndevice = \"otp\"\nimage_pattern = \"counter\"\nimage_blocks = 131\n",
     "image_blocks", "131 sectors do not fit the device's 130"},
    {"ReadBeyondTheOtpSectors", "operations = [\"read\"]\ndevice = \"otp\"\nread_blocks = 131\n", "read_blocks",
     "131 sectors do not fit the device's 130"},
    {"DeselectedBeyondTheOtpSectors", kOps + "device = \"otp\"\n[host]\nprogram_deselected = [[0, 130]]\n",
     "host.program_deselected", "sector 130 is beyond the device's last sector 129"},
    {"DeselectedBeyondASmallDevice", kOps + "device = \"small-page-3\"\n[host]\nerase_deselected = [1024]\n",
     "host.erase_deselected", "block 1024 is beyond the device's last block 1023"},
    {"PatternBeyondASmallDevice",
     "operations = [\"program\"]\ndevice = \"small-page-3\"\nimage_pattern = \"zeros\"\nimage_blocks = 1025\n",
     "image_blocks", "1025 blocks do not fit the device's 1024"},
};

class BadJobKey : public DeviceJob, public ::testing::WithParamInterface<BadKey> {};

TEST_P(BadJobKey, NamesTheKey) {
    const BadKey& c = GetParam();
    try {
        Prepare(c.text);
        ADD_FAILURE() << "no error for:\n" << c.text;
    } catch (const sim::JobFileError& e) {
        EXPECT_EQ(e.key(), c.key) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, BadJobKey, ::testing::ValuesIn(kBadKeys),
                         [](const ::testing::TestParamInfo<BadKey>& i) { return std::string(i.param.name); });

TEST_F(Selection, ImageFileIsCutByTheDevicesPages) {
    // Three small pages are no whole number of the module's pages.
    const Device d("small-page-3");
    WriteImage(MarkedImage(d, 1));
    std::vector<uint8_t> three(3 * 528, 0x11);
    WriteImage(three, "three.bin");
    const std::string job = "operations = [\"program\"]\nimage = \"three.bin\"\n";
    EXPECT_EQ(Prepare(job + "device = \"small-page-3\"\n").image.size(), three.size());
    try {
        Prepare(job);
        ADD_FAILURE() << "the module's device took an image of 3 small pages";
    } catch (const sim::JobFileError& e) {
        EXPECT_EQ(e.key(), "image");
        EXPECT_NE(std::string(e.what()).find("2112-byte pages"), std::string::npos) << e.what();
    }
}

// --- nandprog lists the devices a job may name -------------------------------------------------

std::string SelfDir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string p(buf, size_t(n));
    return p.substr(0, p.rfind('/'));
}

TEST(Nandprog, ListsTheDevices) {
    const std::string cmd = SelfDir() + "/nandprog devices 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
    const int status = pclose(f);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    for (const auto& t : sim::TestDevices())
        EXPECT_NE(out.find("  " + t.name + " "), std::string::npos) << t.name << " missing in:\n" << out;
}

// --- the example jobs of the device families --------------------------------------------------

std::string RepoDir() {
    std::string f = __FILE__;
    auto at = f.rfind("/tests/devices/");
    return at == std::string::npos ? std::string(".") : f.substr(0, at);
}

class ExampleJob : public DeviceJob, public ::testing::WithParamInterface<const char*> {};

TEST_P(ExampleJob, PassesOnEverySocket) {
    sim::PreparedJob job = sim::PrepareJob(sim::ParseJobFile(RepoDir() + "/examples/" + GetParam()));
    EXPECT_NE(job.definition, nullptr) << "the example names a test device";
    sim::RunOptions opt;
    opt.keepReadData = false;
    sim::JobResult r = sim::RunJob(job, opt);
    EXPECT_TRUE(Clean(r));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleJob,
                         ::testing::Values("small-page.toml", "x16.toml", "large-page-4k.toml", "two-die.toml",
                                           "otp.toml"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string n = i.param;
                             n = n.substr(0, n.find('.'));
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

}  // namespace
}  // namespace devtest
