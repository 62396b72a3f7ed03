// The job runner: plays the programmer's host firmware on the simulated
// board.
//
// It builds the board and the host from a job, loads the module, asks it for
// the algorithm object (creation signal), calls Initialize and then the job's
// operations in order, hands the image over in windows of whole blocks,
// catches the module's exceptions at every operation boundary, destroys the
// object (destruction signal) and checks that the module left neither arena
// blocks nor host memory behind.
//
// The host's decisions, where the module leaves them to the host:
// - A module exception ends the job (the host's ExceptionThrow "ends the
//   running operation and the job"), and so does an operation that fails
//   (answers non-zero: stopped, command phase failed, no socket left; an
//   identity check that answers false): the operations after it are not run
//   and the host switches the supplies and pin drivers off itself.  A job may
//   ask for after_failure = "next-operation" instead, to see every operation
//   of an algorithm under construction; a failed Initialize ends the job even
//   then, since the object is not set up.
// - A window operation (program, verify, read) stops at the first window that
//   does not answer 0: 1 means the host asked to stop, the others that no
//   socket is left or the command phase failed.
// - Read runs once per socket still in the job: the host points the
//   single-socket read register at that socket and reads every window.
// - The code behind CurDevOpGet while each operation runs (a job may override
//   any of them): initialize, powerup and powerdown 6; idcheck 0; blankcheck 1;
//   erase 2; program 3; read 4; verify 10 when the last program or read before
//   it was a program, 13 when it was a read, 5 for a verify on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceDefinition.h"
#include "ImagePageInfo.h"
#include "JobSpec.h"
#include "SimHost.h"
#include "hw/ImageSource.h"

namespace sim {

class Programmer;

// The device as the host's device database knows it, from the definition
// the module runs: the host cuts the image into windows by this geometry.
// The image is the device's sectors in order: its blocks, then the sectors
// the layout names behind them (one-time-programmable sectors).
struct Geometry {
    std::string name = "H9DA2GG1GJMMMR";
    uint32_t mainBytes = 2048;      // bytes (x16: twice the columns)
    uint32_t spareBytes = 64;
    uint32_t pagesPerBlock = 64;
    uint32_t blocks = 2048;
    std::vector<uint32_t> extraSectors;  // bytes of each sector behind the blocks

    uint64_t pageBytes() const { return uint64_t(mainBytes) + spareBytes; }
    uint64_t blockBytes() const { return pageBytes() * pagesPerBlock; }
    uint32_t sectors() const { return blocks + uint32_t(extraSectors.size()); }
    // Image offset of sector s (s = sectors(): the end of the device).
    uint64_t sectorOffset(uint32_t s) const;
    uint64_t sectorBytes(uint32_t s) const;
    uint64_t deviceBytes() const { return sectorOffset(sectors()); }
    // Sectors that bytes of image cover (a last partial sector counts).
    uint32_t sectorsCovering(uint64_t bytes) const;
};

// The host's record of a device definition (null: the module's own).
Geometry HostGeometry(const devdef::DeviceDefinitionSet* def);

// One window of the image: whole blocks, the last one possibly shorter.
struct WindowPlan {
    uint32_t firstBlock = 0;
    uint32_t numBlocks = 0;
    uint64_t offset = 0;      // image byte offset of the window's first byte
    uint64_t bytes = 0;       // numBlocks whole blocks
    uint64_t imageBytes = 0;  // of them taken from the image; the rest is padded with 0xFF
};

// Cuts imageBytes of image into windows of windowBlocks blocks each.
std::vector<WindowPlan> PlanWindows(uint64_t imageBytes, uint64_t blockBytes, uint32_t windowBlocks);
// The same over a device's sectors: windows of windowSectors whole sectors
// (firstBlock and numBlocks count sectors); a device without sectors behind
// its blocks gives the windows above.
std::vector<WindowPlan> PlanWindows(uint64_t imageBytes, const Geometry& g, uint32_t windowSectors);

// The window record the module sees for a plan whose bytes lie at buffer:
// beg_data_p..end_data_p = the first and the last byte, (beg_addr_hi,
// beg_addr) = the image offset, the 64-bit pair all ones unless addr64
// (then the offset again), the small host fields 0, 1, 1, 1, 0.
ImagePageInfo MakeWindow(const WindowPlan& w, uint8_t* buffer, uint32_t pageMode, bool addr64);

// Deterministic image of the job's pattern over `blocks` sectors: main
// areas per the pattern, spare areas 0xFF (no bad-block marks in the image).
// A sector behind the blocks is pages too: page p of sector s is filled as
// page p of block s would be.
std::vector<uint8_t> MakePatternImage(ImagePattern p, uint32_t blocks, uint32_t seed, const Geometry& g);

// A job checked against the device, with its image in memory or, for an
// image file the host streams, open for reading.
struct PreparedJob {
    JobSpec spec;
    Geometry geometry;
    // The definition the module runs (null: the module's own).
    const devdef::DeviceDefinitionSet* definition = nullptr;
    std::vector<uint8_t> image;  // empty when the image is streamed
    std::shared_ptr<const ImageSource> streamed;  // an image file, or the erased pattern
    uint32_t imageBlocks = 0;  // sectors the image covers (a last partial one counts)
    uint32_t readBlocks = 0;   // sectors a read covers

