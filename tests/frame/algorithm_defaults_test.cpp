// Operations an algorithm does not implement end the job with error 33, at
// the line and in the file the host knows for each of them.
#include <functional>

#include "DeviceDefinition.h"
#include "FlashAlg64.h"
#include "FrameFixture.h"

namespace {

class BareAlg final : public FlashAlg64 {
public:
    BareAlg() : FlashAlg64(&devdef::_parms, devdef::_pins, devdef::_sects) {}
};

struct DefaultCase {
    const char* name;
    std::function<void(BareAlg&, ImagePageInfo&)> call;
    const char* file;
    uint16_t line;
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

class AlgorithmDefaults : public FrameFixture, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(AlgorithmDefaults, ReportNotImplemented) {
    const DefaultCase& c = GetParam();
    BareAlg alg;
    alg.ProgApiPtrSet(host_.get());
    ImagePageInfo ipi{};
    sim::HostJobAbort e = ExpectAbort([&] { c.call(alg, ipi); });
    EXPECT_EQ(e.code, 33u) << c.name;
    EXPECT_EQ(e.file, c.file) << c.name;
    EXPECT_EQ(e.line, c.line) << c.name;
    EXPECT_FALSE(e.hasText) << c.name;
}

const DefaultCase kDefaults[] = {
    {"Program()", [](BareAlg& a, ImagePageInfo&) { static_cast<FlashAlg&>(a).Program(); }, "FlashAlg", 61},
    {"Verify()", [](BareAlg& a, ImagePageInfo&) { static_cast<FlashAlg&>(a).Verify(); }, "FlashAlg", 75},
    {"Read()", [](BareAlg& a, ImagePageInfo&) { static_cast<FlashAlg&>(a).Read(); }, "FlashAlg", 82},
    {"PowerUp", [](BareAlg& a, ImagePageInfo&) { a.PowerUp(); }, "FlashAlg64", 27},
    {"PowerDown", [](BareAlg& a, ImagePageInfo&) { a.PowerDown(); }, "FlashAlg64", 33},
    {"IDCheck", [](BareAlg& a, ImagePageInfo&) { a.IDCheck(); }, "FlashAlg64", 39},
    {"BlankCheck", [](BareAlg& a, ImagePageInfo&) { a.BlankCheck(); }, "FlashAlg64", 46},
    {"Erase", [](BareAlg& a, ImagePageInfo&) { a.Erase(); }, "FlashAlg64", 53},
    {"Program(ipi)", [](BareAlg& a, ImagePageInfo& i) { a.Program(i); }, "FlashAlg64", 60},
    {"Protect", [](BareAlg& a, ImagePageInfo&) { a.Protect(); }, "FlashAlg64", 67},
    {"Verify(ipi)", [](BareAlg& a, ImagePageInfo& i) { a.Verify(i); }, "FlashAlg64", 74},
    {"Read(ipi)", [](BareAlg& a, ImagePageInfo& i) { a.Read(i); }, "FlashAlg64", 81},
    {"VerifySecProt", [](BareAlg& a, ImagePageInfo&) { a.VerifySecProt(); }, "FlashAlg64", 90},
    {"ReadSecProt", [](BareAlg& a, ImagePageInfo&) { a.ReadSecProt(); }, "FlashAlg64", 96},
    {"EraseBlock", [](BareAlg& a, ImagePageInfo&) { a.EraseBlock(0); }, "FlashAlg64", 108},
    {"ProgramBlock", [](BareAlg& a, ImagePageInfo&) { a.ProgramBlock(0); }, "FlashAlg64", 116},
    {"ProtectBlock", [](BareAlg& a, ImagePageInfo&) { a.ProtectBlock(0); }, "FlashAlg64", 124},
    {"Function1", [](BareAlg& a, ImagePageInfo&) { a.Function1(nullptr, 0); }, "FlashAlg64", 133},
    {"Function2", [](BareAlg& a, ImagePageInfo&) { a.Function2(nullptr, 0); }, "FlashAlg64", 142},
    {"Function3", [](BareAlg& a, ImagePageInfo&) { a.Function3(nullptr, 0); }, "FlashAlg64", 151},
    {"Op1", [](BareAlg& a, ImagePageInfo&) { a.Op1(nullptr, 0); }, "FlashAlg64", 160},
    {"Op2", [](BareAlg& a, ImagePageInfo&) { a.Op2(nullptr, 0); }, "FlashAlg64", 169},
    {"Op3", [](BareAlg& a, ImagePageInfo&) { a.Op3(nullptr, 0); }, "FlashAlg64", 178},
    // The FlashAlg layer's own defaults, reached through a FlashAlg object.
    {"FlashAlg::IDCheck", [](BareAlg& a, ImagePageInfo&) { a.FlashAlg::IDCheck(); }, "FlashAlg", 40},
    {"FlashAlg::EraseBlock", [](BareAlg& a, ImagePageInfo&) { a.FlashAlg::EraseBlock(1); }, "FlashAlg", 90},
    {"FlashAlg::Op3", [](BareAlg& a, ImagePageInfo&) { a.FlashAlg::Op3(nullptr, 0); }, "FlashAlg", 160},
};

INSTANTIATE_TEST_SUITE_P(All, AlgorithmDefaults, ::testing::ValuesIn(kDefaults),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (auto& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(FrameFixture, ModuleObjectKeepsWindowlessDefaultsAndAnswersQueries) {
    TwAlgorithm* tw = AlgoCreate();
    ASSERT_NE(tw, nullptr);
    tw->ProgApiPtrSet(host_.get());
    auto* fa = static_cast<FlashAlg*>(tw);
    sim::HostJobAbort e = ExpectAbort([&] { fa->Program(); });
    EXPECT_EQ(e.code, 33u);
    EXPECT_EQ(e.file, "FlashAlg");
    EXPECT_EQ(e.line, 61);
    EXPECT_EQ(tw->AlgoTypeGet(), AlgorithmTypes::ALGO_STDNAND);  // bit 31 hidden
    EXPECT_EQ(fa->GetNumSectors(), 2048u);
    EXPECT_EQ(tw->GetDevParms(), &devdef::_parms);

    auto* paging = dynamic_cast<AlgImagePaging*>(tw);
    ASSERT_NE(paging, nullptr);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_TRUE(paging->AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_PAGING, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(paging->AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E(1), nullptr));
    EXPECT_FALSE(paging->AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_HYPER_RUSH, nullptr));

    // Destruction by type releases exactly the one arena block.
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 1);
    TwAlgorithm::AlgorithmDestruct(tw);
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 0);
    TwAlgorithm::AlgorithmDestruct(nullptr);
}

}  // namespace
