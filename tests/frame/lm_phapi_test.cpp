// The hardware facade: arena, socket masks and failure records, wait states,
// error reporting.
#include "FrameFixture.h"
#include "AddressMap.h"
#include "BigEndian.h"

namespace {

class Phapi : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        LM_Phapi::LMRegisterAPI(host_.get());
    }
    uint32_t OR3() { return board_->Read32(sim::addr::kOR3); }
};

TEST_F(Phapi, ArenaPlacesBlocksLastInFirstOut) {
    const uint32_t g = LM_Phapi::kArenaGrain;
    auto* a = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(0));
    auto* b = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(5));
    auto* c = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(1));
    EXPECT_EQ(b - a, ptrdiff_t(g));                    // a 0-byte request takes one grain
    EXPECT_EQ(c - b, ptrdiff_t((5 + g - 1) / g * g));  // 5 bytes round up to the grain
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(void*), 0u);
    LM_Phapi::AlignedBufFree(c);
    LM_Phapi::AlignedBufFree(b);
    LM_Phapi::AlignedBufFree(a);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(16), a);  // empty again: back at the start
    LM_Phapi::AlignedBufFree(a);
}

TEST_F(Phapi, ArenaRefusesTheFifteenthBlockAndOversizeRequests) {
    for (int i = 0; i < 14; ++i) ASSERT_NE(LM_Phapi::AlignedBufGet(8), nullptr);
    sim::HostJobAbort e = ExpectAbort([] { LM_Phapi::AlignedBufGet(8); });
    EXPECT_EQ(e.code, 31u);
    EXPECT_EQ(e.text, "too many elements allocated");
    EXPECT_EQ(e.file, "LM_Phapi");
    for (int i = 0; i < 14; ++i) LM_Phapi::AlignedBufFree(nullptr);

    ASSERT_NE(LM_Phapi::AlignedBufGet(14000), nullptr);
    e = ExpectAbort([] { LM_Phapi::AlignedBufGet(400); });
    EXPECT_EQ(e.code, 31u);
    EXPECT_EQ(e.text, "unable to alloc 400 bytes");
    LM_Phapi::AlignedBufFree(nullptr);
    e = ExpectAbort([] { LM_Phapi::AlignedBufGet(0xFFFFFFF0u); });
    EXPECT_EQ(e.text, "unable to alloc 4294967280 bytes");
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 0);
}

TEST_F(Phapi, ReleasingWithNoLiveBlockIsRefused) {
    sim::HostJobAbort e = ExpectAbort([] { LM_Phapi::AlignedBufFree(nullptr); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 0);
}

TEST_F(Phapi, WithoutAHostTheArenaPrintsAndPlacesNothing) {
    LM_Phapi::ResetForNewModule();
    for (int i = 0; i < 14; ++i) ASSERT_NE(LM_Phapi::AlignedBufGet(8), nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(8), nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 14);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(20000), nullptr);
    auto lines = ose::host::debug_lines();
    bool printed = false;  // printed, not thrown
    for (auto& l : lines) printed |= l.find("too many elements allocated") != std::string::npos;
    EXPECT_TRUE(printed);
}

TEST_F(Phapi, SocketFailRecords) {
    AlgorithmTypes::DEV_OP_E op;
    uint64_t a;
    for (int i = 0; i < 4; ++i) {
        LM_Phapi::SocketFailStatusGet(i, op, a);
        EXPECT_EQ(op, AlgorithmTypes::DEV_OP_NONE);
        EXPECT_EQ(a, 0u);
    }
    LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_PROGRAM, 0x5, 0x1234005);
    const bool changed[4] = {true, false, true, false};
    for (int i = 0; i < 4; ++i) {
        LM_Phapi::SocketFailStatusGet(i, op, a);
        EXPECT_EQ(op == AlgorithmTypes::DEV_OP_PROGRAM, changed[i]) << i;
        EXPECT_EQ(a == 0x1234005u, changed[i]) << i;
    }
    EXPECT_EQ(ExpectAbort([&] { LM_Phapi::SocketFailStatusGet(-1, op, a); }).text,
              "assert failed: nDUT>=0");
    EXPECT_EQ(ExpectAbort([&] { LM_Phapi::SocketFailStatusGet(4, op, a); }).text,
              "assert failed: nDUT<MAX_SOCKET_NUM");
}

