// Jobs for the single-customer skip schemes: the customer-scheme job with
// bad-block marks written at chosen spare bytes, the reference skip worked
// out from its definition, and the block-by-block check of a device.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "cust/CustFixture.h"
#include "os/OseHost.h"

namespace custtest {

// The l-th good block, counting from block `from` (blocks below it map to
// themselves): the plain skip as the target sees it.
inline uint32_t RefSkip(uint32_t l, const std::set<uint32_t>& bad, uint32_t from = 0) {
    if (l < from) return l;
    uint32_t n = from;
    for (uint32_t p = from;; ++p)
        if (!bad.count(p) && n++ == l) return p;
}

class SkipJob : public CustJob {
protected:
    // Start, then each socket's marks (spare bytes set to 0 in page 0 of the
    // block), then Initialize, PowerUp and Erase.
    struct Mark {
        int socket;
        uint32_t block;
        std::vector<uint32_t> spareBytes;
    };
    std::optional<sim::HostJobAbort> UpMarked(std::vector<uint8_t> image, const std::vector<Mark>& marks) {
        Start(std::move(image));
        for (const auto& m : marks) {
            std::vector<uint8_t> page(dev_.PageBytes(), 0xFF);
            for (uint32_t c : m.spareBytes) page[dev_.mainBytes + c] = 0x00;
            board_->WritePage(m.socket, m.block, 0, page.data());
        }
        if (auto e = Run([&] { alg_->Initialize(); })) return e;
        if (auto e = Run([&] { alg_->PowerUp(); })) return e;
        return Run([&] { alg_->Erase(); });
    }
    std::set<uint32_t> Listed(int s) const {
        std::set<uint32_t> r;
        const auto* t = Mgr()->BadBlockTableOf(u32(s));
        for (u32 i = 0; t && i < Mgr()->BadBlocksListed(u32(s)); ++i) r.insert(t[i].bad_block);
        return r;
    }
    // Every logical block below `logical` sits on the reference skip of the
    // socket, and every physical block that none of them uses is erased.
    void ExpectSkipLayout(int s, uint32_t logical, const std::set<uint32_t>& bad) {
        std::set<uint32_t> used;
        for (uint32_t l = 0; l < logical; ++l) {
            const uint32_t p = RefSkip(l, bad);
            used.insert(p);
            EXPECT_TRUE(Holds(s, p, l)) << "socket " << s << " logical " << l << " on " << p;
        }
        for (uint32_t p = 0; p < dev_.blocks; ++p)
            if (!used.count(p) && !bad.count(p)) EXPECT_TRUE(Erased(s, p)) << "socket " << s << " block " << p;
    }
    bool DebugHas(const std::string& part) const {
        for (const auto& l : ose::host::debug_lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    int FailReports() const { return int(host_->failReports().size()); }
};

}  // namespace custtest
