// "Samsung PocketMory Filesystem" on the simulated programmer: the block map
// of each socket, the VFL context record and the status bytes as they land
// on the devices, the spare parity of the generated pages, the program
// selection, and the settings and bad-block verdicts the scheme refuses.
#include "reloc/RelocFixture.h"
#include "reloc/BBMgr_SAMSUNG_Pocketmory.h"
#include "reloc/pocketmory_motorola_hyundai_pan/Reloc4Refs.h"

#include <random>

namespace reloctest {
namespace {

using reloc4test::RefParity53;
using reloc4test::RefPmSpare;
typedef BBMgr_SAMSUNG_Pocketmory Pm;

uint32_t Get16(const uint8_t* p) { return p[0] | (p[1] << 8); }
bool AllZero(const Bytes& b, size_t from, size_t to) {
    return std::all_of(b.begin() + from, b.begin() + to, [](uint8_t x) { return x == 0; });
}
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// ---------------------------------------------------------------------------
// the parity and the spare layout, against the published check values and an
// independent bit-by-bit reference

TEST(PocketMoryParity, KnownAnswers) {
    struct Case {
        const char* what;
        int fill;        // every byte
        int bitByte;     // -1: none, else the one byte with a set bit
        uint8_t bitMask;
        Bytes parity;
    };
    const Case cases[] = {
        {"all 0xFF", 0xFF, -1, 0, {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}},
        {"all 0x00", 0x00, -1, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"bit 7 of byte 0", 0x00, 0, 0x80, {0x3C, 0x1A, 0x2A, 0x25, 0x5D, 0xFA, 0x40}},
        {"bit 0 of byte 511", 0x00, 511, 0x01, {0xE7, 0xB2, 0x86, 0x27, 0xE4, 0x5F, 0xE8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes d(512, uint8_t(c.fill));
        if (c.bitByte >= 0) d[c.bitByte] = c.bitMask;
        EXPECT_EQ(RefParity53(d.data(), 512), c.parity);  // the reference itself
        Bytes got(7, 0x55);
        Pm::enc_reg(d.data(), got.data());
        EXPECT_EQ(got, c.parity);
    }
    std::mt19937 rng(5);
    for (int n = 0; n < 20; ++n) {
        Bytes d(512);
        for (auto& x : d) x = uint8_t(rng());
        Bytes got(7);
        Pm::enc_reg(d.data(), got.data());
        ASSERT_EQ(got, RefParity53(d.data(), 512)) << n;
    }
}

TEST(PocketMoryParity, SpareOfGeneratedPages) {
    // The published 2048-byte layout of an erased main area.
    Bytes main(2048, 0xFF);
    Bytes head = {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes ff = {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80, 0x00};
    Bytes want1 = head;
    for (int j = 0; j < 4; ++j) want1.insert(want1.end(), ff.begin(), ff.end());
    for (int j = 0; j < 2; ++j) want1.insert(want1.end(), {0x86, 0x61, 0x21, 0x33, 0xEA, 0xE8, 0x70, 0x00});
    Bytes want0 = want1;
    want0[8] = 0xFF;
    for (int j = 0; j < 2; ++j)
        std::copy_n(Bytes{0xD7, 0xF4, 0xF8, 0x80, 0xB7, 0x66, 0x68, 0x00}.begin(), 8, want0.begin() + 48 + 8 * j);
    for (int tag : {0, 1}) {
        Bytes spare(64, 0x11);
        Pm::MakeSpareData(main.data(), spare.data(), 2048, 64, tag);
        EXPECT_EQ(spare, tag ? want1 : want0) << tag;
        EXPECT_EQ(RefPmSpare(main.data(), 2048, 64, tag), tag ? want1 : want0) << tag;
    }
    // Random main areas of both sizes; other sizes get the marks only.
    std::mt19937 rng(9);
    for (uint32_t mainBytes : {2048u, 4096u}) {
        Bytes m(mainBytes);
        for (auto& x : m) x = uint8_t(rng());
        const uint32_t spareBytes = mainBytes / 32 + 16;  // 80 / 144: room past the layout
        Bytes spare(spareBytes, 0xFF);
        Pm::MakeSpareData(m.data(), spare.data(), mainBytes, spareBytes, 1);
        EXPECT_EQ(spare, RefPmSpare(m.data(), mainBytes, spareBytes, 1)) << mainBytes;
    }
    Bytes m(1024, 0), spare(32, 0x22);
    Pm::MakeSpareData(m.data(), spare.data(), 1024, 32, 1);
    Bytes want(32, 0x22);
    want[0] = 0xFF, want[1] = 0x00, want[2] = 0xFF, want[3] = 0xFF;
    EXPECT_EQ(spare, want);
}

// ---------------------------------------------------------------------------
// jobs

struct PartSet {
    uint32_t S, E, L, O;
};

class PocketMoryJob : public RelocJob {
protected:
    // Initialize and power up a 32-block image over blank reserve blocks;
    // socket 0 alone fails at power-up, with this text.
    void UpWithSocket0Failed(const char* text) {
        Start(32);
        BlankReserve();
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        EXPECT_TRUE(pcbtest::LogHas(*host_, text));
        EXPECT_TRUE(pcbtest::Reported(*host_, 0x01));
        EXPECT_EQ(host_->failReports().size(), 1u);
    }
    void SetUp() override {
        RelocJob::SetUp();
        dev_.busWidth = 8;
        dev_.mainBytes = 2048;
        dev_.spareBytes = 64;
        dev_.pagesPerBlock = 128;
        dev_.blocks = 32;
        dev_.maxBad = 8;
        Scheme(0x6F);
    }
    void Parts(const std::vector<PartSet>& p) {
        for (size_t i = 0; i < p.size(); ++i) {
            const std::string n = "PocketMory " + std::to_string(i + 1);
            Set(n + " Start", p[i].S);
            Set(n + " End", p[i].E);
            Set(n + " Length", p[i].L);
            Set(n + " Option", p[i].O);
        }
    }
    // One bank of 32 blocks: 1 first area 2-3, 2 TOC 4-6 (one block), 3 pairs
    // 8-11 (+ the spare pair 12-13), 4 file system 14-17 (+ 18-19), 5 context
    // 20-23, 6 reserve 24-27 (three replacements), 7 user 28-30 (+ 31).
    std::vector<PartSet> Small(uint32_t option1 = 0) const {
        return {{2, 3, 2, option1}, {4, 6, 1, 0}, {8, 13, 4, 0}, {14, 17, 4, 0},
                {20, 23, 1, 0}, {24, 27, 0, 0}, {28, 31, 3, 0}};
    }
    Pm* Scheme_() const {
        Pm* p = dynamic_cast<Pm*>(alg_->Scheme());
        EXPECT_NE(p, nullptr);
        return p;
    }
    uint32_t Phys(int s, uint32_t logical) const {
        u32 phys[4] = {};
        alg_->Scheme()->BlockNumTranslate(logical, phys);
        return phys[s];
    }
    // The reserve's image blocks are erased: replacements land there.
    void BlankReserve() {
        for (uint32_t bank = 0; bank * 32 < dev_.blocks; ++bank)
            std::fill_n(image_.begin() + uint64_t(bank * 32 + 24) * BlockBytes(), 4 * BlockBytes(), 0xFF);
    }
    // Physical block p of socket s holds image block l, page by page, with
    // the pages the scheme generates left out.
    void ExpectHolds(int s, uint32_t p, uint32_t l, uint32_t skipPage = ~0u) const {
        for (uint32_t pg = 0; pg < dev_.pagesPerBlock; ++pg) {
            if (pg == skipPage) continue;
            ASSERT_EQ(Page(s, p, pg), ImagePage(l, pg)) << "socket " << s << " block " << p << " page " << pg;
        }
    }
};

// The record of one bank from its table, for the layouts of these tests.
Bytes RefRecord(uint32_t bank, uint32_t userStart, uint32_t planes, uint32_t selector,
                const std::vector<uint32_t>& list, const std::vector<uint32_t>& listFF, uint32_t n,
                const Bytes& status, const std::vector<uint32_t>& bitmapBad) {
    Bytes r(2012, 0x00);
    r[0] = uint8_t(bank);
    for (uint32_t i = 0; i < 10; ++i) {
        r[4 + 2 * i] = uint8_t(userStart / planes + i);
        r[5 + 2 * i] = uint8_t((userStart / planes + i) >> 8);
    }
    std::fill(r.begin() + 24, r.begin() + 134, 0xFF);
    std::fill(r.begin() + 136, r.begin() + 140, 0xFF);
    r[140] = uint8_t(selector);
    r[144] = uint8_t(n), r[145] = uint8_t(n >> 8);
    const uint32_t c = planes == 1 ? n : n - n / 2;
    r[150] = uint8_t(c), r[151] = uint8_t(c >> 8);
    for (uint32_t i : listFF) r[152 + 2 * i] = r[153 + 2 * i] = 0xFF;
    for (size_t i = 0; i < list.size(); ++i) {
        r[152 + 2 * i] = uint8_t(list[i]);
        r[153 + 2 * i] = uint8_t(list[i] >> 8);
    }
    std::fill(r.begin() + 1752, r.begin() + 2008, 0xFF);
    for (uint32_t b : bitmapBad) r[1752 + b / 64] &= uint8_t(~(0x80u >> ((b / 8) & 7)));
    std::copy(status.begin(), status.end(), r.begin() + 2008);
    return r;
}

TEST_F(PocketMoryJob, ProgramsTheMappedImageAndTheGeneratedPages) {
    Parts(Small());
    // Socket 0: TOC block 4 bad (TOC on 5), pair 8-9 broken by 9, file-system
    // block 15 and user block 29 replaced by reserve 24 and 25, context
    // block 20 bad (its pair's status says good: the record goes to 21).
    Bad(0, {4, 9, 15, 20, 29});
    Start(32);
    BlankReserve();
    // One erased image page: it is not programmed, and verifies erased.
    std::fill_n(image_.begin() + (uint64_t(16) * dev_.pagesPerBlock + 3) * PageBytes(), PageBytes(), 0xFF);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(host_->failReports().empty());
    ProgramVerify(8);

    const uint32_t selected[] = {0, 2, 3, 4, 8, 9, 10, 11, 14, 15, 16, 17, 20, 28, 29, 30};
    // Socket 3, clean: identity, generated pages at block 0 page 126 and block 20 page 0.
    const Bytes rec3 = RefRecord(0, 28, 1, 3, {}, {}, 0, {0, 0, 0xFF, 0xFF}, {});
    Bytes cxt3(PageBytes(), 0x00);
    std::copy(rec3.begin(), rec3.end(), cxt3.begin());
    Bytes sp = RefPmSpare(cxt3.data(), 2048, 64, 1);
    std::copy(sp.begin(), sp.end(), cxt3.begin() + 2048);
    EXPECT_EQ(Page(3, 20, 0), cxt3);
    Bytes st3(PageBytes(), 0xFF);
    st3[0] = st3[1] = 0x00;
    sp = RefPmSpare(st3.data(), 2048, 64, 0);
    std::copy(sp.begin(), sp.end(), st3.begin() + 2048);
    EXPECT_EQ(Page(3, 0, 126), st3);
    for (uint32_t l : selected)
        ExpectHolds(3, l, l, l == 0 ? 126 : l == 20 ? 0 : ~0u);
    for (uint32_t b : {1u, 5u, 6u, 7u, 12u, 13u, 18u, 19u, 21u, 24u, 27u, 31u})
        EXPECT_TRUE(AllFF(Page(3, b, 0), 0, PageBytes())) << b;

    // Socket 0: the map, then the record with its list 15, 29 (the reserve
    // entries 2 and 3 stay 0) and the bitmap of both.
    const uint32_t want0[][2] = {{4, 5}, {8, 10}, {9, 11}, {10, 12}, {11, 13}, {15, 24}, {29, 25}, {20, 21}};
    for (auto& w : want0) EXPECT_EQ(Phys(0, w[0]), w[1]) << w[0];
    for (uint32_t l : {0u, 2u, 3u, 14u, 16u, 17u, 28u, 30u}) EXPECT_EQ(Phys(0, l), l);
    for (auto& w : want0) ExpectHolds(0, w[1], w[0], w[0] == 20 ? 0 : ~0u);
    const Bytes rec0 = RefRecord(0, 28, 1, 3, {15, 29}, {}, 3, {0, 0, 0xFF, 0xFF}, {15, 29});
    const Bytes got0 = Page(0, 21, 0);
    EXPECT_EQ(Sub(got0, 0, 2012), rec0);
    EXPECT_TRUE(std::all_of(got0.begin() + 2012, got0.begin() + 2048, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(Sub(got0, 2048, 64), RefPmSpare(got0.data(), 2048, 64, 1));
    EXPECT_NE(Sub(Page(0, 20, 0), 0, 2012), rec0);  // nothing went to the bad block

    // The erased image page is handed out as "nothing to program"; the
    // generated pages are always programmed.
    u8* data[4] = {};
    BadBlockMgr::DATA_MODE_E mode;
    ImagePageInfo ipi = WindowOf(image_.data(), 16, 1);
    alg_->Scheme()->PageDataGet(16, 3, mode, data, ipi);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(data[0], nullptr);
    alg_->Scheme()->PageDataGet(16, 4, mode, data, ipi);
    EXPECT_NE(data[0], nullptr);
    ipi = WindowOf(image_.data(), 20, 1);
    alg_->Scheme()->PageDataGet(20, 0, mode, data, ipi);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (int s = 0; s < 4; ++s) EXPECT_NE(data[s], nullptr);

    Destroy();
    EXPECT_TRUE(DebugHas("BBMgr_SAMSUNG_Pocketmory: dtor"));
}

TEST_F(PocketMoryJob, SelectionLeavesOutTheGapsOfEveryBank) {
    // Two banks of 32 blocks (option 1 bits 24-27), 64 pages: no status page.
    dev_.blocks = 64;
    dev_.pagesPerBlock = 4;
    Parts(Small(0x01000000));
    setup_.blocks = 64;
    Start(64);
    MustRun([&] { alg_->Initialize(); });
    EXPECT_EQ(Scheme_()->TotalBanks(), 2u);
    // The reserve stays in (its image blocks are erased pages, left
    // unprogrammed); the first block of bank 1 stays in like block 0.
    const std::vector<uint32_t> out = {1, 5, 6, 7, 12, 13, 18, 19, 21, 22, 23, 31};
    for (uint32_t b = 0; b < 64; ++b) {
        const bool left = std::find(out.begin(), out.end(), b % 32) != out.end();
        EXPECT_EQ(host_->SectorSelGet(1, b), !left) << b;
    }
    EXPECT_GE(host_->sectorSelApplyCount(), 1);
    EXPECT_EQ(host_->uncommittedSelChanges(), 0u);
}

TEST_F(PocketMoryJob, BanksPlanesAndTheSecondBank) {
    // A compact layout of 16 blocks per bank fits 1, 2 and 4 banks of 64.
    dev_.blocks = 64;
    dev_.pagesPerBlock = 4;
    const std::vector<PartSet> parts = {{1, 1, 1, 0}, {2, 3, 1, 0}, {4, 7, 2, 0}, {8, 9, 2, 0},
                                        {12, 13, 1, 0}, {14, 15, 0, 0}, {15, 15, 1, 0}};
    struct Case {
        uint32_t option1, banks, planes;
    };
    const Case cases[] = {{0, 1, 1}, {0x01000000, 2, 1}, {0x10000000, 2, 1}, {0xFF000000, 4, 1},
                          {0x00010000, 1, 2}, {0x110F0000, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.option1);
        if (alg_) Destroy();
        std::vector<PartSet> p = parts;
        p[0].O = c.option1;
        Parts(p);
        // Socket 1: file-system block 9 of the last bank bad, so its record
        // lists 9 and the block goes to the reserve block 14 of that bank.
        // Socket 2: context block 13 of bank 0 bad: with two planes only
        // block 12 of the pair is looked at.
        const uint32_t bankBlocks = 64 / c.banks, lastPhys = (c.banks - 1) * bankBlocks,
                       lastLogical = (c.banks - 1) * 16;
        Bad(1, {lastPhys + 9});
        Bad(2, {13});
        Start(64);
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
        EXPECT_TRUE(host_->failReports().empty());
        Pm* pm = Scheme_();
        ASSERT_EQ(pm->TotalBanks(), c.banks);
        EXPECT_EQ(pm->Layout().Planes(), c.planes);
        EXPECT_EQ(Phys(1, lastLogical + 9), lastPhys + 14);
        EXPECT_EQ(Phys(0, lastLogical + 9), lastPhys + 9);
        for (uint32_t k = 0; k < c.banks; ++k) {
            const uint8_t* r = pm->VflContext(1, k);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(Get32(r), k);
            EXPECT_EQ(Get16(r + 4), 15 / c.planes);
            const uint32_t n = k + 1 == c.banks ? 1 : 0;
            EXPECT_EQ(Get16(r + 144), n);
            EXPECT_EQ(Get16(r + 150), c.planes == 1 ? n : n - n / 2);
            EXPECT_EQ(Get16(r + 152), n ? 9u : 0u);
            // Context of each bank at its block 12.
            EXPECT_EQ(Phys(1, k * 16 + 12), k * bankBlocks + 12);
        }
        const uint8_t* r2 = pm->VflContext(2, 0);
        EXPECT_EQ(Get16(r2 + 144), c.planes == 1 ? 1u : 0u);
        EXPECT_EQ(Bytes(r2 + 2008, r2 + 2012), (Bytes{uint8_t(c.planes == 1 ? 1 : 0), 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(Phys(2, 12), 12u);
    }
}

TEST_F(PocketMoryJob, SecondBankSystemBlockBadFailsThatSocketOnly) {
    dev_.blocks = 64;
    dev_.pagesPerBlock = 4;
    Parts(Small(0x01000000));
    Bad(1, {32});
    Bad(2, {32 + 15});  // bank 1's record lists 15: it goes to 32 + 24
    Start(64);
    BlankReserve();
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(pcbtest::LogHas(*host_, "System block is bad, 32 bad block in socket 3 \n"));
    EXPECT_TRUE(pcbtest::Reported(*host_, 0x02));
    EXPECT_EQ(host_->failReports().size(), 1u);
    EXPECT_EQ(Phys(2, 32 + 15), 56u);
    EXPECT_EQ(Get16(Scheme_()->VflContext(2, 1) + 152), 15u);
    EXPECT_EQ(Get16(Scheme_()->VflContext(2, 0) + 144), 0u);  // bank 0 lists only its own blocks
    ProgramVerify(8);
    ExpectHolds(2, 56, 47);
    ExpectHolds(0, 47, 47);
}

TEST_F(PocketMoryJob, SecondBankGeneratedPagesCarryThatBanksRecord) {
    // Two banks of 32 blocks, 128 pages: bank 1's status page is page 126
    // of its first block (32) and its record page 0 of its context block
    // (32 + 20), each with the record of bank 1 of that socket.
    dev_.blocks = 64;
    Parts(Small(0x01000000));
    setup_.blocks = 64;
    Bad(1, {32 + 15});  // bank 1 lists its block 15
    Bad(2, {20});       // bank 0 only: its record goes to 21, bank 1's stays at 52
    Start(64);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(host_->failReports().empty());
    int rc = -1;
    for (uint32_t b : {0u, 20u, 32u, 52u}) {
        MustRun([&] { rc = Window(true, b, 1, 1); });
        EXPECT_EQ(rc, 0) << b;
    }
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const std::vector<uint32_t> list = s == 1 ? std::vector<uint32_t>{15} : std::vector<uint32_t>{};
        const Bytes rec = RefRecord(1, 28, 1, 3, list, {}, s == 1 ? 1 : 0, {0, 0, 0xFF, 0xFF}, list);
        const Bytes cx = Page(s, 52, 0);
        EXPECT_EQ(Sub(cx, 0, 2012), rec);
        EXPECT_TRUE(AllZero(cx, 2012, 2048));
        EXPECT_EQ(Sub(cx, 2048, 64), RefPmSpare(cx.data(), 2048, 64, 1));
        const Bytes st = Page(s, 32, 126);
        EXPECT_EQ(Sub(st, 0, 4), (Bytes{0, 0, 0xFF, 0xFF}));
        EXPECT_TRUE(AllFF(st, 4, 2048));
        EXPECT_EQ(Sub(st, 2048, 64), RefPmSpare(st.data(), 2048, 64, 0));
        // Bank 0's pages beside them hold bank 0's record.
        const Bytes cx0 = Page(s, s == 2 ? 21 : 20, 0);
        EXPECT_EQ(Get32(cx0.data()), 0u);
        EXPECT_EQ(Get16(cx0.data() + 144), s == 2 ? 1u : 0u);
    }
}

TEST_F(PocketMoryJob, ReserveBlockTakenByAReplacementIsNotAlsoProgrammedFromItsOwnImageBlock) {
    // Two banks of 32 blocks; user area 28-31 (four image blocks), reserve
    // 24-27, whose image blocks stay in the program selection.  Socket 0:
    // user block 30 of bank 0 is bad and goes to reserve block 24; socket 1:
    // the same in bank 1 (62 goes to 56).  The reserve's own image block
    // must not be written to the block the replacement now holds, or only
    // one of the two would survive.  The reserve's image blocks carry data
    // here, so either write would show.
    dev_.blocks = 64;
    dev_.pagesPerBlock = 4;
    setup_.blocks = 64;
    Parts({{2, 3, 3, 0x10000000}, {6, 6, 1, 0}, {8, 13, 4, 0}, {14, 17, 4, 0},
           {20, 23, 0, 0}, {24, 28, 0, 0}, {28, 31, 4, 0}});
    Bad(0, {30});
    Bad(1, {32 + 30});
    Start(64);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(Phys(0, 30), 24u);
    EXPECT_EQ(Phys(1, 32 + 30), 56u);
    // No two selected logical blocks share a physical block on any socket.
    for (int s = 0; s < 4; ++s) {
        std::vector<int> owner(64, -1);
        for (uint32_t l = 0; l < 64; ++l) {
            if (!host_->SectorSelGet(1, l)) continue;
            const uint32_t p = Phys(s, l);
            if (p == StdNand::kNoBlock) continue;
            ASSERT_LT(p, 64u);
            EXPECT_EQ(owner[p], -1) << "socket " << s << ": logical " << l << " and " << owner[p] << " on " << p;
            owner[p] = int(l);
        }
    }
    EXPECT_EQ(Phys(0, 24), StdNand::kNoBlock);
    EXPECT_EQ(Phys(1, 32 + 24), StdNand::kNoBlock);
    EXPECT_EQ(Phys(1, 24), 24u);  // bank 0 of socket 1 keeps its reserve
    ProgramVerify(8);
    EXPECT_TRUE(host_->failReports().empty());
    ExpectHolds(0, 24, 30);
    ExpectHolds(1, 56, 62);
    ExpectHolds(2, 24, 24);
    ExpectHolds(2, 30, 30);
    ExpectHolds(0, 56, 56);
}

TEST_F(PocketMoryJob, SocketVerdicts) {
    struct Case {
        const char* what;
        std::vector<uint32_t> bad;
        const char* text;  // null: the socket passes
    };
    const Case cases[] = {
        {"mapped bad blocks within the limits", {4, 9, 15, 20, 29}, nullptr},
         {"TOC area with no room", {4, 5, 6}, "Not enough blocks in TOC on DUT4 \n"},
        {"reserve too small", {14, 16, 17, 28}, "Not enough blocks in VFS reserved area on DUT4 \n"},
        {"replacement block bad", {15, 24}, "No good reserved block for bad block 15 on DUT4 \n"},
        {"too few good pairs", {9, 10}, "Not enough good block pairs in paired area on DUT4 \n"},
        {"whole context area bad", {20, 21, 22, 23}, "No good VFL context block in bank 0 on DUT4 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        Parts(Small());
        Bad(0, c.bad);
        Up(1);
        if (!c.text) {
            EXPECT_TRUE(host_->failReports().empty());
            continue;
        }
        EXPECT_TRUE(pcbtest::LogHas(*host_, c.text));
        EXPECT_TRUE(pcbtest::Reported(*host_, 0x01));
        EXPECT_EQ(host_->failReports().size(), 1u);
    }
}

TEST_F(PocketMoryJob, TocMovesToTheFirstGoodBlockOrTheEnd) {
    struct Case {
        std::vector<uint32_t> bad;
        uint32_t toc;
    };
    // TOC area 4-8 holding one block: room for four bad blocks.
    const Case cases[] = {{{}, 4}, {{4}, 5}, {{4, 5, 7}, 6}, {{4, 5, 6, 7}, 8}};
    for (const Case& c : cases) {
        if (alg_) Destroy();
        std::vector<PartSet> p = Small();
        p[1] = {4, 8, 1, 0};
        p[2].S = 9, p[2].L = 4;  // pairs 9-12 (+ 13-14)
        p[3].S = 15, p[3].L = 2;
        Parts(p);
        Bad(0, c.bad);
        Up(1);
        EXPECT_TRUE(host_->failReports().empty());
        EXPECT_EQ(Phys(0, 4), c.toc);
    }
}

TEST_F(PocketMoryJob, TocOfTwoBlocksNeverPutsBothOnOneBlock) {
    // TOC area 4-7 holding two image blocks (4, 5).  On socket 0 block 4 is
    // bad: the first TOC block would move onto 5, where the second one
    // stays, and the device would hold neither.  The socket fails at
    // power-up instead.  Socket 1's bad 6 lies in the area's gap: no move.
    std::vector<PartSet> p = Small();
    p[1] = {4, 7, 2, 0};
    Parts(p);
    Bad(0, {4});
    Bad(1, {6});
    UpWithSocket0Failed("Not enough blocks in TOC on DUT4 \n");
    EXPECT_EQ(Phys(0, 4), StdNand::kNoBlock);
    EXPECT_EQ(Phys(1, 4), 4u);
    EXPECT_EQ(Phys(1, 5), 5u);
    int rc = -1;
    for (bool prog : {true, false}) {
        MustRun([&] { rc = Window(prog, 0, 8, 4); });
        EXPECT_EQ(rc, 0) << prog;
    }
    EXPECT_EQ(host_->failReports().size(), 1u);
    for (int s = 1; s < 4; ++s) {
        ExpectHolds(s, 4, 4);
        ExpectHolds(s, 5, 5);
    }
}

TEST_F(PocketMoryJob, TocNeverMovesOntoThePairedArea) {
    // TOC area 4-10 reaching past the start of the paired area (8).  On
    // socket 0 blocks 4-7 are bad: the TOC would move onto 8, where the
    // first paired-area block stays, and the device would hold neither.
    // The socket fails at power-up instead.  Socket 1's bad 4 moves the TOC
    // to 5 as usual.
    std::vector<PartSet> p = Small();
    p[1] = {4, 10, 1, 0};
    Parts(p);
    Bad(0, {4, 5, 6, 7});
    Bad(1, {4});
    UpWithSocket0Failed("Not enough blocks in TOC on DUT4 \n");
    EXPECT_EQ(Phys(0, 4), StdNand::kNoBlock);
    EXPECT_EQ(Phys(0, 8), 8u);
    EXPECT_EQ(Phys(1, 4), 5u);
    ProgramVerify(8);
    EXPECT_EQ(host_->failReports().size(), 1u);
    ExpectHolds(1, 5, 4);
    for (int s = 1; s < 4; ++s) ExpectHolds(s, 8, 8);
    ExpectHolds(2, 4, 4);
}

TEST_F(PocketMoryJob, ContextBlockNeverLandsOnAnotherContextImageBlock) {
    // Context area 20-23 holding two image blocks (20, 21).  On socket 0
    // block 20 is bad: the record would go to 21, where logical 21 stays.
    // The socket fails at power-up instead.  Socket 1's bad 22 moves the
    // record nowhere (status byte 0 vouches for 21, block 20 is good).
    std::vector<PartSet> p = Small();
    p[4] = {20, 23, 2, 0};
    Parts(p);
    Bad(0, {20});
    Bad(1, {22});
    UpWithSocket0Failed("No good VFL context block in bank 0 on DUT4 \n");
    EXPECT_EQ(Phys(0, 20), StdNand::kNoBlock);
    EXPECT_EQ(Phys(1, 20), 20u);
    EXPECT_EQ(Phys(1, 21), 21u);
    int rc = -1;
    for (bool prog : {true, false}) {
        MustRun([&] { rc = Window(prog, 20, 2, 2); });
        EXPECT_EQ(rc, 0) << prog;
    }
    EXPECT_EQ(host_->failReports().size(), 1u);
    for (int s = 1; s < 4; ++s) {
        ExpectHolds(s, 20, 20, 0);
        ExpectHolds(s, 21, 21);
    }
}

TEST_F(PocketMoryJob, LargeDeviceMapAndRecord) {
    // 2048 blocks, one bank: file system 40-91, context 100-107, reserve
    // 108-199, user 200-2001.
    dev_.blocks = 2048;
    dev_.pagesPerBlock = 4;
    dev_.maxBad = 16;
    setup_.blocks = 2048;
    const std::vector<PartSet> parts = {{1, 1, 1, 0}, {2, 9, 2, 0}, {10, 39, 20, 0}, {40, 99, 50, 0},
                                        {100, 107, 1, 0}, {108, 199, 0, 0}, {200, 2047, 1800, 0}};
    Parts(parts);
    Bad(0, {45, 1069, 1500});
    Bad(1, {5, 45, 101, 102, 150, 300, 1500, 2000});
    Start(104);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_TRUE(host_->failReports().empty());
    EXPECT_EQ(Phys(0, 45), 108u);
    EXPECT_EQ(Phys(0, 1069), 109u);
    EXPECT_EQ(Phys(0, 1500), 110u);
    EXPECT_EQ(Phys(0, 1068), 1068u);
    EXPECT_EQ(Phys(1, 2000), 111u);

    // Socket 1: n = 7 (block 5 below the file system counts nowhere), list
    // 45, 300, 1500, 2000, reserve entry 42 (block 150) 0xFFFF, status 01 00
    // 00 00: the first good status is byte 1, so the selector is 0 and the
    // record goes to block 103, the good block that byte vouches for.
    const uint8_t* r = Scheme_()->VflContext(1, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Get16(r + 144), 7u);
    EXPECT_EQ(Get16(r + 150), 7u);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(Get16(r + 4 + 2 * i), 200 + i);
    const uint32_t list[] = {45, 300, 1500, 2000};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Get16(r + 152 + 2 * i), list[i]);
    EXPECT_EQ(Get16(r + 152 + 2 * 42), 0xFFFFu);
    EXPECT_EQ(Get16(r + 152 + 2 * 4), 0u);
    const Bytes bm(r + 1752, r + 2008);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t want = i == 0 || i == 4 ? 0xFB : i == 23 ? 0xEF : i == 31 ? 0xDF : 0xFF;
        ASSERT_EQ(bm[i], want) << i;
    }
    EXPECT_EQ(Bytes(r + 2008, r + 2012), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(Get32(r + 140), 0u);
    EXPECT_EQ(Phys(1, 100), 103u);
    EXPECT_EQ(Phys(1, 5), 5u);

    int rc = -1;
    MustRun([&] { rc = Window(true, 100, 1, 1); });
    EXPECT_EQ(rc, 0);
    const Bytes pg = Page(1, 103, 0);
    EXPECT_EQ(Bytes(pg.begin(), pg.begin() + 2012), Bytes(r, r + 2012));
    EXPECT_EQ(Sub(pg, 2048, 64), RefPmSpare(pg.data(), 2048, 64, 1));
    EXPECT_EQ(Page(1, 103, 1), ImagePage(100, 1));
}

TEST_F(PocketMoryJob, SettingsTheLayoutCannotUse) {
    struct Case {
        const char* what;
        std::function<void(std::vector<PartSet>&)> change;
        uint32_t mainBytes;
        const char* text;  // null: accepted
    };
    const Case cases[] = {
        {"end past the device", [](auto& p) { p[2].E = 33; }, 2048, "Partition End Address exceeds device size."},
        {"unused end all ones", [](auto& p) { p[0].E = 0xFFFFFFFFu; }, 2048, nullptr},
        {"user end all ones", [](auto& p) { p[6].E = 0xFFFFFFFFu; }, 2048, "PocketMory 7 End must be set for this layout."},
        {"two banks do not fit", [](auto& p) { p[0].O = 0x01000000; }, 2048,
         "PocketMory 7 End exceeds the bank size of 16 blocks."},
        {"partitions overlap", [](auto& p) { p[3].L = 7; }, 2048, "PocketMory 4 overlaps PocketMory 5."},
        {"user area past its end", [](auto& p) { p[6].L = 5; }, 2048, "PocketMory 7 Length exceeds its End."},
        {"context area of nine blocks", [](auto& p) { p[4].S = 15, p[4].L = 1, p[3].L = 1; }, 2048,
         "PocketMory context area exceeds 8 blocks."},
        {"page too small for the record", [](auto&) {}, 512, "Page too small for the PocketMory context page"},
        {"4096-byte pages", [](auto&) {}, 4096, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        dev_.mainBytes = c.mainBytes;
        dev_.spareBytes = c.mainBytes / 32;
        if (c.mainBytes == 4096) dev_.spareBytes = 128;
        dev_.pagesPerBlock = 4;
        std::vector<PartSet> p = Small();
        c.change(p);
        Parts(p);
        Start(1);
        if (!c.text) {
            MustRun([&] { alg_->Initialize(); });
            continue;
        }
        const auto e = MustFail([&] { alg_->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, c.text);
    }
    // A missing setting names itself.
    Destroy();
    setup_.values.clear();
    Scheme(0x6F);
    Parts(Small());
    setup_.values.erase("PocketMory 3 Length");
    Start(1);
    const auto e = MustFail([&] { alg_->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Missing parameter: PocketMory 3 Length");
}

TEST_F(PocketMoryJob, FourKilobytePagesCarryTheirOwnSpareLayout) {
    dev_.mainBytes = 4096;
    dev_.spareBytes = 128;
    dev_.pagesPerBlock = 128;
    dev_.blocks = 32;
    // A context area of eight blocks: all four status bytes are written.
    std::vector<PartSet> p = Small();
    p[4] = {20, 27, 1, 0};
    p[5] = {28, 29, 0, 0};
    p[6] = {30, 31, 1, 0};
    Parts(p);
    Bad(2, {23});  // status byte 1 bad: 00 01 00 00
    Start(21);
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    int rc = -1;
    MustRun([&] { rc = Window(true, 0, 1, 1); });
    EXPECT_EQ(rc, 0);
    MustRun([&] { rc = Window(true, 20, 1, 1); });
    EXPECT_EQ(rc, 0);
    for (int s : {0, 2}) {
        const Bytes st = Page(s, 0, 126);
        EXPECT_EQ(Sub(st, 0, 4), (Bytes{0, uint8_t(s == 2 ? 1 : 0), 0, 0})) << s;
        EXPECT_TRUE(AllFF(st, 4, 4096)) << s;
        EXPECT_EQ(Sub(st, 4096, 128), RefPmSpare(st.data(), 4096, 128, 0)) << s;
        const Bytes cx = Page(s, 20, 0);
        EXPECT_EQ(Sub(cx, 4096, 128), RefPmSpare(cx.data(), 4096, 128, 1)) << s;
        EXPECT_EQ(Get16(cx.data() + 144), s == 2 ? 1u : 0u);
    }
}

}  // namespace
}  // namespace reloctest
