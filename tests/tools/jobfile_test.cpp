// Job files: every bad key or value is refused before anything runs, with
// the key named; good files land in the job as written.
#include "AddressMap.h"
#include "ToolsFixture.h"

namespace {

// Feeds job texts to the job parser and checks either the error they raise or the fields they
// fill. Refusals are rows of a table: each becomes a test of its own, which parses and prepares
// the text through the fixture's ErrorOf and compares the key and part of the message. Accepted
// jobs are mostly just parsed and inspected field by field, and are prepared too where the image
// matters. Images and job files are written to the fixture's scratch directory, which also serves
// as the base directory for parsed texts.
const char* const kOk = "operations = [\"powerup\"]\n";

// One refused job text with the error expected for it. The text is an owned string because most
// are put together at run time, while the other members point to literals.
struct BadCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    std::string text;
    const char* key;       // JobFileError::key()
    const char* fragment;  // part of the message
};

// Each text should hold a single mistake, or another error may be reported first. In keys,
// socket[n] is the socket's own index once that is known: a first table with index = 1 gives
// socket[1].bad_block. While the index itself is in doubt, n is the table's position, so a second
// table repeating index 2 gives socket[1].index. Limits follow the default device of 2048 blocks
// with 64 pages of 2112 bytes, which makes block 2048, page 64 and byte 2112 the first values
// refused.
std::vector<BadCase> BadCases() {
    // Comes first in the texts that use it, because in TOML a key after a table header belongs to
    // that table and no longer to the top level. It is a std::string so that literals can be
    // appended with +.
    const std::string ops = "operations = [\"powerup\"]\n";
    return {
        {"UnknownTopLevelKey", ops + "windows = 4\n", "windows", "unknown key"},
        {"UnknownSocketKey", ops + "[[socket]]\nindex = 1\nbad_block = [3]\n", "socket[1].bad_block", "unknown key"},
        {"UnknownHostKey", ops + "[host]\njobtype = 1\n", "host.jobtype", "unknown key"},
        {"UnknownBoardKey", ops + "[board]\nloader = 1\n", "board.loader", "unknown key"},
        {"MissingOperations", "fpga = \"standard\"\n", "operations", "missing"},
        {"EmptyOperations", "operations = []\n", "operations", "names no operation"},
        {"UnknownOperation", "operations = [\"powerup\", \"burn\"]\n", "operations[1]", "\"burn\" is not an operation"},
        {"OperationNotString", "operations = [1]\n", "operations[0]", "must be a string"},
        {"BadFpga", ops + "fpga = \"turbo\"\n", "fpga", "\"turbo\" is not one of"},
        {"FpgaRevisionRange", ops + "fpga_revision = 256\n", "fpga_revision", "out of range"},
        {"BadDevice", ops + "device = \"K9F1G08\"\n", "device", "not a device of this programmer"},
        {"WindowBlocksZero", ops + "window_blocks = 0\n", "window_blocks", "out of range 1..4096"},
        {"WindowBlocksNotInteger", ops + "window_blocks = \"8\"\n", "window_blocks", "must be an integer"},
        {"NegativePageMode", ops + "page_mode = -1\n", "page_mode", "out of range"},
        {"BadAfterFailure", ops + "after_failure = \"ignore\"\n", "after_failure", "is not one of"},
        {"SettingFloat", ops + "[settings]\n\"Verify Level\" = 50.0\n", "settings.\"Verify Level\"", "floating-point"},
        {"SettingNegative", ops + "[settings]\n\"Verify Level\" = -5\n", "settings.\"Verify Level\"", "out of range"},
        {"SettingTooLarge", ops + "[settings]\n\"Verify Level\" = 0x100000000\n", "settings.\"Verify Level\"", "out of range"},
        {"WorkBufferTooLarge", ops + "[host]\nwork_buffer_bytes = 0x20000000\n", "host.work_buffer_bytes", "out of range"},
        {"FlagNotNumbered", ops + "[host]\nflags = { eight = true }\n", "host.flags.eight", "by its number"},
        {"FlagNotBool", ops + "[host]\nflags = { 8 = 1 }\n", "host.flags.8", "true or false"},
        {"UserDataTwice", ops + "[host]\nuser_data_size = 4\ntexts = { 18 = \"4\" }\n", "host.user_data_size", "given twice"},
        {"DeselectedRangeBackwards", ops + "[host]\nprogram_deselected = [[9, 3]]\n", "host.program_deselected[0]", "below its first"},
        {"DeselectedBeyondDevice", ops + "[host]\nerase_deselected = [2048]\n", "host.erase_deselected", "beyond the device"},
        {"CurDevOpUnknown", ops + "[cur_dev_op]\nburn = 3\n", "cur_dev_op.burn", "unknown operation"},
        {"SocketWithoutIndex", ops + "[[socket]]\npresent = false\n", "socket[0].index", "missing"},
        {"SocketIndexRange", ops + "[[socket]]\nindex = 4\n", "socket[0].index", "out of range 0..3"},
        {"SocketIndexTwice", ops + "[[socket]]\nindex = 2\n[[socket]]\nindex = 2\n", "socket[1].index", "given twice"},
        {"BadBlockBeyondDevice", ops + "[[socket]]\nindex = 1\nbad_blocks = [2048]\n", "socket[1].bad_blocks", "beyond the device's last block 2047"},
        {"WrongIdWord", ops + "[[socket]]\nindex = 0\nwrong_id = \"sometimes\"\n", "socket[0].wrong_id", "\"sometimes\" is not one of"},
        {"ProgramFailNotPair", ops + "[[socket]]\nindex = 3\nprogram_fail = [[5]]\n", "socket[3].program_fail[0]", "[block, page]"},
        {"ProgramFailPageBeyondBlock", ops + "[[socket]]\nindex = 3\nprogram_fail = [[5, 64]]\n", "socket[3].program_fail", "beyond the block's last page 63"},
        {"BitFlipMissingBits", ops + "[[socket]]\nindex = 2\nbit_flips = [{ block = 1, page = 2, byte = 3 }]\n", "socket[2].bit_flips[0].bits", "missing"},
        {"BitFlipBeyondPage", ops + "[[socket]]\nindex = 2\nbit_flips = [{ block = 1, page = 2, byte = 2112, bits = 1 }]\n", "socket[2].bit_flips", "beyond the page's last byte 2111"},
        {"GrownAtPowerOffWithCount", ops + "[[socket]]\nindex = 0\ngrown_bad_blocks = [{ block = 9, after = \"power-off\", count = 2 }]\n", "socket[0].grown_bad_blocks[0].count", "takes no count"},
        {"NeverReadyDieMissing", ops + "[[socket]]\nindex = 0\nnever_ready = [1]\n", "socket[0].never_ready", "die 1 does not exist"},
        {"LoaderBitsUnknown", ops + "[board]\nloader_error_bits = 0x400\n", "board.loader_error_bits", "0x800, 0x1000 and 0x2000"},
        {"StuckBitNoRegister", ops + "[board]\nstuck_bits = [{ mask = 1 }]\n", "board.stuck_bits[0]", "either register"},
        {"StuckValueOutsideMask", ops + "[board]\nstuck_bits = [{ register = 6, mask = 0x1, value = 0x2 }]\n", "board.stuck_bits[0].value", "outside the mask"},
        {"ProgramWithoutImage", "operations = [\"powerup\", \"program\"]\n", "image", "missing"},
        {"VerifyWithoutImage", "operations = [\"verify\"]\n", "image", "missing"},
        {"ReadWithoutSize", "operations = [\"read\"]\n", "read_blocks", "missing"},
        {"ImageAndPattern", ops + "image = \"a.bin\"\nimage_pattern = \"counter\"\nimage_blocks = 1\n", "image_pattern", "not both"},
        {"PatternWithoutBlocks", ops + "image_pattern = \"counter\"\n", "image_blocks", "missing"},
        {"BlocksWithoutPattern", ops + "image_blocks = 3\n", "image_blocks", "only goes with image_pattern"},
        {"SeedWithoutRandom", ops + "image_pattern = \"counter\"\nimage_blocks = 1\nimage_seed = 4\n", "image_seed", "only goes with"},
        {"PatternTooLarge", ops + "image_pattern = \"counter\"\nimage_blocks = 2049\n", "image_blocks", "do not fit"},
        {"ImageFileMissing", "operations = [\"program\"]\nimage = \"nowhere.bin\"\n", "image", "is not a file"},
        {"ImageIsADirectory", "operations = [\"program\"]\nimage = \".\"\n", "image", "is not a file"},
        {"Syntax", "operations = [\"powerup\"\n", "(syntax)", "job.toml"},
    };
}

