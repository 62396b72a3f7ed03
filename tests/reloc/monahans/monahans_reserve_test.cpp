// Where the Monahans family may put its reserve: "MON: Next Block of Reserved
// Area" moves the reserve E - R .. E - 1 down from the device's top, and a
// reserve among the blocks the image programs would hand an image block out
// as a replacement.  Such a job is refused at Initialize; every other value
// keeps replacing bad blocks from below E.
#include "reloc/RelocFixture.h"

namespace reloctest {
namespace {

// 32 blocks, R = 4: the program range is 0 .. 27 unless the device's user
// blocks or the job's selection make it smaller.
constexpr uint32_t kR = 4;

struct ReserveCase {
    const char* name;
    uint32_t next;                     // "MON: Next Block of Reserved Area"
    uint32_t userBlocks;               // 0: all 32
    std::vector<uint32_t> deselected;  // blocks the job leaves out of the program range
    std::string refusal;               // empty: the job goes on
};

void PrintTo(const ReserveCase& c, std::ostream* os) { *os << c.name; }

const ReserveCase kReserveCases[] = {
    {"OverTheImageStart", 4, 0, {}, "(4) puts reserved blocks 0..3 over image blocks 0..27"},
    {"StraddlesTheImageStart", 4, 0, {0, 1}, "(4) puts reserved blocks 0..3 over image blocks 2..27"},
    {"OverTheImageEnd", 28, 26, {}, "(28) puts reserved blocks 24..27 over image blocks 0..25"},
    {"OneBlockOverTheImageEnd", 28, 25, {}, "(28) puts reserved blocks 24..27 over image blocks 0..24"},
    {"InsideTheImage", 16, 0, {}, "(16) puts reserved blocks 12..15 over image blocks 0..27"},
    // The image blocks above a reserve in a hole of the selection count the
    // reserve's own bad blocks too, and their replacements run below it.
    {"InAHoleOfTheImage", 16, 0, {12, 13, 14, 15}, "(16) puts reserved blocks 12..15 over image blocks 0..27"},
    {"RightAboveTheUserBlocks", 28, 24, {}, ""},
    {"RightAboveTheSelection", 28, 0, {24, 25, 26, 27}, ""},
    {"WellAboveTheImage", 30, 20, {}, ""},
    {"TheDeviceTop", 32, 0, {}, ""},
};

// Every scheme of the family that reads the setting.
const uint32_t kSchemes[] = {0x6C, 0xC9, 0xE6, 0xE9, 0xF8};

class MonahansReserve : public RelocJob,
                        public ::testing::WithParamInterface<std::tuple<uint32_t, ReserveCase>> {
protected:
    void SetUp() override {
        RelocJob::SetUp();
        const ReserveCase& c = std::get<1>(GetParam());
        Scheme(std::get<0>(GetParam()));
        Set("MON: Number of Reserved blocks", kR);
        Set("MON: Next Block of Reserved Area", c.next);
        dev_.userBlocks = c.userBlocks;
        setup_.deselected[1] = c.deselected;
    }
};

TEST_P(MonahansReserve, ReserveAmongTheImageBlocksIsRefusedAtInitialize) {
    const ReserveCase& c = std::get<1>(GetParam());
    Start(4);
    auto e = Run([&] { alg_->Initialize(); });
    if (c.refusal.empty()) {
        ASSERT_FALSE(e.has_value()) << e->text;
        MustRun([&] { alg_->PowerUp(); });
        // The device's top R blocks leave the program range whatever E is.
        for (uint32_t b = 28; b < 32; ++b) EXPECT_FALSE(host_->SectorSelGet(1, b)) << b;
        return;
    }
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "the value of 'MON: Next Block of Reserved Area' " + c.refusal);
    EXPECT_TRUE(host_->failReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, MonahansReserve,
                         ::testing::Combine(::testing::ValuesIn(kSchemes), ::testing::ValuesIn(kReserveCases)),
                         [](const ::testing::TestParamInfo<std::tuple<uint32_t, ReserveCase>>& i) {
                             char id[8];
                             std::snprintf(id, sizeof id, "%02X", unsigned(std::get<0>(i.param)));
                             return std::string("Id") + id + "_" + std::get<1>(i.param).name;
                         });

// A reserve right above the image, the program range ending there by the
// job's selection: the bad block of one socket takes the reserve's top good
// block, and every device holds the image as the table page lays it out.
class MonahansReserveJob : public RelocJob, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(MonahansReserveJob, ReserveRightAboveTheImageServesABadBlock) {
    Scheme(GetParam());
    Set("MON: Number of Reserved blocks", kR);
    Set("MON: Next Block of Reserved Area", 28);
    setup_.deselected[1] = {24, 25, 26, 27};
    // Socket index 2: 7 -> 27; 26 is in the reserve and has no replacement.
    Bad(2, {7, 26});
    Up(24);
    ProgramVerify();
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s) {
        for (uint32_t l = 1; l < 24; ++l)
            if (!(s == 2 && l == 7)) ASSERT_TRUE(Holds(s, l, l)) << s << " " << l;
        // Below the table page, block 0 is the image's.
        for (uint32_t p = 0; p + 24 < 64; ++p) ASSERT_EQ(Page(s, 0, p), ImagePage(0, p)) << s << " " << p;
        const Bytes want = s == 2 ? Table(kR, {{7, 27}, {26, 0xFFFF}}) : Table(kR, {});
        EXPECT_EQ(Sub(Layout(s, 0, 63), 0, 4 + 4 * kR), want) << s;
        // The reserve holds nothing but the one replacement (26 of socket 2
        // is the factory bad block).
        for (uint32_t b = 24; b < 32; ++b)
            if (!(s == 2 && (b == 26 || b == 27))) EXPECT_TRUE(AllFF(Page(s, b, 0), 0, PageBytes())) << s << " " << b;
    }
    EXPECT_TRUE(Holds(2, 27, 7));
}

INSTANTIATE_TEST_SUITE_P(Family, MonahansReserveJob, ::testing::ValuesIn(kSchemes),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                             char id[8];
                             std::snprintf(id, sizeof id, "Id%02X", unsigned(i.param));
                             return std::string(id);
                         });

}  // namespace
}  // namespace reloctest
