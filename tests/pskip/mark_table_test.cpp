// The 64-entry bad-block mark table of the "SMP Partition" schemes, on
// 8- and 16-bit devices, and the Phoenix scheme's 16-bit warning: at the
// scheme itself, over the host's settings.
#include "bbm/BbmFixture.h"
#include "pskip/BBMgr_PhoenixSkipType.h"
#include "pskip/BBMgr_SkipMPF.h"
#include "pskip/BBMgr_SkipMPF_V21.h"

namespace {

class MarkTable : public BbmFixture {
protected:
    // Builds the scheme afresh for one geometry and one set of settings, which must be filled in
    // before NewHost. It returns a copy because Release gives the table's memory back to the host,
    // so a pointer kept from one call would not outlive the next.
    template <class Scheme>
    std::vector<u16> Table(const Geometry& g, const std::map<std::string, uint32_t>& settings) {
        Release();
        setup_.values.clear();
        setup_.values["SMP Partition Number"] = 0;
        for (const auto& kv : settings) setup_.values[kv.first] = kv.second;
        NewHost();
        auto* m = Make<Scheme>(g);
        m->Initialize();
        EXPECT_TRUE(m->HasSpecialBBmark());
        const u16* t = m->GetSpecialBBmark();
        // A null table becomes an empty vector. That cannot equal the 64 entries of Want, so the
        // comparison fails without reading through null.
        return t ? std::vector<u16>(t, t + 64) : std::vector<u16>();
    }
    // Expected table: zeros, 15 in the last entry, then the given pairs of position and value.
    static std::vector<u16> Want(std::initializer_list<std::pair<int, u16>> set) {
        std::vector<u16> w(64, 0);
        w[63] = 15;
        for (auto& e : set) w[size_t(e.first)] = e.second;
        return w;
    }
};

TEST_F(MarkTable, EightAndSixteenBitDevices) {
    Geometry x8;  // 2048 + 64 bytes
    Geometry x8small;
    x8small.pageWords = 512;
    x8small.spareWords = 16;
    Geometry x16;
    x16.width = 16;
    x16.pageWords = 1024;
    x16.spareWords = 32;
    Geometry x16small = x16;
    x16small.pageWords = 256;
    x16small.spareWords = 8;

    EXPECT_EQ(Table<BBMgr_SkipMPF>(x8, {}), Want({{0, 3}}));
    EXPECT_EQ(Table<BBMgr_SkipMPF>(x8small, {}), Want({{0, 3}, {5, 3}}));
    EXPECT_EQ(Table<BBMgr_SkipMPF>(x8, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 1}}),
              Want({{0, 3}, {1, 3}}));
    // Without the valid flag the offset has no effect; the mask setting alone has none either, as
    // the second x16 case shows.
    EXPECT_EQ(Table<BBMgr_SkipMPF>(x8, {{"Bad Block Marker Offset", 9}}), Want({{0, 3}}));
    EXPECT_EQ(Table<BBMgr_SkipMPF>(x16, {}), Want({{0, 1}}));
    EXPECT_EQ(Table<BBMgr_SkipMPF>(x16, {{"Bad Block Mark Masks", 1}}), Want({{0, 1}}));
    // On 16-bit devices the mask setting decides the value at the marked positions: 1 without it,
    // 3 for mask 1 and 5 for mask 2.
    EXPECT_EQ(Table<BBMgr_SkipMPF>(x16small, {{"Special BB Mark Valid", 1},
                                             {"Bad Block Marker Offset", 3},
                                             {"Bad Block Mark Masks", 2}}),
              Want({{0, 5}, {3, 5}, {5, 5}}));
    EXPECT_EQ(Table<BBMgr_SkipMPF>(x16, {{"Special BB Mark Valid", 1},
                                        {"Bad Block Marker Offset", 2},
                                        {"Bad Block Mark Masks", 1}}),
              Want({{0, 3}, {2, 3}}));
    EXPECT_EQ(Table<BBMgr_SkipMPF>(x16, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}}),
              Want({{0, 1}, {2, 1}}));
    EXPECT_EQ(Table<BBMgr_SkipMPF_V21>(x8small, {}), Want({{0, 3}, {5, 3}}));
}

TEST_F(MarkTable, BuiltOnceAndReturnedToTheHost) {
    setup_.values["SMP Partition Number"] = 0;
    NewHost();
    auto* m = Make<BBMgr_SkipMPF>();
    m->Initialize();
    const u16* first = m->GetSpecialBBmark();
    host_->setup().values["Special BB Mark Valid"] = 1;
    host_->setup().values["Bad Block Marker Offset"] = 4;
    // The second Initialize must keep the table it has: the same address, and entry 4 still zero
    // despite the new offset.
    m->Initialize();
    EXPECT_EQ(m->GetSpecialBBmark(), first);
    EXPECT_EQ(first[4], 0);
    Release();
    EXPECT_EQ(host_->liveAllocations(), 0u);
    EXPECT_TRUE(DebugHas("BBMgr_SkipMPF: dtor"));
}

TEST_F(MarkTable, PhoenixWarnsOnSixteenBitDevicesAndGoesOn) {
    Geometry x16;
    x16.width = 16;
    x16.pageWords = 1024;
    x16.spareWords = 32;
    setup_.values["Phoenix FileSystem Partition Length"] = 100;
    NewHost();
    auto* m = Make<BBMgr_PhoenixSkipType>(x16);
    m->Initialize();
    const std::string w =
        "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under "
        "16bit mode.\n";
    EXPECT_EQ(std::count(host_->eventLog().begin(), host_->eventLog().end(), w), 1);
    const std::vector<u32> bad[4] = {{1, 6}, {}, {}, {}};
    EXPECT_FALSE(PowerUp(m, bad));
    u32 phys[4];
    // Socket 0 puts the boot blocks on 0, 2, 3 and 4, so logical 3 is at 4. Its bad boot blocks do
    // not move the file system, whose last block, logical 4 + 100 - 1 = 103, stays at 107.
    m->BlockNumTranslate(3, phys);
    EXPECT_EQ(phys[0], 4u);
    EXPECT_EQ(phys[1], 3u);
    m->BlockNumTranslate(103, phys);
    EXPECT_EQ(phys[0], 107u);
    // 2048 - 8 - 100 spare blocks: the allowance is the device's.
    EXPECT_EQ(m->PartitionMaxBB(1), 40u);
}

}  // namespace
