// What the host learns from the module's bad-block scheme during a job,
// without changing what the module does: the physical block behind each
// failure report, the bad blocks each socket showed at power-up, the
// scheme's program range against the image, the scheme's identity and the
// settings the module never read.
//
// The scheme is asked through its public interface only (translation and
// block counts, its per-socket tables).  Such a question is the host's, not
// part of the job: an error the scheme raises while answering is not
// recorded as the job's exception, and debug output it prints is left out
// of the job's debug output.  While it answers, the scheme sees a bus of
// its own: reads of the register file are answered from the board's
// registers as they stand, without a bus access (no simulated time, no
// cycle); any other access ends the question unanswered.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "JobRunner.h"

class BadBlockMgr;
class StdNand;
class TwAlgorithm;

namespace sim {

class Programmer;

class SchemeObserver {
public:
    // ask false: the scheme is asked nothing (only the job's own settings
    // and the scheme's registered name are reported).
    SchemeObserver(SimHost& host, const PreparedJob& job, const Programmer& board, bool ask = true)
        : host_(host), job_(job), board_(board), ask_(ask) {}

    // The algorithm object is known: failure reports get their physical
    // blocks from now on.
    void Attach(TwAlgorithm* alg);
    void BeforeOperation(Operation op);
    void AfterOperation(Operation op, JobResult& res);
    // After the job, before the object is destroyed.
    void Finish(JobResult& res);
    // Takes the lines the host's own questions printed out of the debug output.
    void DropProbeOutput(std::vector<std::string>& debugLines) const;

private:
    template <class F>
    bool Probe(F&& question);
    void OnFailure(FailReport& f);

    SimHost& host_;
    const PreparedJob& job_;
    const Programmer& board_;
    bool ask_;
    TwAlgorithm* alg_ = nullptr;
    StdNand* nand_ = nullptr;
    bool inErase_ = false;
    bool eraseWholeDevice_ = false;
    uint8_t opSockets_ = 0;  // the sockets still in the job when the power-up or program started
    std::vector<std::pair<size_t, size_t>> probeLines_;  // (first, count) of debug lines
};

}  // namespace sim
