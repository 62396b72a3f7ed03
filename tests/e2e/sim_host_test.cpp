// The simulated host firmware itself: the answers the module relies on and
// the faults a job can ask it to show.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SimHost.h"
#include "StorageBoard.h"

namespace e2e {
namespace {

// GoogleTest builds a fresh fixture for each test, so the board and the host's counters never
// carry over from one test to the next.
class SimHostTest : public ::testing::Test {
protected:
    // Builds the host under test from a job and an image; the defaults give a plain job with an
    // empty image. A second call in the same test destroys the earlier host, so references from
    // the first call would dangle.
    sim::SimHost& Host(sim::JobSetup setup = {}, std::vector<uint8_t> image = {}) {
        host_ = std::make_unique<sim::SimHost>(board_, std::move(setup), std::move(image));
        return *host_;
    }
    sim::StorageBoard board_;
    // Declared after board_ so that it is destroyed first: the host is constructed on that board.
    std::unique_ptr<sim::SimHost> host_;
};

TEST_F(SimHostTest, SettingsByExactNameAndAbsentOnesLeaveTheValue) {
    sim::JobSetup j;
    j.values["Verify Level"] = 50;
    j.strings["Customer"] = "ACME";
    sim::SimHost& h = Host(j);
    // A marker that differs from the stored 50, so a failed lookup that wrote anything to its
    // output would show.
    uint32_t v = 0xDEADBEEF;
    EXPECT_TRUE(h.SFValueGet("Verify Level", &v));
    EXPECT_EQ(v, 50u);
    v = 0xDEADBEEF;
    EXPECT_FALSE(h.SFValueGet("Verify level", &v)) << "names are exact";
    EXPECT_EQ(v, 0xDEADBEEFu);
    EXPECT_FALSE(h.SFValueGet("Verify Level ", &v));
    EXPECT_EQ(v, 0xDEADBEEFu);
    EXPECT_FALSE(h.SFValueGet(nullptr, &v));
    EXPECT_EQ(v, 0xDEADBEEFu);
    EXPECT_FALSE(h.SFValueGet("Customer", &v)) << "a text setting is no number";
    EXPECT_EQ(v, 0xDEADBEEFu);

    // A non-null starting pointer that is only compared, never read through. It shows that a
    // failed lookup does not even clear the output to null.
    char* s = reinterpret_cast<char*>(&v);
    EXPECT_FALSE(h.SFStringGet("Nothing", &s));
    EXPECT_EQ(s, reinterpret_cast<char*>(&v));
    ASSERT_TRUE(h.SFStringGet("Customer", &s));
    EXPECT_STREQ(s, "ACME");
}

TEST_F(SimHostTest, MemoryIsPoisonedAndCounted) {
    sim::SimHost& h = Host();
    auto* p = static_cast<uint8_t*>(h.MemAlloc(100));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0xA5) << "byte " << i;
    // A second size makes the byte count checkable: 100 + 28 = 128 while both live, 28 once p is
    // freed.
    void* q = h.MemAlloc(28);
    EXPECT_EQ(h.liveAllocations(), 2u);
    EXPECT_EQ(h.liveBytes(), 128u);
    h.MemFree(p);
    EXPECT_EQ(h.liveAllocations(), 1u);
    EXPECT_EQ(h.liveBytes(), 28u);
    EXPECT_TRUE(h.memErrors().empty());
    h.MemFree(nullptr);
    EXPECT_TRUE(h.memErrors().empty()) << "freeing null is no error";
    h.MemFree(q);
    EXPECT_EQ(h.liveAllocations(), 0u);
}

TEST_F(SimHostTest, DoubleAndUnknownFreesAreDetected) {
    sim::SimHost& h = Host();
    void* p = h.MemAlloc(16);
    h.MemFree(p);
    h.MemFree(p);
    EXPECT_EQ(h.memErrors().size(), 1u);
    // A stack address can never have come from MemAlloc, so freeing it must add a second error to
    // the one from the double free.
    int local = 0;
    h.MemFree(&local);
    EXPECT_EQ(h.memErrors().size(), 2u);
    EXPECT_EQ(h.liveAllocations(), 0u);
}

TEST_F(SimHostTest, TheKthRequestFailsAndOnlyThatOne) {
    sim::JobSetup j;
    // Counted from 1, so the third request, c, gets null. The refused request still counts as a
    // call (4) but not as a live allocation (3).
    j.failMemAllocAt = 3;
    sim::SimHost& h = Host(j);
    void* a = h.MemAlloc(8);
    void* b = h.MemAlloc(8);
    void* c = h.MemAlloc(8);
    void* d = h.MemAlloc(8);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(h.memAllocCalls(), 4);
    EXPECT_EQ(h.liveAllocations(), 3u);
    h.MemFree(a);
    h.MemFree(b);
    h.MemFree(d);
    EXPECT_TRUE(h.memErrors().empty());
}

TEST_F(SimHostTest, BlockSelectionChangesShowAtOnceAndCountUntilApplied) {
    sim::JobSetup j;
    j.blocks = 16;
    // The index is the range. Blocks 3 and 4 are asked for in both ranges below, with opposite
    // answers, so mixed-up lists would show.
    j.deselected[0] = {3};
    j.deselected[1] = {4, 5};
    sim::SimHost& h = Host(j);
    EXPECT_FALSE(h.SectorSelGet(0, 3));
    EXPECT_TRUE(h.SectorSelGet(0, 4));
    EXPECT_FALSE(h.SectorSelGet(1, 4));
    EXPECT_TRUE(h.SectorSelGet(1, 3));

    EXPECT_TRUE(h.SectorSelSet(1, 7, false));
    EXPECT_FALSE(h.SectorSelGet(1, 7)) << "visible before it is applied";
    EXPECT_TRUE(h.SectorSelGet(0, 7)) << "the other range is its own";
    EXPECT_EQ(h.uncommittedSelChanges(), 1u);
    EXPECT_TRUE(h.SectorSelSet(1, 7, true));
    EXPECT_TRUE(h.SectorSelGet(1, 7));
    // The count is of changed blocks, not of calls, and setting block 7 back to its first state
    // does not take it off again.
    EXPECT_EQ(h.uncommittedSelChanges(), 1u) << "one block changed, twice";
    // The same block number in the other range is a separate change, so the count goes to 2.
    EXPECT_TRUE(h.SectorSelSet(0, 7, false));
    EXPECT_EQ(h.uncommittedSelChanges(), 2u);

    // With 16 blocks the last valid one is 15. Refused changes must not raise the count, which
    // stays at 2 below.
    EXPECT_FALSE(h.SectorSelSet(1, 16, false)) << "beyond the device";
    EXPECT_FALSE(h.SectorSelSet(2, 1, false)) << "no such range";
    EXPECT_FALSE(h.SectorSelGet(1, 16));
    EXPECT_EQ(h.uncommittedSelChanges(), 2u);

    // Applying clears the pending count but keeps the selection as last set.
    EXPECT_EQ(h.SectorSelApply(), 0);
    EXPECT_EQ(h.uncommittedSelChanges(), 0u);
    EXPECT_EQ(h.sectorSelApplyCount(), 1);
    EXPECT_FALSE(h.SectorSelGet(0, 7));
    EXPECT_TRUE(h.SectorSelGet(1, 7));
}

// Image bytes that tell their own offset: byte i is i * 3 + 1 modulo 256, so offset 10 holds 31.
// No value repeats within 100 bytes, so a copy from the wrong offset shows.
std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 3 + 1);
    return v;
}

