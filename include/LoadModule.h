// The load module's start-up, its configuration records and the process
// that serves the host's creation and destruction signals.
#pragma once

#include <cstdint>

#include "os/ose.h"

class ProgAPI;
class TwAlgorithm;

namespace lm {

constexpr uint32_t kConfigMagic = 0x2BAD4ADA;
constexpr uint32_t kConfigRecordSize = 0x1044;
constexpr uint32_t kSignatureRecordSize = 0x41C;
constexpr char kIdentity[] = "NANDH9DA";  // eight characters

constexpr ose::SigNo kAlgCreateSignal = 3;
constexpr ose::SigNo kAlgDestroySignal = 4;
constexpr ose::SigNo kKillModuleSignal = 252;

// The records at the start of the module, as the loader reads them.
extern const uint8_t (&lm_configuration)[kConfigRecordSize];
extern const uint8_t (&algo_signature)[kSignatureRecordSize];

// The creation and destruction signals (first word: the signal number).
struct AlgCreateRequest {
    ose::SigNo sig_no;  // 3
    ProgAPI* api;
};
struct AlgCreateReply {
    ose::SigNo sig_no;  // 3
    TwAlgorithm* alg;   // the object's TwAlgorithm view
};
struct AlgDestroySignal {
    ose::SigNo sig_no;  // 4
};

// The load-module shell: creates lm_alg_main, runs the static set-up (the
// facade, the scheme registrations), starts the process.  Returns the
// process of lm_alg_main.
ose::ProcId Start();
// Body of the module's main process after start-up: waits for signals for
// ever; 252 kills the module's processes.
void MainProcessLoop();

}  // namespace lm

void lm_alg_main();
void LmAlgInit();

// The explicit list of scheme registrations, in registry order.
void BBSchemeRegisterAll();
