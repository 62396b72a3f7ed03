// The test devices and their device definitions.
//
// Each definition is written as a device maker's data sheet gives it and as
// the module's own definition file is written: the parameter record with its
// option words, a TSOP48 pin record, the sector layout (the first and the
// last block, or every sector where an OTP area needs the whole layout), the
// NAND record with geometry, address-cycle style, poll counts and pins, and
// where the device has them the die table and the OTP record.  The simulated
// dies of the same entry are made to answer to exactly these records.
#include "TestDevices.h"

#include <memory>

#include "NandParams.h"

namespace sim {

namespace {

// Values every definition here shares with the module's own.
constexpr uint32_t kAdapter = 583;      // the programmer's NAND socket adapter
constexpr uint32_t kEraseTimeout = 3000;
constexpr uint32_t kProgramTimeout = 500;
constexpr uint32_t kReadTimeout = 300;
constexpr uint32_t kResetTimeout = 500;
constexpr uint16_t kTsopPins = 48;

// Programmer pins (PIN_NAME_E) of the NAND control lines.
constexpr uint32_t kPinWE = 10, kPinRE = 187, kPinALE = 188, kPinCLE = 189, kPinCE = 8, kPinCE2 = 4,
                   kPinWP = 12;

// A TSOP48 ball-out: control pins, supplies, and I/O 0..7 (x8) or 0..15
// (x16) on their package pins; a second CE# on pin 10 for two-die packages.
std::vector<DEVPIN> Tsop48(int busWidth, bool secondCe) {
    std::vector<DEVPIN> pins(kTsopPins, DEVPIN{31, 0});
    auto at = [&](int pin, uint32_t code, uint32_t kind) { pins[size_t(pin - 1)] = DEVPIN{code, kind}; };
    at(8, kPinRE, 1);
    at(9, kPinCE, 1);
    if (secondCe) at(10, kPinCE2, 1);
    at(12, 3, 11);
    at(13, 1, 10);
    at(16, kPinCLE, 1);
    at(17, kPinALE, 1);
    at(18, kPinWE, 1);
    at(19, kPinWP, 1);
    at(36, 1, 10);
    at(37, 3, 11);
    if (busWidth == 16) {
        const int io[16] = {26, 28, 30, 32, 40, 42, 44, 46, 27, 29, 31, 33, 41, 43, 45, 47};
        for (int i = 0; i < 8; ++i) at(io[i], 32u + uint32_t(i), 4);
        for (int i = 8; i < 16; ++i) at(io[i], 0x10060u + uint32_t(i - 8), 4);
    } else {
        const int io[8] = {29, 30, 31, 32, 41, 42, 43, 44};
        for (int i = 0; i < 8; ++i) at(io[i], 32u + uint32_t(i), 4);
    }
    return pins;
}

// The records of one definition, kept for the life of the program (the
// algorithm object points into them).
struct Records {
    DEVPARMS parms{};
    DEVPARMS pristine{};
    std::vector<DEVPIN> pins;
    std::vector<DEVSECTOR> sects;
    StdNandParamsPins nand{};
    NAND_OTP_Info otp{};
    std::vector<NAND_OTP_Entry> otpEntries;
    std::vector<NandDieInfo> dies;
    devdef::DeviceDefinitionSet set{};

