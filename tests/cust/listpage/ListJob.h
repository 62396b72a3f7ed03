// A customer-scheme job on the simulated programmer with the whole image in
// one window, and the good blocks of each socket as the factory made them.
#pragma once

#include <algorithm>
#include <set>

#include "cust/CustFixture.h"

namespace custtest {

using Bytes = std::vector<uint8_t>;

class ListJob : public CustJob {
protected:
    // Physical block of socket s's k-th good block (counted from block 0).
    uint32_t Good(int s, uint32_t k) const {
        const auto& bad = cfg_.sockets[s].faults.factoryBadBlocks;
        const std::set<uint32_t> b(bad.begin(), bad.end());
        for (uint32_t blk = 0; blk < dev_.blocks; ++blk)
            if (!b.count(blk) && k-- == 0) return blk;
        return 0xFFFFFFFFu;
    }
    std::vector<uint32_t> BadOf(int s) const {
        auto v = cfg_.sockets[s].faults.factoryBadBlocks;
        std::sort(v.begin(), v.end());
        return v;
    }
    std::optional<sim::HostJobAbort> Job() {
        if (auto e = Up(Image(dev_.blocks))) return e;
        if (auto e = Run([&] { EXPECT_EQ(Program(), 0); })) return e;
        return Run([&] {
            ImagePageInfo w = Window();
            EXPECT_EQ(alg_->Verify(w), 0);
        });
    }
    ImagePageInfo Window() {
        auto& img = const_cast<std::vector<uint8_t>&>(host_->image());
        sim::WindowPlan w;
        w.firstBlock = 0;
        w.numBlocks = dev_.blocks;
        w.offset = 0;
        w.bytes = w.imageBytes = img.size();
        return sim::MakeWindow(w, img.data(), 0, false);
    }
    int Program() {
        ImagePageInfo w = Window();
        return alg_->Program(w);
    }
    bool AllPagesAre(int s, uint32_t phys, const Bytes& want) const {
        for (uint32_t p = 0; p < dev_.pagesPerBlock; ++p)
            if (DevPage(s, phys, p) != want) return false;
        return true;
    }
    std::optional<sim::HostJobAbort> InitOnly() {
        Start(Image(4));
        return Run([&] { alg_->Initialize(); });
    }
};

}  // namespace custtest