TEST_F(SimHostTest, ImageIsCopiedIntoTheCallersBuffer) {
    sim::SimHost& h = Host({}, Bytes(100));
    // The fill marks bytes the host has not touched; buf[20] would become 91 if the copy ran one
    // byte too far.
    std::vector<uint8_t> buf(32, 0xEE);
    void* p = buf.data();
    EXPECT_EQ(h.ImageDataGet(10, &p, 20), 20u);
    EXPECT_EQ(p, buf.data());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(buf[i], uint8_t((10 + i) * 3 + 1)) << i;
    EXPECT_EQ(buf[20], 0xEE);
    EXPECT_EQ(h.ImageDataGet(90, &p, 20), 10u) << "up to the image's end";
    EXPECT_EQ(h.ImageDataGet(100, &p, 20), 0u);
}

TEST_F(SimHostTest, ShortDeliveryGivesLessThanAsked) {
    sim::JobSetup j;
    j.imageShortBy = 3;
    sim::SimHost& h = Host(j, Bytes(100));
    std::vector<uint8_t> buf(32, 0xEE);
    void* p = buf.data();
    // 20 asked less 3 gives 17, so the last byte delivered is buf[16], from image offset 26.
    EXPECT_EQ(h.ImageDataGet(10, &p, 20), 17u);
    EXPECT_EQ(buf[16], uint8_t(26 * 3 + 1));
    EXPECT_EQ(buf[17], 0xEE) << "nothing beyond what was delivered";
    // The shortfall exceeds what is left, so the result must stop at 0 and not wrap to a huge
    // unsigned count.
    EXPECT_EQ(h.ImageDataGet(98, &p, 20), 0u) << "two bytes left, three short";
}

TEST_F(SimHostTest, RedirectPointsIntoTheHostsImage) {
    sim::JobSetup j;
    j.imageRedirect = true;
    sim::SimHost& h = Host(j, Bytes(100));
    std::vector<uint8_t> buf(32, 0xEE);
    // p is both input and output: the host may replace it, so the data must be read through p
    // afterwards, not through buf.
    void* p = buf.data();
    EXPECT_EQ(h.ImageDataGet(10, &p, 20), 20u);
    ASSERT_NE(p, buf.data());
    EXPECT_EQ(p, h.image().data() + 10);
    EXPECT_EQ(static_cast<uint8_t*>(p)[0], uint8_t(10 * 3 + 1));
    EXPECT_EQ(buf[0], 0xEE) << "the caller's buffer is left alone";
}

TEST_F(SimHostTest, StopFromTheNthQuestionOn) {
    sim::JobSetup j;
    // Also counted from 1: the first two questions get false, and from the third on the answer
    // stays true.
    j.stopAtSysEvtChk = 3;
    sim::SimHost& h = Host(j);
    EXPECT_FALSE(h.SysEvtChk());
    EXPECT_FALSE(h.SysEvtChk());
    EXPECT_TRUE(h.SysEvtChk());
    EXPECT_TRUE(h.SysEvtChk());
    EXPECT_EQ(h.sysEvtChkCalls(), 4);
}

TEST_F(SimHostTest, NeverStopsWithoutAStopRequest) {
    sim::SimHost& h = Host();
    for (int i = 0; i < 1000; ++i) ASSERT_FALSE(h.SysEvtChk()) << i;
}

}  // namespace
}  // namespace e2e
