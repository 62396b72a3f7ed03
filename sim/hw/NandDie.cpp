/*
 * Simulates one NAND die cycle by cycle. Command picks a set-up, Address collects its bytes,
 * AddressComplete turns them into a column and row, and a confirm byte or the last address cycle
 * starts ArrayRead, ProgramPage or EraseBlock on ids held in the shared page store. Data moves
 * through the page register, mostly by raw pointers that skip the state checks, so a method that
 * changes column, mode or register first calls Sync to fold them back. Busy time is just a
 * timestamp compared with the time passed in with each cycle. Misuse goes to the violation log,
 * and configured faults are applied as operations run.
 */
#include "hw/NandDie.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
constexpr uint8_t kCmdRead = 0x00, kCmdReadB = 0x01, kCmdReadSpare = 0x50, kCmdReadConfirm = 0x30;
constexpr uint8_t kCmdRandOut = 0x05, kCmdRandOutConfirm = 0xE0;
constexpr uint8_t kCmdProgram = 0x80, kCmdRandIn = 0x85, kCmdProgramConfirm = 0x10;
constexpr uint8_t kCmdErase = 0x60, kCmdEraseConfirm = 0xD0;
constexpr uint8_t kCmdStatus = 0x70, kCmdId = 0x90, kCmdReset = 0xFF;
// The data cycle some devices need before the programmer switches sockets.
constexpr uint16_t kSocketSwitchWord = 0x00FF;
}  // namespace

// Geometry, timing, store, faults and log are held by reference, so they must outlive the die. The
// page register gets its full size here and is never resized, which keeps the fast pointers into
// it valid.
NandDie::NandDie(const DieGeometry& g, const DieTiming& timing, PageStore& store, const SocketFaults& faults,
                 ViolationLog& log, int socket, int die, DieListener* listener)
    : g_(g),
      timing_(timing),
      store_(store),
      faults_(faults),
      log_(log),
      listener_(listener),
      socket_(socket),
      die_(die),
      x16_(g.busWidth == 16),
      pageBytes_(g.PageBytes()),
      bytesPerCol_(g.busWidth == 16 ? 2u : 1u),
      rows_(g.RowsPerDie(), PageStore::kErased),
      otpRows_(g.otpPages, PageStore::kErased),
      bad_(g.blocks, false),
      reg_(g.PageBytes(), 0xFF),
      scratch_(g.PageBytes()) {}

// Each table slot owns one reference to its stored page, so all of them are given back here, the
// OTP rows included.
NandDie::~NandDie() {
    for (PageId id : rows_) store_.Unref(id);
    for (PageId id : otpRows_) store_.Unref(id);
}

void NandDie::Violate(ViolationKind k, uint64_t t, uint16_t value, uint32_t row) {
    Violation v;
    v.timeNs = t;
    v.socket = socket_;
    v.die = die_;
    v.kind = k;
    v.value = value;
    v.row = row;
    log_.Add(v);
}

// ---------------------------------------------------------------------------
// Electrical.

void NandDie::PowerOn(uint64_t t) {
    // The die comes up busy and refuses commands other than reset until it has seen one.
    // firstReset_ makes that reset take tRstFirst instead of tRst.
    powered_ = true;
    needReset_ = true;
    firstReset_ = true;
    // Busy is t < busyUntil_, so kNever, the largest 64-bit value, keeps a faulty die busy for
    // good. Later operations test for kNever before they set a new end time; otherwise a reset
    // would revive the die.
    busyUntil_ = t + timing_.tPowerOn;
    for (int d : faults_.neverReadyDies)
        if (d == die_) busyUntil_ = kNever;
}

// The page register, modes and status are volatile; the array is not.
void NandDie::PowerOff() {
    // Folding back first keeps the cycle counts of an open run and closes the pointers before the
    // register is overwritten. An OTP program still pending is dropped, not carried out.
    Sync();
    powered_ = false;
    needReset_ = true;
    setup_ = Setup::kNone;
    out_ = Out::kNone;
    dataInput_ = false;
    otpProgramPending_ = false;
    otp_ = false;
    fail_ = false;
    busyUntil_ = 0;
    cmdRun_.clear();
    std::fill(reg_.begin(), reg_.end(), uint8_t(0xFF));
}

// On devices without an OTP program confirm byte, the rising CE# is what ends data input and
// starts the program. In other states CE# changes nothing here, and an open data run stays open.
void NandDie::CeHigh(uint64_t t) {
    if (!otpProgramPending_) return;
    Sync();
    FinishOtpProgramIfPending(t);
}

