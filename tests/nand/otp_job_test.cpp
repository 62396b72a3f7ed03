// The one-time-programmable area on a device definition that has one: a
// 16-block device whose sector layout carries two OTP sectors of one page
// each behind the blocks, reached by a four-byte entry sequence.  Program,
// verify, read and blank check of the OTP sectors, after the main pass, on
// the processor-driven and on the accelerated FPGA.
#include <cstring>

#include "NandFixture.h"

namespace nandtest {
namespace {

using Op = AlgorithmTypes::DEV_OP_E;

constexpr uint32_t kBlocks = 16;
constexpr uint32_t kPage = 2112;
constexpr uint32_t kBlockBytes = 64 * kPage;
constexpr uint32_t kOtpSectors = 2;
constexpr uint32_t kSectors = kBlocks + kOtpSectors;
const uint8_t kEntry[] = {0x29, 0x17, 0x04, 0x19};

// OTP sector 0 is OTP page 0, sector 1 OTP page 1 from column 0.
const NAND_OTP_Entry kOtpEntries[kOtpSectors] = {{kBlocks, 0, 0, 0}, {kBlocks + 1, 0, 1, 0}};

class OtpJob : public NandJob, public ::testing::WithParamInterface<sim::FpgaConfig> {
protected:
    void SetUp() override {
        NandJob::SetUp();
        parms_ = devdef::_parms;
        parms_.NumSectors = kSectors;
        np_ = devdef::alg_params;
        np_.NumBlocks = np_.NumUserBlocks = kBlocks;
        np_.MaxBadBlocks = 2;
        for (uint32_t s = 0; s < kBlocks; ++s) sects_[s] = {s * kBlockBytes, (s + 1) * kBlockBytes - 1};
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
        cfg_.fpga = GetParam();
        for (auto& s : cfg_.sockets) {
            s.geometry.blocks = kBlocks;
            s.geometry.otpPages = kOtpSectors;
            s.geometry.otpEntry.assign(kEntry, kEntry + sizeof kEntry);
        }
        setup_.blocks = kSectors;
    }

    // The image: the blocks, then one page per OTP sector.
    std::vector<uint8_t> Image() const {
        std::vector<uint8_t> img = PatternImage(kBlocks, 7);
        img.resize(uint64_t(kBlocks) * kBlockBytes + kOtpSectors * kPage);
        for (uint32_t i = 0; i < kOtpSectors * kPage; ++i) img[kBlocks * kBlockBytes + i] = uint8_t(0xA0 ^ i ^ (i >> 8));
        return img;
    }

    void Go() {
        StartWith(
            [this] {
                StdNand* n = StdNand::CreateObj(&parms_, devdef::_pins, sects_, &np_, &otp_, 0, 0, 0, 0, 0, true);
                if (n) n->DevSectorCountSet(kSectors);
                return n;
            },
            Image());
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
    }

    // A window from sector `first` over `count` sectors of the image (OTP
    // sectors are one page each) in a buffer of its own.
    ImagePageInfo Window(uint32_t first, uint32_t count, std::vector<uint8_t>& buf) const {
        const uint64_t from = sects_[first].First;
        const uint64_t to = uint64_t(sects_[first + count - 1].Last) + 1;
        buf.assign(host_->image().begin() + long(from), host_->image().begin() + long(to));
        sim::WindowPlan w;
        w.firstBlock = first;
        w.numBlocks = count;
        w.offset = from;
        w.bytes = w.imageBytes = to - from;
        return sim::MakeWindow(w, buf.data(), 0, false);
    }
    int Call(int (StdNand::*op)(ImagePageInfo&), uint32_t first, uint32_t count, std::vector<uint8_t>* out = nullptr) {
        std::vector<uint8_t> buf;
        ImagePageInfo ipi = Window(first, count, buf);
        int r = -1;
        MustRun([&] { r = (alg_->*op)(ipi); });
        if (out) *out = buf;
        return r;
    }
    const uint8_t* OtpImage(uint32_t i) const { return host_->image().data() + kBlocks * kBlockBytes + i * kPage; }
    uint64_t OtpPrograms(int s) const { return board_->Counters(s).otpPrograms; }

