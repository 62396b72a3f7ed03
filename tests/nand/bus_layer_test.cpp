// The bus layer's identification of the FPGA and its pin rules, on a board
// whose registers are plain storage.
#include <gtest/gtest.h>

#include <memory>

#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "SimHost.h"
#include "StorageBoard.h"
#include "os/OseHost.h"

namespace {

// Builds a bus layer on a storage-only board that shows a chosen version word, then checks which
// FPGAs and pin sets the layer accepts. Make comes first in each test that uses a layer, since it
// creates the board, the host and the layer; Init then runs the identification, and Pins hands
// over the pin numbers. A refusal arrives as a thrown HostJobAbort, which Init and Pins turn into
// a return value so that tests can compare its code and text. Two derived fixtures feed tables of
// refused versions and pins through the same steps.
class BusLayer : public ::testing::Test {
protected:
    void TearDown() override {
        if (api_) api_->DeleteObj();
        api_ = nullptr;
        hw::BusAttach(nullptr);
        ose::host::reset();
    }
    // A layer on a board that shows this version word.
    void Make(uint32_t versionWord) {
        // A test may call Make more than once, so the earlier layer is deleted first, while the
        // board it was created on still exists.
        if (api_) api_->DeleteObj();
        api_ = nullptr;
        ose::host::reset();
        LM_Phapi::ResetForNewModule();
        board_ = std::make_unique<sim::StorageBoard>(versionWord);
        hw::BusAttach(board_.get());
        host_ = std::make_unique<sim::SimHost>(*board_, sim::JobSetup{});
        LM_Phapi::LMRegisterAPI(host_.get());
        api_ = NANDHardwareAPI::CreateObj();
    }
    // An empty result means Initialize returned normally, and only then is its return value
    // compared with 0. On an abort the comparison never completes and the exception is handed
    // back.
    std::optional<sim::HostJobAbort> Init(bool legacy = false) {
        try {
            EXPECT_EQ(api_->Initialize(host_.get(), legacy), 0);
        } catch (const sim::HostJobAbort& e) {
            return e;
        }
        return std::nullopt;
    }
    std::optional<sim::HostJobAbort> Pins(uint32_t we, uint32_t oe, uint32_t ale, uint32_t cle) {
        try {
            api_->InitPins(8, we, oe, ale, cle);
        } catch (const sim::HostJobAbort& e) {
            return e;
        }
        return std::nullopt;
    }
    // Compares whole log entries, so the expected text must include the trailing newline.
    bool Logged(const std::string& s) {
        for (const auto& l : host_->eventLog())
            if (l == s) return true;
        return false;
    }

    // Declared before host_, which is built from *board_: members are destroyed in reverse order,
    // so the host goes before its board.
    std::unique_ptr<sim::StorageBoard> board_;
    std::unique_ptr<sim::SimHost> host_;
    NANDHardwareAPI* api_ = nullptr;
};

TEST_F(BusLayer, NoHostIsRefusedWithoutTouchingTheBoard) {
    Make(0x0008);
    // Called directly because Init passes the real host and expects 0. The version word 8 is one
    // the layer accepts, so the 1 comes from the null host.
    EXPECT_EQ(api_->Initialize(nullptr, false), 1);
}

// Versions the layer refuses, with the error and text the host sees.
struct Refusal {
    // The low half is the version and the top byte shows up as the revision: 0x0200F110 is version
    // 0xF110 with revision 0x2.
    uint32_t word;
    uint32_t code;
    const char* text;
};

class VersionRefusal : public BusLayer, public ::testing::WithParamInterface<Refusal> {};

TEST_P(VersionRefusal, EndsTheJob) {
    Make(GetParam().word);
    auto e = Init();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, GetParam().code);
    EXPECT_EQ(e->text, GetParam().text);
    EXPECT_FALSE(api_->SpeedUpInstalled());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionRefusal,
    ::testing::Values(Refusal{0x0007, 553, "wrong FPGA version"},
                      Refusal{0x0000, 553, "wrong FPGA version"},
                      Refusal{0x0200F110, 32, "obsolete FPGA revision 0x2"},
                      Refusal{0x0000F111, 32, "obsolete FPGA revision 0x0"},
                      Refusal{0x0100F112, 32, "obsolete FPGA revision 0x1"}));

TEST_F(BusLayer, Version7ExplainsWhatItExpected) {
    Make(0x0007);
    // The abort is dropped here because VersionRefusal already checks it. Both log entries are
    // present all the same, so they must be written before the job ends.
    Init();
    EXPECT_TRUE(Logged("FPGA version (0x7; revision 0)\n"));
    EXPECT_TRUE(Logged("I expect to see a standard FPGA version 8 or higher, but this is version 0x7\n"));
}

TEST_F(BusLayer, StandardFpgaIsNotAccelerated) {
    Make(0x0008);
    EXPECT_FALSE(Init().has_value());
    EXPECT_TRUE(Logged("FPGA version (0x8; revision 0)\n"));
    EXPECT_TRUE(Logged("Using standard FPGA (0x8)\n"));
    EXPECT_FALSE(api_->SpeedUpInstalled());
    EXPECT_FALSE(api_->IsHRSupported());
}

TEST_F(BusLayer, OtherFamiliesRunUnaccelerated) {
    Make(0xF019);
    EXPECT_FALSE(Init().has_value());
    EXPECT_TRUE(Logged("Using Nandx16 TSOP FPGA (0xF019)\n"));
    EXPECT_FALSE(api_->SpeedUpInstalled());
    // The second Make starts over with a new board, host and layer, so nothing from the 0xF019 run
    // carries over.
    Make(0xF200);
    EXPECT_FALSE(Init().has_value());
    EXPECT_FALSE(api_->SpeedUpInstalled());
}