    uint64_t imageBytes() const { return streamed ? streamed->Size() : image.size(); }
};

// How PrepareJob keeps an image file: read into PreparedJob::image, or left
// in the file for the host to read window by window as the module asks for
// it.  A generated pattern is in memory, but for the erased pattern, which
// with Stream is made where it is read.
enum class ImageHolding { Memory, Stream };

// Loads and checks the image and everything that needs the device's
// geometry.  Throws JobFileError naming the key; runs nothing.
PreparedJob PrepareJob(const JobSpec& spec, ImageHolding holding = ImageHolding::Memory);

struct OperationResult {
    std::string name;          // "initialize", "powerup", ...
    int curDevOp = 0;
    bool ran = false;          // false: not run, an earlier exception ended the job
    int result = 0;            // the operation's answer (idcheck: 1 true, 0 false)
    bool ok = false;           // ran, no exception, and the answer means success
    uint32_t windows = 0;      // windows the operation had to hand over
    uint32_t windowsDone = 0;  // windows that answered
    std::optional<HostJobAbort> exception;
    std::string internalError;  // a fault of the simulation itself, not of the module
    std::vector<std::pair<int, int>> readSockets;  // read: (socket index, answer) per socket read
    // A text-less module error while the job injects board faults: those
    // faults, named as the job file names them (the likely cause).
    std::string injectedFault;
};

// What the scheme listed as bad on one socket after one power-up.
struct PowerUpBadBlocks {
    bool inJob = false;            // the socket was in the job at this power-up (else nothing listed)
    std::vector<uint32_t> blocks;  // the scheme's table: device blocks, factory and grown marks
    std::vector<uint32_t> grown;   // those of them that were not factory bad blocks of the job
    uint32_t found = 0;            // bad blocks the scheme counted (may exceed its table)
};

// Image blocks that no socket received because they lie beyond the
// scheme's program range (blocks the job took out of the program range
// itself are not counted).
struct ImageCut {
    uint32_t programRange = 0;  // the scheme's NumBlocksProgGet: logical blocks 0..programRange-1
    uint32_t imageBlocks = 0;   // image blocks (sectors behind the blocks not counted)
    uint32_t first = 0;         // the first and the last of the blocks cut
    uint32_t last = 0;
    uint32_t count = 0;
};

struct SocketResult {
    int index = 0;
    int number = 4;            // the operator's number, 4 - index
    bool present = true;
    bool inJob = true;
    bool failed = false;       // a failure report named the socket
    int state = 0;             // SocketState at the end (0 out, 1 on, 4 parked)
    bool passed = false;       // in the job, not failed, and the job ran to its end
    std::vector<size_t> failures;  // indexes into JobResult::failures
    bool hasRead = false;
    std::vector<uint8_t> readData;  // read: the windows as the module filled them
                                    // (kept with RunOptions::keepReadData)
    // What the simulated device saw (zeros on a board without devices).
    SocketCounters counters;
    uint64_t violations = 0;            // bus protocol violations of the socket's device
    std::vector<std::string> firstViolations;  // the first few, as text
    std::vector<PowerUpBadBlocks> powerUps;    // per power-up that ran, in order (sockets in the job)
    bool imageCut = false;     // the socket was in the program of a cut image (JobResult::imageCut)
};

// The bad-block scheme of the job, as the module's setting names it.
struct SchemeInfo {
    std::string setting;    // the setting that chooses it ("Bad block handling type")
    bool given = false;     // the job gives that setting a number
    uint32_t number = 0;
    std::string name;       // "" when no registered scheme has that number
};

struct JobResult {
    std::string jobName;
    std::string fpga;
    std::string device;                 // the device in the sockets
    Geometry geometry;                  // the module's device, by which windows are cut
    uint64_t imageBytes = 0;
    uint32_t imageBlocks = 0;
    SchemeInfo scheme;
    // The job's settings as given (numbers and texts), and those the module
    // never asked for (a misspelt optional setting is otherwise silent).
    std::map<std::string, uint32_t> settingValues;
    std::map<std::string, std::string> settingStrings;
    std::vector<std::string> settingsNotRead;
    std::optional<ImageCut> imageCut;   // set when a program ran with an image longer than its range

