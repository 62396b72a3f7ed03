/*
 * Runs one prepared job from power-on to teardown and gathers everything observed into a
 * JobResult. RunJob builds a Runner, whose Run sets up the board, host and scheme observer,
 * obtains the algorithm object by signal, and passes it to RunOperations. Each operation body goes
 * through Guarded, so a throw becomes data in its OperationResult. After the destruction signal,
 * Collect and WriteOutputs read the host and board before Run takes them down. The board clock,
 * the bus attachment and the signal kernel are process-wide, so jobs must run one after another,
 * not side by side.
 */
#include "JobRunner.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "FlashAlg64.h"
#include "JobRunnerScheme.h"
#include "LM_Phapi.h"
#include "LoadModule.h"
#include "TestDevices.h"
#include "hw/Programmer.h"
#include "os/OseHost.h"
#include "stdnand.h"

namespace sim {

namespace {

// The simulated programmer with the job's FPGA, devices and faults.
ProgrammerConfig ConfigFor(const PreparedJob& job) {
    ProgrammerConfig c;
    c.fpga = job.spec.fpga;
    c.board = job.spec.boardFaults;
    for (int s = 0; s < 4; ++s) {
        c.sockets[s].present = job.spec.sockets[s].present;
        c.sockets[s].geometry = job.spec.geometry;
        c.sockets[s].faults = job.spec.sockets[s].faults;
    }
    return c;
}

// The clock hook is a plain function pointer and carries no state, so the current board is reached
// through this global. Run sets it before installing the hook and clears it after removing the
// hook.
Board* g_clockBoard = nullptr;
uint64_t BoardClockNs() { return g_clockBoard ? g_clockBoard->NowNs() : 0; }

// Caps only the violation texts copied per socket and for the FPGA; the counts beside them stay
// complete.
constexpr size_t kViolationsShown = 8;

// ---------------------------------------------------------------------------

JobSetup SetupFor(const PreparedJob& job) {
    const JobSpec& s = job.spec;
    JobSetup j;
    j.values = s.settingValues;
    j.strings = s.settingStrings;
    j.flags = s.flags;
    j.texts = s.texts;
    j.jobType = s.jobType;
    j.workBufBytes = s.workBufBytes;
    j.blocks = job.geometry.sectors();
    // Ranges include both ends and are clipped to the device: 2040 to 5000 on 2048 sectors lists
    // 2040 to 2047. The 64-bit counter keeps b <= r.last from wrapping when last is the largest
    // 32-bit value. List 0 is for erase, list 1 for program.
    for (auto& r : s.eraseDeselected)
        for (uint64_t b = r.first; b <= r.last && b < j.blocks; ++b) j.deselected[0].push_back(uint32_t(b));
    for (auto& r : s.programDeselected)
        for (uint64_t b = r.first; b <= r.last && b < j.blocks; ++b) j.deselected[1].push_back(uint32_t(b));
    j.socketsInJob = s.socketsInJobMask();
    // The lowest socket index in the job becomes the first read socket: mask 1100 in binary gives
    // 2. With an empty mask it stays 0. ReadOperation later moves it from socket to socket.
    j.readSocket = 0;
    for (int i = 0; i < 4; ++i)
        if (j.socketsInJob & (1u << i)) {
            j.readSocket = i;
            break;
        }
    j.stopAtSysEvtChk = s.stopAtSysEvtChk;
    j.failMemAllocAt = s.failMemAllocAt;
    j.imageRedirect = s.imageRedirect;
    j.imageShortBy = s.imageShortBy;
    return j;
}

int DefaultCurDevOp(const std::vector<Operation>& ops, size_t i) {
    switch (ops[i]) {
        case Operation::IdCheck: return 0;
        case Operation::BlankCheck: return 1;
        case Operation::Erase: return 2;
        case Operation::Program: return 3;
        case Operation::Read: return 4;
        case Operation::Verify:
            // Walks back from the verify, and the nearest program or read decides. For program,
            // erase, verify, the erase at k = 1 matches nothing and the program at k = 0 gives 10;
            // for program, read, verify, the read is met first and gives 13. A verify at i = 0
            // never enters the loop.
            for (size_t k = i; k-- > 0;) {
                if (ops[k] == Operation::Program) return 10;
                if (ops[k] == Operation::Read) return 13;
            }
            return 5;
        case Operation::PowerUp:
        case Operation::PowerDown: return 6;
    }
    return 6;
}

// Sends one signal to the module and waits for the answer of that number.
bool SignalRoundTrip(ose::ProcId mod, ose::SIGNAL* s, ose::SigNo no, int timeoutMs, ose::SIGNAL** reply) {
    // send takes over the signal buffer, so the caller must not touch it afterwards.
    ose::send(&s, mod);
    // An OSE selection list starts with its count: one signal number follows. Other signals stay
    // queued, and a timeout yields a null reply. A reply that does arrive belongs to the caller,
    // who must free it.
    const ose::SigNo sel[] = {1, no};
    *reply = ose::host::receive_w_tmo(std::chrono::milliseconds(timeoutMs), sel);
    return *reply != nullptr;
}

// Good for one Run: the result is moved out at the end. The job and options are held by reference
// and must outlive the object.
class Runner {
public:
    Runner(PreparedJob& job, const RunOptions& opt) : job_(job), opt_(opt) {}

