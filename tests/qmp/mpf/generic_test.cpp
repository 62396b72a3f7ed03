// "Generic Multiple Partition" and the two schemes built on it, "X-Loader
// Skip" and "NFC MPF": the program range of exactly the image blocks, the
// Start and Length checks, the small-page mark table.
#include "QmpFixture.h"
#include "QmpUnit.h"
#include "qmp/BBMgr_GenericMPF.h"
#include "qmp/BBMgr_NFC_ECC_Multiple_Parition.h"
#include "qmp/BBMgr_XLoader_Skip.h"

namespace qmpunit {
namespace {

// Both helpers read the settings of the moment, so a test changes Part() values and calls them
// again to try the next configuration. The scheme type is a parameter because the derived schemes
// run through the same steps.
class Generic : public QmpUnit {
protected:
    template <class T = BBMgr_GenericMPF>
    T* Init(const Geometry& g = Geometry()) {
        NewHost();
        T* m = Make<T>(g);
        m->Initialize();
        return m;
    }
    // Construction must succeed here and the abort must come from Initialize. A scheme that
    // refuses its geometry while being constructed needs ExpectAbort around the construction
    // instead.
    template <class T = BBMgr_GenericMPF>
    sim::HostJobAbort InitFails(const Geometry& g = Geometry()) {
        NewHost();
        T* m = Make<T>(g);
        return ExpectAbort([&] { m->Initialize(); });
    }
    // Sizes are in words of the device width: 512 words of 8 bits or 256 of 16 bits are both 512
    // bytes, with 16 spare bytes either way.
    static Geometry Small(u8 width = 8) {
        Geometry g;
        g.pageWords = width == 8 ? 512 : 256;
        g.spareWords = width == 8 ? 16 : 8;
        g.width = width;
        return g;
    }
};

TEST_F(Generic, OnlyTheImageBlocksOfUsedPartitionsStayInTheRange) {
    Part(1, 10, 99, 50);
    Unused(2, 2);
    Part(3, 500, 599, 20);
    Unused(4);
    auto* m = Init();
    // The selection runs from Start for Length blocks: 10 + 50 - 1 = 59 and 500 + 20 - 1 = 519.
    // The rest of each partition is reserve and leaves the program range.
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{10, 59}, {500, 519}}), Runs(1));
    // This scheme edits the selection without applying it, where the Qualcomm MPF test expects 16
    // applies.
    EXPECT_EQ(0, host_->sectorSelApplyCount());
    PowerUp(m, {{}, {510}, {}, {}});
    EXPECT_EQ(Seq(500, 509), Map(m, 1, 500, 509));
    // Bad block 510 moves image blocks 510..519 up by one, so the last lands on 520, the first
    // reserve block.
    EXPECT_EQ(Seq(511, 520), Map(m, 1, 510, 519));
    EXPECT_EQ(kNoBlock, Map(m, 1, 100, 100)[0]);
}

// An unused first slot does not end the partition list, and a later partition may lie lower on the
// device than an earlier one.
TEST_F(Generic, AnyOrderAndAnUnusedFirstPartition) {
    Unused(1, 1);
    Part(2, 1000, 1099, 10);
    Part(3, 0, 99, 5);
    Unused(4);
    auto* m = Init();
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{0, 4}, {1000, 1009}}), Runs(1));
    PowerUp(m, {{1}, {}, {}, {}});
    EXPECT_EQ((std::vector<u32>{0, 2, 3, 4, 5}), Map(m, 0, 0, 4));
}

TEST_F(Generic, StartAndLengthChecks) {
    Unused(2);
    // 2000 + 100 runs past the 2048 blocks of the device. The partition is also too small for this
    // Length, so the message shows that the device end is checked first.
    Part(1, 2000, 2047, 100);
    auto e = InitFails();
    EXPECT_EQ(553u, e.code);
    EXPECT_EQ("Partition Length is invalid value.", e.text);
    EXPECT_EQ("BBMgr_GenericMPF", e.file);
    Part(1, 2049, 2047, 0);
    EXPECT_EQ("Partition Start Address is invalid value.", InitFails().text);
    // This value would be negative as a signed number, and it must be refused like any other Start
    // past the device.
    Part(1, 0x80000000u, 2047, 0);
    EXPECT_EQ("Partition Start Address is invalid value.", InitFails().text);
    // Start + Length at the device's end is fine.
    Part(1, 2000, 2047, 48);
    // 2000 + 48 = 2048 is exactly the block count, the largest sum allowed.
    Init();
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{2000, 2047}}), Runs(1));
}

