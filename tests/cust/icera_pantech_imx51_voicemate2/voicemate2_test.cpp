// Schemes 0x33 and 0x41 "Voicemate2": jobs on a simulated 2048-block
// device.  A model written here from the layout tables places every region
// per socket; the management pages, the per-socket address tables with
// their check words and the data blocks on each device are compared with
// what the model and an independent check-word reference give.
#include <map>
#include <set>

#include "cust/BBMgr_Voicemate2.h"
#include "cust/BBMgr_Voicemate2_1_27.h"
#include "cust/CustFixture.h"

namespace custtest {
namespace {

// The check word, bit by bit: line parity LPk0 / LPk1 over every bit of the
// bytes whose index has bit k clear / set (k < 7, only k < 2 for 4 bytes),
// column parities over the bits of all bytes.
uint32_t RefEcc(const uint8_t* d, unsigned n) {
    // A 4-byte input has indices 0 to 3, so two index bits describe it; a 128-byte input needs
    // seven. Line parities therefore take bits 0..3 or 0..13 of the result, and the column
    // parities start at bit 16 in both cases.
    const unsigned lines = n <= 4 ? 2 : 7;
    uint32_t r = 0;
    for (unsigned k = 0; k < lines; ++k)
        for (unsigned i = 0; i < n; ++i)
            for (int b = 0; b < 8; ++b)
                if ((d[i] >> b) & 1) r ^= 1u << (2 * k + ((i >> k) & 1));
    // Row c lists the bit positions that feed result bit 16 + c. The rows come in complementary
    // pairs, split by bit 0, bit 1 and bit 2 of the position.
    static const int kCols[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    for (int c = 0; c < 6; ++c)
        for (unsigned i = 0; i < n; ++i)
            for (int b : kCols[c])
                if ((d[i] >> b) & 1) r ^= 1u << (16 + c);
    return r;
}

void PutBE(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (24 - 8 * k));
}
// Reads back what PutBE stores. An erased word comes out as 0xFFFFFFFF, which Patched uses to tell
// unused table slots from addresses.
uint32_t GetBE(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

TEST(VoicemateEcc, KnownAnswers) {
    // Worked by hand: the only set bit is bit 0 of byte 3. Index 3 has both index bits set, giving
    // result bits 1 and 3 (0x0A); bit 0 lies in column rows 0, 2 and 4, giving bits 16, 18 and 20
    // (0x15).
    const uint8_t one[4] = {0, 0, 0, 1};
    EXPECT_EQ(RefEcc(one, 4), 0x0015000Au);
    EXPECT_EQ(Voicemate2Mgmt::tools_calculate_ecc(one, 4), 0x0015000Au);
    uint8_t d[128];
    uint32_t seed = 5;
    for (int t = 0; t < 20; ++t) {
        for (auto& b : d) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
        EXPECT_EQ(Voicemate2Mgmt::tools_calculate_ecc(d, 128), RefEcc(d, 128));
        EXPECT_EQ(Voicemate2Mgmt::tools_calculate_ecc(d, 4), RefEcc(d, 4));
        // Seven line pairs end at bit 13 and six columns fill bits 16..21, so bits 14, 15 and
        // 22..31 must stay zero.
        EXPECT_EQ(Voicemate2Mgmt::tools_calculate_ecc(d, 128) & 0xFFC0C000u, 0u);
    }
}

// --- the layout model -----------------------------------------------------------

struct Model {
    bool v21;       // 0x41
    uint32_t n;     // device blocks
    uint32_t l;     // language groups
    // Physical bad blocks of one socket. The placements below are recomputed from this set on
    // demand, and Entries relies on its ascending order.
    std::set<uint32_t> bad;

    // First block of language group 0; a group spans 398 blocks. For 0x41 the groups run to the
    // device end: 2048 - 4 * 398 = 456. Otherwise 1524 = 3 * 398 + 330, which leaves 330 blocks
    // behind the three groups: 2048 - 1524 = 524.
    uint32_t G0() const { return v21 ? n - 398 * l : n - 1524; }
    uint32_t Good(uint32_t x) const {
        while (bad.count(x)) ++x;
        return x;
    }
    // Lowest start at or above x of len consecutive good blocks. The search restarts behind the
    // last bad block in the window, because any earlier start would still contain that block. With
    // 66 bad, Run(65, 2) goes straight to 67.
    uint32_t Run(uint32_t x, uint32_t len) const {
        for (;;) {
            uint32_t next = x;
            for (uint32_t b = x; b < x + len; ++b)
                if (bad.count(b)) next = b + 1;
            if (next == x) return x;
            x = next;
        }
    }
    // The candidate moved up by the bad blocks met from `from` on.
    uint32_t Skip(uint32_t c, uint32_t from) const {
        // A move can carry the candidate over further bad blocks, so the count is repeated for the
        // newly crossed range until it is zero. With 5 and 11 bad, Skip(10, 1) counts block 5 and
        // moves to 11, then counts block 11 and ends at 12.
        uint32_t bound = from;
        for (;;) {
            uint32_t k = 0;
            for (uint32_t b : bad)
                if (b >= bound && b <= c) ++k;
            if (!k) return c;
            // Must be set before c moves: the next round then counts just the blocks between the
            // old and the new candidate, and none twice.
            bound = c + 1;
            c += k;
        }
    }
    // Table pairs (and, for 0x41, the single block first), the triple or
    // the two quads.
    std::vector<uint32_t> Pairs() const {
        std::vector<uint32_t> p;
        // For 0x41 the pairs start behind the block that holds logical 65, wherever that landed.
        // Each search begins where the previous pair ended, so one bad block pushes the later
        // pairs up as well.
        uint32_t x = v21 ? Good(65) + 1 : 65;
        for (int k = 0; k < 7; ++k) {
            p.push_back(Run(x, 2));
            x = p.back() + 2;
        }
        return p;
    }
    uint32_t Triple() const { return Run(Pairs()[6] + 2, 3); }
    uint32_t Q1() const { return Run(Pairs()[6] + 2, 4); }
    // Searched from the end of the first quad, so the two cannot overlap even when the first one
    // moves.
    uint32_t Q2() const { return Run(Q1() + 4, 4); }
    uint32_t P1(uint32_t i) const { return Run(G0() + 398 * i, 2); }
    uint32_t P2(uint32_t i) const { return Run(P1(i) + 2, 2); }

    // Logical to physical block on this socket. The group range is tested first, since the fixed
    // regions below it are told apart by upper limits alone. Regions with a min() are capped at
    // their last block, so several logical blocks can share that block once bad blocks push them
    // against it.
    uint32_t Phys(uint32_t lg) const {
        const uint32_t g0 = G0();
        if (lg >= g0 && lg < g0 + 398 * l) {
            const uint32_t i = (lg - g0) / 398, g = g0 + 398 * i, off = lg - g;
            if (off < 2) return P1(i) + off;
            if (off < 4) return P2(i) + off - 2;
            // These blocks follow the second pair, not their own number. With g + 1 bad the pairs
            // sit at g + 2 and g + 4, so offset 4 lands on g + 6, and offsets 65, 66 and 67 all
            // end on the cap g + 67.
            if (off < 68) return std::min(Skip(P2(i) + 2 + off - 4, P2(i) + 2), g + 67);
            return std::min(Skip(lg, g + 68), g + 397);
        }
        if (lg == 0) return Good(0);
        if (lg <= 64) return std::min(Skip(lg, 1), 64u);
        if (!v21) {
            if (lg <= 78) return Pairs()[(lg - 65) / 2] + (lg - 65) % 2;
            if (lg <= 81) return Triple() + lg - 79;
            // Logical 82..192 have no place of their own and collapse onto the region's last
            // block.
            if (lg <= 192) return 192;
            if (lg <= 448) return std::min(Skip(lg, 193), 448u);
            if (lg <= 512) return std::min(Skip(lg, 449), 512u);
            if (lg < g0) return std::min(Skip(lg, 513), g0 - 1);
            // The blocks behind the last group have no cap; the result simply moves up by the bad
            // blocks met from n - 330 on.
            return Skip(lg, n - 330);
        }
        if (lg == 65) return Good(65);
        // The quotient selects the pair and the remainder the block in it: logical 71 gives 5 / 2
        // = 2 and 5 % 2 = 1, the second block of the third pair.
        if (lg <= 79) return Pairs()[(lg - 66) / 2] + (lg - 66) % 2;
        if (lg <= 83) return Q1() + lg - 80;
        if (lg <= 87) return Q2() + lg - 84;
        if (lg <= 128) return 128;
        if (lg <= 384) return std::min(Skip(lg, 129), 384u);
        if (lg <= 448) return std::min(Skip(lg, 385), 448u);
        return std::min(Skip(lg, 449), g0 - 1);
    }

    // Entry number to block number; MgmtPage turns both into a page offset and a byte address.
    // Numbers below 100 describe the fixed regions, 100 and up the language groups, 200 and up the
    // bad blocks. Entries not set here stay erased on the page.
    std::map<uint32_t, uint32_t> Entries() const {
        std::map<uint32_t, uint32_t> e;
        const auto p = Pairs();
        e[0] = Good(1);
        e[1] = 65;
        if (!v21) {
            for (int k = 1; k <= 7; ++k) {
                // A pair has two entries: its start, and the block just behind it as an exclusive
                // end.
                e[2 * k] = p[k - 1];
                e[2 * k + 1] = p[k - 1] + 2;
            }
            e[16] = Triple();
            e[17] = e[18] = Triple() + 3;
            e[19] = 193;
            e[20] = Good(193);
            e[21] = 449;
            e[22] = Good(449);
            e[23] = 513;
            e[24] = n - 330;
            e[25] = n;
        } else {
            e[2] = Good(65);
            for (int k = 1; k <= 7; ++k) {
                e[2 * k + 1] = p[k - 1];
                e[2 * k + 2] = p[k - 1] + 2;
            }
            e[17] = Q1();
            e[18] = Q1() + 4;
            e[19] = Q2();
            e[20] = e[21] = Q2() + 4;
            e[22] = 129;
            e[23] = Good(129);
            e[24] = 385;
            e[25] = Good(385);
            e[26] = 449;
        }
        for (uint32_t i = 0; i < l; ++i) {
            // The first good block of the upper area. The entry after it names the next good one,
            // so with only g + 69 bad the two are g + 68 and g + 70.
            const uint32_t g = G0() + 398 * i, d1 = Good(g + 68);
            e[100 + 6 * i] = P1(i);
            e[101 + 6 * i] = P2(i);
            e[102 + 6 * i] = g + 68;
            e[103 + 6 * i] = d1;
            e[104 + 6 * i] = Good(d1 + 1);
            e[105 + 6 * i] = g + 398;
        }
        uint32_t k = 200;
        // With blocks 5 and 200 bad, entry 200 holds 5 and entry 201 holds 200.
        for (uint32_t b : bad) e[k++] = b;
        return e;
    }

    std::vector<uint8_t> MgmtPage(uint32_t pageBytes, uint32_t a) const {
        std::vector<uint8_t> p(pageBytes, 0xFF);
        std::memcpy(&p[0], "Voicemate2", 10);
        for (const auto& kv : Entries()) {
            const uint32_t e = kv.first;
            // The entries follow the ten name bytes directly, so those of the first part are not
            // 4-byte aligned: entry 17 sits at 10 + 68 = 78.
            const uint32_t off = e < 100 ? 10 + 4 * e : e < 200 ? 128 + 4 * (e - 100) : 256 + 4 * (e - 200);
            PutBE(&p[off], kv.second * a);
        }
        // Comes after the entries because it covers them. The four bytes it is stored in lie
        // inside the covered range and count as 0xFF, since the check word is computed before they
        // are written. The same holds for the second half at 252.
        PutBE(&p[124], RefEcc(&p[0], 128));
        PutBE(&p[252], RefEcc(&p[128], 128));
        return p;
    }
};

struct Variant {
    uint32_t id;
    const char* name;
    uint32_t languages;  // 0: the scheme reads no setting
};
// googletest finds this overload by argument-dependent lookup and prints the name in messages
// instead of the raw bytes of the struct.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// Runs the whole job for one scheme: BuildImage makes an image with address tables, RunJob
// programs it on four sockets with individual bad blocks, and the device contents are compared
// with Model and Patched.
class Voicemate2Job : public CustJob, public ::testing::WithParamInterface<Variant> {
protected:
    static constexpr uint32_t kN = 2048;
    void SetUp() override {
        CustJob::SetUp();
        dev_.blocks = kN;
        dev_.pagesPerBlock = 8;
        dev_.maxBad = 20;
        // The table blocks need a large work buffer; SettingsAndBuffersAreChecked shows that 1 MiB
        // is refused.
        setup_.workBufBytes = 4u << 20;
        Scheme(GetParam().id);
        if (GetParam().languages) Set(BBMgr_Voicemate2_1::kLanguageCnt, GetParam().languages);
    }
    bool V21() const { return GetParam().id == 0x41; }
    // Main-area bytes of a block, the unit of the addresses in the tables. K() also counts the
    // spare bytes and is the unit for offsets into the image, so the two must not be mixed.
    uint32_t A() const { return dev_.pagesPerBlock * dev_.mainBytes; }
    uint32_t K() const { return uint32_t(dev_.BlockBytes()); }
    // The group count 3 for 0x33 is fixed and has to match the 1524 in G0.
    Model M(const std::set<uint32_t>& bad) const {
        return Model{V21(), kN, V21() ? GetParam().languages : 3u, bad};
    }

    // Erased image with random data in `data` and address tables: the
    // groups' blocks 0, 1, 68 and the fixed table blocks.
    std::vector<uint8_t> BuildImage(const std::set<uint32_t>& data) {
        std::vector<uint8_t> img(size_t(kN) * K(), 0xFF);
        uint32_t seed = 77;
        auto rnd = [&] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
        // Random main areas; the spare areas stay erased (no bad-block mark).
        auto fill = [&](uint32_t b) {
            for (uint32_t i = 0; i < K(); ++i)
                if (i % dev_.PageBytes() < dev_.mainBytes) img[size_t(b) * K() + i] = rnd();
        };
        for (uint32_t b : data) fill(b);
        // Stores an address inside block c. The part added to c * A() stays below one block for
        // the offsets used here, so dividing by A() gives c back, and a move must leave that
        // remainder unchanged.
        auto word = [&](uint32_t blk, uint32_t off, uint32_t c) {
            PutBE(&img[size_t(blk) * K() + off], c * A() + 0x123 + off);
        };
        const Model m = M({});
        // Multiples of 4, because Patched scans the tables in 4-byte steps. They spread over
        // several pages, and 2048 + 8 reaches the spare bytes of page 0 for the group's first
        // block.
        const uint32_t offs[] = {0, 4, 100, 2048 + 8, 2112 + 16, 5 * 2112 + 40};
        for (uint32_t i = 0; i < m.l; ++i) {
            const uint32_t g = m.G0() + 398 * i;
            // Targets in the group's lower and upper areas and in the fixed regions, so that a bad
            // block in one region moves some addresses of a table and leaves others alone.
            const uint32_t targets[] = {g + 4, g + 10, g + 70, g + 100, 5, 200};
            for (uint32_t j : {0u, 1u, 68u})
                for (size_t k = 0; k < 6; ++k) word(g + j, offs[k] + 8 * j, targets[k]);
            // Check-word blocks start with random bytes, so a write to any word other than those
            // of moved addresses shows up in the comparison.
            for (uint32_t j : {2u, 3u, 69u}) fill(g + j);
        }
        std::vector<std::pair<uint32_t, uint32_t>> fixed;  // table block, the block its addresses name
        if (V21()) fixed = {{80, 82}, {84, 86}};
        else fixed = {{79, 81}};
        for (const auto& f : fixed) {
            for (uint32_t k = 0; k < 6; ++k) word(f.first, offs[k], f.second);
            fill(f.first + 1);
        }
        return img;
    }
    // Expected device content of a held block on a socket.
    std::vector<uint8_t> Patched(const Model& m, uint32_t lg) const {
        const uint8_t* img = host_->image().data();
        auto block = [&](uint32_t b) { return std::vector<uint8_t>(img + size_t(b) * K(), img + size_t(b + 1) * K()); };
        std::vector<uint8_t> out = block(lg);
        // Which table feeds this block (itself or its check words).
        std::vector<std::pair<uint32_t, uint32_t>> tables;  // table block, ECC block
        const uint32_t g0 = m.G0();
        for (uint32_t i = 0; i < m.l; ++i) {
            const uint32_t g = g0 + 398 * i;
            tables.push_back({g, g + 2});
            tables.push_back({g + 1, g + 3});
            tables.push_back({g + 68, g + 69});
        }
        if (V21()) {
            tables.push_back({80, 81});
            tables.push_back({84, 85});
        } else {
            tables.push_back({79, 80});
        }
        // The table is always read from the image, also when lg is its check-word block: the
        // addresses decide which check words change.
        for (const auto& t : tables) {
            if (t.first != lg && t.second != lg) continue;
            const auto tab = block(t.first);
            for (uint32_t off = 0; off + 4 <= K(); off += 4) {
                const uint32_t w = GetBE(&tab[off]);
                if (w == 0xFFFFFFFFu) continue;
                const uint32_t c = w / A();
                uint32_t p;
                // Addresses in these tables follow the run itself, to its third block. With 66 bad
                // the seventh pair is 79, 80 and the triple starts at 81, so an address in block
                // 81 moves to block 83.
                if (t.first == 79) p = m.Triple() + 2;
                else if (V21() && t.first == 80) p = m.Q1() + 2;
                else if (V21() && t.first == 84) p = m.Q2() + 2;
                else p = m.Phys(c);
                // An address that stays put keeps its image bytes, and so does its check word,
                // even though the image holds random data there.
                if (p == c) continue;
                uint8_t moved[4];
                // Adding whole blocks keeps the offset within the block.
                PutBE(moved, w + A() * (p - c));
                // The check word covers just this 4-byte address and sits at the same offset in
                // the check-word block as the address in the table.
                if (t.first == lg) std::memcpy(&out[off], moved, 4);
                else PutBE(&out[off], RefEcc(moved, 4));
            }
        }
        return out;
    }
    std::vector<uint8_t> DevBlock(int s, uint32_t phys) const {
        std::vector<uint8_t> out;
        for (uint32_t p = 0; p < dev_.pagesPerBlock; ++p) {
            auto pg = DevPage(s, phys, p);
            out.insert(out.end(), pg.begin(), pg.end());
        }
        return out;
    }
    // Logical blocks holding address tables and their check words. They are compared with Patched
    // rather than with the plain image.
    std::vector<uint32_t> HeldBlocks(const Model& m) const {
        std::vector<uint32_t> h = V21() ? std::vector<uint32_t>{80, 81, 84, 85} : std::vector<uint32_t>{79, 80};
        for (uint32_t i = 0; i < m.l; ++i)
            for (uint32_t j : {0u, 1u, 2u, 3u, 68u, 69u}) h.push_back(m.G0() + 398 * i + j);
        return h;
    }

    // The bad blocks and the selection have to be in place before Up starts the job. Returns void
    // because the ASSERT_ macros need that.
    void RunJob(const std::set<uint32_t> (&bad)[4], const std::set<uint32_t>& data) {
        for (int s = 0; s < 4; ++s) Bad(s, {bad[s].begin(), bad[s].end()});
        // Only the blocks the checks look at take part (the erased rest
        // would only cost time).
        std::set<uint32_t> in(data.begin(), data.end());
        for (uint32_t lg : HeldBlocks(M({}))) in.insert(lg);
        in.insert(0);
        setup_.deselected[1].clear();
        // Block 65 is deselected even when the caller lists it, so the selection check after Up
        // shows that the scheme itself adds it.
        for (uint32_t b = 0; b < kN; ++b)
            if (!in.count(b) || b == 65) setup_.deselected[1].push_back(b);
        {
            auto e = Up(BuildImage(data));
            ASSERT_FALSE(e.has_value()) << e->code << " " << e->file << ":" << e->line << " " << e->text;
        }
        for (const auto& f : host_->failReports()) ADD_FAILURE() << f.op << " " << int(f.mask);
        // The scheme puts logical block 65 (the second management page) in.
        EXPECT_TRUE(host_->SectorSelGet(1, 65));
        ASSERT_EQ(ProgramAll(8), 0);
        ASSERT_EQ(VerifyAll(8), 0);
        EXPECT_TRUE(host_->failReports().empty());
        auto* mgr = static_cast<Voicemate2Mgmt*>(Mgr());
        for (int s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            const Model m = M(bad[s]);
            EXPECT_EQ(mgr->GroupBase(), m.G0());
            // Every logical block the scheme translates lands where the
            // model puts it.
            uint32_t phys[4];
            // Covers unselected blocks too, so the capped and collapsed regions are checked
            // although nothing is programmed there.
            for (uint32_t lg = 0; lg < kN; ++lg) {
                MustRun([&] { mgr->BlockNumTranslate(lg, phys); });
                ASSERT_EQ(phys[s], m.Phys(lg)) << lg;
            }
            const auto page = m.MgmtPage(dev_.PageBytes(), A());
            EXPECT_EQ(DevPage(s, m.Phys(0), 0), page);
            EXPECT_EQ(DevPage(s, m.Phys(65), 0), page);
            for (uint32_t p = 1; p < 8; ++p)
                EXPECT_EQ(0, std::memcmp(DevPage(s, m.Phys(65), p).data(), ImagePage(65, p), dev_.PageBytes()));
            for (uint32_t lg : HeldBlocks(m)) EXPECT_EQ(DevBlock(s, m.Phys(lg)), Patched(m, lg)) << lg;
            // Blocks 0 and 65 are left out because their page 0 carries the management page
            // instead of image data.
            for (uint32_t lg : data)
                if (lg != 0 && lg != 65) EXPECT_TRUE(Holds(s, m.Phys(lg), lg)) << lg;
        }
    }
};

TEST_P(Voicemate2Job, GoodDevicesKeepTheImageLayout) {
    std::set<uint32_t> data = {1, 2, 3, 60, 65, 70, 81, 193, 449, 455, 520};
    const std::set<uint32_t> none[4];
    RunJob(none, data);
    auto* mgr = static_cast<Voicemate2Mgmt*>(Mgr());
    const Model m = M({});
    if (V21()) {
        EXPECT_EQ(mgr->GroupBase(), 456u);
        for (uint32_t lg = 449; lg < 456; ++lg) EXPECT_EQ(m.Phys(lg), lg);
    } else {
        EXPECT_EQ(mgr->GroupBase(), 524u);
        EXPECT_EQ(m.P1(1), 922u);
        EXPECT_EQ(m.P1(2), 1320u);
        uint32_t phys[4];
        // Compare the 0x33 branch of Model::Phys: these numbers translate to 192 even on a socket
        // without bad blocks.
        for (uint32_t lg = 82; lg <= 192; ++lg) {
            mgr->BlockNumTranslate(lg, phys);
            EXPECT_EQ(phys[2], 192u) << lg;
        }
        for (uint32_t lg = 65; lg <= 81; ++lg) {
            mgr->BlockNumTranslate(lg, phys);
            EXPECT_EQ(phys[1], lg) << lg;
        }
        // Entry 0 is block 1, entry 17 block 82, as byte addresses.
        EXPECT_EQ(GetBE(mgr->MgmtPage(0) + 10), 1 * A());
        EXPECT_EQ(GetBE(mgr->MgmtPage(0) + 10 + 4 * 17), 82 * A());
    }
    // No block moves: every table and check word is the image's.
    for (int s = 0; s < 4; ++s)
        for (uint32_t lg : HeldBlocks(m))
            EXPECT_EQ(0, std::memcmp(DevBlock(s, lg).data(), host_->image().data() + size_t(lg) * K(), K())) << lg;
}

TEST_P(Voicemate2Job, BadBlocksMoveRunsGroupsAndTheirAddresses) {
    const Model m0 = M({});
    const uint32_t g0 = m0.G0(), g1 = g0 + 398, g2 = g1 + 398;
    // Socket 0: a bad block in the first skip regions; 1: block 66 shifts
    // every table pair; 2: the table pair of group 1 and the 64 blocks of
    // group 2; 3: group 0's table pair and group 1's upper area.
    const std::set<uint32_t> bad[4] = {{5, 200}, {66}, {g1 + 1, g2 + 10}, {g0 + 1, g1 + 70}};
    // Blocks 63 and 64 are not used: with block 5 bad on socket 0 both would translate to 64,
    // which can hold only one of them.
    std::set<uint32_t> data = {1, 2, 6, 10, 60, 62, 65, 66, 67, 70, 78, 81, 193, 199, 200, 205, 449, 450, 513, 515};
    for (uint32_t i = 0; i < m0.l; ++i)
        for (uint32_t off : {4u, 5u, 10u, 11u, 20u, 70u, 71u, 100u}) data.insert(m0.G0() + 398 * i + off);
    // Block 81 is plain data for 0x33 but holds check words for 0x41, where it is patched and
    // cannot be expected to equal the image.
    for (uint32_t lg : HeldBlocks(m0)) data.erase(lg);
    RunJob(bad, data);
    // Block 66 bad: pair 1 moves to 67, 68.
    const Model m1 = M({66});
    EXPECT_EQ(m1.Phys(V21() ? 66 : 65), 67u);
    EXPECT_EQ(m1.Phys(V21() ? 67 : 66), 68u);
    // Group 1 of socket 2 starts its table pair after the bad block.
    auto* mgr = static_cast<Voicemate2Mgmt*>(Mgr());
    // Block g1 + 1 is bad, so the pair at g1 does not fit and moves to g1 + 2; the second pair
    // follows at g1 + 4.
    EXPECT_EQ(mgr->GroupPair(2, 1, 0), g1 + 2);
    EXPECT_EQ(mgr->GroupPair(2, 1, 1), g1 + 4);
    // A table address whose block does not move keeps its bytes and its
    // check word (socket 1: the group tables are untouched).
    const uint8_t* img = host_->image().data();
    EXPECT_EQ(0, std::memcmp(DevBlock(1, g1).data(), img + size_t(g1) * K(), K()));
    EXPECT_EQ(0, std::memcmp(DevBlock(1, g1 + 2).data(), img + size_t(g1 + 2) * K(), K()));
    // ... while socket 2's group 1 table names the moved blocks.
    EXPECT_NE(0, std::memcmp(DevBlock(2, g1 + 2).data(), img + size_t(g1) * K(), K()));
}

TEST_P(Voicemate2Job, SettingsAndBuffersAreChecked) {
    struct Case {
        const char* what;
        bool v21only;
        int languages;  // -1 absent
        uint32_t workBuf;
        uint32_t code;
        const char* text;
    } const cases[] = {
        {"count absent", true, -1, 4u << 20, 553, "Missing parameter: Voicemate2 - language cnt"},
        {"count 3", true, 3, 4u << 20, 553, "Parameter out of range: Voicemate2 - language cnt "},
        {"count 6", true, 6, 4u << 20, 553, "Parameter out of range: Voicemate2 - language cnt "},
        {"five groups do not fit 2048 blocks", true, 5, 4u << 20, 553, "Device too small for the Voicemate2 layout"},
        {"work buffer too small", false, 4, 1u << 20, 545, "Work buffer too small for the Voicemate2 table blocks"},
    };
    for (const auto& c : cases) {
        // 0x33 reads no language count, so those cases could not fail there.
        if (c.v21only && !V21()) continue;
        SCOPED_TRACE(c.what);
        if (alg_) Destroy();
        setup_.values.clear();
        Scheme(GetParam().id);
        // -1 leaves the setting out entirely, which gives the missing-parameter error rather than
        // the range error.
        if (c.languages >= 0) Set(BBMgr_Voicemate2_1::kLanguageCnt, uint32_t(c.languages));
        setup_.workBufBytes = c.workBuf;
        Start(std::vector<uint8_t>(size_t(kN) * K(), 0xFF));
        auto e = Run([&] { alg_->Initialize(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->text, c.text);
    }
    // A device too small for the groups above the fixed area.
    if (alg_) Destroy();
    setup_.values.clear();
    Scheme(GetParam().id);
    Set(BBMgr_Voicemate2_1::kLanguageCnt, 4);
    // Both schemes need more than 1024 blocks for their groups: 4 * 398 = 1592, and 1524 for 0x33.
    // The work buffer is still the small one of the last case, so the expected text also shows
    // that the layout is judged before the buffer.
    dev_.blocks = 1024;
    Start(std::vector<uint8_t>(size_t(1024) * K(), 0xFF));
    auto e = Run([&] { alg_->Initialize(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->text, "Device too small for the Voicemate2 layout");
}

// Runs each TEST_P above once per scheme; the name becomes part of the test name and must stay
// free of characters googletest does not accept there.
INSTANTIATE_TEST_SUITE_P(Schemes, Voicemate2Job,
                         ::testing::Values(Variant{0x33, "Voicemate2", 0}, Variant{0x41, "Voicemate2_1", 4}),
                         [](const ::testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace custtest