// Takes the parameter interface on its own instead of TestWithParam, which would bring in a second
// ::testing::Test base beside the fixture's.
class JobFileErrors : public ToolsFixture, public ::testing::WithParamInterface<BadCase> {};

TEST_P(JobFileErrors, NameTheKey) {
    const BadCase& c = GetParam();
    // Covers both stages, so a row passes whether parsing or preparing refuses the text. If
    // neither does, ErrorOf records a failure and returns an error with an empty key, which fails
    // the next check as well.
    sim::JobFileError e = ErrorOf(c.text);
    EXPECT_EQ(e.key(), c.key);
    EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    // The user sees the message and not the key object, so the message has to contain the key too.
    // Names in parentheses are markers for the file as a whole, with no such key in the text to
    // point to.
    if (std::string(c.key) != "(syntax)" && std::string(c.key) != "(file)")
        EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
}

// ValuesIn copies the rows, so the temporary vector may go away before the tests run. The
// generator replaces the default numbering with the row's name, so a failing row can be picked out
// by a filter.
INSTANTIATE_TEST_SUITE_P(Table, JobFileErrors, ::testing::ValuesIn(BadCases()),
                         [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// Adds nothing but a suite name, which keeps these tests apart from the table and also goes into
// the name of their scratch directory.
class JobFile : public ToolsFixture {};

TEST_F(JobFile, MissingJobFile) {
    try {
        sim::ParseJobFile(dir_ + "/none.toml");
        // Reached when nothing is thrown. The catch is written out here because ErrorOf takes job
        // text, not a path; an exception of another type leaves the test and fails it.
        ADD_FAILURE() << "no error";
    } catch (const sim::JobFileError& e) {
        EXPECT_NE(std::string(e.what()).find("no such job file"), std::string::npos) << e.what();
    }
}

TEST_F(JobFile, ErrorsGiveTheLine) {
    sim::JobFileError e = ErrorOf("operations = [\"powerup\"]\n\n[settings]\n\"Verify Level\" = 1.5\n");
    EXPECT_NE(std::string(e.what()).find("job.toml:4:"), std::string::npos) << e.what();
}

TEST_F(JobFile, ImageSizeMustBeWholePages) {
    // 3 x 2112 + 100 = 6436 bytes, so the remainder named in the message must be 100.
    WriteBytes("odd.bin", kPage * 3 + 100);
    sim::JobFileError e = ErrorOf("operations = [\"program\"]\nimage = \"odd.bin\"\n");
    EXPECT_EQ(e.key(), "image");
    EXPECT_NE(std::string(e.what()).find("not a whole number of 2112-byte pages"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("100 bytes are left over"), std::string::npos) << e.what();
}

TEST_F(JobFile, EmptyImageRefused) {
    // Zero bytes are a whole number of pages, so the page-size check would not catch this;
    // emptiness needs its own refusal.
    WriteBytes("empty.bin", 0);
    sim::JobFileError e = ErrorOf("operations = [\"program\"]\nimage = \"empty.bin\"\n");
    EXPECT_EQ(e.key(), "image");
    EXPECT_NE(std::string(e.what()).find("is empty"), std::string::npos) << e.what();
}

TEST_F(JobFile, ImageRelativeToTheJobFile) {
    WriteBytes("img.bin", kPage * 70, 0x11);  // one block and six pages
    // The image is named without a directory and lies beside the job file, so it is found only if
    // the path is resolved against the job file's directory, not the working directory.
    std::string job = Write("job.toml", "operations = [\"program\"]\nimage = \"img.bin\"\n");
    sim::PreparedJob p = sim::PrepareJob(sim::ParseJobFile(job));
    EXPECT_EQ(p.image.size(), kPage * 70);
    EXPECT_EQ(p.imageBlocks, 2u);  // a last partial block counts
    // The job gives no read_blocks, so the read size is taken from the image.
    EXPECT_EQ(p.readBlocks, 2u);
}

// Where a default is known from the tests below, the text picks another value: 2 window blocks
// against 8, page mode 4 against 1, accelerated against standard. A key that is read but not
// stored therefore shows up. The socket tables come as 2, then 0, so storing them by position
// instead of by index would fail too.
TEST_F(JobFile, EverythingLandsWhereItBelongs) {
    sim::JobSpec j = Parse(R"(
operations = ["powerup", "erase", "program", "verify", "read", "powerdown"]
image_pattern = "random"
image_blocks = 3
image_seed = 7
fpga = "accelerated"
fpga_revision = 9
window_blocks = 2
page_mode = 4
window_addr64 = true
read_blocks = 5
after_failure = "next-operation"

[settings]
"Bad block handling type" = 1
"Skip Free Pages" = true
"QMP Partition 1 Start" = 0x40
"Customer Name" = "ACME"

[host]
job_type = 2
work_buffer_bytes = 0x1000000
user_data_size = 512
flags = { 8 = true, 3 = false }
texts = { 5 = "five" }
erase_deselected = [7]
program_deselected = [1, [10, 12]]
stop_at_sysevtchk = 40
fail_memalloc_at = 2
image_short_by = 16
image_redirect = true

[cur_dev_op]
verify = 13
initialize = 9

[board]
loader_error_bits = 0x1000
loader_error_at_load = 3
stuck_bits = [{ register = 6, mask = 0x8000, value = 0x8000 }]

[[socket]]
index = 2
bad_blocks = [5, [20, 22]]
mark_value = 0xF0
grown_bad_blocks = [{ block = 30, after = "erases", count = 2 }, { block = 31, after = "power-off" }]
wrong_id = "once"
program_fail = [[4, 10]]
erase_fail = [6]
never_ready = true
bit_flips = [{ block = 1, page = 2, byte = 3, bits = 0x10 }]
write_protect = true

[[socket]]
index = 0
present = false
)");
    EXPECT_EQ(j.operations.size(), 6u);
    EXPECT_EQ(j.operations[4], sim::Operation::Read);
    EXPECT_EQ(j.pattern, sim::ImagePattern::Random);
    EXPECT_EQ(j.patternBlocks, 3u);
    EXPECT_EQ(j.patternSeed, 7u);
    EXPECT_EQ(j.fpgaName, "accelerated");
    EXPECT_EQ(j.fpga.Kind(), sim::FpgaKind::kAccelerated);
    EXPECT_EQ(j.fpga.revision, 9);
    EXPECT_EQ(j.windowBlocks, 2u);
    EXPECT_EQ(j.pageMode, 4u);
    EXPECT_TRUE(j.windowAddr64);
    EXPECT_EQ(j.readBlocks.value_or(0), 5u);
    EXPECT_EQ(j.afterFailure, sim::AfterFailure::NextOperation);

    EXPECT_EQ(j.settingValues.at("Bad block handling type"), 1u);
    // A boolean setting is stored as a number, true as 1.
    EXPECT_EQ(j.settingValues.at("Skip Free Pages"), 1u);
    EXPECT_EQ(j.settingValues.at("QMP Partition 1 Start"), 0x40u);
    EXPECT_EQ(j.settingStrings.at("Customer Name"), "ACME");
    // Strings have a map of their own; a text setting must not leave a number behind under the
    // same name.
    EXPECT_EQ(j.settingValues.count("Customer Name"), 0u);

    EXPECT_EQ(j.jobType, 2);
    EXPECT_EQ(j.workBufBytes, 16u << 20);
    // user_data_size is shorthand for text 18 and ends up there as a decimal string. That is why
    // the table above refuses a job that gives both.
    EXPECT_EQ(j.texts.at(18), "512");
    EXPECT_EQ(j.texts.at(5), "five");
    EXPECT_TRUE(j.flags.at(8));
    EXPECT_FALSE(j.flags.at(3));
    // Deselected blocks stay ranges: the lone 1 is the first entry and [10, 12] the second. The
    // assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(j.programDeselected.size(), 2u);
    EXPECT_EQ(j.programDeselected[1].first, 10u);
    EXPECT_EQ(j.programDeselected[1].last, 12u);
    EXPECT_EQ(j.stopAtSysEvtChk, 40);
    EXPECT_EQ(j.failMemAllocAt, 2);
    EXPECT_EQ(j.imageShortBy, 16u);
    EXPECT_TRUE(j.imageRedirect);
    EXPECT_EQ(j.curDevOp.at(sim::Operation::Verify), 13);
    // initialize is not one of the job's operations, so it has a field outside the map. A missing
    // value would read as 0 and fail against 9.
    EXPECT_EQ(j.curDevOpInitialize.value_or(0), 9);

    EXPECT_EQ(j.boardFaults.loaderErrorBits, 0x1000u);
    EXPECT_EQ(j.boardFaults.loaderErrorAtLoad, 3u);
    ASSERT_EQ(j.boardFaults.stuckBits.size(), 1u);
    // The job names a register by its index; the fault is stored with the address worked out from
    // it.
    EXPECT_EQ(j.boardFaults.stuckBits[0].addr, sim::addr::RegIndexAddr(6));

    // Four entries exist although the text has two socket tables; sockets 1 and 3 keep their
    // defaults.
    ASSERT_EQ(j.sockets.size(), 4u);
    const sim::SocketFaults& f = j.sockets[2].faults;
    // Unlike the deselected ranges, [20, 22] is expanded here into single blocks, both ends
    // included.
    EXPECT_EQ(f.factoryBadBlocks, (std::vector<uint32_t>{5, 20, 21, 22}));
    EXPECT_EQ(f.markValue, 0xF0);
    ASSERT_EQ(f.grownBadBlocks.size(), 2u);
    EXPECT_EQ(f.grownBadBlocks[0].trigger, sim::MarkTrigger::kAfterErases);
    EXPECT_EQ(f.grownBadBlocks[0].count, 2u);
    EXPECT_EQ(f.grownBadBlocks[1].trigger, sim::MarkTrigger::kAtPowerOff);
    ASSERT_EQ(f.idFaults.size(), 1u);
    // The word "once" means the first identity read alone; reads are counted from 1.
    EXPECT_EQ(f.idFaults[0].onlyRead, 1u);
    ASSERT_EQ(f.programFails.size(), 1u);
    EXPECT_EQ(f.programFails[0].block, 4u);
    EXPECT_EQ(f.programFails[0].page, 10u);
    EXPECT_EQ(f.eraseFails, (std::vector<uint32_t>{6}));
    // The plain true is turned into a list of dies, here die 0.
    EXPECT_EQ(f.neverReadyDies, (std::vector<int>{0}));
    ASSERT_EQ(f.bitFlips.size(), 1u);
    EXPECT_EQ(f.bitFlips[0].bits, 0x10);
    EXPECT_TRUE(f.writeProtected);

    EXPECT_FALSE(j.sockets[0].present);
    // Not stated in the text: a socket that is not present is left out of the job unless in_job
    // says otherwise.
    EXPECT_FALSE(j.sockets[0].inJob);
    EXPECT_TRUE(j.sockets[1].present);
    // Bit n stands for socket n, so leaving out socket 0 turns 0x0F into 0x0E.
    EXPECT_EQ(j.socketsInJobMask(), 0x0E);
}

// The job text names just its operations, so each value here is a default. Changing one also
// shifts what other tests rely on: the geometry sets the limits quoted in the table of bad cases.
TEST_F(JobFile, DefaultsAreAGoodFourSocketJob) {
    sim::JobSpec j = Parse(kOk);
    EXPECT_EQ(j.fpgaName, "standard");
    EXPECT_EQ(j.fpga.Kind(), sim::FpgaKind::kStandard);
    EXPECT_EQ(j.windowBlocks, 8u);
    EXPECT_EQ(j.pageMode, 1u);
    EXPECT_EQ(j.afterFailure, sim::AfterFailure::EndJob);
    EXPECT_EQ(j.socketsInJobMask(), 0x0F);
    EXPECT_EQ(j.geometry.blocks, 2048u);
    EXPECT_EQ(j.geometry.PageBytes(), 2112u);
}

TEST_F(JobFile, EmptySocketCanStillBeInTheJob) {
    // in_job overrides the default that follows from present = false, so a job can address a
    // socket with no device in it.
    sim::JobSpec j = Parse(std::string(kOk) + "[[socket]]\nindex = 3\npresent = false\nin_job = true\n");
    EXPECT_FALSE(j.sockets[3].present);
    EXPECT_TRUE(j.sockets[3].inJob);
}

TEST_F(JobFile, WrongIdTableForm) {
    // The table form picks the identity byte, the value returned for it and the read it applies
    // to, here the second, where the word form leaves the byte and value to the parser.
    sim::JobSpec j =
        Parse(std::string(kOk) + "[[socket]]\nindex = 1\nwrong_id = { byte = 0, value = 0xEC, read = 2 }\n");
    ASSERT_EQ(j.sockets[1].faults.idFaults.size(), 1u);
    EXPECT_EQ(j.sockets[1].faults.idFaults[0].byteIndex, 0);
    EXPECT_EQ(j.sockets[1].faults.idFaults[0].value, 0xEC);
    EXPECT_EQ(j.sockets[1].faults.idFaults[0].onlyRead, 2u);
}

// Page 40 would be accepted on the default device, whose last page is 63, so the refusal proves
// that the limit comes from the device the job names.
TEST_F(JobFile, TestGeometryChangesTheFaultLimits) {
    // A small-page device has 32 pages per block: page 40 no longer exists.
    sim::JobFileError e = ErrorOf(std::string(kOk) +
                                  "device = \"small-page-4\"\n[[socket]]\nindex = 0\nprogram_fail = [[1, 40]]\n");
    EXPECT_EQ(e.key(), "socket[0].program_fail");
    EXPECT_NE(std::string(e.what()).find("last page 31"), std::string::npos) << e.what();
}

TEST_F(JobFile, ExampleJobParses) {
    // Uses the example in the source tree, found through the path the test was compiled from, so
    // the tree must still be there when the test runs. Preparing it as well as parsing it checks
    // that its image can be built or loaded.
    sim::PreparedJob p = sim::PrepareJob(sim::ParseJobFile(SourceDir() + "/examples/skip4.toml"));
    EXPECT_EQ(p.spec.settingValues.at("Bad block handling type"), 1u);
    EXPECT_EQ(p.spec.socketsInJobMask(), 0x0F);
    EXPECT_TRUE(p.spec.uses(sim::Operation::Program));
    EXPECT_TRUE(p.spec.uses(sim::Operation::Verify));
    // Different factory bad blocks on each socket.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(p.spec.sockets[a].faults.factoryBadBlocks, p.spec.sockets[b].faults.factoryBadBlocks);
    EXPECT_GT(p.image.size(), 0u);
}

}  // namespace
