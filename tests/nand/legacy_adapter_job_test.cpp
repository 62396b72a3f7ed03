// A whole job on one of the legacy socket adapters, whose CE#, CLE and ALE
// come from the NAND control register and whose data pins the algorithm
// drives to a known level before some reads.  After such a drive the bus
// reads the devices again.
#include <algorithm>

#include "NandFixture.h"

namespace nandtest {
namespace {

class LegacyAdapterJob : public NandJob {
protected:
    void SetUp() override {
        NandJob::SetUp();
        cfg_.wiring.legacyCe = true;
        cfg_.wiring.clePin = 0xA4;
        cfg_.wiring.alePin = 0xA5;
    }
    void StartLegacy(std::vector<uint8_t> image) {
        static DEVPARMS parms;
        static StdNandParamsPins np;
        parms = devdef::_parms;
        parms.AdapterNumber = 210;
        np = devdef::alg_params;
        np.PinWE = 0xA6;
        np.PinOE = 0xA7;
        np.PinALE = 0xA5;
        np.PinCLE = 0xA4;
        StartWith([] { return StdNand::CreateObj(&parms, devdef::_pins, nullptr, &np, 0, 0, 0, 0, 0, true); },
                  std::move(image));
    }
};

TEST_F(LegacyAdapterJob, IdentifiesProgramsAndVerifiesAfterDrivingTheDataPins) {
    SelectOnly(0, 0, 2);
    SelectOnly(1, 0, 2);
    StartLegacy(PatternImage(2));
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    bool id = false;
    MustRun([&] { id = alg_->IDCheck(); });
    EXPECT_TRUE(id);
    MustRun([&] { EXPECT_EQ(alg_->Erase(), 0); });
    EXPECT_EQ(ProgramAll(0, 2, 2), 0);
    EXPECT_EQ(VerifyAll(0, 2, 2), 0);
    EXPECT_TRUE(host_->failReports().empty());
    for (const auto& f : host_->failReports())
        ADD_FAILURE() << "report op " << int(f.op) << " mask " << int(f.mask) << " addr " << f.address << " data " << f.data;
    for (int s = 0; s < 4; ++s) EXPECT_FALSE(host_->socketFailed(s)) << "socket " << s;
    EXPECT_EQ(board_->TotalViolations(), 0u);
    const auto page = board_->ReadPage(3, 1, 7);
    const uint8_t* want = host_->image().data() + (64u + 7u) * 2112u;
    EXPECT_TRUE(std::equal(page.begin(), page.end(), want)) << "the image is on the devices";
}

}  // namespace
}  // namespace nandtest