    JobResult Run();

private:
    void RunOperations(TwAlgorithm* alg);
    // Runs one operation body; catches what the module throws.
    void Guarded(OperationResult& r, const std::function<void()>& body);
    int WindowOperation(OperationResult& r, Operation op, AlgImagePaging* paging);
    int ReadOperation(OperationResult& r, AlgImagePaging* paging);
    void Collect();
    void WriteOutputs();

    PreparedJob& job_;
    const RunOptions& opt_;
    JobResult res_;
    // The job's image: the host and the devices refer to it, none copies it.
    std::unique_ptr<ImageSource> memoryImage_;
    // Does not own: points at the job's streamed source or at memoryImage_, and is set before the
    // host is built on it.
    const ImageSource* source_ = nullptr;
    // The host is built on the board and the observer on both, so this declaration order makes
    // automatic destruction run from observer to board.
    std::unique_ptr<Programmer> board_;
    std::unique_ptr<SimHost> host_;
    std::unique_ptr<SchemeObserver> scheme_;
    // One buffer reused for every window. The module gets a raw pointer into it, so it must not be
    // resized while a window is being handled.
    std::vector<uint8_t> window_;
};

// Turns whatever the body throws into fields of r, so the caller simply continues with the next
// line. A HostJobAbort is kept whole as the module's error; anything else counts as a fault of the
// simulation and keeps only text. ran is set first, so an operation cut short still counts as run.
void Runner::Guarded(OperationResult& r, const std::function<void()>& body) {
    r.ran = true;
    try {
        body();
    } catch (const HostJobAbort& e) {
        r.exception = e;
        r.ok = false;
    } catch (const std::exception& e) {
        r.internalError = e.what();
        r.ok = false;
    } catch (...) {
        r.internalError = "unknown exception out of the simulation";
        r.ok = false;
    }
}

int Runner::WindowOperation(OperationResult& r, Operation op, AlgImagePaging* paging) {
    // With 135168-byte blocks, an image of 300000 bytes covers three blocks; windows of two blocks
    // then give two plans, the second with one block. An empty plan list makes the operation
    // answer 0.
    const auto plans = PlanWindows(source_->Size(), job_.geometry, job_.spec.windowBlocks);
    r.windows = uint32_t(plans.size());
    for (size_t i = 0; i < plans.size(); ++i) {
        const WindowPlan& w = plans[i];
        if (opt_.progress) opt_.progress(r.name, uint32_t(i), r.windows);
        // The window's image bytes, then 0xFF up to whole blocks.
        window_.resize(w.bytes);
        source_->Read(w.offset, window_.data(), w.bytes);
        ImagePageInfo ipi = MakeWindow(w, window_.data(), job_.spec.pageMode, job_.spec.windowAddr64);
        int a = op == Operation::Program ? paging->Program(ipi) : paging->Verify(ipi);
        // Counted before the answer is examined, so a window that answers non-zero is included,
        // while one that throws is not.
        ++r.windowsDone;
        if (a != 0) return a;
    }
    return 0;
}

int Runner::ReadOperation(OperationResult& r, AlgImagePaging* paging) {
    // The offset of sector readBlocks is the end of the last sector to read, so the plans consist
    // of whole sectors and each fits inside readData.
    const uint64_t readBytes = job_.geometry.sectorOffset(job_.readBlocks);
    const auto plans = PlanWindows(readBytes, job_.geometry, job_.spec.windowBlocks);
    int first = 0;
    for (int s = 0; s < 4; ++s) {
        // The mask is asked again for each socket, so one that dropped out during an earlier
        // socket's read is skipped. If none remains, the operation answers 0 with no windows.
        if (!(host_->remainingMask() & (1u << s))) continue;
        host_->setReadSocket(s);
        SocketResult& sr = res_.sockets[s];
        sr.hasRead = true;
        // Filled in advance, so the part behind a window that stopped the read stays 0xFF and the
        // size is still readBytes.
        if (opt_.keepReadData) sr.readData.assign(readBytes, 0xFF);
        // A second read of the same socket in the job overwrites the first.
        std::ofstream file;
        std::string path;
        if (!opt_.outDir.empty()) {
            // File names use the socket index, while progress shows the operator's number: index 0
            // is socket 4.
            path = opt_.outDir + "/read" + std::to_string(s) + ".bin";
            file.open(path, std::ios::binary | std::ios::trunc);
        }
        int a = 0;
        for (size_t i = 0; i < plans.size() && a == 0; ++i) {
            const WindowPlan& w = plans[i];
            if (opt_.progress)
                opt_.progress(r.name + " socket " + std::to_string(4 - s), uint32_t(i), uint32_t(plans.size()));
            // Refilled each time, so bytes the module leaves untouched read as 0xFF and not as
            // data of the previous window or socket.
            window_.assign(w.bytes, 0xFF);
            ImagePageInfo ipi = MakeWindow(w, window_.data(), job_.spec.pageMode, job_.spec.windowAddr64);
            a = paging->Read(ipi);
            ++r.windowsDone;
            // Stored before the loop tests the answer, so the window that failed is kept too, with
            // whatever the module put into it.
            if (opt_.keepReadData) std::memcpy(sr.readData.data() + w.offset, window_.data(), w.bytes);
            if (file.is_open()) file.write(reinterpret_cast<const char*>(window_.data()), std::streamsize(w.bytes));
        }
        if (file.is_open()) {
            file.close();
            // Tested after close, because closing flushes the last buffered bytes and can itself
            // fail. The path is listed once even when several reads in the job write it.
            if (file) {
                if (std::find(res_.outputFiles.begin(), res_.outputFiles.end(), path) == res_.outputFiles.end())
                    res_.outputFiles.push_back(path);
            } else {
                res_.outputErrors.push_back(path + ": cannot be written");
            }
        }
        // Each socket adds its own windows: four sockets with ten plans each end at 40.
        r.windows += uint32_t(plans.size());
        r.readSockets.push_back({s, a});
        // The first non-zero answer becomes the operation's answer, but the remaining sockets are
        // still read: answers 0, 2, 0, 0 return 2. The answer of each socket is kept in
        // readSockets.
        if (a != 0 && first == 0) first = a;
        // A stop request ends the whole read, not only this socket's part.
        if (a == 1) break;
    }
    return first;
}

void Runner::RunOperations(TwAlgorithm* alg) {
    // Either cast gives null when the object lacks that interface. The operations that need it
    // check first and throw, which Guarded records as an internal error.
    auto* flash = dynamic_cast<FlashAlg*>(alg);
    auto* paging = dynamic_cast<AlgImagePaging*>(alg);
    const auto& ops = job_.spec.operations;

    // Initialize first, as the host always does once per job.
    {
        OperationResult r;
        r.name = "initialize";
        r.curDevOp = job_.spec.curDevOpInitialize.value_or(6);
        host_->setCurDevOp(r.curDevOp);
        if (opt_.progress) opt_.progress(r.name, 0, 0);
        Guarded(r, [&] {
            alg->Initialize();
            r.ok = true;
        });
        res_.operations.push_back(r);
    }

    // Whatever the job asks for, no operation runs on an object whose
    // Initialize failed: it is not set up.
    bool ended = !res_.operations.back().ok;
    for (size_t i = 0; i < ops.size(); ++i) {
        OperationResult r;
        r.name = OperationName(ops[i]);
        auto ov = job_.spec.curDevOp.find(ops[i]);
        r.curDevOp = ov != job_.spec.curDevOp.end() ? ov->second : DefaultCurDevOp(ops, i);
        // Skipped operations are recorded too, with ran left false, so the results hold initialize
        // and then one entry per requested operation, in job order.
        if (ended) {
            res_.operations.push_back(r);
            continue;
        }
        // Must precede the call, since the module may ask for this code while the operation runs.
        host_->setCurDevOp(r.curDevOp);
        scheme_->BeforeOperation(ops[i]);
        // Program, verify and read report progress themselves, once per window.
        if (opt_.progress && ops[i] != Operation::Program && ops[i] != Operation::Verify &&
            ops[i] != Operation::Read)
            opt_.progress(r.name, 0, 0);
        Guarded(r, [&] {
            switch (ops[i]) {
                case Operation::PowerUp:
                    r.result = alg->PowerUp();
                    r.ok = true;  // the answer of a power-up carries no meaning
                    break;
                case Operation::PowerDown:
                    r.result = alg->PowerDown();
                    r.ok = true;
                    break;
                case Operation::IdCheck:
                    if (!flash) throw std::runtime_error("the algorithm object has no identity check");
                    r.result = flash->IDCheck() ? 1 : 0;
                    r.ok = r.result == 1;
                    break;
                case Operation::Erase:
                    if (!flash) throw std::runtime_error("the algorithm object has no erase");
                    r.result = flash->Erase();
                    r.ok = r.result == 0;
                    break;
                case Operation::BlankCheck:
                    if (!flash) throw std::runtime_error("the algorithm object has no blank check");
                    r.result = flash->BlankCheck();
                    r.ok = r.result == 0;
                    break;
                case Operation::Program:
                case Operation::Verify:
                    if (!paging) throw std::runtime_error("the algorithm object takes no image windows");
                    r.result = WindowOperation(r, ops[i], paging);
                    r.ok = r.result == 0;
                    break;
                case Operation::Read:
                    if (!paging) throw std::runtime_error("the algorithm object takes no image windows");
                    r.result = ReadOperation(r, paging);
                    r.ok = r.result == 0;
                    break;
            }
        });
        bool aborted = r.exception || !r.internalError.empty();
        // Reached after a throw as well, because Guarded lets nothing escape; every
        // BeforeOperation thus has its AfterOperation. At this point r is not yet in
        // res_.operations.
        scheme_->AfterOperation(ops[i], res_);
        res_.operations.push_back(r);
        // Set even when the job goes on after failures, so a later success cannot make the sockets
        // pass.
        if (aborted) res_.endedByException = true;
        if (!r.ok && job_.spec.afterFailure == AfterFailure::EndJob) ended = true;
    }
    const OperationResult& init = res_.operations.front();
    if (init.exception || !init.internalError.empty()) res_.endedByException = true;
    // Only skipped operations count: a failure in the very last one leaves endedEarly false.
    for (auto& o : res_.operations)
        if (!o.ran) res_.endedEarly = true;
}

// Copies the host's and board's records into the result. It relies on fatal, endedByException and
// endedEarly being final, so Run calls it after the destruction signal.
void Runner::Collect() {
    res_.failures = host_->failReports();
    res_.exceptions = host_->exceptions();
    res_.eventLog = host_->eventLog();
    bool complete = res_.fatal.empty() && !res_.endedByException && !res_.endedEarly;
    // One failed operation denies the pass to every socket, even those without a failure report of
    // their own.
    for (auto& op : res_.operations)
        if (op.ran && !op.ok) complete = false;
    for (int s = 0; s < 4; ++s) {
        SocketResult& sr = res_.sockets[s];
        sr.index = s;
        sr.number = 4 - s;
        sr.present = job_.spec.sockets[s].present;
        sr.inJob = job_.spec.sockets[s].inJob;
        sr.failed = host_->socketFailed(s);
        sr.state = host_->socketState(s);
        // Stores indexes into the shared list. A report with mask 0101 in binary appears under
        // sockets 0 and 2.
        for (size_t i = 0; i < res_.failures.size(); ++i)
            if (res_.failures[i].mask & (1u << s)) sr.failures.push_back(i);
        sr.passed = sr.inJob && !sr.failed && complete;
        if (board_->SocketPresent(s)) sr.counters = board_->Counters(s);
        sr.violations = board_->ViolationCount(s);
        const auto& v = board_->Violations(s);
        for (size_t i = 0; i < v.size() && i < kViolationsShown; ++i) sr.firstViolations.push_back(v[i].ToString());
    }
    // Index -1 selects the violations of the FPGA itself instead of a socket's device.
    res_.fpgaViolations = board_->ViolationCount(-1);
    const auto& v = board_->Violations(-1);
    for (size_t i = 0; i < v.size() && i < kViolationsShown; ++i) res_.firstFpgaViolations.push_back(v[i].ToString());
    res_.simulatedNs = board_->NowNs();
}

void Runner::WriteOutputs() {
    if (opt_.outDir.empty()) return;
    for (int s = 0; s < 4; ++s) {
        // Depends on a device being present, not on the socket being in the job, so a socket left
        // out of the job is dumped too.
        if (board_->SocketPresent(s)) {
            std::string path = opt_.outDir + "/socket" + std::to_string(s) + ".bin";
            std::ofstream f(path, std::ios::binary | std::ios::trunc);
            board_->DumpDevice(s, [&](const uint8_t* page, size_t bytes) {
                f.write(reinterpret_cast<const char*>(page), std::streamsize(bytes));
            });
            if (f) {
                f.close();
                res_.outputFiles.push_back(path);
            } else {
                res_.outputErrors.push_back(path + ": cannot be written");
            }
        }
    }
}

JobResult Runner::Run() {
    res_.jobName = job_.spec.path.empty() ? "job" : job_.spec.path;
    res_.fpga = job_.spec.fpgaName;
    res_.geometry = job_.geometry;
    res_.device = job_.spec.device.empty() ? job_.geometry.name : job_.spec.device;
    res_.imageBytes = job_.imageBytes();
    res_.imageBlocks = job_.imageBlocks;

    ose::host::reset();
    ose::host::debug_clear();
    board_ = std::make_unique<Programmer>(ConfigFor(job_));
    g_clockBoard = &*board_;
    ose::host::set_clock(&BoardClockNs);
    hw::BusAttach(&*board_);
    if (job_.streamed) {
        source_ = job_.streamed.get();
    } else {
        memoryImage_ = std::make_unique<MemoryImage>(job_.image.data(), job_.image.size());
        source_ = memoryImage_.get();
    }
    // Possible only when the source has its bytes in memory; a source whose Data is null is read
    // window by window instead.
    if (source_->Data()) board_->ShareImagePages(source_->Data(), source_->Size());
    host_ = std::make_unique<SimHost>(*board_, SetupFor(job_), *source_);
    scheme_ = std::make_unique<SchemeObserver>(*host_, job_, *board_, opt_.askScheme);
    ose::host::attach_current_thread("host");
    // The module is loaded for the job: its statics start as loaded (the
    // mark table and mark-page count that a job's settings and device
    // shape), and it builds its object from the job's device definition,
    // whose records start as written.
    StdNand::ResetModuleStatics();
    const devdef::DeviceDefinitionSet* definition = job_.definition;
    const TestDevice* device = FindTestDevice(job_.spec.device);
    // The named test device is selected only when the job runs that device's own definition. Both
    // selections must come before the module starts, because it builds its object from them.
    if (device && device->definition == definition) device->Select();
    devdef::DefinitionSelect(definition);
    ose::ProcId mod = lm::Start();
    if (opt_.afterModuleStart) opt_.afterModuleStart();

    ose::SIGNAL* s = ose::alloc(sizeof(lm::AlgCreateRequest), lm::kAlgCreateSignal);
    // The module receives a bare pointer to the host, so host_ must stay alive until the module is
    // done.
    reinterpret_cast<lm::AlgCreateRequest*>(s)->api = host_.get();
    ose::SIGNAL* r = nullptr;
    TwAlgorithm* alg = nullptr;
    if (SignalRoundTrip(mod, s, lm::kAlgCreateSignal, opt_.signalTimeoutMs, &r)) {
        alg = reinterpret_cast<lm::AlgCreateReply*>(r)->alg;
        // Only the signal buffer is freed; the algorithm object it pointed to lives on until the
        // destruction signal.
        ose::free_buf(&r);
    }
    // Covers both a timeout and a reply carrying a null object. Errors the host recorded meanwhile
    // are appended to say why.
    if (!alg) {
        res_.fatal = "the module did not answer the creation signal with an algorithm object";
        for (auto& e : host_->exceptions()) {
            std::ostringstream os;
            os << " (it raised error " << e.code << " at " << e.file << ":" << e.line << ")";
            res_.fatal += os.str();
        }
    } else {
        res_.objectCreated = true;
        scheme_->Attach(alg);
        // The host cuts windows by its own record of the device; it must be
        // the device the module was built for.
        const DEVPARMS* dp = alg->GetDevParms();
        const Geometry& g = job_.geometry;
        // Count and size are both compared, since devices can agree in one only: 2048 sectors of
        // 135168 bytes make 276824064 bytes, but other page sizes give another total. On a
        // mismatch not even Initialize runs. A null record skips the comparison.
        if (dp && (dp->NumSectors != g.sectors() || dp->DeviceSize != g.deviceBytes())) {
            std::ostringstream os;
            os << "the module's device (" << dp->NumSectors << " sectors, " << dp->DeviceSize
               << " bytes) is not the host's " << g.name << " (" << g.sectors() << " sectors, " << g.deviceBytes()
               << " bytes)";
            res_.fatal = os.str();
        } else {
            RunOperations(alg);
        }
    }
    scheme_->Finish(res_);

    if (res_.endedByException || res_.endedEarly) {
        // The host switches the sockets off when a job ends before its end.
        for (int i = 0; i < 3; ++i) board_->SupplySet(i, 0);
        board_->PinDriversEnable(false);
    }
    // Host memory that an exception cut short is the host's to reclaim.
    if (res_.endedByException) res_.leakCheckApplies = false;

    // Sent even when no object was created. In that case an answer leaves objectDestroyed false,
    // because it copies objectCreated.
    s = ose::alloc(sizeof(lm::AlgDestroySignal), lm::kAlgDestroySignal);
    if (SignalRoundTrip(mod, s, lm::kAlgDestroySignal, opt_.signalTimeoutMs, &r)) {
        ose::free_buf(&r);
        res_.objectDestroyed = res_.objectCreated;
    } else if (res_.fatal.empty()) {
        res_.fatal = "the module did not answer the destruction signal";
    }
    // The next module to start is the module's own unless its job chooses.
    devdef::DefinitionSelect(nullptr);
    // These figures mean a leak only after the destruction signal, since until then the object may
    // rightly hold memory. They must also be read before host_ is reset.
    res_.arenaBlocksLive = LM_Phapi::AlignedBufLive();
    res_.hostAllocationsLive = host_->liveAllocations();
    res_.hostBytesLive = host_->liveBytes();
    res_.memoryErrors = host_->memErrors();

    Collect();
    WriteOutputs();
    // Runs while the board is still attached and its devices hold their final contents.
    if (opt_.inspect) opt_.inspect(*board_);
    res_.debugLines = ose::host::debug_lines();
    scheme_->DropProbeOutput(res_.debugLines);

    // Takes things down from the users to what they use: observer, host, bus, then the clock hook
    // before the pointer it reads. The board itself lives until the Runner is destroyed.
    ose::host::reset();
    scheme_.reset();
    host_.reset();
    hw::BusAttach(nullptr);
    ose::host::set_clock(nullptr);
    g_clockBoard = nullptr;
    return std::move(res_);
}

}  // namespace

// ---------------------------------------------------------------------------

JobResult RunJob(PreparedJob& job, const RunOptions& options) {
    Runner r(job, options);
    return r.Run();
}

bool JobResult::leaked() const {
    // Arena blocks and memory errors count in any case; live host allocations count only while
    // leakCheckApplies is true.
    if (arenaBlocksLive != 0 || !memoryErrors.empty()) return true;
    return leakCheckApplies && hostAllocationsLive != 0;
}

bool JobResult::passed() const {
    if (!fatal.empty() || leaked() || !objectDestroyed) return false;
    // A job with no socket in it does not pass: the loop finds nothing and any stays false.
    bool any = false;
    for (auto& s : sockets) {
        if (!s.inJob) continue;
        any = true;
        if (!s.passed) return false;
    }
    return any;
}

// Returns string literals, which callers may keep and must not free.
const char* DevOpName(int op) {
    switch (op) {
        case 0: return "identity check";
        case 1: return "blank check";
        case 2: return "erase";
        case 3: return "program";
        case 5: return "verify";
        case 6: return "bad-block check";
        case 7: return "bad-block mark style";
        default: return "unknown";
    }
}

std::string SocketStateName(int state) {
    switch (state) {
        case kSocketOut: return "out";
        case kSocketOn: return "on";
        case kSocketParked: return "parked";
        // A value without a name keeps its number, so 2 becomes "state 2" if no constant above has
        // it.
        default: return "state " + std::to_string(state);
    }
}

}  // namespace sim
