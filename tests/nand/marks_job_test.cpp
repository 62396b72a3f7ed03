// Where factory marks are looked for, and the refusal of image pages that
// carry one: the single mark column, the 16-bit device with one-byte marks
// under both values of the host's job flag 8, and mark tables.
#include <cstring>

#include "NandFixture.h"

namespace nandtest {
namespace {

using Op = AlgorithmTypes::DEV_OP_E;

// Puts marks into spare bytes on the devices or in the image and checks that the scan and the
// image check agree on what counts as one. X16Marks runs each test with flag 8 clear and set,
// which selects the byte of the mark word that is compared. MarkJob does the same on the 8-bit
// device, with a single column or with a table supplied by the recording scheme. Marks on devices
// have to be written before PowerUp, which scans them, while image marks are met during
// programming. The last fixture checks tables that run past a small spare area.
constexpr uint32_t kX16Blocks = 64;
constexpr uint32_t kX16PageBytes = 2048 + 64;  // 1024 + 32 bus words
constexpr uint32_t kX16BlockBytes = 64 * kX16PageBytes;

// A 16-bit device whose factory mark is one byte of spare word 2.
class X16Marks : public NandJob, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The base fixture is set up first; the lines below change its configuration and would
        // otherwise be overwritten or have nothing to work on.
        NandJob::SetUp();
        parms_ = devdef::_parms;
        parms_.DataWidth = 16;
        parms_.BBMarkOption = 0;  // default column of 8-bit marks on a 16-bit bus
        parms_.NumSectors = kX16Blocks;
        np_ = devdef::alg_params;
        np_.NumBlocks = np_.NumUserBlocks = kX16Blocks;
        np_.MaxBadBlocks = 4;
        // Columns are counted in bus words: 1024 words of two bytes are the 2048 main bytes, and
        // 32 words are the 64 spare bytes.
        np_.MainColumns = 1024;
        np_.SpareColumns = 32;
        for (auto& s : cfg_.sockets) {
            s.geometry.busWidth = 16;
            s.geometry.blocks = kX16Blocks;
            // Also in words, so column 2 covers spare bytes 4 and 5.
            s.geometry.bbMarkColumn = 2;
        }
        setup_.flags[8] = GetParam();
    }
    // Stops after Initialize and leaves PowerUp to the test, so that marks can still be written to
    // the devices ahead of the scan.
    void Go(std::vector<uint8_t> image = {}) {
        StartWith(
            [this] { return StdNand::CreateObj(&parms_, devdef::_pins, nullptr, &np_, 0, 0, 0, 0, 0, true); },
            std::move(image));
        MustRun([&] { alg_->Initialize(); });
    }
    // Byte b of spare word 2 non-erased in page 0 of a block on a socket.
    void MarkByte(int socket, uint32_t block, uint32_t byte) {
        std::vector<uint8_t> page(kX16PageBytes, 0xFF);
        // Byte is counted from the start of the spare area, which follows the 2048 main bytes; 4
        // and 5 are the two halves of spare word 2.
        page[2048 + byte] = 0x00;
        board_->WritePage(socket, block, 0, page.data());
    }
    // The byte of spare word 2 that holds the mark under this flag value.
    uint32_t MarkByte() const { return GetParam() ? 5 : 4; }
    // The half of the mark word that must be ignored: byte 5 with the flag clear, byte 4 with it
    // set.
    uint32_t OtherByte() const { return GetParam() ? 4 : 5; }

    DEVPARMS parms_;
    StdNandParamsPins np_;
};

TEST_P(X16Marks, ScanComparesTheFlagsByteOfTheMarkWord) {
    Go();
    // The overload without arguments picks the byte for the flag, the other one writes it. Socket
    // 1 is bit 1, so block 9 shows 0x02 after the scan.
    MarkByte(1, 9, MarkByte());
    MarkByte(2, 10, OtherByte());
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(alg_->BadBlkmarkOffset(), 2u);
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[9], 0x02);
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[10], 0x00) << "the other byte of the word is no mark";
    EXPECT_TRUE(host_->failReports().empty());
    MustRun([&] { alg_->PowerDown(); });
    EXPECT_TRUE(host_->failReports().empty());
}

