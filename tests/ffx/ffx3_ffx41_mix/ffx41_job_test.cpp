// The FlashFX 4.1 variants of the map-page scheme end to end: the spare
// area of page 0 of both map blocks under each combination of settings, on
// both bus widths, and the OMAP variant's on-chip ECC expectation.
#include "FfxFixture.h"

#include "ffx/BBMgrDatalight_v41_OMAP.h"

namespace ffxtest {
namespace {

constexpr uint32_t kV41 = 0xD2;
constexpr uint32_t kOmap = 0xD4;

// What the spare area of a map page must hold, in the target's order.
struct SpareCase {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> settings;
    int status;                          // target offset of 0x0F on an 8-bit bus, -1 none
    std::vector<uint32_t> copies;        // spare offsets of the two code copies
    uint32_t pieces;                     // 512-byte pieces protected
    std::vector<std::string> logs;
};

class V41Spare : public FfxJob, public ::testing::WithParamInterface<std::tuple<SpareCase, int>> {
protected:
    void SetUp() override {
        FfxJob::SetUp();
        dev_.busWidth = std::get<1>(GetParam());
        Scheme(kV41);
        for (auto& kv : std::get<0>(GetParam()).settings) Set(kv.first, kv.second);
    }
};

TEST_P(V41Spare, MapPagesCarryStatusByteAndCodes) {
    const SpareCase& c = std::get<0>(GetParam());
    const bool x16 = dev_.busWidth == 16;
    // (The simulated device marks one spare word; a 16-bit device's mark
    // table judges two, so the bad block is left to the 8-bit runs.)
    if (!x16) Bad(1, {3});
    Up(4);
    ProgramImage(0, 4);
    ProgramMaps();  // programmed, then verified against a second request
    EXPECT_TRUE(host_->failReports().empty());
    for (const auto& l : c.logs) EXPECT_TRUE(pcbtest::LogHas(*host_, l)) << l;
    for (int s = 0; s < 4; ++s)
        for (int copy = 0; copy < 2; ++copy) {
            const Bytes p = MapPage(s, copy);
            Bytes want(64, 0xFF);
            // The status byte is placed in the page buffer's own order.
            if (c.status >= 0) want[size_t(x16 ? (c.status ^ 1) : c.status)] = 0x0F;
            for (uint32_t k = 0; k < c.pieces; ++k) {
                const Bytes code = RefDclBytes(&p[512 * k]);
                for (uint32_t at : c.copies)
                    if (at + 3 * k + 3 <= 64)  // a copy only where all three bytes fit
                        for (int i = 0; i < 3; ++i) want[at + 3 * k + i] = code[size_t(i)];
            }
            EXPECT_EQ(Sub(p, 2048, 64), want) << s << " " << copy;
            // The main area is the v3 map page.
            EXPECT_EQ(Sub(p, 0, 8), (Bytes{0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C}));
            EXPECT_EQ(Entry(p, 2), s == 1 && !x16 ? 0x80000003u : 0xFFFFFFFFu);
        }
    // The other pages of the map blocks stay erased.
    EXPECT_TRUE(AllFF(Page(0, Ffx()->BMPBlock(0), 1), 0, 2112));
}

const SpareCase kSpareCases[] = {
    {"Defaults", {}, 7, {12, 8}, 1,
     {"Two copies of ECC result stored from #12 and #8 of spare area, 0 based.",
      "Block Status is stored at #7th byte of spare area, 0 based. will be updated"}},
    {"WideApart", {{"ECC1 store from", 16}, {"ECC2 store from", 40}}, 39, {16, 40}, 4,
     {"Two copies of ECC result stored from #16 and #40 of spare area, 0 based."}},
    // 62 > 64 - 3: ignored, the default 12 stays.
    {"Ecc1OffTheEnd", {{"ECC1 store from", 62}}, 7, {12, 8}, 1, {}},
    {"Ecc1AtTheLastPlace", {{"ECC1 store from", 61}, {"ECC2 store from", 20}}, 19, {61, 20}, 4, {}},
    {"HardwareEcc", {{"Hardware ECC", 1}}, 3, {}, 0, {"HW ECC will be used for the header."}},
    {"HardwareEccOnlyWithOne", {{"Hardware ECC", 2}}, 7, {12, 8}, 1, {}},
    {"StatusPosition", {{"Block Status Position", 30}}, 30, {12, 8}, 1,
     {"Block Status is stored at #30th byte of spare area, 0 based. will be updated"}},
    {"StatusBeyondSpare", {{"Block Status Position", 64}}, -1, {12, 8}, 1, {}},
    {"NoHeaderEcc", {{"FlashFX: Header ECC", 0}}, -1, {}, 0, {}},
    {"HeaderEccOne", {{"FlashFX: Header ECC", 1}}, 7, {12, 8}, 1, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, V41Spare, ::testing::Combine(::testing::ValuesIn(kSpareCases), ::testing::Values(8, 16)),
                         [](const ::testing::TestParamInfo<std::tuple<SpareCase, int>>& i) {
                             return std::string(std::get<0>(i.param).name) + "_x" +
                                    std::to_string(std::get<1>(i.param));
                         });

class V41Job : public FfxJob {};

TEST_F(V41Job, StatusBeyondTheSpareIsNotLogged) {
    Scheme(kV41);
    Set("Block Status Position", 64);
    Up(1);
    for (const auto& l : host_->eventLog()) EXPECT_EQ(l.find("Block Status is stored"), std::string::npos) << l;
}

TEST_F(V41Job, DebugTextsAndTheBaseSchemeBehind) {
    Scheme(kV41);
    Bad(2, {250});  // inside the reserve
    Up(2);
    // The registry listing before it may leave its last line open.
    EXPECT_TRUE(DebugContains("BBMgrDatalight_v41 construct"));
    EXPECT_TRUE(DebugHas("BBMgrDatalight_v41 Initialize()"));
    EXPECT_EQ(Ffx()->BMPBlock(2), 254u);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "RBA area bad blocks - Skt:2 Index:5"));
    Destroy();
    EXPECT_TRUE(DebugHas("BBMgrDatalight_v41 Destruct()"));
    EXPECT_TRUE(DebugHas("BBMgrDatalight_v3: dtor"));
}

// ---------------------------------------------------------------------------
// OMAP.

class OmapJob : public FfxJob, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        FfxJob::SetUp();
        dev_.busWidth = GetParam();
        Scheme(kOmap);
    }
};

