// "Generic MPF NFC BBT ECC" (0xDC) on a 16-bit bus: the table page is built
// in byte order, every byte pair is exchanged, and only then are the sector
// codes computed and stored (unexchanged); the next job exchanges the pairs
// of the page it reads back before it looks for the signature.  The devices
// are the x16 test device cut down to 64 blocks of 8 pages (1024 + 32 words).
#include "bbt/BbtFixture.h"

#include "TestDevices.h"

namespace bbttest {
namespace {

class Imx35X16Job : public BbtJob {
protected:
    void SetUp() override {
        BbtJob::SetUp();
        dev_ = sim::FindTestDevice("large-page-x16");
        ASSERT_NE(dev_, nullptr);
        ASSERT_NE(dev_->definition, nullptr);
        for (auto& s : cfg_.sockets) {
            s.geometry = dev_->geometry;
            s.geometry.blocks = kBlocks;
            s.geometry.pagesPerBlock = kPages;
        }
        Scheme(0xDC);
        Part(1, 0, 47, 40);
        Part(2, 48, 63, 4);
        Unused(3);
    }

    // As BbtJob::Up, over the x16 definition.
    void UpX16() {
        const devdef::DeviceDefinitionSet* def = dev_->definition;
        parms_ = *def->parms;
        parms_.NumSectors = kBlocks;
        parms_.DeviceSize = kBlocks * kPages * kPageBytes;
        np_ = *def->nand;
        np_.NumBlocks = np_.NumUserBlocks = kBlocks;
        np_.PagesPerBlock = kPages;
        np_.MaxBadBlocks = 8;
        if (!board_) {
            board_ = std::make_unique<sim::Programmer>(cfg_);
            hw::BusAttach(board_.get());
        }
        host_ = std::make_unique<sim::SimHost>(*board_, setup_, image_);
        alg_ = StdNand::CreateObj(&parms_, def->pins, nullptr, &np_, 0, 0, 0, 0, 0, false);
        ASSERT_NE(alg_, nullptr);
        static_cast<FlashAlg*>(alg_)->ProgApiPtrSet(host_.get());
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        MustRun([&] { alg_->Erase(); });
    }

    // The table page as the devices must hold it: built in byte order (with
    // the empty table's sector-0 code at 519..527, where the writer checks
    // its code routine), the pairs exchanged over the whole page, so that
    // the first byte of that code lands in byte 518, then both sector codes
    // of the exchanged bytes (independent reference).
    static std::vector<uint8_t> Table(const std::vector<uint32_t>& bad, bool mirror) {
        std::vector<uint8_t> p(kPageBytes, 0xFF);
        std::memcpy(&p[512], mirror ? "1tbB" : "Bbt0", 4);
        p[516] = 0x01;
        RefNfcRs(&p[0], &p[519]);
        for (uint32_t b : bad) p[b / 4] &= uint8_t(~(3u << (2 * (b % 4))));
        for (size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
        RefNfcRs(&p[0], &p[519]);
        RefNfcRs(&p[528], &p[1047]);
        return p;
    }

    const sim::TestDevice* dev_ = nullptr;
};

TEST_F(Imx35X16Job, TablesExchangedBeforeCodingAndReadBack) {
    Bad(1, {5});
    Bad(2, {63});
    UpX16();
    EXPECT_TRUE(host_->failReports().empty());
    ProgramVerify();
    struct Where {
        int s;
        uint32_t main, mirror;
        std::vector<uint32_t> bad;
    };
    for (const Where& w : {Where{0, 63, 62, {}}, Where{1, 63, 62, {5}}, Where{2, 62, 61, {63}}}) {
        EXPECT_EQ(DevPage(w.s, w.main, 0), Table(w.bad, false)) << "socket " << w.s;
        EXPECT_EQ(DevPage(w.s, w.mirror, 0), Table(w.bad, true)) << "socket " << w.s;
    }
    // Byte 1 (blocks 4..7, block 5 bad) sits at byte 0 after the exchange;
    // the signature reads "bB0t" on the device.
    const auto p1 = DevPage(1, 63, 0);
    EXPECT_EQ(p1[0], 0xF3);
    EXPECT_EQ(p1[1], 0xFF);
    EXPECT_EQ(std::vector<uint8_t>(&p1[512], &p1[519]), (std::vector<uint8_t>{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xC8}));
    EXPECT_EQ(board_->TotalViolations(), 0u);

    // The next job finds every socket's table and takes its bad blocks.
    MustRun([&] { alg_->PowerDown(); });
    Destroy();
    UpX16();
    EXPECT_TRUE(LogHas("BB-Signature found in device: 4  block: 63  index: 3"));
    EXPECT_TRUE(LogHas("BB-Signature found in device: 2  block: 62  index: 2"));
    EXPECT_EQ(Listed(0), std::vector<uint32_t>{});
    EXPECT_EQ(Listed(1), std::vector<uint32_t>{5});
    EXPECT_EQ(Listed(2), std::vector<uint32_t>{63});
    EXPECT_EQ(Listed(3), std::vector<uint32_t>{});
    EXPECT_TRUE(host_->failReports().empty());
}

}  // namespace
}  // namespace bbttest
