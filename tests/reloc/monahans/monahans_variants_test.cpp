// The variants of the Monahans relocation table: the spare-area code of the
// table page, the on-chip ECC expectation, the boot-ROM reserve and the
// skip scheme of the family.
#include "reloc/RelocFixture.h"

#include "ecc/Bch16Ecc.h"
#include "ecc/SmEcc256.h"

namespace reloctest {
namespace {

// Each test sets the scheme and its settings first, then starts the job, and reads back page 63 of
// block 0, where the table lies. These are plain TEST_F cases, so a test that loops over buses has
// to rebuild the fixture itself between rounds.
class VariantJob : public RelocJob {
protected:
    // A reserve of 4 on the fixture's 32 blocks leaves image blocks 0 .. 27, hence Up(28) in the
    // tests that use this.
    void Mon(uint32_t id, int bus) {
        dev_.busWidth = bus;
        Scheme(id);
        Set("MON: Number of Reserved blocks", 4);
        Set("Spare area", 1);
    }
    // The 30 check bytes reversed at spare 32 .. 61 of the layout.
    static Bytes Reversed(const uint8_t* data) {
        uint8_t c[30];
        ecc::CalBootRomEcc(data, c);
        return Bytes(std::rbegin(c), std::rend(c));
    }
};

TEST_F(VariantJob, BchEccOverTheLayoutOnBothBuses) {
    for (int bus : {8, 16}) {
        SCOPED_TRACE(bus);
        Mon(0xF8, bus);
        Bad(0, {2});
        Up(28);
        ProgramVerify();
        for (int s = 0; s < 4; ++s) {
            const Bytes t = Layout(s, 0, 63);
            // The expected code comes from the page read back, not from the image: socket 0's
            // table differs from the others', so its code must cover its own table bytes.
            EXPECT_EQ(Sub(t, 2048 + 32, 30), Reversed(t.data())) << s;
            EXPECT_EQ(Sub(t, 2048 + 62, 2), Sub(ImageLayout(0, 63), 2048 + 62, 2));
        }
        // One entry, low byte first: block 2 went to 31, the top good block of the reserve.
        EXPECT_EQ(Sub(Layout(0, 0, 63), 0, 8), (Bytes{0x4E, 0x52, 1, 0, 2, 0, 31, 0}));
        // The destructor's debug line can only be looked for once the scheme is gone; the fixture
        // is then set up afresh for the next bus width.
        Destroy();
        EXPECT_TRUE(DebugHas("BBMgr_Monahans: dtor"));
        TearDown();
        SetUp();
    }
}

TEST_F(VariantJob, BootRomOn16BitComputesOverTheBufferOrder) {
    dev_.busWidth = 16;
    Scheme(0xE1);
    Set("RBA area: Number of blocks", 4);
    Up(28);
    ProgramVerify();
    const Bytes buf = Page(0, 0, 63);  // page-buffer order, each word high byte first
    // The code is taken over the page buffer but compared in the layout, unlike scheme 0xF8, where
    // both sides use the layout. No "Spare area" setting is made for 0xE1 here.
    EXPECT_EQ(Sub(Layout(0, 0, 63), 2048 + 32, 30), Reversed(buf.data()));
    // Pages below the table are always the image.
    EXPECT_EQ(Page(0, 0, 50), ImagePage(0, 50));
}

TEST_F(VariantJob, BootRomUpwardReserveFromTheRbaStart) {
    Scheme(0xE1);
    Set("RBA area: Number of blocks", 4);
    Set("RBA area: Start block", 24);
    // With 0 the reserve is used from its start upwards, so socket 2's block 7 gets 24; downwards
    // it would get 27.
    Set("Reserved block direction", 0);
    Bad(1, {5, 24});
    Bad(2, {7});
    Up(24);
    ProgramVerify();
    // E = 28, E - R = 24: 5 -> 25 (24 is bad), 24 itself gets FF FF.
    EXPECT_TRUE(Holds(1, 25, 5));
    EXPECT_TRUE(Holds(2, 24, 7));
    EXPECT_EQ(Sub(Layout(1, 0, 63), 0, 12), (Bytes{0x4E, 0x52, 2, 0, 5, 0, 25, 0, 24, 0, 0xFF, 0xFF}));
    const Bytes t = Layout(2, 0, 63);
    EXPECT_EQ(Sub(t, 2048 + 32, 30), Reversed(t.data()));
}

TEST_F(VariantJob, BootRomDownwardReserveEndsAboveTheRbaStart) {
    // S = 20, R = 4: E = 24, replacements from 23 downwards; the deselected
    // blocks are still the device's top four.
    Scheme(0xE1);
    Set("RBA area: Number of blocks", 4);
    Set("RBA area: Start block", 20);
    Bad(1, {5});
    Bad(2, {3, 22});
    Up(20);
    ProgramVerify();
    EXPECT_TRUE(Holds(1, 23, 5));
    // 3 -> 23; 22 (at or above E - R = 20) is stepped over and gets FF FF.
    EXPECT_TRUE(Holds(2, 23, 3));
    EXPECT_EQ(Sub(Layout(1, 0, 63), 0, 8), (Bytes{0x4E, 0x52, 1, 0, 5, 0, 23, 0}));
    EXPECT_EQ(Sub(Layout(2, 0, 63), 0, 12), (Bytes{0x4E, 0x52, 2, 0, 3, 0, 23, 0, 22, 0, 0xFF, 0xFF}));
    // Socket 0 has no bad blocks, so its four entries, bytes 4 .. 19, stay erased.
    EXPECT_TRUE(AllFF(Layout(0, 0, 63), 4, 4 + 4 * 4));
    for (uint32_t b = 0; b < 32; ++b) EXPECT_EQ(host_->SectorSelGet(1, b), b < 28) << b;
    const Bytes t = Layout(2, 0, 63);
    EXPECT_EQ(Sub(t, 2048 + 32, 30), Reversed(t.data()));
    EXPECT_EQ(Sub(t, 2048 + 62, 2), Sub(ImageLayout(0, 63), 2048 + 62, 2));
}

TEST_F(VariantJob, BootRomUpwardStartTooHighIsRefused) {
    Scheme(0xE1);
    Set("RBA area: Number of blocks", 4);
    Set("RBA area: Start block", 30);
    // Upwards from 30, four blocks would be 30 .. 33, beyond the last block 31.
    Set("Reserved block direction", 0);
    Start(1);
    auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "the value of 'RBA area: Start block' is over range!");
}

TEST_F(VariantJob, InternalEccLeavesTheDeviceCodeBytesErased) {
    Mon(0xE6, 8);
    Up(28);
    ProgramVerify();
    BadBlockMgr* m = alg_->Scheme();
    EXPECT_EQ(m->QueryExpOnChipECCState(0), 15);
    EXPECT_EQ(m->QueryExpOnChipECCState(27), 15);
    const Bytes t = Layout(0, 0, 63);
    const Bytes img = ImageLayout(0, 63);
    // In each 16-byte spare group the first 8 bytes are the image's and the last 8 stay FF; for i
    // = 1 that is spare 16 .. 23 and 24 .. 31.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Sub(t, 2048 + 16 * i, 8), Sub(img, 2048 + 16 * i, 8));
        EXPECT_TRUE(AllFF(t, 2048 + 16 * i + 8, 2048 + 16 * i + 16)) << i;
    }
}

