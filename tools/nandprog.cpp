// nandprog: plays the host firmware of the programmer on the simulated board.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "FlashAlg64.h"
#include "LM_Phapi.h"
#include "LoadModule.h"
#include "SimHost.h"
#include "StorageBoard.h"
#include "os/OseHost.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: nandprog run JOB.toml\n"
                 "       nandprog schemes\n");
    return 2;
}

// Loads the module, hands it the host interface and destroys the object.
int RunJob(const char* job) {
    using namespace std::chrono_literals;
    sim::StorageBoard board;
    hw::BusAttach(&board);
    sim::SimHost host(board, sim::JobSetup{});
    ose::host::attach_current_thread("host");
    ose::ProcId mod = lm::Start();

    ose::SIGNAL* s = ose::alloc(sizeof(lm::AlgCreateRequest), lm::kAlgCreateSignal);
    reinterpret_cast<lm::AlgCreateRequest*>(s)->api = &host;
    ose::send(&s, mod);
    const ose::SigNo create[] = {1, lm::kAlgCreateSignal};
    ose::SIGNAL* r = ose::host::receive_w_tmo(5000ms, create);
    if (!r) {
        std::printf("job %s: the module did not answer the creation signal\n", job);
        return 1;
    }
    TwAlgorithm* alg = reinterpret_cast<lm::AlgCreateReply*>(r)->alg;
    ose::free_buf(&r);
    std::printf("job %s: algorithm object of type %u created\n", job, unsigned(alg->AlgoTypeGet()));

    s = ose::alloc(sizeof(lm::AlgDestroySignal), lm::kAlgDestroySignal);
    ose::send(&s, mod);
    const ose::SigNo destroy[] = {1, lm::kAlgDestroySignal};
    r = ose::host::receive_w_tmo(5000ms, destroy);
    if (!r) {
        std::printf("job %s: the module did not answer the destruction signal\n", job);
        return 1;
    }
    ose::free_buf(&r);
    std::printf("job %s: algorithm object destroyed, %d arena blocks live\n", job,
                LM_Phapi::AlignedBufLive());
    ose::host::reset();
    hw::BusAttach(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0) return RunJob(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "schemes") == 0) {
        std::printf("no schemes are registered yet\n");
        return 0;
    }
    return Usage();
}