// ---------------------------------------------------------------------------
// Fast pointers: while the die is in plain data input or output the page
// register is reached through them; any other cycle folds them back.

void NandDie::Sync() {
    // Pointer distance is in bytes while the counters hold bus cycles, so an x16 run of 2112 bytes
    // counts as 1056 cycles. Lane runs exist only on x8 dies, where one byte is one cycle.
    const uint32_t per = bytesPerCol_;
    if (inCur_) {
        col_ = uint32_t(inCur_ - reg_.data());
        counters_.dataIn += uint64_t(inCur_ - inStart_) / per;
    } else if (lane_->cur) {
        col_ = uint32_t(lane_->cur - reg_.data());
        counters_.dataOut += uint64_t(lane_->cur - outStart_);
    } else if (outCur_) {
        col_ = uint32_t(outCur_ - reg_.data());
        counters_.dataOut += uint64_t(outCur_ - outStart_) / per;
    }
    // At most one run is open at a time, so everything can be cleared together. The next data
    // cycle then takes the slow path, which checks the state and reopens a run from col_.
    inCur_ = inEnd_ = inStart_ = nullptr;
    lane_->cur = lane_->end = nullptr;
    lane_->status = nullptr;
    // Status reads made through the lane are tallied there and must be moved over exactly once,
    // hence the reset to zero on the next line.
    counters_.dataOut += lane_->statusReads;
    lane_->statusReads = 0;
    outCur_ = outEnd_ = outStart_ = nullptr;
}

// Does the same sums as Sync without closing the run, so reading the counters never disturbs a
// transfer in progress.
SocketCounters NandDie::Counters() const {
    // With the cycles of a run still open on a fast path.
    SocketCounters c = counters_;
    if (inCur_) c.dataIn += uint64_t(inCur_ - inStart_) / bytesPerCol_;
    else if (lane_->cur) c.dataOut += uint64_t(lane_->cur - outStart_);
    else if (outCur_) c.dataOut += uint64_t(outCur_ - outStart_) / bytesPerCol_;
    c.dataOut += lane_->statusReads;
    return c;
}

void NandDie::UseLane(BusLane* lane) {
    // The open run has to be folded back through the old lane before the switch, since its
    // position lives there. Passing null returns to the die's own lane, which must happen before a
    // borrowed lane is destroyed because Sync writes through lane_.
    Sync();
    lane_ = lane ? lane : &own_;
    // Status output must follow the die to the new lane. A data run needs no such step, as the
    // next read reopens it from col_.
    if (out_ == Out::kStatus) lane_->status = this;
}

void NandDie::OpenDataInput() {
    // With the column at or past the end no run opens, so the next data cycle reaches DataInSlow
    // and is logged there.
    if (col_ < pageBytes_) {
        inStart_ = inCur_ = reg_.data() + col_;
        inEnd_ = reg_.data() + pageBytes_;
    }
}

// ---------------------------------------------------------------------------
// Commands.

// The command cycles of the OTP entry arrive in a row with nothing between
// them.  Returns true when c belongs to an entry sequence (so an otherwise
// unknown byte is not a violation).
bool NandDie::OtpEntryStep(uint8_t c) {
    const auto& e = g_.otpEntry;
    if (e.empty()) return false;
    cmdRun_.push_back(c);
    // The run is kept no longer than the entry sequence, so old bytes slide out at the front.
    if (cmdRun_.size() > e.size()) cmdRun_.erase(cmdRun_.begin());
    // Longest tail of the run that is a prefix of the entry sequence.
    for (size_t start = 0; start < cmdRun_.size(); ++start) {
        size_t len = cmdRun_.size() - start;
        // Trying shorter and shorter tails lets an entry begin right after a false start. For an
        // entry A, B, C, the run A, A, B fails from start 0 but matches from start 1, and a
        // following C completes it.
        if (std::equal(cmdRun_.begin() + long(start), cmdRun_.end(), e.begin())) {
            if (len == e.size()) {
                otp_ = true;
                cmdRun_.clear();
            }
            return true;
        }
    }
    return false;
}

void NandDie::BeginSetup(Setup s, int addrNeeded) {
    setup_ = s;
    addrCount_ = 0;
    addrNeeded_ = addrNeeded;
}

