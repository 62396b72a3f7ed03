// The load module's start-up and the host's creation and destruction signals.
#include <algorithm>
#include <chrono>
#include <thread>

#include "BigEndian.h"

#include "FlashAlg64.h"
#include "FrameFixture.h"
#include "LoadModule.h"

namespace {

using namespace std::chrono_literals;

class SignalProtocol : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        ose::host::attach_current_thread("host");
        module_ = lm::Start();
        ASSERT_NE(module_, 0u);
        ASSERT_EQ(ose::host::hunt("lm_alg_main"), module_);
    }
    // The host ends every module life with signal 4. Without it the object's
    // own heap blocks would be lost when the next life reuses the arena.
    void TearDown() override {
        if (module_ != 0) {
            if (!createSent_) SendCreate();
            Send(lm::kAlgDestroySignal);
            const ose::SigNo sel[] = {1, lm::kAlgDestroySignal};
            ose::SIGNAL* r = ose::host::receive_w_tmo(std::chrono::milliseconds(2000), sel);
            if (r) ose::free_buf(&r);
        }
        FrameFixture::TearDown();
    }

    void SendCreate() {
        createSent_ = true;
        ose::SIGNAL* s = ose::alloc(sizeof(lm::AlgCreateRequest), lm::kAlgCreateSignal);
        reinterpret_cast<lm::AlgCreateRequest*>(s)->api = host_.get();
        ose::send(&s, module_);
    }
    void Send(ose::SigNo n) {
        ose::SIGNAL* s = ose::alloc(sizeof(ose::SigNo), n);
        ose::send(&s, module_);
    }
    // The next reply of that number, or null after the time-out.
    ose::SIGNAL* Reply(ose::SigNo n, std::chrono::milliseconds tmo = 2000ms) {
        const ose::SigNo sel[] = {1, n};
        return ose::host::receive_w_tmo(tmo, sel);
    }
    TwAlgorithm* CreateAlg() {
        SendCreate();
        ose::SIGNAL* r = Reply(lm::kAlgCreateSignal);
        EXPECT_NE(r, nullptr) << "signal 3 was not answered";
        if (!r) return nullptr;
        TwAlgorithm* alg = reinterpret_cast<lm::AlgCreateReply*>(r)->alg;
        ose::free_buf(&r);
        return alg;
    }
    bool DebugHas(const std::string& line) {
        auto lines = ose::host::debug_lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    ose::ProcId module_ = 0;
    bool createSent_ = false;
};

TEST_F(SignalProtocol, ObjectExistsBeforeTheHostIsKnown) {
    // The arena holds the algorithm object before any signal arrives.
    for (int i = 0; i < 200 && LM_Phapi::AlignedBufLive() == 0; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 1);
    EXPECT_EQ(LM_Phapi::Api(), nullptr);
}

TEST_F(SignalProtocol, CreateAnswersWithTheAlgorithmAndDestroyReleasesIt) {
    TwAlgorithm* alg = CreateAlg();
    ASSERT_NE(alg, nullptr);
    EXPECT_EQ(alg->AlgoTypeGet(), AlgorithmTypes::ALGO_STDNAND);
    EXPECT_EQ(alg->APITypeGet(), PROG_API_FLASH);
    EXPECT_EQ(LM_Phapi::Api(), host_.get());
    EXPECT_TRUE(LM_Phapi::IsInitialized());
    EXPECT_TRUE(DebugHas("LmAlgInit():  Received ptr to ProgAPI"));
    // The host turns the TwAlgorithm view into the window view of the same object.
    EXPECT_NE(dynamic_cast<AlgImagePaging*>(alg), nullptr);

    Send(lm::kAlgDestroySignal);
    ose::SIGNAL* r = Reply(lm::kAlgDestroySignal);
    ASSERT_NE(r, nullptr);
    ose::free_buf(&r);
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 0);
    // Printed after the reply to signal 3 went out, so only certain by now.
    EXPECT_TRUE(DebugHas("LmAlgInit():  Sent ptr to TwAlgorithm."));
    EXPECT_TRUE(DebugHas("TwAlg Destruct: manual delete from LM_Phapi buffer"));

    // A second destruction only replies.
    Send(lm::kAlgDestroySignal);
    r = Reply(lm::kAlgDestroySignal);
    ASSERT_NE(r, nullptr);
    ose::free_buf(&r);
    EXPECT_EQ(LM_Phapi::AlignedBufLive(), 0);
}

TEST_F(SignalProtocol, DestroyQueuedBeforeCreateWaitsForIt) {
    Send(lm::kAlgDestroySignal);
    EXPECT_EQ(Reply(lm::kAlgDestroySignal, 200ms), nullptr);
    SendCreate();
    ose::SIGNAL* r = Reply(lm::kAlgCreateSignal);
    ASSERT_NE(r, nullptr);
    ose::free_buf(&r);
    r = Reply(lm::kAlgDestroySignal);
    ASSERT_NE(r, nullptr);
    ose::free_buf(&r);
}

TEST_F(SignalProtocol, UnknownSignalsAndASecondCreateGetNoReply) {
    ASSERT_NE(CreateAlg(), nullptr);
    SendCreate();
    Send(77);
    const ose::SigNo any[] = {0};
    EXPECT_EQ(ose::host::receive_w_tmo(300ms, any), nullptr);
    int unknown = 0;
    for (auto& l : ose::host::debug_lines()) unknown += l == "LmAlgInit(): Received unknown signal";
    EXPECT_EQ(unknown, 2);
    // Still serving.
    Send(lm::kAlgDestroySignal);
    ose::SIGNAL* r = Reply(lm::kAlgDestroySignal);
    ASSERT_NE(r, nullptr);
    ose::free_buf(&r);
}

TEST_F(SignalProtocol, ConfigurationAndSignatureRecords) {
    const uint8_t* c = lm::lm_configuration;
    EXPECT_EQ(be::Get32(c), 0x2BAD4ADAu);
    EXPECT_EQ(be::Get32(c + 4), 0x1000u);
    uint32_t len = be::Get32(c + 8);
    EXPECT_EQ(len, 270u);
    std::string text(reinterpret_cast<const char*>(c + 0x44), len);
    EXPECT_EQ(text.substr(0, 25), "OSE_LM_IDENTITY=NANDH9DA\n");
    EXPECT_NE(text.find("OSE_LM_MAIN_PRIORITY=20\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
    EXPECT_STREQ(reinterpret_cast<const char*>(c + 0x24), "OSE load module");

    const char* sig = reinterpret_cast<const char*>(lm::algo_signature);
    EXPECT_STREQ(sig, "Varnholt Corporation Algorithm");
    std::string body(sig + 40);
    EXPECT_EQ(body.rfind("OS=OSE 4.3.1\nCompiler=", 0), 0u);
    EXPECT_NE(body.find("\nEncryption=1\nSignature="), std::string::npos);
    EXPECT_EQ(body.size() - body.find("Signature=") - 10, 58u);
}

}  // namespace