    DEVPARMS parms_;
    StdNandParamsPins np_;
    DEVSECTOR sects_[kSectors];
    NAND_OTP_Info otp_;
};

TEST_P(OtpJob, ProgramVerifyReadAndBlankCheckTheOtpSectors) {
    Go();
    MustRun([&] { EXPECT_EQ(alg_->Erase(), 0); });
    MustRun([&] { EXPECT_EQ(alg_->BlankCheck(), 0); });

    // A window without OTP sectors programs none.
    EXPECT_EQ(Call(&StdNand::Program, 0, 12), 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(OtpPrograms(s), 0u);
    EXPECT_EQ(Call(&StdNand::Program, 12, 6), 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(OtpPrograms(s), 2u) << "socket " << s;
    EXPECT_EQ(Call(&StdNand::Verify, 0, 12), 0);
    EXPECT_EQ(Call(&StdNand::Verify, 12, 6), 0);
    EXPECT_TRUE(host_->failReports().empty());

    for (int s = 0; s < 4; ++s) {
        host_->setReadSocket(s);
        std::vector<uint8_t> got;
        std::vector<uint8_t> buf;
        ImagePageInfo ipi = Window(12, 6, buf);
        std::memset(buf.data(), 0xEE, buf.size());
        int r = -1;
        MustRun([&] { r = alg_->Read(ipi); });
        EXPECT_EQ(r, 0);
        for (uint32_t i = 0; i < kOtpSectors; ++i)
            EXPECT_EQ(std::memcmp(buf.data() + 4 * kBlockBytes + i * kPage, OtpImage(i), kPage), 0)
                << "socket " << s << " OTP sector " << i;
        EXPECT_EQ(std::memcmp(buf.data(), host_->image().data() + 12 * kBlockBytes, kBlockBytes), 0);
    }
    EXPECT_EQ(board_->TotalViolations(), 0u);
}

TEST_P(OtpJob, VerifyReportsTheFirstDifferingWordOfTheOtpSector) {
    Go();
    MustRun([&] { alg_->Erase(); });
    EXPECT_EQ(Call(&StdNand::Program, 12, 6), 0);
    std::vector<uint8_t> buf;
    ImagePageInfo ipi = Window(12, 6, buf);
    buf[4 * kBlockBytes + kPage + 10] ^= 0x01;  // OTP sector 1 (page 1), word 10
    int r = -1;
    MustRun([&] { r = alg_->Verify(ipi); });
    EXPECT_EQ(r, 11) << "no socket is left";
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_VERIFY, 0xF, (0u << 12 | 1u) + 10u));
}

// Both OTP sectors programmed, then only OTP sector 1 left in the program
// range: the blank check's main pass has no block to check, its OTP pass
// checks sector 1, and sector 0 too when forced; the first programmed word
// is reported.
TEST_P(OtpJob, BlankCheckCoversTheSelectedOtpSectors) {
    Go();
    MustRun([&] { alg_->Erase(); });
    EXPECT_EQ(Call(&StdNand::Program, 12, 6), 0);
    for (uint32_t b = 0; b <= kBlocks; ++b) host_->SectorSelSet(1, b, false);
    int r = -1;
    MustRun([&] { r = alg_->BlankCheck(); });
    EXPECT_EQ(r, 3);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_BLANKCHECK, 0xF, (0u << 12 | 1u) + 0u)) << "OTP page 1, word 0";
}

TEST_P(OtpJob, ForcedBlankCheckAlsoCoversOtpSectorsOutsideTheRange) {
    setup_.values["Force OTP Blank Check"] = 1;
    Go();
    MustRun([&] { alg_->Erase(); });
    EXPECT_EQ(Call(&StdNand::Program, 12, 6), 0);
    for (uint32_t b = 0; b <= kBlocks; ++b) host_->SectorSelSet(1, b, false);
    int r = -1;
    MustRun([&] { r = alg_->BlankCheck(); });
    EXPECT_EQ(r, 3);
    ASSERT_EQ(host_->failReports().size(), 1u);
    EXPECT_TRUE(HasReport(*host_, Op::DEV_OP_BLANKCHECK, 0xF, 0u)) << "OTP page 0, word 0";
}

TEST_P(OtpJob, OnlySelectedOtpSectorsAreProgrammed) {
    SelectOnly(1, kBlocks + 1, 1);
    Go();
    MustRun([&] { alg_->Erase(); });
    EXPECT_EQ(Call(&StdNand::Program, 12, 6), 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(OtpPrograms(s), 1u) << "socket " << s;
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(board_->PageErased(s, 12, 0)) << "blocks out of range stay erased";
}

INSTANTIATE_TEST_SUITE_P(Fpgas, OtpJob, ::testing::Values(sim::FpgaConfig::Standard(), sim::FpgaConfig::Accelerated()),
                         [](const ::testing::TestParamInfo<sim::FpgaConfig>& i) {
                             return i.param.IsAccelerated() ? std::string("Accelerated") : std::string("Standard");
                         });

}  // namespace
}  // namespace nandtest