// Order matters here: the open run is folded back, a pending OTP program is finished, and reset is
// handled before the checks on reset, busy and set-up. Status comes next because it too is
// accepted while busy.
void NandDie::Command(uint8_t c, uint64_t t) {
    Sync();
    ++counters_.commands;
    FinishOtpProgramIfPending(t);

    if (c == kCmdReset) {
        cmdRun_.clear();
        ++counters_.resets;
        // Reset is accepted while busy and replaces the remaining busy time with its own, except
        // on a die that never becomes ready.
        busyUntil_ = (busyUntil_ == kNever) ? kNever : t + (firstReset_ ? timing_.tRstFirst : timing_.tRst);
        needReset_ = false;
        firstReset_ = false;
        setup_ = Setup::kNone;
        out_ = Out::kNone;
        dataInput_ = false;
        pointer_ = 0;
        otp_ = false;
        fail_ = false;
        col_ = 0;
        return;
    }
    // Fed before the checks below, so the run also follows bytes that arrive while the die is
    // busy. The result only suppresses violations; the byte is still handled as an ordinary
    // command.
    const bool entryByte = OtpEntryStep(c);
    if (needReset_) {
        Violate(ViolationKind::kCommandBeforeReset, t, c);
        return;
    }
    if (c == kCmdStatus) {
        // Asking for status in the middle of loading a page gives the page up, so a later 0x10
        // finds no set-up to confirm.
        if (setup_ == Setup::kProgram || setup_ == Setup::kRandomIn)
            Violate(ViolationKind::kProgramAborted, t, c, row_);
        setup_ = Setup::kNone;
        dataInput_ = false;
        out_ = Out::kStatus;
        lane_->status = this;
        return;
    }
    if (Busy(t)) {
        if (!entryByte) Violate(ViolationKind::kCommandWhileBusy, t, c, row_);
        return;
    }
    // These confirms are tested ahead of the abort rule below, because a device's own program
    // confirm may differ from 0x10 and would otherwise discard the loaded page. A zero in either
    // field means the device has no such byte.
    if (otp_) {
        // The device's own confirm bytes end OTP reads and programs.
        if (setup_ == Setup::kRead && g_.otpReadConfirm && c == g_.otpReadConfirm) {
            if (addrCount_ < addrNeeded_) Violate(ViolationKind::kTooFewAddressCycles, t, c);
            else ArrayRead(t);
            setup_ = Setup::kNone;
            return;
        }
        if ((setup_ == Setup::kProgram) && g_.otpProgConfirm && c == g_.otpProgConfirm) {
            if (!dataInput_) Violate(ViolationKind::kTooFewAddressCycles, t, c);
            else ProgramPage(t);
            setup_ = Setup::kNone;
            dataInput_ = false;
            return;
        }
    }
    // Any other command ends an unconfirmed program set-up.
    if ((setup_ == Setup::kProgram || setup_ == Setup::kRandomIn) && c != kCmdProgramConfirm && c != kCmdRandIn) {
        Violate(ViolationKind::kProgramAborted, t, c, row_);
        setup_ = Setup::kNone;
        dataInput_ = false;
    }

    const int colCycles = g_.ColumnCycles();
    const int rowCycles = g_.RowCycles();
    switch (c) {
        case kCmdRead:
        case kCmdReadB:
        case kCmdReadSpare:
            if (c != kCmdRead && !g_.SmallPage()) {
                if (!entryByte) Violate(ViolationKind::kUnknownCommand, t, c);
                return;
            }
            if (c == kCmdReadB && x16_) {
                if (!entryByte) Violate(ViolationKind::kUnknownCommand, t, c);
                return;
            }
            // Selecting the spare area lasts until another pointer command or a reset, while area
            // B is dropped after one completed address.
            pointer_ = c == kCmdRead ? 0 : c == kCmdReadB ? 1 : 2;
            // Back to data output at the current column; address cycles that
            // follow start a new read instead.
            out_ = Out::kData;
            BeginSetup(Setup::kRead, g_.addrCycles);
            return;
        case kCmdReadConfirm:
            // Small-page dies start the read on their last address cycle, so for them this confirm
            // never has a set-up to end.
            if (setup_ != Setup::kRead || g_.SmallPage()) {
                Violate(ViolationKind::kConfirmWithoutSetup, t, c);
                return;
            }
            if (addrCount_ == 0) {
                // 0x00, 0x30 with no address: the page register already holds
                // the page; data output continues where it was.
                out_ = Out::kData;
            } else if (addrCount_ < addrNeeded_) {
                Violate(ViolationKind::kTooFewAddressCycles, t, c);
            } else {
                ArrayRead(t);
            }
            setup_ = Setup::kNone;
            return;
        case kCmdRandOut:
            if (g_.SmallPage()) break;
            BeginSetup(Setup::kRandomOut, colCycles);
            return;
        case kCmdRandOutConfirm:
            if (setup_ != Setup::kRandomOut) {
                Violate(ViolationKind::kConfirmWithoutSetup, t, c);
                return;
            }
            if (addrCount_ < addrNeeded_) {
                Violate(ViolationKind::kTooFewAddressCycles, t, c);
            } else {
                // The column arrives low byte first and counts bus words. On an x16 die the bytes
                // 0x00, 0x04 give column 1024, which is byte 2048 of the register.
                col_ = uint32_t(addr_[0] | (addr_[1] << 8)) * bytesPerCol_;
                if (col_ >= pageBytes_) Violate(ViolationKind::kColumnBeyondPage, t, uint16_t(col_));
                out_ = Out::kData;
            }
            setup_ = Setup::kNone;
            return;
        case kCmdProgram:
            // Register bytes that are never loaded stay 0xFF, and since programming ANDs the
            // register into the page, they leave the stored bits as they were. This is what makes
            // partial page programs work.
            std::fill(reg_.begin(), reg_.end(), uint8_t(0xFF));
            out_ = Out::kNone;
            dataInput_ = false;
            BeginSetup(Setup::kProgram, g_.addrCycles);
            return;
        case kCmdRandIn:
            if (setup_ != Setup::kProgram || !dataInput_ || g_.SmallPage()) {
                Violate(ViolationKind::kConfirmWithoutSetup, t, c);
                return;
            }
            // dataInput_ stays true during this set-up, so a confirm that follows at once still
            // programs what was loaded. Data cycles are refused until the new column is complete.
            BeginSetup(Setup::kRandomIn, colCycles);
            return;
        case kCmdProgramConfirm:
            if (setup_ != Setup::kProgram && setup_ != Setup::kRandomIn) {
                Violate(ViolationKind::kConfirmWithoutSetup, t, c);
                return;
            }
            if (!dataInput_) Violate(ViolationKind::kTooFewAddressCycles, t, c);
            else ProgramPage(t);
            setup_ = Setup::kNone;
            dataInput_ = false;
            return;
        case kCmdErase:
            out_ = Out::kNone;
            BeginSetup(Setup::kErase, rowCycles);
            return;
        case kCmdEraseConfirm:
            if (setup_ != Setup::kErase) {
                Violate(ViolationKind::kConfirmWithoutSetup, t, c);
                return;
            }
            if (addrCount_ < addrNeeded_) Violate(ViolationKind::kTooFewAddressCycles, t, c);
            else EraseBlock(t);
            setup_ = Setup::kNone;
            return;
        case kCmdId:
            // Counted at the command, not per byte read, because an id fault can be limited to the
            // n-th id read and is compared with this number.
            ++counters_.idReads;
            out_ = Out::kNone;
            BeginSetup(Setup::kId, 1);
            return;
        default:
            break;
    }
    if (!entryByte) Violate(ViolationKind::kUnknownCommand, t, c);
}