TEST_P(OmapJob, SpareByteThreeClearedAndOnChipEccFromBlockFour) {
    Up(6);
    EXPECT_TRUE(pcbtest::LogHas(*host_, "OMAP ECC result store from #2 byte of spare area, 0 based.\n"));
    for (int b = 0; b < 4; ++b) EXPECT_EQ(alg_->Scheme()->QueryExpOnChipECCState(b), 0) << b;
    EXPECT_EQ(alg_->Scheme()->QueryExpOnChipECCState(4), 15);
    EXPECT_EQ(alg_->Scheme()->QueryExpOnChipECCState(-1), 0);
    ProgramImage(0, 6);
    ProgramMaps();
    EXPECT_TRUE(host_->failReports().empty());
    for (int s = 0; s < 4; ++s)
        for (int copy = 0; copy < 2; ++copy) {
            const Bytes p = MapPage(s, copy);
            Bytes want(64, 0xFF);
            want[3] = 0x00;
            EXPECT_EQ(Sub(p, 2048, 64), want) << s << " " << copy;
            EXPECT_EQ(Le16(p, 14), copy ? 0xFFFFu : 0u);
        }
    Destroy();
    EXPECT_TRUE(DebugHas("BBMgrDatalight_v41_OMAP Destruct()"));
}

INSTANTIATE_TEST_SUITE_P(Bus, OmapJob, ::testing::Values(8, 16));

struct OmapCase {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> settings;
    uint32_t storeFrom;
    const char* warning;
    int firstOnChip;
};

class OmapSettings : public FfxJob, public ::testing::WithParamInterface<OmapCase> {};

TEST_P(OmapSettings, TakenOrRefused) {
    const OmapCase& c = GetParam();
    Scheme(kOmap);
    for (auto& kv : c.settings) Set(kv.first, kv.second);
    Up(1);
    auto* o = dynamic_cast<BBMgrDatalight_v41_OMAP*>(alg_->Scheme());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->EccStoreFrom(), c.storeFrom);
    if (c.warning) EXPECT_TRUE(pcbtest::LogHas(*host_, c.warning));
    if (c.firstOnChip > 0) EXPECT_EQ(o->QueryExpOnChipECCState(c.firstOnChip - 1), 0);
    EXPECT_EQ(o->QueryExpOnChipECCState(c.firstOnChip), 15);
}

// 64 spare bytes, 4 pieces: the target's codes need 12 bytes, so the offset
// must be below 52.
INSTANTIATE_TEST_SUITE_P(
    Table, OmapSettings,
    ::testing::Values(
        OmapCase{"StoreFrom51", {{"ECC store from", 51}}, 51, nullptr, 4},
        OmapCase{"StoreFrom52", {{"ECC store from", 52}}, 2,
                 "WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed\n", 4},
        OmapCase{"BlockCnt10", {{"OMAP ECC Block Cnt", 10}}, 2, nullptr, 10},
        OmapCase{"BlockCnt0", {{"OMAP ECC Block Cnt", 0}}, 2, nullptr, 0}),
    [](const ::testing::TestParamInfo<OmapCase>& i) { return std::string(i.param.name); });


}  // namespace
}  // namespace ffxtest
