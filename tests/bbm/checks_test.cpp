// The base's set-up, its power-up checks on the bad-block tables, the log
// of the bad-block lists and the settings and size services.
#include <string>
#include <vector>

#include "BBMgr_Skip.h"
#include "BbmFixture.h"

namespace {

class ChecksTest : public BbmFixture {
protected:
    // A skip scheme, initialised, after one power-up with these bad blocks.
    BBMgr_Skip* PoweredUp(const std::vector<u32> (&bad)[4], const Geometry& g, bool* verdict) {
        // Initialize() has to come before PowerUp(): the tables refuse a report until then, as
        // TablesBeforeInitializeAreRefused shows.
        BBMgr_Skip* m = Make<BBMgr_Skip>(g);
        m->Initialize();
        bool v = PowerUp(m, bad);
        if (verdict) *verdict = v;
        return m;
    }
    bool LogHas(const std::string& text) const {
        for (const auto& l : host_->eventLog())
            if (l == text) return true;
        return false;
    }
};

// Test access to the protected helpers of the base.
class Probe : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    u32 Rgb(u32* blocks) const {
        *blocks = m_rgb_blocks;
        return m_rgb_start;
    }
};

}  // namespace

// Runs one power-up per row and expects one report per failing socket, in the order of the row's
// list. Sockets are given by index; the log counts the other way, so index 0 is Skt4 and index 3
// is Skt1.
TEST_F(ChecksTest, SocketsFailForTheirOwnBadBlockFaults) {
    struct Fail {
        u8 socket;
        const char* text;
    };
    struct Case {
        const char* what;
        // badMax is the number of bad blocks a socket may have. With rgbBlocks 0 the area settings
        // stay out of the job altogether.
        u32 badMax, rgbStart, rgbBlocks;
        std::vector<u32> bad[4];
        std::vector<Fail> fails;
    };
    // With badMax 2, two bad blocks pass and four fail. The area of 10 blocks from 10 covers 10 to
    // 19, so 9 and 20 pass while 10 and 15 fail. In the last row blocks 0 and 2 both lie in the
    // area 0 to 3, yet only block 0 is reported.
    const Case cases[] = {
        {"table overflow: all found are named", 2, 0, 0, {{3, 5, 7, 9}, {}, {}, {}},
         {{0, "To many bad blocks on Skt4, need:4 blocks"}}},
        {"five found, three stored", 2, 0, 0, {{3, 5, 7, 9, 11}, {1}, {}, {}},
         {{0, "To many bad blocks on Skt4, need:5 blocks"}}},
        {"exactly the allowance", 2, 0, 0, {{3, 5}, {}, {}, {}}, {}},
        {"block 0 on socket index 3", 40, 0, 0, {{}, {}, {}, {0, 9}},
         {{3, "Block 0 is bad on Skt1"}}},
        {"required good area", 40, 10, 10, {{9}, {15}, {20}, {10}},
         {{1, "Bad block in Required good block area on Skt3"},
          {3, "Bad block in Required good block area on Skt1"}}},
        {"empty required good area", 40, 5, 0, {{5}, {}, {}, {}}, {}},
        {"block 0 is judged before the area", 40, 0, 4, {{0, 2}, {}, {}, {}},
         {{0, "Block 0 is bad on Skt4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup_.values.clear();
        if (c.rgbBlocks) {
            setup_.values["Required good block area: Start block"] = c.rgbStart;
            setup_.values["Required good block area: Number of blocks"] = c.rgbBlocks;
        }
        // The host is built from setup_, so the settings must be in place before this.
        NewHost();
        Geometry g;
        g.badMax = c.badMax;
        bool verdict = true;
        BBMgr_Skip* m = PoweredUp(c.bad, g, &verdict);
        EXPECT_FALSE(verdict);  // sockets remain
        ASSERT_EQ(c.fails.size(), host_->failReports().size());
        for (size_t i = 0; i < c.fails.size(); ++i) {
            const sim::FailReport& r = host_->failReports()[i];
            EXPECT_EQ(AlgorithmTypes::DEV_OP_OTHER, r.op);
            EXPECT_EQ(1u << c.fails[i].socket, r.mask);
            EXPECT_EQ(0u, r.address);
            EXPECT_EQ(1u, r.data);
            EXPECT_TRUE(LogHas(c.fails[i].text)) << c.fails[i].text;
        }
        // The list is capped but the count is not: with five bad blocks and badMax 2, at most 2
        // are listed and 5 are found.
        for (u32 s = 0; s < 4; ++s) EXPECT_LE(m->BadBlocksListed(s), c.badMax);
        EXPECT_EQ(c.bad[0].size(), m->BadBlocksFound(0));
        Release();
    }
}

TEST_F(ChecksTest, NoSocketLeftAnswersTrue) {
    bool verdict = false;
    // {0} is a list holding block 0, not an empty one, so each socket fails and none is left.
    PoweredUp({{0}, {0}, {0}, {0}}, Geometry(), &verdict);
    EXPECT_TRUE(verdict);
    EXPECT_EQ(4u, host_->failReports().size());
}

TEST_F(ChecksTest, NextPowerUpStartsWithEmptyTables) {
    BBMgr_Skip* m = PoweredUp({{4, 8}, {}, {}, {}}, Geometry(), nullptr);
    // Same manager, no second Initialize(): the notifications in PowerUp() alone have to drop the
    // old lists.
    PowerUp(m, {{}, {6}, {}, {}});
    EXPECT_EQ(0u, m->BadBlocksListed(0));
    EXPECT_EQ(0u, m->BadBlocksFound(0));
    EXPECT_EQ(1u, m->BadBlocksListed(1));
    u32 phys[4];
    m->BlockNumTranslate(4, phys);
    // Block 4 was bad on socket index 0 in the first round; a left-over entry would keep it from
    // mapping to itself.
    EXPECT_EQ(4u, phys[0]);
}

TEST_F(ChecksTest, BadBlockListsAreLoggedPerSocket) {
    setup_.socketsInJob = 0x0B;  // socket index 2 is out of the job
    NewHost();
    Geometry g;
    g.badMax = 2;
    PoweredUp({{3, 5}, {1, 2, 3, 4}, {}, {}}, g, nullptr);
    // Index 1 has four bad blocks against an allowance of 2: the log gives the full count but
    // names only 2 + 1 = 3 of them.
    const std::vector<std::string> want = {
        "Skt4 bad blocks= < 2> 3, 5,",
        "Skt3 bad blocks= < 4> found(only  3 listed) 1, 2, 3,",
        "Skt2 bad blocks= <disabled> ",
        "Skt1 bad blocks= < 0>",
    };
    // The overflow message for index 1 comes after these four lines, so only the start of the log
    // is compared.
    std::vector<std::string> got(host_->eventLog().begin(), host_->eventLog().begin() + 4);
    EXPECT_EQ(want, got);
}

TEST_F(ChecksTest, LongListIsPostedWhollyInCommaCutPieces) {
    // Five-digit block numbers on a large device: every one reaches the log.
    Geometry g;
    g.devBlocks = g.userBlocks = 65536;
    g.badMax = 60;
    std::vector<u32> bad;
    std::string want = "Skt4 bad blocks= <60>";
    for (u32 b = 10000; b < 10060; ++b) {
        bad.push_back(b);
        want += " " + std::to_string(b) + ",";
    }
    setup_.socketsInJob = 0x01;
    NewHost();
    PoweredUp({bad, {}, {}, {}}, g, nullptr);
    std::string joined;
    size_t pieces = 0;
    for (const auto& l : host_->eventLog()) {
        if (l.rfind("Skt3", 0) == 0) break;
        EXPECT_LE(l.size(), 85u);
        joined += l;
        ++pieces;
    }
    EXPECT_EQ(want, joined);
    // 60 entries of 7 characters and 21 in front make 441, and 441 / 85 + 1 = 6 pieces at least.
    // Cutting after commas may make more.
    EXPECT_GE(pieces, want.size() / 85 + 1);
}

TEST_F(ChecksTest, MgrLogMsgCutsAfterCommasAndLosesNothing) {
    struct Case {
        const char* what;
        std::string text;
        int length;
        std::vector<std::string> pieces;
    };
    std::string list;  // " 100," ... 40 entries = 200 characters
    // Each entry has 5 characters, so 17 of them fill 85 exactly and the list splits into 85, 85
    // and 30.
    for (int i = 100; i < 140; ++i) list += " " + std::to_string(i) + ",";
    const std::string plain(200, 'x');
    // A length beyond the end of the text adds nothing, and 0 posts the text whole, even at 200
    // characters. Without a comma the cut falls at 85 flat.
    const Case cases[] = {
        {"short text whole", "a, b, c", 85, {"a, b, c"}},
        {"empty text", "", 85, {""}},
        {"length cuts the text", "0123456789abcdef", 10, {"0123456789"}},
        {"no length given", plain, 0, {plain}},
        {"200-character list", list, 300, {list.substr(0, 85), list.substr(85, 85), list.substr(170)}},
        {"no comma to cut at", plain, 300, {plain.substr(0, 85), plain.substr(85, 85), plain.substr(170)}},
    };
    BBMgr_Skip* m = Make<BBMgr_Skip>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one host, so only lines added from here on belong to this row.
        const size_t before = host_->eventLog().size();
        m->MgrLogMsg(c.text.c_str(), c.length);
        std::vector<std::string> got(host_->eventLog().begin() + before, host_->eventLog().end());
        EXPECT_EQ(c.pieces, got);
        for (size_t i = 0; i + 1 < got.size() && c.text.find(',') != std::string::npos; ++i)
            EXPECT_EQ(',', got[i].back());
    }
}

TEST_F(ChecksTest, InitializeReadsTheRequiredGoodAreaAndRefusesOneBeyondTheDevice) {
    struct Case {
        u32 start, blocks;
        bool ok;
    };
    // 2040 + 8 = 2048 ends exactly at the end of the device and passes; one more block is refused.
    // In 32 bits 5 + 0xFFFFFFFF would come out as 4, and 0xFFFFFFF0 + 0x20 as 0x10, both well
    // inside the device.
    const Case cases[] = {
        {2040, 8, true},
        {2040, 9, false},
        {0xFFFFFFF0u, 0x20, false},  // would wrap to a small sum in 32 bits
        {5, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        setup_.values["Required good block area: Start block"] = c.start;
        setup_.values["Required good block area: Number of blocks"] = c.blocks;
        NewHost();
        Probe* m = Make<Probe>();
        if (c.ok) {
            m->Initialize();
            u32 blocks = 0;
            EXPECT_EQ(c.start, m->Rgb(&blocks));
            EXPECT_EQ(c.blocks, blocks);
        } else {
            sim::HostJobAbort e = ExpectAbort([&] { m->Initialize(); });
            EXPECT_EQ(553u, e.code);
            EXPECT_EQ("NeededGoodBlock area exceeds device size.", e.text);
        }
        Release();
    }
}

TEST_F(ChecksTest, SpareAreaSettingIsNamedInTheLog) {
    // The index is the value of the setting; 6 gets the text for an unknown one. LogHas() compares
    // whole lines, so these strings must match the log letter for letter.
    const char* const words[] = {"unused",           "enabled",   "ecc",          "ecc linux",
                                 "update ecc field", "ecc imx31", "unkonw option"};
    for (u32 v = 0; v < 7; ++v) {
        setup_.values["Spare area"] = v;
        NewHost();
        Make<BBMgr_Skip>()->Initialize();
        EXPECT_TRUE(LogHas(std::string("Spare Area settings = ") + words[v])) << v;
    }
    // Without the setting Initialize() logs nothing at all.
    setup_.values.clear();
    NewHost();
    Make<BBMgr_Skip>()->Initialize();
    EXPECT_TRUE(host_->eventLog().empty());
}

TEST_F(ChecksTest, TablesBeforeInitializeAreRefused) {
    BBMgr_Skip* m = Make<BBMgr_Skip>();
    EXPECT_EQ(2048u, m->NumWordsProgPerPageGet(0, 0));  // spare not yet programmed
    // The plus turns each lambda into a plain function pointer, so that both have the same type in
    // the list.
    for (auto call : {+[](BadBlockMgr* b) { b->NewDevicesNotify(); },
                      +[](BadBlockMgr* b) { b->ReportBadBlock(1, 5); }}) {
        sim::HostJobAbort e = ExpectAbort([&] { call(m); });
        EXPECT_EQ(32u, e.code);
        EXPECT_EQ("not intialized", e.text);
    }
    m->Initialize();
    EXPECT_EQ(2112u, m->NumWordsProgPerPageGet(0, 0));
    EXPECT_EQ(2112u, m->NumWordsReadPerPageGet(0, 0));
}

TEST_F(ChecksTest, GetBadBlockTableHandsOutTheSocketsList) {
    BBMgr_Skip* m = PoweredUp({{}, {7, 9}, {}, {}}, Geometry(), nullptr);
    u32* list = nullptr;
    ASSERT_EQ(2u, m->GetBadBlockTable(1, &list));
    EXPECT_EQ(7u, list[0]);
    EXPECT_EQ(9u, list[1]);
    // Asserts reach the test as a job abort with the condition in its text. Index 4 is the first
    // past the four sockets.
    EXPECT_EQ("assert failed: pBBTable != NULL", ExpectAbort([&] { m->GetBadBlockTable(1, nullptr); }).text);
    EXPECT_EQ("assert failed: nDUT < MAX_SOCKET_NUM", ExpectAbort([&] { m->GetBadBlockTable(4, &list); }).text);
}

TEST_F(ChecksTest, MandatorySettingIsReadOrStopsTheJobAtTheCallersPlace) {
    setup_.values["Blocks of Private Area"] = 12;
    NewHost();
    BBMgr_Skip* m = Make<BBMgr_Skip>();
    u32 v = 0;
    EXPECT_TRUE(m->SFValueGetPrivate("Blocks of Private Area", &v, 10, "BBMgr_Mine"));
    EXPECT_EQ(12u, v);
    // The caller passes in its own line and file and finds them in the abort, so the message
    // points to the scheme that wanted the setting.
    sim::HostJobAbort e = ExpectAbort([&] { m->SFValueGetPrivate("Other", &v, 321, "BBMgr_Mine"); });
    EXPECT_EQ(553u, e.code);
    EXPECT_EQ(321u, e.line);
    EXPECT_EQ("BBMgr_Mine", e.file);
    EXPECT_EQ("Missing parameter: Other", e.text);
}

TEST_F(ChecksTest, UserDataSizeIsCheckedAgainstTheSchemeAndTheDie) {
    struct Case {
        const char* what;
        const char* text;  // job text 18; null: absent
        u32 maxBytes;
        u32 devArea, dieAreaStart, dieAreaEnd, dieDataStart, dieDataEnd;
        u32 code;          // 0: accepted
        const char* error;
    };
    // With a device area of 0 the die limits do not apply: 1000 bytes pass although the die values
    // are all 0. Otherwise the error names the pair that failed. Die data from 1000 to 2500 is
    // 1500 bytes against a die area of 2000 - 1000 = 1000, though the image has only 100; in the
    // next row that area fails against a scheme limit of 500.
    const Case cases[] = {
        {"fits", "1000", 1000, 0, 0, 0, 0, 0, 0, nullptr},
        {"beyond 2^31 still fits", "3000000000", 4000000000u, 0, 0, 0, 0, 0, 0, nullptr},
        {"too large", "1001", 1000, 0, 0, 0, 0, 0, 41,
         "User data image size exceeds maximum available size (1001 bytes provided, 1000 bytes max)"},
        {"large numbers unsigned", "4294967295", 3000000000u, 0, 0, 0, 0, 0, 41,
         "User data image size exceeds maximum available size (4294967295 bytes provided, 3000000000 bytes max)"},
        {"whole device", "5000", 9000, 4000, 0, 9000, 0, 4000, 41,
         "Whole user data image size exceeds whole maximum available size on the devic (5000 bytes provided, 4000 bytes max)"},
        {"die data beyond die area", "100", 9000, 4000, 1000, 2000, 1000, 2500, 41,
         "User data image size for the Die exceeds maximum available size on the Die (1500 bytes provided, 1000 bytes max)"},
        {"die area beyond the scheme", "100", 500, 4000, 1000, 2000, 1000, 1500, 41,
         "User data image size exceeds maximum available size on the Die for the requirement of the BadBlockScheme (1000 bytes provided, 500 bytes max)"},
        {"die fits", "100", 1000, 4000, 1000, 2000, 1000, 1500, 0, nullptr},
        {"absent", nullptr, 1000, 0, 0, 0, 0, 0, 553, nullptr},
        {"empty", "", 1000, 0, 0, 0, 0, 0, 553, nullptr},
        {"not a number", "12abc", 1000, 0, 0, 0, 0, 0, 553, nullptr},
        {"negative", "-5", 1000, 0, 0, 0, 0, 0, 553, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup_.texts.clear();
        // An absent text is a missing map entry, not an empty string; both stop the job with 553.
        if (c.text) setup_.texts[18] = c.text;
        NewHost();
        Geometry g;
        g.devAreaSize = c.devArea;
        g.dieAreaStart = c.dieAreaStart;
        g.dieAreaEnd = c.dieAreaEnd;
        g.dieDataStart = c.dieDataStart;
        g.dieDataEnd = c.dieDataEnd;
        BBMgr_Skip* m = Make<BBMgr_Skip>(g);
        if (c.code == 0) {
            // An accepted size is also the return value. It is parsed as unsigned because
            // 3000000000 lies above 2^31.
            EXPECT_EQ(u32(std::stoull(c.text)), m->UserDataSizeCheck(c.maxBytes));
        } else {
            sim::HostJobAbort e = ExpectAbort([&] { m->UserDataSizeCheck(c.maxBytes); });
            EXPECT_EQ(c.code, e.code);
            if (c.error) EXPECT_EQ(c.error, e.text);
        }
        Release();
    }
}