// ---------------------------------------------------------------------------
// Address cycles.

void NandDie::Address(uint8_t a, uint64_t t) {
    Sync();
    ++counters_.addressCycles;
    // An address cycle between command bytes breaks the OTP entry run, and data cycles that reach
    // the slow path do the same.
    cmdRun_.clear();
    if (!powered_ || needReset_) {
        Violate(ViolationKind::kAddressOutOfSequence, t, a);
        return;
    }
    if (Busy(t)) {
        Violate(ViolationKind::kAddressWhileBusy, t, a, row_);
        return;
    }
    if (setup_ == Setup::kNone) {
        Violate(ViolationKind::kAddressOutOfSequence, t, a);
        return;
    }
    // After the full address the count stays at its limit, so extra cycles are logged and cannot
    // overwrite the latched bytes.
    if (addrCount_ >= addrNeeded_) {
        Violate(ViolationKind::kTooManyAddressCycles, t, a, row_);
        return;
    }
    addr_[addrCount_++] = a;
    if (setup_ == Setup::kRead && addrCount_ == 1) out_ = Out::kNone;  // a new read, not a resume
    if (addrCount_ == addrNeeded_) AddressComplete(t);
}

bool NandDie::DecodeRow(uint32_t raw, uint64_t t, uint32_t* row) {
    uint32_t r = raw;
    // Here the host's row numbers run on across the dies of a socket. With 65536 rows per die, raw
    // row 65541 becomes row 5 of die 1, and a row below the die's base is refused.
    if (g_.absoluteDieRows && !otp_) {
        const uint32_t base = uint32_t(die_) * g_.RowsPerDie();
        if (r < base) {
            Violate(ViolationKind::kRowBeyondDevice, t, 0, raw);
            return false;
        }
        r -= base;
    }
    // With 64 pages per block, raw row 130 names OTP page 2. The die base is not subtracted in
    // this mode.
    if (otp_) {
        // OTP pages are named by the page part of the row; the block part is
        // not decoded.
        r %= g_.pagesPerBlock;
        if (r >= g_.otpPages) {
            Violate(ViolationKind::kRowBeyondDevice, t, 0, raw);
            return false;
        }
    } else if (r >= g_.RowsPerDie()) {
        Violate(ViolationKind::kRowBeyondDevice, t, 0, raw);
        return false;
    }
    *row = r;
    return true;
}

