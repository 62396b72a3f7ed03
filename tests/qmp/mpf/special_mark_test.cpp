// The special bad-block-mark table built from "Special BB Mark Valid",
// "Bad Block Marker Offset" and "Bad Block Mark Masks", as the QMP scheme
// hands it to StdNand; and what StdNand makes of it on the devices.
#include <cstring>

#include "QmpFixture.h"
#include "QmpUnit.h"
#include "qmp/BBMgr_QualcommMPF.h"

namespace qmpunit {
namespace {

class MarkTable : public QmpUnit {
protected:
    void SetUp() override {
        QmpUnit::SetUp();
        Part(1, 0, 99, 90);
        Unused(2);
    }
    // Codes expected: entries not named are 0, the last is the end code.
    static std::vector<u16> Want(size_t n, std::vector<std::pair<size_t, u16>> marks) {
        std::vector<u16> v(n, 0);
        v[n - 1] = 15;
        for (auto& m : marks) v[m.first] = m.second;
        return v;
    }
    std::vector<u16> Built(const Geometry& g, size_t n) {
        NewHost();
        auto* m = Make<BBMgr_QualcommMPF>(g);
        EXPECT_EQ(nullptr, m->GetSpecialBBmark());
        m->Initialize();
        EXPECT_TRUE(m->HasSpecialBBmark());
        auto t = Table(m, n);
        Release();
        return t;
    }
    static Geometry G(u32 mainWords, u32 spareWords, u8 width) {
        Geometry g;
        g.pageWords = mainWords;
        g.spareWords = spareWords;
        g.width = width;
        return g;
    }
};

TEST_F(MarkTable, CodesFromTheSettings) {
    struct Case {
        const char* what;
        u32 mainWords, spareWords;
        u8 width;
        std::vector<std::pair<std::string, u32>> settings;
        size_t n;
        std::vector<std::pair<size_t, u16>> marks;
    };
    const Case cases[] = {
        {"8-bit 2048 + 64, no settings", 2048, 64, 8, {}, 64, {{0, 3}}},
        {"8-bit 512 + 16, no settings", 512, 16, 8, {}, 16, {{0, 3}, {5, 3}}},
        {"8-bit 2048, mark also at byte 1", 2048, 64, 8, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 1}}, 64,
         {{0, 3}, {1, 3}}},
        {"offset without valid is ignored", 2048, 64, 8, {{"Bad Block Marker Offset", 7}}, 64, {{0, 3}}},
        {"8-bit ignores the mask setting", 2048, 64, 8,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 2}}, 64, {{0, 3}, {2, 3}}},
        {"8-bit 4096 + 128", 4096, 128, 8, {}, 128, {{0, 3}}},
        // 16-bit devices: one entry per spare word.
        {"16-bit 256 + 8, high bytes", 256, 8, 16,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 2}}, 8,
         {{0, 5}, {3, 5}, {5, 5}}},
        {"16-bit 256 + 8, low bytes", 256, 8, 16,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 1}}, 8,
         {{0, 3}, {2, 3}, {5, 3}}},
        {"16-bit 1024 + 32, mask without valid", 1024, 32, 16, {{"Bad Block Mark Masks", 1}}, 32, {{0, 1}}},
        {"16-bit 1024 + 32, whole words", 1024, 32, 16,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 30}, {"Bad Block Mark Masks", 7}}, 32,
         {{0, 1}, {30, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup_.values.erase("Special BB Mark Valid");
        setup_.values.erase("Bad Block Marker Offset");
        setup_.values.erase("Bad Block Mark Masks");
        for (auto& s : c.settings) setup_.values[s.first] = s.second;
        EXPECT_EQ(Want(c.n, c.marks), Built(G(c.mainWords, c.spareWords, c.width), c.n));
    }
}

