// The page-check mark scan on the simulated programmer: a scheme names the
// mark page and the words to compare, the module reads and compares them, and
// the safety identity check of the block after a found mark is left out on a
// device that needs its identity command sent twice.
#include <cstring>

#include "NandFixture.h"

namespace nandtest {
namespace {

constexpr uint32_t kPcSchemeId = 0x7E02;
constexpr uint32_t kBlocks = 64;
constexpr uint32_t kMainColumns = 2048;
constexpr uint32_t kPageColumns = 2112;

struct PcState {
    sim::Programmer* board = nullptr;
    uint8_t found[kBlocks] = {};
    uint64_t idReadsAtQuery[kBlocks] = {};  // socket 3's identity reads when block b was queried
    int queries = 0;
};
PcState& Pc() {
    static PcState s;
    return s;
}

// Page 0 of each block, spare word 0 compared on its byte with the erased value.
class PcScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<PcScheme>(p, 0); }

    int BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_MarkGetNumPages(int) override { return 1; }
    int BB_MarkQueryPage(int, int block, int& page, u16* expect, u16* mask) override {
        page = 0;
        for (uint32_t w = 0; w < kPageColumns; ++w) {
            expect[w] = 0xFFFF;
            mask[w] = 0xFFFF;
        }
        mask[kMainColumns] = 0xFF00;
        if (block >= 0 && uint32_t(block) < kBlocks) {
            Pc().idReadsAtQuery[block] = Pc().board->Counters(3).idReads;
            ++Pc().queries;
        }
        return 0;
    }
    int BB_MarkAnalyzePageResult(int, int block, u16* result) override {
        const int m = result[kMainColumns] & 0xF;
        if (block >= 0 && uint32_t(block) < kBlocks) Pc().found[block] = uint8_t(Pc().found[block] | m);
        return m;  // high byte 0: no socket fails the scan
    }
    bool BB_GetBadBlockInfo(u8* info) override {
        std::memcpy(info, Pc().found, kBlocks);
        return true;
    }
};

bool QueryPc(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
    switch (q) {
        case BadBlockMgr::BB_QUERY_NAME: *out = const_cast<char*>("Page-check recorder"); return true;
        case BadBlockMgr::BB_QUERY_UNIQUE_ID: *out = reinterpret_cast<void*>(uintptr_t(kPcSchemeId)); return true;
        case BadBlockMgr::BB_QUERY_FILE_NAME: *out = const_cast<char*>("pagecheck_scan_test.cpp"); return true;
        case BadBlockMgr::BB_QUERY_CONSTRUCTOR: *out = reinterpret_cast<void*>(&PcScheme::Construct); return true;
    }
    return false;
}

class PageCheckScan : public NandJob {
protected:
    void SetUp() override {
        NandJob::SetUp();
        BadBlockMgr::AddBBScheme(&QueryPc);
        Pc() = PcState{};
        setup_.values["Bad block handling type"] = kPcSchemeId;
        setup_.values["bad block detection"] = 1;
        parms_ = devdef::_parms;
        parms_.NumSectors = kBlocks;
        np_ = devdef::alg_params;
        np_.NumBlocks = np_.NumUserBlocks = kBlocks;
        np_.MaxBadBlocks = 4;
        for (auto& s : cfg_.sockets) s.geometry.blocks = kBlocks;
    }
    void Go() {
        StartWith([this] {
            return StdNand::CreateObj(&parms_, devdef::_pins, nullptr, &np_, 0, 0, 0, 0, 0, false);
        });
        Pc().board = board_.get();
    }
    DEVPARMS parms_;
    StdNandParamsPins np_;
};

TEST_F(PageCheckScan, FindsTheMarkAndChecksIdentityBeforeEveryBlock) {
    cfg_.sockets[3].faults.factoryBadBlocks = {5};
    Go();
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(Pc().queries, int(kBlocks));
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[5], 0x08);
    EXPECT_GT(Pc().idReadsAtQuery[6], Pc().idReadsAtQuery[5]);
    EXPECT_TRUE(host_->failReports().empty());
    MustRun([&] { alg_->PowerDown(); });
}

// A device that needs the identity command twice is not asked for its
// identity in the block that follows a found mark.
TEST_F(PageCheckScan, NoIdentityCheckAfterAMarkWithTheDoubleIdentityCommand) {
    parms_.DieOptions |= 0x2;
    cfg_.sockets[3].faults.factoryBadBlocks = {5};
    Go();
    MustRun([&] { alg_->Initialize(); });
    MustRun([&] { alg_->PowerUp(); });
    EXPECT_EQ(Pc().queries, int(kBlocks));
    EXPECT_EQ(alg_->PrimaryBadBlockInfo()[5], 0x08);
    EXPECT_GT(Pc().idReadsAtQuery[5], Pc().idReadsAtQuery[4]);
    EXPECT_EQ(Pc().idReadsAtQuery[6], Pc().idReadsAtQuery[5]);
    EXPECT_GT(Pc().idReadsAtQuery[7], Pc().idReadsAtQuery[6]);
    EXPECT_TRUE(host_->failReports().empty());
    MustRun([&] { alg_->PowerDown(); });
}

}  // namespace
}  // namespace nandtest