TEST_F(VariantJob, InternalEccV2FirstBlocksWithoutDeviceEcc) {
    Mon(0xE9, 8);
    Up(28);
    BadBlockMgr* m = alg_->Scheme();
    // With no "OMAP ECC Block Cnt" set, block 0 alone differs from block 1 here, and its table
    // page carries the 6-byte code at spare 40.
    EXPECT_EQ(m->QueryExpOnChipECCState(0), 0);
    EXPECT_EQ(m->QueryExpOnChipECCState(1), 15);
    ProgramVerify();
    const Bytes t = Layout(0, 0, 63);
    EXPECT_EQ(Sub(t, 2048 + 40, 6), RefEcc6(t.data()));
}

TEST_F(VariantJob, InternalEccV2ZeroBlocksGivesTheErasedGroups) {
    Mon(0xE9, 8);
    // An explicit 0 is not the same as leaving the setting out: block 0 now reports 15 like the
    // rest, and its table page has erased bytes where the device's code goes.
    Set("OMAP ECC Block Cnt", 0);
    Up(28);
    EXPECT_EQ(alg_->Scheme()->QueryExpOnChipECCState(0), 15);
    ProgramVerify();
    EXPECT_TRUE(AllFF(Layout(0, 0, 63), 2048 + 8, 2048 + 16));
}

TEST_F(VariantJob, AtmelEccOfTheHalvesWithPairsExchanged) {
    for (int bus : {8, 16}) {
        for (uint32_t swap : {0u, 1u}) {
            SCOPED_TRACE(bus * 10 + int(swap));
            Mon(0xC9, bus);
            Set("ECC Byte Swap Enable", swap);
            Up(28);
            ProgramVerify();
            const Bytes t = Layout(0, 0, 63);
            for (int i = 0; i < 4; ++i) {
                Bytes want;
                for (int h = 0; h < 2; ++h) {
                    // The half of the buffer with its pairs exchanged: on an
                    // 8-bit device the layout's pairs, on a 16-bit one the layout.
                    uint8_t half[256];
                    for (int k = 0; k < 256; ++k) {
                        // Sector i, half h: for i = 1, h = 1 the half starts at 768, and at ^ 1
                        // reads 769, 768, 771, 770 and so on.
                        const int at = 512 * i + 256 * h + k;
                        half[k] = bus == 16 ? t[at] : t[at ^ 1];
                    }
                    uint8_t e[3];
                    ecc::SmartMediaEcc21(half, &e[0], &e[1], &e[2]);
                    want.insert(want.end(), e, e + 3);
                }
                // The swap setting changes the result on the 16-bit bus only. It exchanges bytes
                // 0/1, 2/3 and 4/5 of the six, so the middle pair crosses from one half's code to
                // the other's.
                if (bus == 16 && swap)
                    for (int k = 0; k < 6; k += 2) std::swap(want[k], want[k + 1]);
                EXPECT_EQ(Sub(t, 2048 + 40 + 6 * i, 6), want) << i;
            }
            Destroy();
            EXPECT_TRUE(DebugHas("BBMgr_Monahans_AtmelECC: dtor"));
            TearDown();
            SetUp();
        }
    }
}

TEST_F(VariantJob, SkipWithMonahansEccIsThePlainSkip) {
    Scheme(0xC0);
    // No reserve is set: from the bad block on, socket 0's blocks move up by one, 3 to 4 and 23 to
    // 24, while socket 1 keeps 3 at 3.
    Bad(0, {3});
    Up(24);
    ProgramVerify();
    EXPECT_TRUE(Holds(0, 2, 2));
    EXPECT_TRUE(Holds(0, 4, 3));
    EXPECT_TRUE(Holds(0, 24, 23));
    EXPECT_TRUE(Holds(1, 3, 3));
    Destroy();
    EXPECT_TRUE(DebugHas("BBMgr_Skip_Monahans_ECC: dtor"));
}

}  // namespace
}  // namespace reloctest