void NandDie::AddressComplete(uint64_t t) {
    const int colCycles = g_.ColumnCycles();
    uint32_t col = 0;
    uint32_t raw = 0;
    switch (setup_) {
        case Setup::kRead:
        case Setup::kProgram: {
            // Both parts arrive low byte first. With two column cycles, the bytes 0x10, 0x02 give
            // column 0x0210, or 528, and the bytes after them build the row from bit 0 again.
            for (int i = 0; i < colCycles; ++i) col |= uint32_t(addr_[i]) << (8 * i);
            for (int i = colCycles; i < addrNeeded_; ++i) raw |= uint32_t(addr_[i]) << (8 * (i - colCycles));
            uint32_t byteCol = col * bytesPerCol_;
            // After 0x01 column 3 means byte 259, and after 0x50 with 512 main bytes it means byte
            // 515.
            if (g_.SmallPage()) {
                // The pointer commands choose the area the column counts in.
                if (pointer_ == 1) byteCol += 256;
                else if (pointer_ == 2) byteCol += g_.mainBytes;
            }
            // The violation is only logged and the operation goes on. The register bounds are
            // checked again when data moves, so a bad column never becomes a pointer.
            if (byteCol >= pageBytes_) Violate(ViolationKind::kColumnBeyondPage, t, uint16_t(col));
            colLatched_ = byteCol;
            uint32_t row = 0;
            const bool rowOk = DecodeRow(raw, t, &row);
            // ~0u marks a row that could not be decoded. The operation still runs its protocol,
            // but a read then yields 0xFF and a program or erase sets the fail bit.
            row_ = rowOk ? row : ~0u;
            if (setup_ == Setup::kRead) {
                // A small-page read starts with its last address cycle, and
                // so does an OTP read of a device without a read confirm.
                const bool autoStart = otp_ ? g_.otpReadConfirm == 0 : g_.SmallPage();
                if (autoStart) {
                    ArrayRead(t);
                    setup_ = Setup::kNone;
                }
            } else {
                col_ = byteCol;
                dataInput_ = true;
                // Without a confirm byte nothing marks the end of the data, so the program waits
                // for CE# to rise or for the next command.
                if (otp_ && !g_.otpProgConfirm) otpProgramPending_ = true;
                OpenDataInput();
            }
            // Small-page pointer B applies to one operation only.
            if (pointer_ == 1) pointer_ = 0;
            return;
        }
        case Setup::kErase:
            for (int i = 0; i < addrNeeded_; ++i) raw |= uint32_t(addr_[i]) << (8 * i);
            {
                uint32_t row = 0;
                row_ = DecodeRow(raw, t, &row) ? row : ~0u;
            }
            return;
        case Setup::kId:
            idAddr_ = addr_[0];
            idIndex_ = 0;
            out_ = Out::kId;
            setup_ = Setup::kNone;
            return;
        case Setup::kRandomOut:
            return;  // waits for 0xE0
        case Setup::kRandomIn:
            col_ = uint32_t(addr_[0] | (addr_[1] << 8)) * bytesPerCol_;
            if (col_ >= pageBytes_) Violate(ViolationKind::kColumnBeyondPage, t, uint16_t(col_));
            // Goes back to the program set-up with its address marked complete, so the row latched
            // earlier still applies and further address cycles count as too many.
            setup_ = Setup::kProgram;
            addrCount_ = addrNeeded_ = g_.addrCycles;
            dataInput_ = true;
            OpenDataInput();
            return;
        case Setup::kNone:
            return;
    }
}

// ---------------------------------------------------------------------------
// Data cycles.

