// Jobs of the on-device bad-block-table schemes on the simulated programmer:
// a small device (64 blocks of 8 pages of 2048 + 64 bytes) in all four
// sockets, the host over the job's settings and the module's algorithm over
// a matching device definition.  Reboot() ends the job and starts a new one
// on the same devices, so that a table written by one job is read back at
// the next power-up.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceDefinition.h"
#include "JobRunner.h"
#include "LM_Phapi.h"
#include "LoadModule.h"
#include "NandParams.h"
#include "SimHost.h"
#include "hw/Programmer.h"
#include "os/OseHost.h"
#include "stdnand.h"

namespace bbttest {

constexpr uint32_t kBlocks = 64;
constexpr uint32_t kPages = 8;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kUnused = 0xFFFFFFFFu;

class BbtJob : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Scheme(uint32_t id) { setup_.values["Bad block handling type"] = id; }
    void Set(const std::string& name, uint32_t v) { setup_.values[name] = v; }
    void Part(uint32_t n, uint32_t start, uint32_t end, uint32_t length);
    void Unused(uint32_t from);  // partitions from..16 unused
    void Bad(int s, std::vector<uint32_t> blocks) { cfg_.sockets[s].faults.factoryBadBlocks = std::move(blocks); }

    // Board (first time only), host and algorithm; then Initialize.
    std::optional<sim::HostJobAbort> Init();
    // Init, PowerUp, Erase: must not raise.
    void Up();
    // Program and verify the whole image; both must answer 0.
    void ProgramVerify();
    // PowerDown, destroy, and a new job (same settings unless changed) on
    // the same devices, up to the erase.
    void Reboot();

    std::optional<sim::HostJobAbort> Run(const std::function<void()>& op);
    void MustRun(const std::function<void()>& op);
    void Destroy();

    const uint8_t* ImagePage(uint32_t block, uint32_t page) const {
        return image_.data() + (uint64_t(block) * kPages + page) * kPageBytes;
    }
    std::vector<uint8_t> DevPage(int s, uint32_t block, uint32_t page) const { return board_->ReadPage(s, block, page); }
    bool Holds(int s, uint32_t phys, uint32_t logical, uint32_t fromPage = 0) const;
    bool Erased(int s, uint32_t phys, uint32_t fromPage = 0) const;
    bool Selected(int range, uint32_t b) const { return host_->SectorSelGet(range, b); }
    bool LogHas(const std::string& text) const;
    bool LogContains(const std::string& part) const;
    size_t LogCount(const std::string& text) const;
    bool DebugHas(const std::string& text) const;
    int Reports(uint8_t mask, uint32_t address, uint16_t data) const;
    BadBlockMgr* Mgr() const { return alg_ ? alg_->Scheme() : nullptr; }
    std::vector<uint32_t> Listed(int s) const;

    sim::ProgrammerConfig cfg_;
    sim::JobSetup setup_;
    DEVPARMS parms_{};
    StdNandParamsPins np_{};
    std::vector<uint8_t> image_;
    std::unique_ptr<sim::Programmer> board_;
    std::unique_ptr<sim::SimHost> host_;
    StdNand* alg_ = nullptr;
};

// Independent references of the two table codes, written from their
// definitions (bit by bit, no tables).
// The i.MX controller Reed-Solomon code of 519 bytes: GF(2^9), x^9+x^4+1,
// roots alpha^1..alpha^8, inverted LSB-first 9-bit symbols, packed inverted.
void RefNfcRs(const uint8_t* data519, uint8_t* ecc9);
// The four-byte MECC Hamming code of 512 bytes.
void RefMecc(const uint8_t* data512, uint8_t* ecc4);
// An empty (all 0xFF) table page of the small device with header, bitmap
// for the bad blocks, and both sector codes.
std::vector<uint8_t> RefTablePage(const std::vector<uint32_t>& bad, bool mirror, bool mecc);

}  // namespace bbttest