TEST_F(Phapi, ActiveMasksFollowTheSocketControlRegister) {
    host_->SocketStateSet(sim::kSocketParked, 4);  // operator number 4 = index 0
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xE);
    EXPECT_EQ(LM_Phapi::ActiveSocketMaskGet(), 0x7);
    host_->SocketFailReport(AlgorithmTypes::DEV_OP_ERASE, 0x8, 0, 0);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0x6);
}

TEST_F(Phapi, WaitStatesOfTheFpgaChipSelect) {
    EXPECT_EQ(LM_Phapi::BoardKindGet(), 1u);
    EXPECT_EQ(LM_Phapi::DefaultWaitStatesGet(), 8u);
    LM_Phapi::SetFPGAAccessWS(3);
    EXPECT_EQ((OR3() >> 4) & 0xF, 3u);
    EXPECT_EQ(OR3() & 0xFFFF0000u, 0xFFFF0000u);  // other bits kept
    LM_Phapi::SetFPGAAccessWS(-1);
    EXPECT_EQ((OR3() >> 4) & 0xF, 8u);
    sim::HostJobAbort e = ExpectAbort([] { LM_Phapi::SetFPGAAccessWS(16); });
    EXPECT_EQ(e.code, 39u);
    EXPECT_FALSE(e.hasText);

    board_->Write32(sim::addr::kOR3, OR3() | 0x8000);
    LM_Phapi::SetFPGAAccessWS(2);
    EXPECT_EQ(OR3() & 0x8000u, 0u);
}

TEST_F(Phapi, FpgaOnChipSelectZeroAndUnknownBoards) {
    board_->Write32(sim::addr::kBR3, 0x00000000);
    board_->Write32(sim::addr::kBR0, 0xFA400001);
    board_->Write32(sim::addr::kOR0, 0xFFFF0000 | (5u << 4));
    LM_Phapi::ResetForNewModule();
    LM_Phapi::LMRegisterAPI(host_.get());
    EXPECT_EQ(LM_Phapi::BoardKindGet(), 2u);
    EXPECT_EQ(LM_Phapi::DefaultWaitStatesGet(), 5u);

    board_->Write32(sim::addr::kBR0, 0xFE000001);
    LM_Phapi::ResetForNewModule();
    sim::HostJobAbort e = ExpectAbort([&] { LM_Phapi::LMRegisterAPI(host_.get()); });
    EXPECT_EQ(e.code, 37u);
    EXPECT_EQ(e.text, "unable to determine Controller Board type");
    // The facade never became initialised: every later use fails the same way.
    e = ExpectAbort([] { LM_Phapi::SetFPGAAccessWS(-1); });
    EXPECT_EQ(e.code, 37u);
}

TEST_F(Phapi, DebugTextGoesToTheEventLogWhenAsked) {
    setup_.values["Debug Messages in Eventlog"] = 1;
    NewHost();
    LM_Phapi::ResetForNewModule();
    LM_Phapi::LMRegisterAPI(host_.get());
    ASSERT_TRUE(LM_Phapi::DebugToEvtLog());
    std::string longLine(200, 'x');
    dbgprintf("first\n%s\n", longLine.c_str());
    const auto& log = host_->eventLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "first");
    EXPECT_EQ(log[1], std::string(85, 'x'));
    EXPECT_EQ(log[2], std::string(85, 'x'));
    EXPECT_EQ(log[3], std::string(30, 'x'));
}

TEST_F(Phapi, InitCallbacksRunAtInitialisationAndTheTableDoesNotOverflow) {
    static int calls = 0;
    calls = 0;
    LM_Phapi::ResetForNewModule();
    for (int i = 0; i < 12; ++i) LM_Phapi::InitCallbackSet([] { ++calls; });
    LM_Phapi::LMRegisterAPI(host_.get());
    EXPECT_EQ(calls, 10);
    int maxed = 0;
    for (auto& l : ose::host::debug_lines()) maxed += l == "LM_Phapi::InitCallbackSet: Max exceeded";
    EXPECT_EQ(maxed, 2);
}

}  // namespace
