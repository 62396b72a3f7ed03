// A fresh module life for the scheme tests: storage-only board, simulated
// host registered with the facade, the registry filled from the table.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "LoadModule.h"
#include "SimHost.h"
#include "StorageBoard.h"
#include "os/OseHost.h"

// The geometry of the module's device: 2048 blocks of 64 pages of
// 2048 + 64 bytes on an 8-bit bus.
struct Geometry {
    u32 devBlocks = 2048;
    u32 userBlocks = 2048;
    u32 pagesPerBlock = 64;
    u32 badMax = 40;
    u32 pageWords = 2048;
    u32 spareWords = 64;
    u8 width = 8;
    u32 dieAreaStart = 0, dieDataStart = 0, dieAreaEnd = 0, dieDataEnd = 0, devAreaSize = 0;
};

class BbmFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ose::host::debug_clear();
        board_ = std::make_unique<sim::StorageBoard>();
        hw::BusAttach(board_.get());
        NewHost();
        BBSchemeRegisterAll();
    }
    void TearDown() override {
        Release();
        BBSchemeRegisterAll();  // leave the registry as the module has it
        LM_Phapi::ResetForNewModule();
        hw::BusAttach(nullptr);
    }

    // A new host for a changed job; a fresh facade over it.
    void NewHost() {
        Release();
        LM_Phapi::ResetForNewModule();
        host_ = std::make_unique<sim::SimHost>(*board_, setup_);
        LM_Phapi::LMRegisterAPI(host_.get());
    }

    BadBlockMgr::BB_SCHEME_PARAMS Params(const Geometry& g = Geometry()) {
        BadBlockMgr::BB_SCHEME_PARAMS p{};
        p.dev_blocks = g.devBlocks;
        p.user_blocks = g.userBlocks;
        p.pages_per_block = g.pagesPerBlock;
        p.blk_bad_max = g.badMax;
        p.page_size = g.pageWords;
        p.spare_size = g.spareWords;
        p.flash_api_p = host_.get();
        p.dev_width = g.width;
        p.die_area_start = g.dieAreaStart;
        p.die_data_start = g.dieDataStart;
        p.die_area_end = g.dieAreaEnd;
        p.die_data_end = g.dieDataEnd;
        p.dev_area_size = g.devAreaSize;
        return p;
    }

    // Builds the scheme the job's setting selects; the fixture owns it.
    BadBlockMgr* Select(const Geometry& g = Geometry(), const char* settingName = nullptr) {
        params_ = Params(g);
        mgr_ = BadBlockMgr::Construct(&params_, settingName);
        return mgr_;
    }
    // Builds a scheme class directly (through its arena path).
    template <class Scheme>
    Scheme* Make(const Geometry& g = Geometry()) {
        params_ = Params(g);
        mgr_ = BadBlockMgr::ConstructScheme<Scheme>(&params_);
        return static_cast<Scheme*>(mgr_);
    }
    void Release() {
        if (mgr_) mgr_->DeleteObj();
        mgr_ = nullptr;
    }

    // The power-up notification sequence StdNand runs, with each socket's
    // bad blocks (ascending), ending in BadBlocksReadNotify's verdict.
    bool PowerUp(BadBlockMgr* m, const std::vector<u32> (&bad)[4]) {
        m->NewDevicesNotify();
        std::vector<u32> all;
        for (const auto& v : bad) all.insert(all.end(), v.begin(), v.end());
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        for (u32 b : all) {
            u16 mask = 0;
            for (int s = 0; s < 4; ++s)
                if (std::find(bad[s].begin(), bad[s].end(), b) != bad[s].end()) mask |= u16(1u << s);
            EXPECT_EQ(0, m->ReportBadBlock(mask, b));
        }
        m->ReportBackBadBlock(nullptr);
        m->PostBadBlockInfo();
        return m->BadBlocksReadNotify();
    }

    template <class F>
    sim::HostJobAbort ExpectAbort(F&& f) {
        try {
            f();
        } catch (const sim::HostJobAbort& e) {
            return e;
        }
        ADD_FAILURE() << "no host exception";
        return {};
    }

    bool DebugHas(const std::string& line) const {
        for (const auto& l : ose::host::debug_lines())
            if (l.find(line) != std::string::npos) return true;
        return false;
    }

    sim::JobSetup setup_;
    std::unique_ptr<sim::StorageBoard> board_;
    std::unique_ptr<sim::SimHost> host_;
    BadBlockMgr::BB_SCHEME_PARAMS params_{};
    BadBlockMgr* mgr_ = nullptr;
};
