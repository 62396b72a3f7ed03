// A job on the simulated programmer for the customer skip and boot-structure schemes: a small
// device of chosen geometry in all four sockets, the host over the job's
// settings, and the module's NAND algorithm over a matching device
// definition.  Tests run the host's operations and then look at what each
// device holds and what each socket reported.
#pragma once

#include <gtest/gtest.h>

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

namespace custtest {

// Geometry of the device in the sockets and in the device definition.
struct Device {
    uint32_t blocks = 64;
    uint32_t pagesPerBlock = 8;
    uint32_t mainBytes = 2048;
    uint32_t spareBytes = 64;
    uint32_t maxBad = 4;
    uint32_t markColumn = 0;  // spare column of the factory mark
    uint32_t userBlocks = 0;  // user blocks of the definition; 0: all blocks

    uint32_t PageBytes() const { return mainBytes + spareBytes; }
    uint64_t BlockBytes() const { return uint64_t(PageBytes()) * pagesPerBlock; }
};

class CustJob : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The scheme's unique number and a setting, before Start.
    void Scheme(uint32_t id) { setup_.values["Bad block handling type"] = id; }
    void Set(const std::string& name, uint32_t v) { setup_.values[name] = v; }
    // Factory bad blocks of socket index s.
    void Bad(int s, std::vector<uint32_t> blocks) { cfg_.sockets[s].faults.factoryBadBlocks = std::move(blocks); }

    // Builds board, host and algorithm object for dev_ with this image.
    void Start(std::vector<uint8_t> image);
    // Start, Initialize, PowerUp and Erase; the first exception, if any.
    std::optional<sim::HostJobAbort> Up(std::vector<uint8_t> image);
    // Random main areas, erased spare areas.
    std::vector<uint8_t> Image(uint32_t blocks, uint32_t seed = 7) const;

    std::optional<sim::HostJobAbort> Run(const std::function<void()>& op);
    void MustRun(const std::function<void()>& op);
    // Program / verify the whole image held by the host, in windows.
    int ProgramAll(uint32_t windowBlocks = 4);
    int VerifyAll(uint32_t windowBlocks = 4);
    // Destroys the object; checks that no host memory or arena block is left.
    void Destroy();

    const uint8_t* ImagePage(uint32_t block, uint32_t page) const {
        return host_->image().data() + (uint64_t(block) * dev_.pagesPerBlock + page) * dev_.PageBytes();
    }
    std::vector<uint8_t> DevPage(int s, uint32_t block, uint32_t page) const {
        return board_->ReadPage(s, block, page);
    }
    // Physical block phys of socket s holds logical block `logical` of the image.
    bool Holds(int s, uint32_t phys, uint32_t logical) const;
    bool Erased(int s, uint32_t phys) const;
    bool LogHas(const std::string& text) const;
    bool LogContains(const std::string& part) const;
    // Failure reports of operation 6 (bad blocks) per socket mask.
    bool FailedBadBlocks(uint8_t mask) const;
    int FailReportsOf(uint8_t mask) const;
    BadBlockMgr* Mgr() const { return alg_ ? alg_->Scheme() : nullptr; }

    Device dev_;
    sim::ProgrammerConfig cfg_;
    sim::JobSetup setup_;
    DEVPARMS parms_{};
    StdNandParamsPins np_{};
    std::unique_ptr<sim::Programmer> board_;
    std::unique_ptr<sim::SimHost> host_;
    StdNand* alg_ = nullptr;
};

}  // namespace custtest