    std::string fatal;         // the job could not be run at all (module did not answer, ...)
    bool endedByException = false;     // an exception (or a simulation fault) cut an operation short
    bool endedEarly = false;           // operations of the job were not run
    std::vector<OperationResult> operations;
    std::vector<FailReport> failures;
    std::vector<HostJobAbort> exceptions;
    std::vector<std::string> eventLog;
    std::vector<std::string> debugLines;
    SocketResult sockets[4];

    // Module hygiene after the destruction signal.
    bool objectCreated = false;
    bool objectDestroyed = false;
    int arenaBlocksLive = 0;
    size_t hostAllocationsLive = 0;
    uint64_t hostBytesLive = 0;
    std::vector<std::string> memoryErrors;
    bool leakCheckApplies = true;  // false when an exception ended the job mid-operation
    std::vector<std::string> outputErrors;  // files of RunOptions::outDir that could not be written
    std::vector<std::string> outputFiles;
    uint64_t fpgaViolations = 0;        // misuse of the FPGA itself (state machine, loader)
    std::vector<std::string> firstFpgaViolations;
    uint64_t simulatedNs = 0;           // the board's clock at the end of the job

    bool leaked() const;
    // Every socket that took part passed, the module cleaned up after itself.
    bool passed() const;
};

struct RunOptions {
    // Called before each window of a window operation and once per other
    // operation (window 0 of 0).
    std::function<void(const std::string& op, uint32_t window, uint32_t windows)> progress;
    // When set: socketN.bin (the device in socket N) and, after a read,
    // readN.bin (what the read delivered) are written there.
    std::string outDir;
    // Keep what a read delivered in SocketResult::readData (a whole device
    // is 264 MiB per socket).
    bool keepReadData = true;
    // Milliseconds to wait for the module's answer to each signal.
    int signalTimeoutMs = 5000;
    // Called once the module has started and filled its scheme registry,
    // before the creation signal (tests add schemes of their own there).
    std::function<void()> afterModuleStart;
    // The host asks the module's scheme where failures lie, what each
    // socket showed at power-up and how far the program reaches (the
    // report's physical blocks, power-up bad blocks, image cut).  false:
    // it asks nothing (tests compare: the questions move no device byte,
    // no bus cycle, no simulated nanosecond).
    bool askScheme = true;
    // Called with the programmer after the job, before it is taken down
    // (tests look at the devices through it).
    std::function<void(const Programmer&)> inspect;
};

// Runs a prepared job.  Never throws for anything the module or the job does.
// The image is held once for the whole job: the host reads it from the
// prepared job, and device pages equal to image pages refer to the job's
// image, which must not change while the job runs.
JobResult RunJob(PreparedJob& job, const RunOptions& options = {});

// Human names.
const char* DevOpName(int op);
std::string SocketStateName(int state);

}  // namespace sim
