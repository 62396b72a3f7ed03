/*
 * Lays out two constant byte records at compile time and runs the module's process. Start creates
 * that process, and LmAlgInit in it builds one algorithm, trades its pointer for the host's API
 * pointer through a create signal, then answers destroy signals. The algorithm belongs to
 * LmAlgInit's local pointer until AlgorithmDestruct ends it.
 */
#include "BigEndian.h"
#include "DeviceDefinition.h"
#include "LM_Phapi.h"
#include "LoadModule.h"

namespace lm {
namespace {

constexpr char kConfigText[] =
    "OSE_LM_IDENTITY=NANDH9DA\n"
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
    "OSE_LM_POOL_SIZE=0x8000\n"
    "OSE_LM_SUPERVISOR_MODE=YES\n"
    "OSE_LM_MAIN_NAME=NANDH9DA\n"
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
    "OSE_LM_MAIN_PRIORITY=20\n";

struct ConfigRecord {
    uint8_t bytes[kConfigRecordSize];
    constexpr ConfigRecord() : bytes() {
        Put32(0x00, kConfigMagic);
        Put32(0x04, 0x1000);
        // The length leaves out the terminating zero, matching the copy below.
        Put32(0x08, sizeof kConfigText - 1);
        // 0x14: self pointer, filled by relocation on the target.
        const char title[] = "OSE load module";
        for (size_t i = 0; i + 1 < sizeof title; ++i) bytes[0x24 + i] = uint8_t(title[i]);
        for (size_t i = 0; i + 1 < sizeof kConfigText; ++i) bytes[0x44 + i] = uint8_t(kConfigText[i]);
    }
    // Stores big-endian whatever the building machine's byte order: 0x1000 at offset 4 becomes 00
    // 00 10 00.
    constexpr void Put32(size_t o, uint32_t v) {
        bytes[o] = uint8_t(v >> 24);
        bytes[o + 1] = uint8_t(v >> 16);
        bytes[o + 2] = uint8_t(v >> 8);
        bytes[o + 3] = uint8_t(v);
    }
};
// Being constexpr, a text too long for the record fails to compile instead of writing past its
// end.
constexpr ConfigRecord kConfig;

// The signature value is given to the module when it is signed for release;
// a development build carries zeros.
constexpr char kSignatureText[] =
    "OS=OSE 4.3.1\n"
    "Compiler=GNU C++ " __VERSION__ "\n"
    "Builddate=" __DATE__ " " __TIME__ "\n"
    "Encryption=1\n"
    "Signature=0000000000000000000000000000000000000000000000000000000000";

struct SignatureRecord {
    uint8_t bytes[kSignatureRecordSize];
    constexpr SignatureRecord() : bytes() {
        const char title[] = "Varnholt Corporation Algorithm";
        for (size_t i = 0; i + 1 < sizeof title; ++i) bytes[i] = uint8_t(title[i]);
        // Copies at most 1012 characters, to bytes 40 through 1051; anything longer is cut without
        // notice.
        for (size_t i = 0; i + 1 < sizeof kSignatureText && i < 1012; ++i)
            bytes[40 + i] = uint8_t(kSignatureText[i]);
    }
};
constexpr SignatureRecord kSignature;

}  // namespace

// These references give the records in the unnamed namespace names visible to the linker, without
// copying the bytes.
const uint8_t (&lm_configuration)[kConfigRecordSize] = kConfig.bytes;
const uint8_t (&algo_signature)[kSignatureRecordSize] = kSignature.bytes;

ose::ProcId Start() {
    ose::ProcId pid = ose::create_process("lm_alg_main", lm_alg_main, 4000, 13);
    // Static set-up in its fixed order: the facade first, then the schemes.
    LM_Phapi::ResetForNewModule();
    BBSchemeRegisterAll();
    // A created process stays stopped until this call, so lm_alg_main cannot run before the facade
    // is reset and the schemes are registered.
    ose::start(pid);
    return pid;
}

void MainProcessLoop() {
    // A selector begins with its count of signal numbers; zero accepts any signal.
    static const ose::SigNo any[] = {0};
    for (;;) {
        ose::SIGNAL* sig = ose::receive(any);
        // Read before free_buf, since the signal may not be touched afterwards.
        bool kill = sig->sig_no == kKillModuleSignal;
        ose::free_buf(&sig);
        if (kill) ose::kill_current();
    }
}

}  // namespace lm

void lm_alg_main() {
    LmAlgInit();
    ose::kill_current();  // LmAlgInit does not return; should it, the process stops
}

void LmAlgInit() {
    static const ose::SigNo onlyCreate[] = {1, lm::kAlgCreateSignal};
    static const ose::SigNo any[] = {0};

    TwAlgorithm* alg = AlgoCreate();
    if (alg == nullptr) {
        dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
    } else {
        // Waits for the create signal alone; others stay queued for the loop below.
        ose::SIGNAL* sig = ose::receive(onlyCreate);
        dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
        alg->ProgApiPtrSet(reinterpret_cast<lm::AlgCreateRequest*>(sig)->api);
        ose::SIGNAL* reply = ose::alloc(sizeof(lm::AlgCreateReply), lm::kAlgCreateSignal);
        reinterpret_cast<lm::AlgCreateReply*>(reply)->alg = alg;
        // The sender is looked up in the request, so the request is freed only after the reply has
        // gone.
        ose::send(&reply, ose::sender(&sig));
        dbgprintf("LmAlgInit():  Sent ptr to TwAlgorithm.\n");
        ose::free_buf(&sig);
    }
    for (;;) {
        ose::SIGNAL* sig = ose::receive(any);
        if (sig->sig_no == lm::kAlgDestroySignal) {
            // A repeated destroy signal finds alg null and destroys nothing, but still gets its
            // reply, so the sender is not left waiting.
            if (alg) {
                TwAlgorithm::AlgorithmDestruct(alg);
                alg = nullptr;
            }
            ose::SIGNAL* reply = ose::alloc(sizeof(lm::AlgDestroySignal), lm::kAlgDestroySignal);
            ose::send(&reply, ose::sender(&sig));
        } else {
            dbgprintf("LmAlgInit(): Received unknown signal\n");
        }
        ose::free_buf(&sig);
    }
}
