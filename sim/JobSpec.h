// A job for the simulated programmer, as read from a job file (TOML).
//
// The job file names the image, the operations in the order the host runs
// them, the FPGA personality, the device in the sockets, the job settings
// the module reads by name, what the host firmware answers about the job
// (flags, texts, work buffer, block selection, failure injection) and, per
// socket, the faults its device shows.  examples/README.md describes every
// key.
//
// Parsing checks every key and value before anything runs: an unknown key,
// a value of the wrong type or out of range, a missing or unreadable image
// raises JobFileError naming the key (and the file line where there is one).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hw/Config.h"

namespace sim {

class JobFileError : public std::runtime_error {
public:
    JobFileError(std::string key, const std::string& message)
        : std::runtime_error(message), key_(std::move(key)) {}
    // The offending key as a path: settings."Verify Level", socket[2].bad_blocks.
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

enum class Operation { PowerUp, IdCheck, Erase, BlankCheck, Program, Verify, Read, PowerDown };

// The job-file name of an operation ("powerup", ...) and back.
const char* OperationName(Operation op);
std::optional<Operation> OperationFromName(const std::string& name);

// How the host goes on after an operation raised an exception or failed.
enum class AfterFailure {
    EndJob,         // the job ends; the remaining operations are not run (a real host)
    NextOperation,  // the next operation runs anyway (bring-up of a new algorithm)
};

// Deterministic images, so that examples and tests need no committed binaries.
enum class ImagePattern {
    None,     // the image comes from a file
    Counter,  // main-area byte i of page p of block b: (b * 7 + p * 3 + i) & 0xFF
    Random,   // main area from a seeded generator
    Erased,   // all 0xFF
    Zeros,    // main area 0x00
};
const char* ImagePatternName(ImagePattern p);

// A range of blocks, both ends inclusive.
struct BlockRange {
    uint32_t first = 0;
    uint32_t last = 0;
};

// One socket: whether a device sits in it, whether the host puts it in the
// job, and the faults the simulated device shows.
struct SocketSpec {
    int index = 0;          // 0..3; the operator's socket number is 4 - index
    bool present = true;    // a device sits in the socket
    bool inJob = true;      // the host puts the socket in the job (default: present)
    SocketFaults faults;    // factory bad blocks, grown marks, identity, program and
                            // erase failures, never-ready dies, bit flips, write protection
};

struct JobSpec {
    std::string path;       // the job file ("" for a job given as text)
    std::string baseDir;    // directory the image path is relative to

    // Image: a file, or a pattern of image_blocks blocks.
    std::string imagePath;      // as written in the job file
    std::string imageResolved;  // relative to the job file
    ImagePattern pattern = ImagePattern::None;
    uint32_t patternBlocks = 0;
    uint32_t patternSeed = 1;

    std::vector<Operation> operations;

    // The programmer.
    std::string fpgaName = "standard";  // "standard", "accelerated", "hyper-rush"
    FpgaConfig fpga;
    std::string device;                 // "" = the module's own device; a test device (TestDevices.h)
                                        // also chooses the definition the module runs
    DieGeometry geometry;               // of the device in every socket
    BoardFaults boardFaults;            // image-stream loader errors, stuck register bits

    // Windows.
    uint32_t windowBlocks = 8;
    uint32_t pageMode = 1;
    bool windowAddr64 = false;           // fill beg_addr64 with the position instead of all ones
    std::optional<uint32_t> readBlocks;  // blocks a read covers (default: the image's)

    AfterFailure afterFailure = AfterFailure::EndJob;

    // Job settings (special features) by exact name.
    std::map<std::string, uint32_t> settingValues;
    std::map<std::string, std::string> settingStrings;

    // What the host answers about the job.
    int jobType = 1;
    uint32_t workBufBytes = 1u << 20;
    std::map<int, bool> flags;
    std::map<int, std::string> texts;    // user_data_size fills text 18
    std::map<Operation, int> curDevOp;   // overrides of the per-operation codes
    std::optional<int> curDevOpInitialize;
    std::vector<BlockRange> eraseDeselected;
    std::vector<BlockRange> programDeselected;
    int stopAtSysEvtChk = 0;
    int failMemAllocAt = 0;
    uint32_t imageShortBy = 0;
    bool imageRedirect = false;

    std::vector<SocketSpec> sockets;     // always four, in index order

    uint8_t socketsInJobMask() const;
    bool uses(Operation op) const;
};

// Largest values the host accepts.
constexpr uint32_t kMaxWorkBufBytes = 256u << 20;
constexpr uint32_t kMaxWindowBlocks = 4096;

// The device names a job may give, and their geometry (nullopt: unknown).
std::optional<DieGeometry> DeviceGeometry(const std::string& name);
std::vector<std::string> DeviceNames();

// Reads and checks a job file.  Throws JobFileError.
JobSpec ParseJobFile(const std::string& path);
// The same for a job given as text; relative image paths start at baseDir.
JobSpec ParseJobText(const std::string& text, const std::string& baseDir,
                     const std::string& name = "job");

}  // namespace sim
