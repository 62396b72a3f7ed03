#include "SimHost.h"

#include <algorithm>
#include <cstring>

#include "hw/ImageSource.h"

namespace sim {

namespace {
constexpr uint8_t kPoison = 0xA5;
constexpr uint16_t kActiveMaskBits = 0xF000;
}  // namespace

SimHost::SimHost(Board& board, JobSetup setup, std::vector<uint8_t> image)
    : board_(board), setup_(std::move(setup)), image_(std::move(image)) {
    curDevOp_ = setup_.curDevOp;
    for (int r = 0; r < 2; ++r) {
        selection_[r].assign(setup_.blocks, 1);
        for (uint32_t b : setup_.deselected[r])
            if (b < setup_.blocks) selection_[r][b] = 0;
    }
    workBuf_.assign(setup_.workBufBytes, kPoison);
    for (int s = 0; s < 4; ++s) state_[s] = (setup_.socketsInJob >> s) & 1 ? kSocketOn : kSocketOut;
    board_.StreamAttach(image_.data(), image_.size());
    WriteActiveMask();
}

SimHost::SimHost(Board& board, JobSetup setup, const ImageSource& image) : SimHost(board, std::move(setup)) {
    if (setup_.imageRedirect) {
        image_.resize(size_t(image.Size()));
        image.Read(0, image_.data(), image_.size());
        board_.StreamAttach(image_.data(), image_.size());
    } else {
        source_ = &image;
        board_.StreamAttach(source_);
    }
}

uint64_t SimHost::ImageBytes() const { return source_ ? source_->Size() : image_.size(); }

SimHost::~SimHost() {
    for (auto& [p, size] : allocs_) delete[] static_cast<uint8_t*>(p);
}

void SimHost::setSocketsInJob(uint8_t mask) {
    for (int s = 0; s < 4; ++s) state_[s] = (mask >> s) & 1 ? kSocketOn : kSocketOut;
    failed_ = 0;
    WriteActiveMask();
}

void SimHost::setReadSocket(int index) {
    setup_.readSocket = index & 3;
    WriteActiveMask();
}

uint8_t SimHost::remainingMask() const {
    uint8_t m = 0;
    for (int s = 0; s < 4; ++s)
        if (state_[s] != kSocketOut) m |= uint8_t(1u << s);
    return m;
}

// The sockets that see bus cycles are the ones switched on; the module reads
// them back from the socket-control register.  The read socket sits in bits
// 9..8.
void SimHost::WriteActiveMask() {
    uint16_t on = 0;
    for (int s = 0; s < 4; ++s)
        if (state_[s] == kSocketOn) on |= uint16_t(1u << s);
    hw::BusAddr r = addr::RegIndexAddr(addr::kSocketCtrl);
    uint16_t v = board_.Read16(r);
    v = uint16_t((v & ~kActiveMaskBits & ~0x0300u) | (on << 12) | ((setup_.readSocket & 3) << 8));
    board_.Write16(r, v);
}

int SimHost::SupplyASet(uint16_t value, bool) { board_.SupplySet(0, value); return 0; }
int SimHost::SupplyParamSet(uint16_t value, bool) { board_.SupplySet(1, value); return 0; }
int SimHost::SupplyBSet(uint16_t value, bool) { board_.SupplySet(2, value); return 0; }

int SimHost::PinLevelSet(int pin, int level, int, int) {
    board_.PinLevelSet(pin, level);
    return 0;
}

int SimHost::PinModeSet(int pin, int mode, int flag) {
    board_.PinModeSet(pin, mode, flag);
    return 0;
}

bool SimHost::SysEvtChk() {
    ++sysEvtCalls_;
    return setup_.stopAtSysEvtChk > 0 && sysEvtCalls_ >= setup_.stopAtSysEvtChk;
}

void SimHost::DelayUS(uint32_t us) { board_.AdvanceNs(uint64_t(us) * 1000); }
void SimHost::DelayMS(uint32_t ms) { board_.AdvanceNs(uint64_t(ms) * 1000000); }

const char* SimHost::JobInfoStrGet(int i) {
    auto it = setup_.texts.find(i);
    return it == setup_.texts.end() ? nullptr : it->second.c_str();
}

bool SimHost::JobInfoFlagGet(int i) {
    auto it = setup_.flags.find(i);
    return it != setup_.flags.end() && it->second;
}

int SimHost::NandPinsSet(int, int, int, int, int) { return 0; }

bool SimHost::SocketFailReport(AlgorithmTypes::DEV_OP_E op, uint8_t socketMask, uint32_t address,
                               uint16_t data) {
    FailReport f{op, socketMask, address, data};
    if (failureHook_) failureHook_(f);
    fails_.push_back(f);
    for (int s = 0; s < 4; ++s) {
        if (socketMask & (1u << s) && state_[s] != kSocketOut) {
            state_[s] = kSocketOut;
            failed_ |= uint8_t(1u << s);
        }
    }
    WriteActiveMask();
    return remainingMask() != 0;
}

bool SimHost::SectorSelGet(int range, uint32_t block) {
    if (range < 0 || range > 1 || block >= selection_[range].size()) return false;
    return selection_[range][block] != 0;
}

bool SimHost::SectorSelSet(int range, uint32_t block, bool selected) {
    if (range < 0 || range > 1 || block >= selection_[range].size()) return false;
    selection_[range][block] = selected;
    pendingSel_.insert({range, block});
    return true;
}

int SimHost::SectorSelApply() {
    ++applyCount_;
    pendingSel_.clear();
    return 0;
}

int SimHost::BusTimingSet(int) { return 0; }

void* SimHost::MemAlloc(uint32_t size) {
    ++memAllocCalls_;
    if (setup_.failMemAllocAt > 0 && memAllocCalls_ == setup_.failMemAllocAt) return nullptr;
    auto* p = new uint8_t[size ? size : 1];
    std::memset(p, kPoison, size ? size : 1);
    allocs_[p] = size;
    return p;
}

void SimHost::MemFree(void* p) {
    if (p == nullptr) return;
    auto it = allocs_.find(p);
    if (it == allocs_.end()) {
        memErrors_.push_back("free of memory the host did not hand out (or freed twice)");
        return;
    }
    delete[] static_cast<uint8_t*>(p);
    allocs_.erase(it);
}

uint64_t SimHost::liveBytes() const {
    uint64_t n = 0;
    for (auto& [p, size] : allocs_) n += size;
    return n;
}

bool SimHost::SFValueGet(const char* name, uint32_t* value) {
    if (!name) return false;
    settingsAsked_.insert(name);
    auto it = setup_.values.find(name);
    if (it == setup_.values.end()) return false;
    *value = it->second;
    return true;
}

bool SimHost::SFStringGet(const char* name, char** value) {
    if (!name) return false;
    settingsAsked_.insert(name);
    auto it = setup_.strings.find(name);
    if (it == setup_.strings.end()) return false;
    // The text stays valid for the job.
    std::string& kept = stringStore_[name];
    kept = it->second;
    *value = kept.data();
    return true;
}

void SimHost::EvtLogPost(const char* text) { evtLog_.emplace_back(text ? text : ""); }

bool SimHost::PinValid(int pin) { return pin > 0 && pin < 0x20000; }

void SimHost::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) {
    HostJobAbort e{code, line, file ? file : "", text ? text : "", text != nullptr};
    if (!probing_) exceptions_.push_back(e);
    throw e;
}