// --- pins ------------------------------------------------------------------

TEST_F(BusLayer, AddressLinePinsGiveTheirControlBits) {
    // Pins 160 to 191 map to bits 0 to 31 as 1 << (pin - 160): 0xA3 is 163, which gives bit 3, or
    // 0x8.
    EXPECT_EQ(GetAdxRegValue(160), 0x1u);
    EXPECT_EQ(GetAdxRegValue(0xA3), 0x8u);
    EXPECT_EQ(GetAdxRegValue(191), 0x80000000u);
    // 0x9F (159) and 0xC0 (192) lie just outside the range on either side. They give 0, which no
    // valid pin does, so 0 can stand for "not an address line".
    EXPECT_EQ(GetAdxRegValue(0x9F), 0u);
    EXPECT_EQ(GetAdxRegValue(0xC0), 0u);
}

TEST_F(BusLayer, ThisDevicesPinsOnAStandardFpga) {
    Make(0x0008);
    ASSERT_FALSE(Init().has_value());
    ASSERT_FALSE(Pins(10, 187, 188, 189).has_value());
    // ALE 188 is bit 188 - 160 = 28 and CLE 189 is bit 29. OE 187 appears as bit 27 in PinFlags
    // below.
    EXPECT_EQ(api_->AleMask(), 1u << 28);
    EXPECT_EQ(api_->CleMask(), 1u << 29);
    EXPECT_EQ(api_->OEWEFlags(), 2u);            // WE 10
    EXPECT_EQ(api_->PinFlags(), 0x08000000u);    // OE 187
    EXPECT_EQ(board_->Read16(sim::addr::RegIndexAddr(sim::addr::kPinRoute)) & 0x0FFF, 0x800);
}

struct PinCase {
    uint32_t we, oe, ale, cle;
    const char* text;
};
class PinRefusal : public BusLayer, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PinRefusal, NamesThePin) {
    Make(0x0008);
    ASSERT_FALSE(Init().has_value());
    auto e = Pins(GetParam().we, GetParam().oe, GetParam().ale, GetParam().cle);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 33u);
    EXPECT_EQ(e->text, GetParam().text);
}

// Each case takes the accepted set 10, 187, 188, 189 and changes one pin, so the text can only
// come from that pin.
INSTANTIATE_TEST_SUITE_P(Pins, PinRefusal,
                         ::testing::Values(PinCase{10, 186, 188, 189, "unsupported setting for OE pin"},
                                           PinCase{11, 187, 188, 189, "unsupported setting for WE pin"},
                                           PinCase{10, 187, 0x9F, 189, "unsupported setting for ALE pin"},
                                           PinCase{10, 187, 188, 0xC0, "unsupported setting for CLE pin"}));

TEST_F(BusLayer, AnyAddressLineServesAsAleOnAStandardFpga) {
    Make(0x0008);
    ASSERT_FALSE(Init().has_value());
    ASSERT_FALSE(Pins(6, 5, 0xA3, 0xA4).has_value());
    EXPECT_EQ(api_->AleMask(), 0x8u);
    EXPECT_EQ(api_->CleMask(), 0x10u);
    EXPECT_EQ(api_->OEWEFlags(), 3u);
}

TEST_F(BusLayer, LegacyAdapterHasFixedPins) {
    Make(0x0008);
    ASSERT_FALSE(Init(true).has_value());
    ASSERT_FALSE(Pins(0xA6, 0xA7, 0xA5, 0xA4).has_value());
    EXPECT_EQ(api_->CleMask(), 0x10u);
    EXPECT_EQ(api_->AleMask(), 0x20u);
    // This set passes on the same FPGA without the legacy flag, so the refusal comes from the
    // adapter mode alone. It carries a code but no text.
    auto e = Pins(10, 187, 188, 189);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 32u);
    EXPECT_FALSE(e->hasText);
}

TEST_F(BusLayer, LegacyCeGoesThroughTheControlRegister) {
    Make(0x0008);
    ASSERT_FALSE(Init(true).has_value());
    ASSERT_FALSE(Pins(0xA6, 0xA7, 0xA5, 0xA4).has_value());
    const hw::BusAddr ctrl = sim::addr::RegIndexAddr(sim::addr::kNandCtrl);
    api_->PinSet(8, 1);
    // Level 1 sets all four low bits of the control register and level 0 clears them, so one call
    // switches the four sockets together.
    EXPECT_EQ(board_->Read32(ctrl) & 0xF, 0xFu);
    api_->PinSet(8, 0);
    EXPECT_EQ(board_->Read32(ctrl) & 0xF, 0x0u);  // all four sockets are active
    try {
        api_->PinSet(8, 2);
        ADD_FAILURE() << "level 2 accepted";
    } catch (const sim::HostJobAbort& e) {
        EXPECT_EQ(e.code, 553u);
    }
}

TEST_F(BusLayer, ExternalPinsNeedARecentAcceleratedFpga) {
    Make(0x0008);
    ASSERT_FALSE(Init().has_value());
    try {
        // Must throw: the next line is reached only if the call returns, and it records the
        // failure.
        api_->ExtPinEnable(false);
        ADD_FAILURE() << "external pins on a standard FPGA";
    } catch (const sim::HostJobAbort& e) {
        EXPECT_EQ(e.code, 32u);
        EXPECT_EQ(e.text, "assert failed: IsDUTSpecificCESupported()==true");
    }
}

}  // namespace
