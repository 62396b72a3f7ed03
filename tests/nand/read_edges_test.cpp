// Read edges: a stop request before the first block, and the settling wait
// of the OTP read, which only the first OTP sector gets.
#include <cstring>

#include "NandFixture.h"

namespace nandtest {
namespace {

constexpr uint32_t kBlocks = 16;
constexpr uint32_t kPage = 2112;
constexpr uint32_t kBlockBytes = 64 * kPage;
constexpr uint32_t kOtpSectors = 2;
// Sectors 0 to 15 are the ordinary blocks, and the OTP sectors follow them as 16 and 17.
constexpr uint32_t kSectors = kBlocks + kOtpSectors;
// The same bytes go into the definition and into each simulated device; the two must agree for the
// OTP area to be entered.
const uint8_t kEntry[] = {0x29, 0x17, 0x04, 0x19};
const NAND_OTP_Entry kOtpEntries[kOtpSectors] = {{kBlocks, 0, 0, 0}, {kBlocks + 1, 0, 1, 0}};

class ReadEdges : public NandJob {
protected:
    // Builds a small device definition with an OTP area and the matching simulated devices, then
    // powers up. Settings and geometry are filled in before StartWith, which receives the factory
    // for the algorithm object.
    void SetUpOtp() {
        // Working on copies keeps the changes below away from the definition shared with other
        // tests.
        parms_ = devdef::_parms;
        parms_.NumSectors = kSectors;
        np_ = devdef::alg_params;
        np_.NumBlocks = np_.NumUserBlocks = kBlocks;
        np_.MaxBadBlocks = 2;
        // Last is inclusive: sector 1 runs from 135168 to 270335.
        for (uint32_t s = 0; s < kBlocks; ++s) sects_[s] = {s * kBlockBytes, (s + 1) * kBlockBytes - 1};
        // An OTP sector is one page long, not one block. The first begins right after the ordinary
        // blocks at 16 * 135168 = 2162688 and ends at 2164799.
        for (uint32_t i = 0; i < kOtpSectors; ++i)
            sects_[kBlocks + i] = {kBlocks * kBlockBytes + i * kPage, kBlocks * kBlockBytes + (i + 1) * kPage - 1};
        otp_ = NAND_OTP_Info{};
        otp_.NumOtpSectors = kOtpSectors;
        otp_.NumEntryCmds = sizeof kEntry;
        std::memcpy(otp_.EntryCmds, kEntry, sizeof kEntry);
        otp_.OtpFlags = 0x3;
        otp_.ConfirmCmd = 0x30;
        otp_.ProgConfirmCmd = 0x10;
        otp_.Entries = kOtpEntries;
        for (auto& s : cfg_.sockets) {
            s.geometry.blocks = kBlocks;
            s.geometry.otpPages = kOtpSectors;
            s.geometry.otpEntry.assign(kEntry, kEntry + sizeof kEntry);
        }
        // The host's block count includes the OTP sectors; otherwise sectors 16 and 17 would lie
        // outside its range.
        setup_.blocks = kSectors;
        std::vector<uint8_t> img = PatternImage(kBlocks, 7);
        // The pattern covers the 16 blocks; resize appends two zero-filled pages for the OTP
        // sectors.
        img.resize(uint64_t(kBlocks) * kBlockBytes + kOtpSectors * kPage);
        StartWith(
            [this] {
                // The addresses are those of fixture members, which outlive this function, so the
                // object never points at expired locals.
                StdNand* n = StdNand::CreateObj(&parms_, devdef::_pins, sects_, &np_, &otp_, 0, 0, 0, 0, 0, true);
                if (n) n->DevSectorCountSet(kSectors);
                return n;
            },
            img);
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
    }

    // Simulated time a read of the window over sectors [first, first + count) takes.
    uint64_t ReadTime(uint32_t first, uint32_t count) {
        const uint64_t from = sects_[first].First;
        // Last is the final byte of a sector, so one is added to get the end of the window. For
        // sector 16 alone the length is 2112 bytes.
        const uint64_t to = uint64_t(sects_[first + count - 1].Last) + 1;
        std::vector<uint8_t> buf(to - from, 0xEE);
        sim::WindowPlan w;
        w.firstBlock = first;
        w.numBlocks = count;
        w.offset = from;
        w.bytes = w.imageBytes = to - from;
        ImagePageInfo ipi = sim::MakeWindow(w, buf.data(), 0, false);
        // The clock is read after the window is built, so the difference covers the Read call
        // only.
        const uint64_t t0 = board_->NowNs();
        int r = -1;
        MustRun([&] { r = alg_->Read(ipi); });
        EXPECT_EQ(r, 0);
        return board_->NowNs() - t0;
    }

    DEVPARMS parms_;
    StdNandParamsPins np_;
    DEVSECTOR sects_[kSectors];
    NAND_OTP_Info otp_;
};

TEST_F(ReadEdges, OnlyTheFirstOtpSectorWaitsBeforeItsRead) {
    SetUpOtp();
    const uint64_t withoutEntry0 = ReadTime(kBlocks + 1, 1);
    const uint64_t withEntry0 = ReadTime(kBlocks, 1);
    EXPECT_LT(withoutEntry0, 50000000u) << "a read that skips OTP sector 0 does not wait";
    // Simulated time is in nanoseconds: 50000000 is 50 ms and the added 5000000 is 5 ms, so the
    // lower bound is 55 ms.
    EXPECT_GE(withEntry0, 50000000u + 5000000u) << "50 ms before OTP sector 0, 5 ms after its set-up";
    // Each of the two calls reads one single-page sector, which makes two OTP reads per socket.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board_->Counters(s).otpReads, 2u) << "socket " << s;
}

TEST_F(ReadEdges, StopBeforeTheFirstBlockReturnsOneAndStillResets) {
    Start(PatternImage(4));
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    std::vector<uint64_t> resets, reads;
    for (int s = 0; s < 4; ++s) {
        // Powering up may already have reset the devices, so the later checks compare against
        // these starting counts.
        resets.push_back(board_->Counters(s).resets);
        reads.push_back(board_->Counters(s).pageReads);
    }
    // The very next check after this line requests the stop, before a page has been read.
    host_->setup().stopAtSysEvtChk = host_->sysEvtChkCalls() + 1;
    std::vector<uint8_t> out;
    int r = -1;
    MustRun([&] { r = ReadAll(0, 4, out); });
    EXPECT_EQ(r, 1);
    for (int s = 0; s < 4; ++s) {
        // Leaving early must not skip the closing reset: the reset count rises while the page-read
        // count stays put.
        EXPECT_GT(board_->Counters(s).resets, resets[s]) << "socket " << s;
        EXPECT_EQ(board_->Counters(s).pageReads, reads[s]) << "socket " << s;
    }
}

}  // namespace
}  // namespace nandtest