int SimHost::SocketStateSet(int state, uint8_t socket) {
    if (socket < 1 || socket > 4) return -1;
    int s = 4 - socket;
    if (state_[s] == kSocketOut) return -1;  // a failed socket stays out
    if (state == kSocketOn || state == kSocketParked) state_[s] = state;
    WriteActiveMask();
    return 0;
}

int SimHost::SocketStateGet(uint16_t socket) {
    if (socket < 1 || socket > 4) return 0;
    return state_[4 - socket];
}

uint32_t SimHost::WorkBufGet(void** buffer) {
    *buffer = workBuf_.data();
    return uint32_t(workBuf_.size());
}

uint32_t SimHost::ImageDataGet(uint32_t offset, void** buffer, uint32_t length) {
    const uint64_t size = ImageBytes();
    if (offset >= size) return 0;
    uint32_t n = uint32_t(std::min<uint64_t>(length, size - offset));
    n = n > setup_.imageShortBy ? n - setup_.imageShortBy : 0;
    if (setup_.imageRedirect) {
        *buffer = image_.data() + offset;
    } else if (n) {
        if (source_) source_->Read(offset, static_cast<uint8_t*>(*buffer), n);
        else std::memcpy(*buffer, image_.data() + offset, n);
    }
    return n;
}

int SimHost::ReadModeSet(int mode) {
    readModes_.push_back(mode);
    return 0;
}

hw::BusAddr SimHost::HWRegAddrGet(int index) {
    if (index < 0 || index >= addr::kNumRegIndices) return 0;
    return addr::RegIndexAddr(index);
}

int SimHost::BBScanModeSet(int mode) {
    bbScanModes_.push_back(mode);
    return 0;
}

int SimHost::PinDriversEnable(bool on) {
    board_.PinDriversEnable(on);
    return 0;
}

bool SimHost::MassStorageCmd(int command, uint32_t* state, uint32_t* position, uint32_t*) {
    auto pos = [&] { return (uint64_t(position[0]) << 32) | position[1]; };
    switch (command) {
        case 1: {  // query
            uint64_t p = board_.StreamPos();
            state[0] = 0;
            state[1] = 1;
            position[0] = uint32_t(p >> 32);
            position[1] = uint32_t(p);
            return true;
        }
        case 3:  // seek
            if (pos() > ImageBytes()) return false;
            board_.StreamSeek(pos());
            return true;
        case 2:  // advance: the module tells how far it has consumed
            board_.StreamSeek(pos());
            return true;
        default:
            return false;
    }
}

}  // namespace sim