    void Seal(const char* name) {
        pristine = parms;
        set.name = name;
        set.parms = &parms;
        set.pins = pins.data();
        set.sects = sects.data();
        set.numSects = uint32_t(sects.size());
        set.nand = &nand;
        set.otp = otpEntries.empty() ? nullptr : &otp;
        if (!otpEntries.empty()) otp.Entries = otpEntries.data();
        set.dies = dies.empty() ? nullptr : dies.data();
        set.use8BitMarks = false;
    }
};

// Block 0 and the last block, counted with spare areas.
std::vector<DEVSECTOR> FirstAndLastBlock(uint32_t blocks, uint32_t blockBytes) {
    return {{0, blockBytes - 1}, {(blocks - 1) * blockBytes, blocks * blockBytes - 1}};
}

StdNandParamsPins Nand(uint32_t blocks, uint32_t pages, uint32_t maxBad, uint32_t mainColumns,
                       uint32_t spareColumns, uint32_t aleStyle) {
    return StdNandParamsPins{
        /*NumBlocks*/ blocks, /*NumUserBlocks*/ blocks, /*PagesPerBlock*/ pages, /*MaxBadBlocks*/ maxBad,
        /*MainColumns*/ mainColumns, /*SpareColumns*/ spareColumns, /*AleStyle*/ aleStyle,
        /*ReadTimeout*/ kReadTimeout, /*ResetTimeout*/ kResetTimeout,
        /*PinWE*/ kPinWE, /*PinOE*/ kPinRE, /*PinALE*/ kPinALE, /*PinCLE*/ kPinCLE, /*PinCE*/ kPinCE, /*PinSE*/ 0,
        /*BBTypeSettingName*/ nullptr, /*BlockOffset*/ 0, /*WaitStatesHi*/ 0, /*WaitStates*/ 0,
    };
}

// Supplies in the host's units: 3.3 V devices, and 1.8 V devices as the
// module's own.
struct Supplies {
    uint16_t a, param, b;
};
constexpr Supplies k3V3 = {330, 800, 330};
constexpr Supplies k1V8 = {185, 800, 175};

DEVPARMS Parms(uint16_t deviceId, uint8_t width, uint32_t deviceSize, uint32_t sectors, Supplies s,
               uint32_t bbMarkOption, uint32_t nandOptions, uint32_t nandOptions2, uint32_t dieOptions) {
    return DEVPARMS{
        /*RecordVersion*/ 1, /*AdapterNumber*/ kAdapter, 100, 0,
        /*MakerId*/ 0xAD, /*DeviceId*/ deviceId, /*DataWidth*/ width, 0,
        /*DeviceSize*/ deviceSize, /*NumSectors*/ sectors, /*NumPins*/ kTsopPins,
        /*SupplyA*/ s.a, /*SupplyParam*/ s.param, /*SupplyB*/ s.b, 0,
        /*EraseTimeout*/ kEraseTimeout, /*ProgramTimeout*/ kProgramTimeout, 3,
        /*BBMarkOption*/ bbMarkOption, /*NandOptions*/ nandOptions, /*NandOptions2*/ nandOptions2,
        /*DieOptions*/ dieOptions,
        {0, 0, 0, 0, 0},
    };
}

// --- the definitions -----------------------------------------------------------

// 128 Mbit x8 small page: 512 + 16 bytes, 32 pages, 1024 blocks, 3 address
// cycles (1 column, 2 row).  One-command reads (0x00 main area, 0x50 spare
// area); the factory mark is spare byte 5 (the default for an 8-bit bus
// without an explicit column) in page 0 or 1.
std::unique_ptr<Records> SmallPage3() {
    auto r = std::make_unique<Records>();
    constexpr uint32_t kBlocks = 1024, kBlockBytes = 32 * 528;
    r->parms = Parms(0x73, 8, kBlocks * kBlockBytes, kBlocks, k3V3, /*BBMarkOption*/ 0, /*NandOptions*/ 0, 0, 0);
    r->pins = Tsop48(8, false);
    r->sects = FirstAndLastBlock(kBlocks, kBlockBytes);
    r->nand = Nand(kBlocks, 32, 20, 512, 16, /*AleStyle*/ 0);
    r->Seal("small-page-3");
    return r;
}

// 512 Mbit x8 small page: as above with 4096 blocks and 4 address cycles
// (1 column, 3 row): blocks from 2048 on need the third row cycle.
std::unique_ptr<Records> SmallPage4() {
    auto r = std::make_unique<Records>();
    constexpr uint32_t kBlocks = 4096, kBlockBytes = 32 * 528;
    r->parms = Parms(0x76, 8, kBlocks * kBlockBytes, kBlocks, k3V3, 0, 0, 0, 0);
    r->pins = Tsop48(8, false);
    r->sects = FirstAndLastBlock(kBlocks, kBlockBytes);
    r->nand = Nand(kBlocks, 32, 80, 512, 16, /*AleStyle*/ 1);
    r->Seal("small-page-4");
    return r;
}

// 128 Mbit x16 small page: 256 + 8 words, 32 pages, 1024 blocks, 3 address
// cycles.  The factory mark is the whole spare word 0 (16-bit bus, no
// explicit column); the module applies its 16-bit small-page mark table.
std::unique_ptr<Records> SmallPageX16() {
    auto r = std::make_unique<Records>();
    constexpr uint32_t kBlocks = 1024, kBlockBytes = 32 * 528;
    r->parms = Parms(0x53, 16, kBlocks * kBlockBytes, kBlocks, k3V3, 0, 0, 0, 0);
    r->pins = Tsop48(16, false);
    r->sects = FirstAndLastBlock(kBlocks, kBlockBytes);
    r->nand = Nand(kBlocks, 32, 20, 256, 8, /*AleStyle*/ 0);
    r->Seal("small-page-x16");
    return r;
}

// 1 Gbit x16 large page: 1024 + 32 words (2048 + 64 bytes), 64 pages, 1024
// blocks, 4 address cycles (2 column, 2 row), reads 0x00 / 0x30.  The
// factory mark is the whole spare word 0 of page 0 or 1.
std::unique_ptr<Records> LargePageX16() {
    auto r = std::make_unique<Records>();
    constexpr uint32_t kBlocks = 1024, kBlockBytes = 64 * 2112;
    r->parms = Parms(0xB1, 16, kBlocks * kBlockBytes, kBlocks, k1V8, 0, /*NandOptions*/ 0x1, 0, 0);
    r->pins = Tsop48(16, false);
    r->sects = FirstAndLastBlock(kBlocks, kBlockBytes);
    r->nand = Nand(kBlocks, 64, 20, 1024, 32, /*AleStyle*/ 2);
    r->Seal("large-page-x16");
    return r;
}

// The same x16 device with a one-byte factory mark: the mark is one byte
// of spare word 2 (the default column for 8-bit marks on a 16-bit bus), and
// the host's job flag 8 says which byte of a bus word the image holds first.
std::unique_ptr<Records> LargePageX16ByteMark() {
    auto r = LargePageX16();
    r->Seal("large-page-x16-byte-mark");
    r->set.use8BitMarks = true;
    return r;
}

// 4 Gbit x8: 4096 + 128 bytes, 64 pages, 2048 blocks, 5 address cycles,
// reads 0x00 / 0x30; mark in spare byte 0 (explicit column) of page 0 or 1.
std::unique_ptr<Records> LargePage4k128() {
    auto r = std::make_unique<Records>();
    constexpr uint32_t kBlocks = 2048, kBlockBytes = 64 * 4224;
    r->parms = Parms(0xD3, 8, kBlocks * kBlockBytes, kBlocks, k3V3, /*BBMarkOption*/ 0x8000, 0x1, 0, 0);
    r->pins = Tsop48(8, false);
    r->sects = FirstAndLastBlock(kBlocks, kBlockBytes);
    r->nand = Nand(kBlocks, 64, 40, 4096, 128, /*AleStyle*/ 5);
    r->Seal("large-page-4k-128");
    return r;
}

// 4 Gbit x8 with 224 spare bytes: 4096 + 224, 64 pages, 2048 blocks, 5
// address cycles.  Reads repeat 0x00 0x30 after the status poll (NandOptions
// bit 4); the factory mark sits in the first or the last page of a block
// (DieOptions bits 6 and 4).
std::unique_ptr<Records> LargePage4k224() {
    auto r = std::make_unique<Records>();
    constexpr uint32_t kBlocks = 2048, kBlockBytes = 64 * 4320;
    r->parms = Parms(0xD3, 8, kBlocks * kBlockBytes, kBlocks, k3V3, 0x8000, /*NandOptions*/ 0x11, 0,
                     /*DieOptions*/ 0x50);
    r->pins = Tsop48(8, false);
    r->sects = FirstAndLastBlock(kBlocks, kBlockBytes);
    r->nand = Nand(kBlocks, 64, 40, 4096, 224, /*AleStyle*/ 5);
    r->Seal("large-page-4k-224");
    return r;
}

// x8 in two dies of the module's kind, one CE# each (pins 8 and 4), cut
// down to 128 blocks a die so that a small image crosses the die boundary:
// 256 blocks, die 0 blocks 0..127, die 1 blocks 128..255, 5 address cycles.
// Each die decodes rows from its own block 0, so block numbers sent to a die
// are relative to its first block (DieOptions bit 12).
std::unique_ptr<Records> TwoDie() {
    auto r = std::make_unique<Records>();
    constexpr uint32_t kDieBlocks = 128, kBlocks = 2 * kDieBlocks, kBlockBytes = 64 * 2112;
    r->parms = Parms(0xAA, 8, kBlocks * kBlockBytes, kBlocks, k1V8, 0x8000, 0x1, 0,
                     /*DieOptions*/ 0x1000 | (1u << 8));
    r->pins = Tsop48(8, true);
    r->sects = FirstAndLastBlock(kBlocks, kBlockBytes);
    r->nand = Nand(kBlocks, 64, 10, 2048, 64, /*AleStyle*/ 5);
    r->dies = {
        NandDieInfo{/*DieDeviceId*/ 0xAA, /*DieCePin*/ kPinCE, /*FirstBlock*/ 0, /*LastBlock*/ kDieBlocks - 1, {}},
        NandDieInfo{0xAA, kPinCE2, kDieBlocks, kBlocks - 1, {}},
    };
    r->Seal("two-die");
    return r;
}

// A small x8 device with a one-time-programmable area: 2048 + 64 bytes, 64
// pages, 128 blocks, 4 address cycles.  The sector layout names every block
// and, behind them, two OTP sectors of one page each (sectors 128 and 129:
// OTP pages 0 and 1 from column 0), entered by 0x29 0x17 0x04 0x19, read
// with the confirm 0x30 and programmed with the confirm 0x10.
std::unique_ptr<Records> Otp() {
    auto r = std::make_unique<Records>();
    constexpr uint32_t kBlocks = 128, kPage = 2112, kBlockBytes = 64 * kPage, kOtpSectors = 2;
    constexpr uint32_t kSectors = kBlocks + kOtpSectors;
    r->parms = Parms(0xA1, 8, kBlocks * kBlockBytes + kOtpSectors * kPage, kSectors, k1V8, 0x8000, 0x1, 0, 0);
    r->pins = Tsop48(8, false);
    for (uint32_t b = 0; b < kBlocks; ++b) r->sects.push_back({b * kBlockBytes, (b + 1) * kBlockBytes - 1});
    for (uint32_t i = 0; i < kOtpSectors; ++i)
        r->sects.push_back({kBlocks * kBlockBytes + i * kPage, kBlocks * kBlockBytes + (i + 1) * kPage - 1});
    r->nand = Nand(kBlocks, 64, 4, 2048, 64, /*AleStyle*/ 4);
    r->otp.NumOtpSectors = kOtpSectors;
    r->otp.NumEntryCmds = 4;
    r->otp.EntryCmds[0] = 0x29;
    r->otp.EntryCmds[1] = 0x17;
    r->otp.EntryCmds[2] = 0x04;
    r->otp.EntryCmds[3] = 0x19;
    r->otp.OtpFlags = 0x3;
    r->otp.ConfirmCmd = 0x30;
    r->otp.ProgConfirmCmd = 0x10;
    r->otpEntries = {
        NAND_OTP_Entry{/*SectorNumber*/ kBlocks, /*Block*/ 0, /*Page*/ 0, /*Column*/ 0},
        NAND_OTP_Entry{kBlocks + 1, 0, 1, 0},
    };
    r->Seal("otp");
    return r;
}

struct Table {
    std::vector<std::unique_ptr<Records>> records;
    std::vector<TestDevice> devices;