TEST_F(Generic, ImageBlocksThatNoMapWouldHoldAreRefused) {
    // Length above Size: the image blocks past End would have no block.
    Part(1, 0, 9, 12);
    Unused(2);
    // Size counts both ends: 9 - 0 + 1 = 10 blocks, too few for 12 image blocks.
    EXPECT_EQ("Partition 0: Length 12 and data offset 0 exceed the partition size 10.", InitFails().text);
    // A later partition whose map would overwrite earlier image blocks.
    Part(1, 100, 199, 50);
    // The image blocks 0..9 of this partition are clear of 100..149, but its whole span 0..120 is
    // not, and the span is what counts here.
    Part(2, 0, 120, 10);
    Unused(3);
    EXPECT_EQ("Partition 1 overlaps the image blocks of partition 0.", InitFails().text);
}

TEST_F(Generic, ShortageMessageNamesTheDut) {
    Part(1, 0, 9, 8);
    Unused(2);
    auto* m = Init();
    // The reserve is 10 - 8 = 2 blocks, so three bad ones are one too many. Socket index 1 is
    // called DUT3 in the message, as names count down from 4.
    PowerUp(m, {{}, {4, 5, 6}, {}, {}});
    EXPECT_TRUE(LogHas("Not enough blocks in partition 0 on DUT3 \n"));
    EXPECT_TRUE(Reported(0x2));
}

TEST_F(Generic, MarkTableOnlyForSmallPages) {
    Part(1, 0, 99, 90);
    Unused(2);
    auto* m = Init(Small(8));
    EXPECT_TRUE(m->HasSpecialBBmark());
    // An entry's index is its position in the spare area; positions 0 and 5 carry the mark, with a
    // value that depends on the device width.
    EXPECT_EQ((std::vector<u16>{3, 0, 0, 0, 0, 3, 15}), Table(m, 7));
    m = Init(Small(16));
    EXPECT_TRUE(m->HasSpecialBBmark());
    EXPECT_EQ((std::vector<u16>{1, 0, 0, 0, 0, 1, 15}), Table(m, 7));
    m = Init();
    EXPECT_FALSE(m->HasSpecialBBmark());
    Geometry g;
    g.width = 32;
    auto e = InitFails(g);
    EXPECT_EQ("device data width specified niether 16 nor 8!?", e.text);
    EXPECT_EQ("BBMgr_GenericMPF", e.file);
}

TEST_F(Generic, XLoaderIsTheGenericScheme) {
    Part(1, 10, 99, 50);
    Unused(2);
    auto* m = Init<BBMgr_XLoader_Skip>(Small(8));
    EXPECT_EQ((std::vector<std::pair<u32, u32>>{{10, 59}}), Runs(1));
    EXPECT_EQ((std::vector<u16>{3, 0, 0, 0, 0, 3, 15}), Table(m, 7));
    PowerUp(m, {{}, {}, {}, {11}});
    EXPECT_EQ((std::vector<u32>{10, 12, 13}), Map(m, 3, 10, 12));
    Release();
    // Releasing the X-Loader scheme runs the generic destructor too, since it is derived from that
    // class.
    EXPECT_TRUE(DebugHas("BBMgr_GenericMPF: dtor"));
}

