// Jobs on the test devices, run by the job runner exactly as nandprog runs
// them (`device = "..."` picks the simulated dies and the module's
// definition), and what each device holds afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "JobRunner.h"
#include "JobSpec.h"
#include "TestDevices.h"
#include "hw/Programmer.h"

namespace devtest {

// A device a test runs on: the table entry and the host's record of it.
struct Device {
    const sim::TestDevice* dev = nullptr;
    sim::Geometry host;

    explicit Device(const std::string& name);
    const sim::DieGeometry& dies() const { return dev->geometry; }
    uint32_t wordBytes() const { return uint32_t(dies().busWidth / 8); }
    // Bytes of the factory mark: the mark column's bus word in the spare area.
    uint32_t markByte() const { return host.mainBytes + dies().bbMarkColumn * wordBytes(); }
    bool isMarkByte(uint32_t byteInPage) const {
        return byteInPage >= markByte() && byteInPage < markByte() + wordBytes();
    }
};

// An image of `sectors` sectors in which every byte tells where it belongs:
// main byte i of page p of sector s is (s * 13 + p * 5 + i + 1) & 0xFF,
// spare byte j is 0x40 + ((s * 3 + p + j) & 0x3F); no byte is 0xFF except
// the factory-mark bytes, which stay erased.
std::vector<uint8_t> MarkedImage(const Device& d, uint32_t sectors);

// The physical block of logical block l on a device with these bad blocks.
uint32_t LthGoodBlock(const std::vector<uint32_t>& bad, uint32_t l);

// What a device must hold, block by block below `blocks`, after an erase
// and a Skip Bad Blocks program of `image` in which the blocks of
// `notProgrammed` (logical) took no part: logical block l at the l-th good
// block, each factory bad block as the factory left it (the mark value at
// the mark bytes of its mark pages, all else erased), every other block
// erased.  Answers the first few differences ("" when none).
std::string SkipLayoutDiff(const sim::Programmer& p, int socket, const Device& d, const std::vector<uint32_t>& bad,
                           const std::vector<uint8_t>& image, uint32_t blocks,
                           const std::vector<uint32_t>& notProgrammed = {}, uint8_t markValue = 0x00);

// The event-log line of a socket's bad-block list ("Skt%d bad blocks= < %d> %d, ...").
std::string BadBlockLine(int socketIndex, const std::vector<uint32_t>& bad);

bool LogHas(const std::vector<std::string>& log, const std::string& line);

class DeviceJob : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the image into the scratch directory; answers its path.
    std::string WriteImage(const std::vector<uint8_t>& image, const std::string& name = "image.bin");
    // Parses and prepares a job given as text (image paths relative to the
    // scratch directory); a test may change the prepared job (the simulated
    // dies) before running it.
    sim::PreparedJob Prepare(const std::string& text);
    sim::JobResult Run(sim::PreparedJob& job, std::function<void(const sim::Programmer&)> inspect = {});
    sim::JobResult RunText(const std::string& text, std::function<void(const sim::Programmer&)> inspect = {});

    static const sim::OperationResult* Find(const sim::JobResult& r, const std::string& name);
    // Operations, failures, exceptions, violations and the event log, for
    // failure messages.
    static std::string Describe(const sim::JobResult& r);
    // Every operation ran and answered success, every socket passed, the
    // module left nothing behind and no device saw a protocol violation.
    static ::testing::AssertionResult Clean(const sim::JobResult& r);

    std::string dir_;
};

}  // namespace devtest