TEST_P(X16Marks, ImageCheckRefusesTheSameByte) {
    std::vector<uint8_t> image(2 * kX16BlockBytes, 0x3C);
    // The 0x3C filler would itself be a non-erased mark, so the spare area of all 128 pages is set
    // back to 0xFF and only the byte planted next can be refused.
    for (uint32_t p = 0; p < 128; ++p) std::memset(&image[p * kX16PageBytes + 2048], 0xFF, 64);
    // With the flag clear this is 135168 + 2112 + 2048 + 4 = 139332, the low half of the mark word
    // in the second page of the second block.
    image[kX16BlockBytes + 1 * kX16PageBytes + 2048 + MarkByte()] = 0x00;  // block 1, page 1
    Go(image);
    MustRun([&] { alg_->PowerUp(); });
    MustRun([&] { alg_->Erase(); });
    std::optional<sim::HostJobAbort> e;
    e = Run([&] { ProgramAll(0, 2, 2); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    char text[160];
    // The adjusted offset is in bytes (4 or 5) and follows the flag, while m_BadBlkmarkOffset
    // stays the word column 2.
    std::snprintf(text, sizeof text,
                  "m_DataWidth = 16, m_bUse8BitBadBlockMarking = 1, adjustedBBMarkOffset = %u, m_BadBlkmarkOffset = 2\n",
                  unsigned(MarkByte()));
    EXPECT_EQ(e->text, text);
    EXPECT_TRUE(LogHas(*host_, "Datafile has invalid bad block mark: blk=1, page=1\n"));
    EXPECT_TRUE(board_->PageErased(0, 1, 1)) << "the page was not programmed";
}

TEST_P(X16Marks, ImageCheckLetsTheOtherByteThrough) {
    std::vector<uint8_t> image(kX16BlockBytes, 0x3C);
    for (uint32_t p = 0; p < 64; ++p) std::memset(&image[p * kX16PageBytes + 2048], 0xFF, 64);
    image[2048 + OtherByte()] = 0x00;
    Go(image);
    MustRun([&] { alg_->PowerUp(); });
    MustRun([&] { alg_->Erase(); });
    int r = -1;
    MustRun([&] { r = ProgramAll(0, 1, 1); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(board_->ReadPage(3, 0, 0)[2048 + OtherByte()], 0x00);
    // What was programmed is no mark to the scan either.
    MustRun([&] { alg_->PowerDown(); });
    EXPECT_TRUE(host_->failReports().empty());
    // A second scan now reads the programmed page, whose other byte is 0x00. Block 0 must stay
    // good, or a valid image would turn its own blocks bad.
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[0], 0x00);
    EXPECT_TRUE(host_->failReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Flag8, X16Marks, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Set" : "Clear"; });

// --- the module's 8-bit device ------------------------------------------------

class MarkJob : public NandJob {
protected:
    std::vector<uint8_t> ImageWithSpareByte(uint32_t page, uint32_t byte, uint8_t v) {
        std::vector<uint8_t> img = PatternImage(1);
        // Pages are 2048 + 64 = 2112 bytes, so page 1, byte 0 is at 2112 + 2048 = 4160.
        img[page * 2112 + 2048 + byte] = v;
        return img;
    }
    // Returns the abort raised while programming, if there is one; the steps before it have to
    // succeed. The result code is checked only without an abort, because r keeps its -1 otherwise.
    // Settings must be in place before the call, since it starts the job.
    std::optional<sim::HostJobAbort> ProgramBlock0(std::vector<uint8_t> img) {
        SelectOnly(1, 0, 1);
        Start(std::move(img));
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        MustRun([&] { alg_->Erase(); });
        int r = -1;
        auto e = Run([&] { r = ProgramAll(0, 1, 1); });
        if (!e) EXPECT_EQ(r, 0);
        return e;
    }
};

TEST_F(MarkJob, ImagePageWithAMarkAtTheColumnIsRefused) {
    // Page 1 is used because marks are looked for in the first two pages of a block, not just in
    // page 0.
    auto e = ProgramBlock0(ImageWithSpareByte(1, 0, 0x00));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n");
    EXPECT_TRUE(LogHas(*host_, "Datafile has invalid bad block mark: blk=0, page=1\n"));
}

TEST_F(MarkJob, OtherSpareBytesAndOtherPagesPass) {
    EXPECT_FALSE(ProgramBlock0(ImageWithSpareByte(0, 1, 0x00)).has_value());
    // The helper starts a job of its own, so the fixture is rebuilt before it is used again.
    TearDown();
    SetUp();
    EXPECT_FALSE(ProgramBlock0(ImageWithSpareByte(2, 0, 0x00)).has_value()) << "page 2 carries no mark";
}

TEST_F(MarkJob, CheckCanBeSwitchedOff) {
    setup_.values["Check BB Marker In DataFile"] = 0;
    // Page 0, byte 0 is exactly where a mark is looked for, so the image gets through only because
    // the check is off.
    EXPECT_FALSE(ProgramBlock0(ImageWithSpareByte(0, 0, 0x00)).has_value());
}

TEST_F(MarkJob, MarkPositionSettingMovesTheColumn) {
    setup_.values["BB: mark position"] = 5;
    // The simulated factory mark has to move along with the setting; block 33 is found only if the
    // scan reads column 5.
    cfg_.sockets[2].geometry.bbMarkColumn = 5;
    cfg_.sockets[2].faults.factoryBadBlocks = {33};
    Start();
    MustRun([&] { alg_->Initialize(); });
    EXPECT_EQ(alg_->BadBlkmarkOffset(), 5u);
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[33], 0x04);
}

TEST_F(MarkJob, MarkPositionBeyondTheSpareAreaIsIgnored) {
    // The 64 spare bytes are numbered 0 to 63, so 64 is the first position outside. It does not
    // stop the job, and the default column 0 stays in use.
    setup_.values["BB: mark position"] = 64;
    Start();
    MustRun([&] { alg_->Initialize(); });
    EXPECT_EQ(alg_->BadBlkmarkOffset(), 0u);
}

// --- tables --------------------------------------------------------------------

const uint16_t kAnyLowByte[] = {3, 3, 15};   // good when one of spare bytes 0, 1 is erased
// An entry's index is the spare word it applies to, and 15 ends the table.
const uint16_t kAllLowBytes[] = {4, 4, 15};  // good only when both are

TEST_F(MarkJob, AnyOneErasedTable) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.markTable = kAnyLowByte;
    Start();
    MustRun([&] { alg_->Initialize(); });
    std::vector<uint8_t> both(2112, 0xFF), one(2112, 0xFF);
    both[2048] = both[2049] = 0x00;
    one[2048] = 0x00;
    board_->WritePage(0, 12, 0, both.data());
    board_->WritePage(1, 12, 0, one.data());
    MustRun([&] { alg_->PowerUp(); });
    // Socket 0 has neither byte erased and is bad. Socket 1 still has byte 1 erased, which is
    // enough for this table, so only bit 0 is set.
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[12], 0x01);
}

TEST_F(MarkJob, AllErasedTable) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.markTable = kAllLowBytes;
    Start();
    MustRun([&] { alg_->Initialize(); });
    std::vector<uint8_t> second(2112, 0xFF);
    second[2049] = 0x00;
    // Written to page 1 with byte 0 left erased: one programmed byte in either of the mark pages
    // is enough to make the block bad under this table.
    board_->WritePage(3, 12, 1, second.data());
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[12], 0x08);
}