TEST_F(Generic, NfcTableOfItsOwnForEveryPageSize) {
    Part(1, 0, 99, 90);
    Unused(2);
    auto* m = Init<BBMgr_NFC_ECC_Multiple_Parition>();
    EXPECT_TRUE(m->HasSpecialBBmark());
    EXPECT_TRUE(m->FillBadBlocksWithZeros());
    std::vector<u16> want(55, 0);
    want[0] = 3;
    // Position 53 replaces position 5 on large pages; these are the two spare bytes that
    // NfcFillsBadBlocksWithZeros programs. Small pages keep position 5.
    want[53] = 3;
    want[54] = 15;
    EXPECT_EQ(want, Table(m, 55));
    m = Init<BBMgr_NFC_ECC_Multiple_Parition>(Small(16));
    EXPECT_EQ((std::vector<u16>{1, 0, 0, 0, 0, 1, 15}), Table(m, 7));
    Release();
    NewHost();
    Geometry g;
    g.width = 32;
    params_ = Params(g);
    // This scheme checks the width in its constructor, so the abort is expected from the
    // construction. The aligned buffers must be back to zero afterwards, which is why the earlier
    // scheme is released first.
    auto e = ExpectAbort([&] { BadBlockMgr::ConstructScheme<BBMgr_NFC_ECC_Multiple_Parition>(&params_); });
    EXPECT_EQ(553u, e.code);
    EXPECT_EQ("device data width specified niether 16 nor 8!?", e.text);
    EXPECT_EQ("BBMgr_NFC_ECC_Multiple_Partition", e.file);
    EXPECT_EQ(0, LM_Phapi::AlignedBufLive());
}

}  // namespace
}  // namespace qmpunit

namespace qmptest {
namespace {

class GenericJob : public QmpJob {};

// Partition slot 3 holds image blocks 2..6 and slot 2 holds 12..15. On socket 0 the bad blocks 3
// and 13 each shift only the rest of their own partition by one.
TEST_F(GenericJob, PartitionsInAnyOrderLandOnEachSocketsGoodBlocks) {
    Scheme(0x74);
    Unused(1, 1);
    Part(2, 12, 19, 4);
    Part(3, 2, 9, 5);
    Unused(4);
    cfg_.sockets[0].faults.factoryBadBlocks = {3, 13};
    Up(20);
    ProgramVerify();
    EXPECT_TRUE(Holds(0, 2, 2));
    for (uint32_t l = 3; l <= 6; ++l) EXPECT_TRUE(Holds(0, l + 1, l)) << l;
    EXPECT_TRUE(Holds(0, 12, 12));
    for (uint32_t l = 13; l <= 15; ++l) EXPECT_TRUE(Holds(0, l + 1, l)) << l;
    for (uint32_t l : {2u, 6u, 12u, 15u}) EXPECT_TRUE(Holds(2, l, l)) << l;
    // The image has data for all 20 blocks, so these stay erased only because the selection leaves
    // them out.
    for (uint32_t b : {0u, 1u, 7u, 8u, 9u, 10u, 11u, 16u, 19u}) EXPECT_TRUE(Untouched(2, b)) << b;
    EXPECT_TRUE(host_->failReports().empty());
}

TEST_F(GenericJob, NfcFillsBadBlocksWithZeros) {
    Scheme(0x81);
    Part(1, 0, 9, 6);
    Unused(2);
    Start(10);
    // The controller's layout: bad when spare bytes 0 and 53 are both
    // programmed (one erased byte of the two makes the block good).
    std::vector<uint8_t> marked(kPage, 0xFF);
    marked[2048] = 0x00;
    marked[2048 + 53] = 0x00;
    board_->WritePage(1, 2, 0, marked.data());
    // Same page with byte 53 erased again: block 2 is bad on socket 1 and good on socket 2.
    marked[2048 + 53] = 0xFF;
    board_->WritePage(2, 2, 0, marked.data());
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    MustRun([&] { EXPECT_EQ(alg_->Erase(), 0); });
    ProgramVerify();
    EXPECT_TRUE(Holds(2, 2, 2)) << "byte 53 erased: a good block";
    // Bad block 2 sends image blocks 2..5 to device blocks 3..6.
    for (uint32_t l = 0; l < 6; ++l) EXPECT_TRUE(Holds(1, l < 2 ? l : l + 1, l)) << l;
    // The bad block's mark pages are programmed with zeros.
    for (uint32_t p : {0u, 1u})
        EXPECT_EQ(std::vector<uint8_t>(kPage, 0x00), board_->ReadPage(1, 2, p)) << "page " << p;
    EXPECT_TRUE(Untouched(0, 7));
}

}  // namespace
}  // namespace qmptest
