// The PAN boot-area schemes on other page geometries: the boot area is
// found by the main area's bus words per page, so a 16-bit device with
// 4096-byte pages takes the 2048-word row, one with 2048-byte pages has no
// row, and 512-byte pages with 32 pages per block take the 1024-block area.
#include "reloc/RelocFixture.h"
#include "reloc/PanBootArea.h"

namespace reloctest {
namespace {

class PanGeometryJob : public RelocJob {
protected:
    uint32_t Phys(int s, uint32_t logical) const {
        u32 phys[4] = {};
        alg_->Scheme()->BlockNumTranslate(logical, phys);
        return phys[s];
    }
    const PanBootArea* Pan() const { return dynamic_cast<const PanBootArea*>(alg_->Scheme()); }
};

TEST_F(PanGeometryJob, SixteenBitFourKilobytePagesTakeTheTwoThousandWordRow) {
    for (uint32_t id : {0x7Fu, 0xA9u}) {
        SCOPED_TRACE(id);
        if (alg_) Destroy();
        dev_.busWidth = 16;
        dev_.mainBytes = 4096;
        dev_.spareBytes = 128;
        dev_.pagesPerBlock = 64;
        dev_.blocks = 520;
        dev_.maxBad = 40;
        Scheme(id);
        Bad(1, {3, 511});
        Up(4);
        EXPECT_TRUE(host_->failReports().empty());
        ASSERT_NE(Pan(), nullptr);
        EXPECT_EQ(Pan()->BootBlocks(), 512u);
        EXPECT_EQ(Pan()->BootReserve(), 32u);
        EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 480u);
        EXPECT_EQ(Phys(1, 3), 510u);
        EXPECT_EQ(Phys(0, 3), 3u);
        int rc = -1;
        for (bool prog : {true, false}) {
            MustRun([&] { rc = Window(prog, 0, 4, 4); });
            EXPECT_EQ(rc, 0);
        }
        EXPECT_TRUE(Holds(1, 510, 3));
        EXPECT_TRUE(Holds(2, 3, 3));
    }
}

TEST_F(PanGeometryJob, SixteenBitTwoKilobytePagesHaveNoRow) {
    for (uint32_t id : {0x7Fu, 0xA9u}) {
        SCOPED_TRACE(id);
        if (alg_) Destroy();
        dev_.busWidth = 16;
        dev_.mainBytes = 2048;
        dev_.spareBytes = 64;
        dev_.pagesPerBlock = 64;
        dev_.blocks = 600;
        Scheme(id);
        Start(1);
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, 40u);
        EXPECT_EQ(e.text, "Device with these parameters is not found in table");
    }
}

TEST_F(PanGeometryJob, SmallPagesHoldAtMost992ImageBlocks) {
    dev_.busWidth = 8;
    dev_.mainBytes = 512;
    dev_.spareBytes = 16;
    dev_.pagesPerBlock = 32;
    dev_.blocks = 1100;
    dev_.maxBad = 40;
    Scheme(0x7F);
    // The simulated sockets do not hold this geometry's factory marks with
    // the module's device definition: the area and the selection only.
    Start(1);
    MustRun([&] { alg_->Initialize(); });
    ASSERT_NE(Pan(), nullptr);
    EXPECT_EQ(Pan()->BootBlocks(), 1024u);
    EXPECT_EQ(Pan()->BootReserve(), 32u);
    EXPECT_EQ(alg_->Scheme()->NumBlocksProgGet(), 992u);
    for (uint32_t b : {991u, 0u}) EXPECT_TRUE(host_->SectorSelGet(1, b)) << b;
    for (uint32_t b : {992u, 1023u, 1099u}) EXPECT_FALSE(host_->SectorSelGet(1, b)) << b;
}

}  // namespace
}  // namespace reloctest