TEST_F(MarkJob, AllErasedTableRefusesTheImagePage) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.markTable = kAllLowBytes;
    auto e = ProgramBlock0(ImageWithSpareByte(0, 1, 0x00));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    // The i in the text is the index of the spare byte that failed, here byte 1.
    EXPECT_EQ(e->text, "Datafile has invalid bad block mark: blk=0, page=0 BBmark != NULL i =  1\n");
}

const uint16_t kFirstLowByte[] = {3, 15};

// In this mode a block is bad where the flag value is found, not where the byte is merely
// programmed. Socket 0 shows 0x5A and is counted; socket 1 shows 0x00, which would be a mark under
// an erased check, and is not.
TEST_F(MarkJob, FlagModeCountsSocketsThatShowTheFlag) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    setup_.values["Bad Block Flag Type"] = 1;
    setup_.values["Special BB flag"] = 0x5A;
    Rec().opt.markTable = kFirstLowByte;
    Start();
    MustRun([&] { alg_->Initialize(); });
    std::vector<uint8_t> flagged(2112, 0xFF), other(2112, 0xFF);
    flagged[2048] = 0x5A;
    other[2048] = 0x00;  // not erased, but not the flag either
    board_->WritePage(0, 15, 0, flagged.data());
    board_->WritePage(1, 15, 0, other.data());
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[15], 0x01);
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[16], 0x00);
}