void NandDie::DataInSlow(uint16_t v, uint64_t t) {
    Sync();
    ++counters_.dataIn;
    cmdRun_.clear();
    if (Busy(t)) {
        Violate(ViolationKind::kDataWhileBusy, t, v, row_);
        return;
    }
    // A cycle gets past this test only with a complete program address; a random-input column
    // still being entered does not qualify.
    if (setup_ != Setup::kProgram || !dataInput_ || needReset_) {
        // A device latches data only in data input; outside it the strobe
        // changes nothing.  Devices that need it get one cycle of 0x00FF
        // before the programmer switches sockets: that cycle is part of the
        // protocol.  Any other data there is page data gone astray.
        if (!needReset_ && setup_ != Setup::kProgram && setup_ != Setup::kRandomIn && v == kSocketSwitchWord)
            return;
        Violate(ViolationKind::kDataOutOfSequence, t, v, row_);
        return;
    }
    // Guarantees that the run opened below has room for this value, so DataIn takes its fast path
    // and does not come back here.
    if (col_ + bytesPerCol_ > pageBytes_) {
        Violate(ViolationKind::kColumnBeyondPage, t, v, row_);
        return;
    }
    // The cycle was counted above, and Sync will count it again from the pointer distance, so one
    // count is taken back.
    --counters_.dataIn;
    OpenDataInput();
    DataIn(v, t);
}

uint16_t NandDie::DataOutSlow(uint64_t t) {
    if (outCur_ + 2 <= outEnd_ && outCur_) {  // x16 run
        // Words lie high byte first in the register, matching DataIn: 0xABCD is stored as AB, CD
        // and read back as 0xABCD.
        const uint16_t v = uint16_t((outCur_[0] << 8) | outCur_[1]);
        outCur_ += 2;
        return v;
    }
    Sync();
    ++counters_.dataOut;
    cmdRun_.clear();
    const uint16_t none = x16_ ? 0xFFFF : 0xFF;
    if (out_ == Out::kStatus) return StatusByte(t);
    if (needReset_) {
        Violate(ViolationKind::kDataOutOfSequence, t, 0);
        return none;
    }
    if (Busy(t)) {
        Violate(ViolationKind::kDataWhileBusy, t, 0, row_);
        return none;
    }
    switch (out_) {
        case Out::kData:
            // Reading on past the page register is harmless (the module's
            // passes make one dummy read of the data register); the lines
            // then carry no data.
            if (col_ + bytesPerCol_ > pageBytes_) return none;
            // The run starts at this value, so Sync will count this cycle as well. The cursor is
            // set just past the value returned here.
            --counters_.dataOut;
            outStart_ = reg_.data() + col_;
            if (!x16_) {
                lane_->cur = outStart_ + 1;
                lane_->end = reg_.data() + pageBytes_;
                return *outStart_;
            }
            outCur_ = outStart_ + 2;
            outEnd_ = reg_.data() + pageBytes_;
            return uint16_t((outStart_[0] << 8) | outStart_[1]);
        case Out::kId: {
            uint8_t b = 0x00;
            // Only id address 0x00 reads the configured bytes; another address, or reading past
            // their end, gives 0x00. Faults are applied afterwards, so they can also change those
            // zeros, and the last matching fault wins.
            if (idAddr_ == 0x00 && idIndex_ < g_.id.size()) b = g_.id[idIndex_];
            for (const IdFault& f : faults_.idFaults)
                if (f.byteIndex == int(idIndex_) && (f.onlyRead == 0 || f.onlyRead == counters_.idReads))
                    b = f.value;
            ++idIndex_;
            return b;
        }
        default:
            Violate(ViolationKind::kDataOutOfSequence, t, 0, row_);
            return none;
    }
}

// Copies only while an x8 input run is open and returns how many bytes fitted. Zero sends the
// caller back to single cycles, where the state is checked and a run may open.
size_t NandDie::DataInBulk8(const uint8_t* v, size_t n) {
    if (x16_ || !inCur_) return 0;
    size_t k = std::min(n, size_t(inEnd_ - inCur_));
    std::memcpy(inCur_, v, k);
    inCur_ += k;
    return k;
}