    void Add(std::unique_ptr<Records> r, DieGeometry g, std::string summary) {
        TestDevice d;
        d.name = r->set.name;
        d.summary = std::move(summary);
        d.geometry = std::move(g);
        d.definition = &r->set;
        d.pristineParms = &r->pristine;
        devices.push_back(std::move(d));
        records.push_back(std::move(r));
    }

    Table() {
        TestDevice own;
        own.name = "H9DA2GG1GJMMMR";
        own.summary = "the module's own device: x8, 2048 + 64, 64 pages, 2048 blocks, 5 address cycles";
        own.geometry = DieGeometry::Module2GbitX8();
        devices.push_back(own);

        DieGeometry sp3 = DieGeometry::SmallPage512(3, 1024);
        sp3.id = {0xAD, 0x73};
        Add(SmallPage3(), sp3, "x8, 512 + 16, 32 pages, 1024 blocks, 3 address cycles, one-command reads");
        DieGeometry sp4 = DieGeometry::SmallPage512(4, 4096);
        Add(SmallPage4(), sp4, "x8, 512 + 16, 32 pages, 4096 blocks, 4 address cycles, one-command reads");
        DieGeometry sp16 = DieGeometry::SmallPage512(3, 1024, 16);
        sp16.id = {0xAD, 0x53};
        Add(SmallPageX16(), sp16, "x16, 256 + 8 words, 32 pages, 1024 blocks, 3 address cycles, one-command reads");
        Add(LargePageX16(), DieGeometry::LargePage2kX16(1024),
            "x16, 1024 + 32 words, 64 pages, 1024 blocks, 4 address cycles");
        DieGeometry x16b = DieGeometry::LargePage2kX16(1024);
        x16b.bbMarkColumn = 2;
        Add(LargePageX16ByteMark(), x16b,
            "x16, 1024 + 32 words, 64 pages, 1024 blocks, 4 address cycles, one-byte factory mark in spare word 2");
        Add(LargePage4k128(), DieGeometry::LargePage4k(128, 2048),
            "x8, 4096 + 128, 64 pages, 2048 blocks, 5 address cycles");
        DieGeometry lp224 = DieGeometry::LargePage4k(224, 2048);
        lp224.bbMarkPages = {63};
        Add(LargePage4k224(), lp224,
            "x8, 4096 + 224, 64 pages, 2048 blocks, 5 address cycles, factory mark in the last page");
        Add(TwoDie(), DieGeometry::TwoDieX8(128),
            "x8, 2048 + 64, 64 pages, two dies of 128 blocks (CE# pins 8 and 4), 5 address cycles");
        Add(Otp(), DieGeometry::LargePage2kOtp(128, 2),
            "x8, 2048 + 64, 64 pages, 128 blocks, 4 address cycles, two OTP sectors (sectors 128, 129)");
    }
};

const Table& TheTable() {
    static const Table t;
    return t;
}

}  // namespace

const devdef::DeviceDefinitionSet* TestDevice::Select() const {
    if (!definition) return nullptr;
    *definition->parms = *pristineParms;
    return definition;
}

const std::vector<TestDevice>& TestDevices() { return TheTable().devices; }

const TestDevice* FindTestDevice(const std::string& name) {
    const auto& all = TestDevices();
    if (name.empty()) return &all.front();
    for (const auto& d : all)
        if (d.name == name) return &d;
    return nullptr;
}

}  // namespace sim
