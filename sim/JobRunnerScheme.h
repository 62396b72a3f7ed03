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
// of the job's debug output.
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

class SchemeObserver {
public:
    SchemeObserver(SimHost& host, const PreparedJob& job) : host_(host), job_(job) {}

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
    TwAlgorithm* alg_ = nullptr;
    StdNand* nand_ = nullptr;
    bool inErase_ = false;
    bool eraseWholeDevice_ = false;
    uint8_t programSockets_ = 0;  // the sockets still in the job when the program started
    std::vector<std::pair<size_t, size_t>> probeLines_;  // (first, count) of debug lines
};

}  // namespace sim