TEST_F(MarkJob, FlagModeWithoutTheFlagIsRefused) {
    setup_.values["Bad block handling type"] = kRecSchemeId;
    setup_.values["Bad Block Flag Type"] = 1;
    Rec().opt.markTable = kFirstLowByte;
    Start();
    MustRun([&] { alg_->Initialize(); });
    // Initialize accepts the incomplete settings; the missing flag value is noticed only when the
    // scan needs it, and with code 552 instead of 553.
    auto e = Run([&] { alg_->PowerUp(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->text, "Cannot find Special BB mark");
}

TEST_F(MarkJob, TableWithoutAnEndInTheSpareAreaIsRefused) {
    // Longer than the 64 entries that are searched, so the search for an end code stays inside the
    // array.
    static uint16_t endless[80];  // zeros: no end code within the 64 spare words
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.markTable = endless;
    Start();
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Bad block mark table has no end within the 64 spare words");
}

}  // namespace
}  // namespace nandtest

namespace nandtest {
namespace {

// On a 512 + 16-byte page a table may run on past the 16 spare words, up
// to the 64 entries of a large page's table, as long as the entries there
// skip their word: they are never read.
struct PastSpareCase {
    uint32_t end;          // index of the end code
    // Zero can mean "none" because word 0 is always inside the spare area and so is never a case
    // to test here.
    uint32_t testedEntry;  // 0: no word tested past the spare area
    const char* error;     // null: accepted
};

class TablePastTheSpareArea : public NandJob, public ::testing::WithParamInterface<PastSpareCase> {};

TEST_P(TablePastTheSpareArea, HoldsOnlySkips) {
    const PastSpareCase& c = GetParam();
    static uint16_t table[80];
    // The table is static and shared by all cases, so entries left by the previous case must be
    // cleared.
    for (auto& e : table) e = 0;
    table[0] = 3;
    // Words 0 and 5 lie within the 16 spare words, so these tested entries are allowed in every
    // case.
    table[5] = 3;
    table[c.end] = 15;
    if (c.testedEntry) table[c.testedEntry] = 1;
    setup_.values["Bad block handling type"] = kRecSchemeId;
    Rec().opt.markTable = table;
    StdNandParamsPins np = devdef::alg_params;
    np.MainColumns = 512;
    np.SpareColumns = 16;
    StartWith([&np] { return StdNand::CreateObj(&devdef::_parms, devdef::_pins, nullptr, &np, 0, 0, 0, 0, 0, false); });
    auto e = Run([&] { alg_->Initialize(); });
    if (!c.error) {
        // The text is read only if the expectation fails, which is when e holds an abort.
        EXPECT_FALSE(e.has_value()) << e->text;
        return;
    }
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.error);
}

// The end code may sit at index 63 at most, although the spare area has just 16 words; index 64
// counts as no end. A tested entry is refused both at 16, the first word outside, and at 62, the
// last one before an end at 63.
INSTANTIATE_TEST_SUITE_P(
    Tables, TablePastTheSpareArea,
    ::testing::Values(PastSpareCase{31, 0, nullptr}, PastSpareCase{63, 0, nullptr},
                      PastSpareCase{31, 16, "Bad block mark table tests spare word 16 beyond the 16 spare words"},
                      PastSpareCase{63, 62, "Bad block mark table tests spare word 62 beyond the 16 spare words"},
                      PastSpareCase{64, 0, "Bad block mark table has no end within the 16 spare words"}));

}  // namespace
}  // namespace nandtest