size_t NandDie::DataInBulk16(const uint16_t* v, size_t n) {
    uint8_t* p = inCur_;
    if (!p) return 0;
    size_t k;
    if (!x16_) {
        k = std::min(n, size_t(inEnd_ - p));
        for (size_t i = 0; i < k; ++i) p[i] = uint8_t(v[i]);
        inCur_ = p + k;
    } else {
        // Two register bytes hold one word, so the room left is halved to get cycles.
        k = std::min(n, size_t(inEnd_ - p) / 2);
        for (size_t i = 0; i < k; ++i) {
            p[2 * i] = uint8_t(v[i] >> 8);
            p[2 * i + 1] = uint8_t(v[i]);
        }
        inCur_ = p + 2 * k;
    }
    return k;
}

// Never opens a run itself. The first read after a command has to go through DataOut, which checks
// busy and output mode.
size_t NandDie::DataOutBulk(uint16_t* out, size_t n) {
    size_t k = 0;
    if (lane_->cur) {
        const uint8_t* p = lane_->cur;
        k = std::min(n, size_t(lane_->end - p));
        for (size_t i = 0; i < k; ++i) out[i] = p[i];
        lane_->cur = p + k;
    } else if (outCur_) {
        k = std::min(n, size_t(outEnd_ - outCur_) / 2);
        for (size_t i = 0; i < k; ++i) out[i] = uint16_t((outCur_[2 * i] << 8) | outCur_[2 * i + 1]);
        outCur_ += 2 * k;
    }
    return k;
}

// ---------------------------------------------------------------------------
// Array operations.

bool NandDie::DeviceBlockIs(uint32_t dieBlock, uint32_t deviceBlock) const {
    // Fault lists number blocks across all dies of the device. With 1024 blocks per die, block 5
    // of die 1 is device block 1029; the product is taken in 64 bits so that it cannot wrap.
    return uint64_t(die_) * g_.blocks + dieBlock == deviceBlock;
}

// The register is filled at once, and only busyUntil_ models the delay: data cycles before that
// time are refused.
void NandDie::ArrayRead(uint64_t t) {
    ++counters_.pageReads;
    busyUntil_ = (busyUntil_ == kNever) ? kNever : t + timing_.tR;
    out_ = Out::kData;
    col_ = colLatched_;
    if (row_ == ~0u) {
        std::fill(reg_.begin(), reg_.end(), uint8_t(0xFF));
        return;
    }
    if (otp_) {
        ++counters_.otpReads;
        store_.Copy(otpRows_[row_], reg_.data());
        return;
    }
    store_.Copy(rows_[row_], reg_.data());
    const uint32_t block = row_ / g_.pagesPerBlock, page = row_ % g_.pagesPerBlock;
    // Flips touch only the register copy, so the stored page stays intact and the same error shows
    // on each read. Because they are XORed, two entries for the same bit cancel out. OTP pages
    // return earlier and are not affected.
    for (const BitFlip& f : faults_.bitFlips)
        if (f.page == page && f.byte < pageBytes_ && DeviceBlockIs(block, f.block)) reg_[f.byte] ^= f.bits;
}

void NandDie::StorePage(std::vector<PageId>& rows, uint32_t row, const uint8_t* data) {
    // The new contents are interned before the old id is released, so a page rewritten with the
    // same data does not lose its last reference in between.
    PageId id = store_.Intern(data);
    store_.Unref(rows[row]);
    rows[row] = id;
}

// Programming can only clear bits: the page becomes old AND register.
void NandDie::ProgramPage(uint64_t t) {
    otpProgramPending_ = false;
    // A refused program sets the fail bit but takes no busy time and leaves the array alone.
    if (wpLow_) {
        ++counters_.refusedByWp;
        fail_ = true;
        return;
    }
    if (row_ == ~0u) {
        fail_ = true;
        return;
    }
    busyUntil_ = (busyUntil_ == kNever) ? kNever : t + timing_.tProg;
    std::vector<PageId>& rows = otp_ ? otpRows_ : rows_;
    if (!otp_) {
        const uint32_t block = row_ / g_.pagesPerBlock, page = row_ % g_.pagesPerBlock;
        for (const PageAddr& f : faults_.programFails) {
            // An injected failure still costs tProg, counts as a program and reaches the listener,
            // but nothing is stored.
            if (f.page == page && DeviceBlockIs(block, f.block)) {
                fail_ = true;
                ++counters_.programFails;
                ++counters_.programs;
                if (listener_) listener_->OnProgram(die_);
                return;
            }
        }
    }
    const PageId old = rows[row_];
    const uint8_t* src = reg_.data();
    // An erased page has no cleared bits, so the register can be stored directly. Otherwise the
    // two are combined: old 0xF0 and register 0x3C leave 0x30.
    if (old != PageStore::kErased) {
        store_.Copy(old, scratch_.data());
        for (uint32_t i = 0; i < pageBytes_; ++i) scratch_[i] &= reg_[i];
        src = scratch_.data();
    }
    StorePage(rows, row_, src);
    fail_ = false;
    if (otp_) {
        ++counters_.otpPrograms;
        return;
    }
    ++counters_.programs;
    if (listener_) listener_->OnProgram(die_);
}