TEST_F(MarkTable, AnOffsetOutsideTheTableIsRefused) {
    setup_.values["Special BB Mark Valid"] = 1;
    for (u32 offset : {63u, 64u, 1000u}) {
        setup_.values["Bad Block Marker Offset"] = offset;
        NewHost();
        auto* m = Make<BBMgr_QualcommMPF>();
        auto e = ExpectAbort([&] { m->Initialize(); });
        EXPECT_EQ(553u, e.code);
        EXPECT_EQ("BBMgr_QualcommMPF", e.file);
        EXPECT_NE(std::string::npos, e.text.find("Bad Block Marker Offset")) << e.text;
        Release();
        EXPECT_EQ(0u, host_->liveAllocations()) << "the table goes back to the host";
    }
    setup_.values["Bad Block Marker Offset"] = 62;
    EXPECT_EQ(Want(64, {{0, 3}, {62, 3}}), Built(Geometry(), 64));
}

TEST_F(MarkTable, OtherBusWidthsAreRefusedAfterTheSettingsAreRead) {
    NewHost();
    auto* m = Make<BBMgr_QualcommMPF>(G(2048, 64, 32));
    auto e = ExpectAbort([&] { m->Initialize(); });
    EXPECT_EQ(553u, e.code);
    EXPECT_EQ("device data width specified niether 16 nor 8!?", e.text);
    EXPECT_EQ("BBMgr_QualcommMPF", e.file);
}

TEST_F(MarkTable, ASecondInitializeKeepsTheTable) {
    NewHost();
    auto* m = Make<BBMgr_QualcommMPF>();
    m->Initialize();
    const u16* first = m->GetSpecialBBmark();
    host_->setup().values["Special BB Mark Valid"] = 1;
    host_->setup().values["Bad Block Marker Offset"] = 4;
    m->Initialize();
    EXPECT_EQ(first, m->GetSpecialBBmark());
    EXPECT_EQ(Want(64, {{0, 3}}), Table(m, 64));
}

}  // namespace
}  // namespace qmpunit

namespace qmptest {
namespace {

// StdNand reads the factory marks of the devices by the table, and refuses
// image pages that carry a mark where the table looks.
class MarkTableJob : public QmpJob {
protected:
    void SetUp() override {
        QmpJob::SetUp();
        Scheme(0x1A);
        Part(1, 0, 19, 12);
        Unused(2);
    }
    // Spare bytes 0 and 1 of page 0 of the block on socket s.
    void SpareMarks(int s, uint32_t block, uint8_t b0, uint8_t b1) {
        std::vector<uint8_t> page(kPage, 0xFF);
        page[2048] = b0;
        page[2049] = b1;
        board_->WritePage(s, block, 0, page.data());
    }
};

TEST_F(MarkTableJob, TheDefaultTableReadsSpareByteZero) {
    Start(12);
    SpareMarks(1, 3, 0x00, 0xFF);  // bad by byte 0
    SpareMarks(2, 4, 0xFF, 0x00);  // byte 1 is not looked at
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    ProgramVerify();
    EXPECT_TRUE(Holds(1, 4, 3));
    EXPECT_TRUE(Holds(1, 2, 2));
    EXPECT_TRUE(Holds(2, 5, 5));
}

TEST_F(MarkTableJob, AValidOffsetAddsAByteThatMayBeErased) {
    // Both bytes are tested, and the block counts as good when one of them
    // is erased: only a block with both bytes programmed is bad.
    setup_.values["Special BB Mark Valid"] = 1;
    setup_.values["Bad Block Marker Offset"] = 1;
    Start(12);
    SpareMarks(1, 3, 0x00, 0xFF);
    SpareMarks(2, 4, 0x00, 0x00);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    // Socket 1's block 3 is good: erase it before the image goes there.
    MustRun([&] { EXPECT_EQ(alg_->Erase(), 0); });
    ProgramVerify();
    EXPECT_TRUE(Holds(1, 3, 3));
    EXPECT_TRUE(Holds(2, 5, 4));
}

TEST_F(MarkTableJob, AnImagePageWithAMarkIsRefused) {
    Start(12);
    // Image block 2, page 0, spare byte 0.
    image_[uint64_t(2) * kBlockBytes + 2048] = 0x00;
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    auto e = MustFail([&] { Window(true, 0, 12, 4); });
    EXPECT_EQ(553u, e.code);
    EXPECT_NE(std::string::npos, e.text.find("Datafile has invalid bad block mark: blk=2, page=0")) << e.text;
}

}  // namespace
}  // namespace qmptest