void NandDie::FinishOtpProgramIfPending(uint64_t t) {
    if (!otpProgramPending_) return;
    // The set-up is cleared as well, so the command that triggered this is not logged as aborting
    // an unconfirmed program.
    otpProgramPending_ = false;
    if (setup_ == Setup::kProgram && dataInput_) ProgramPage(t);
    setup_ = Setup::kNone;
    dataInput_ = false;
}

void NandDie::EraseBlock(uint64_t t) {
    if (wpLow_) {
        ++counters_.refusedByWp;
        fail_ = true;
        return;
    }
    // OTP pages cannot be erased: in that mode an erase only sets the fail bit.
    if (row_ == ~0u || otp_) {
        fail_ = true;
        return;
    }
    busyUntil_ = (busyUntil_ == kNever) ? kNever : t + timing_.tBers;
    const uint32_t block = row_ / g_.pagesPerBlock;
    ++counters_.erases;
    for (uint32_t b : faults_.eraseFails) {
        // A failed erase takes its time and is reported to the listener, but the block keeps its
        // old pages.
        if (DeviceBlockIs(block, b)) {
            fail_ = true;
            ++counters_.eraseFails;
            if (listener_) listener_->OnErase(die_);
            return;
        }
    }
    const uint32_t first = block * g_.pagesPerBlock;
    // Erasing copies no data: each row gives up its stored page and points to the shared erased
    // id.
    for (uint32_t r = first; r < first + g_.pagesPerBlock; ++r) {
        store_.Unref(rows_[r]);
        rows_[r] = PageStore::kErased;
    }
    // A bad block keeps its mark: the cells that hold it do not erase.
    if (bad_[block]) {
        ++counters_.badBlockErases;
        bad_[block] = false;
        ApplyMark(block, faults_.markValue);
    }
    fail_ = false;
    if (listener_) listener_->OnErase(die_);
}

// ---------------------------------------------------------------------------
// Back door.

void NandDie::PeekPage(uint32_t block, uint32_t page, uint8_t* out) const {
    // Reads the stored contents without bit flips, busy time or counters. The caller must pass a
    // block and page inside the die, as neither is checked.
    store_.Copy(rows_[block * g_.pagesPerBlock + page], out);
}

bool NandDie::PageErased(uint32_t block, uint32_t page) const {
    return rows_[block * g_.pagesPerBlock + page] == PageStore::kErased;
}

// Replaces the page outright instead of ANDing, so it can also set bits back to 1. Write protect,
// program faults and the listener play no part.
void NandDie::PokePage(uint32_t block, uint32_t page, const uint8_t* data) {
    StorePage(rows_, block * g_.pagesPerBlock + page, data);
}

void NandDie::PeekOtpPage(uint32_t page, uint8_t* out) const { store_.Copy(otpRows_[page], out); }

void NandDie::ApplyMark(uint32_t block, uint8_t value) {
    if (block >= g_.blocks) return;
    bad_[block] = true;
    // The mark column counts from the start of the spare area in bus columns. With 2048 main
    // bytes, column 5 is byte 2053 on an x8 die and 2058 on an x16 die.
    const uint32_t at = g_.mainBytes + g_.bbMarkColumn * bytesPerCol_;
    for (uint32_t p : g_.bbMarkPages) {
        if (p >= g_.pagesPerBlock || at + bytesPerCol_ > pageBytes_) continue;
        const uint32_t row = block * g_.pagesPerBlock + p;
        // The mark is ANDed into a copy of the present page, so its other bytes survive. This
        // overwrites scratch_, which ProgramPage also uses.
        store_.Copy(rows_[row], scratch_.data());
        for (uint32_t i = 0; i < bytesPerCol_; ++i) scratch_[at + i] &= value;
        StorePage(rows_, row, scratch_.data());
    }
}

uint64_t NandDie::TableBytes() const {
    // Counts this die's own tables only, not the page contents in the shared store. The bad-block
    // flags are packed one per bit, hence the division by 8.
    return (rows_.capacity() + otpRows_.capacity()) * sizeof(PageId) + reg_.capacity() + scratch_.capacity() +
           bad_.capacity() / 8;
}

}  // namespace sim
