// The MTK WCT schemes on the simulated programmer: the job settings of a
// WCT layout, an image the test patches, and checks of the generated pages'
// spare areas against codes written straight from their definition.
#pragma once

#include <cstdio>

#include "mtk/MtkFixture.h"

namespace wcttest {

using mtktest::Bytes;
using mtktest::Le16;
using mtktest::Le32;
using mtktest::Put32;
using mtktest::Ref256;
using mtktest::Ref512;

struct WPart {
    uint32_t start = 0, size = 0, attr = 0, maxblk = 0;
};

struct Wct {
    uint32_t fmd = 0x400, ecc = 1, feature = 3, mapOffset = 0;
    uint32_t exBlock = 0, exAddr = 0;
    bool fs = false;  // formats 2 and 3: the file-system settings below
    uint32_t fsL = 0, fsP = 0, fsBlocks = 256;
};

class WctJob : public mtktest::MtkJob {
protected:
    // Image offset of (block, page) on the fixture's device.
    size_t Off(uint32_t block, uint32_t page = 0) const {
        return (size_t(block) * dev_.pagesPerBlock + page) * PageBytes();
    }
    void Settings(uint32_t id, const Wct& w, const std::vector<WPart>& parts) {
        Scheme(id);
        Set("FMD Version", w.fmd);
        Set("ECC Version", w.ecc);
        Set("Feature set", w.feature);
        Set("Map Table Offset", w.mapOffset);
        if ((w.feature & 3) == 1) {
            Set("Ex-Header Block", w.exBlock);
            Set("Ex-Header Addr", w.exAddr);
        } else if (w.fs) {
            Set("FielSystem Start Block", w.fsL);
            Set("FielSystem Start Physical Block", w.fsP);
            Set("FileSystem Physical number of Blocks", w.fsBlocks);
        }
        Set("Max Partitions", uint32_t(parts.size()));
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string n = "MTK Partition " + std::to_string(i);
            Set(n + " Start", parts[i].start);
            Set(n + " Size", parts[i].size);
            Set(n + " Attribute", parts[i].attr);
            Set(n + " Max Blks", parts[i].maxblk);
        }
    }
    void Up(uint32_t imageBlocks, const std::function<void(Bytes&)>& patch) {
        StartImage(imageBlocks, patch);
        MustRun([&] { alg_->Initialize(); });
        MustRun([&] { alg_->PowerUp(); });
    }
    // A normal page of spare layout 1: four sector codes at 44.. and the
    // checksum of halfwords 0..30 at 62; the other spare bytes the image's.
    void NormalSpare1(const Bytes& p, const Bytes& img, const std::string& what) {
        const size_t M = dev_.mainBytes;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Sub(p, M + 44 + 4 * i, 4), Ref512(p.data() + 512 * i)) << what << i;
        uint32_t sum = 0;
        for (int h = 0; h < 31; ++h) sum += Le16(p, M + 2 * h);
        EXPECT_EQ(Le16(p, M + 62), uint16_t(sum)) << what;
        EXPECT_EQ(Sub(p, M, 44), Sub(img, M, 44)) << what;
    }
    // A file-system page of spare layout 1: codes at 8, 24, 40, 56; value
    // at 4..7 unless none (FMD 5); the other spare bytes the template's.
    void FsSpare1(const Bytes& p, const Bytes& tmpl, const uint32_t* value, const std::string& what) {
        const size_t M = dev_.mainBytes;
        Bytes a = Sub(p, M, 64), b = Sub(tmpl, M, 64);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Sub(p, M + 16 * i + 8, 4), Ref512(p.data() + 512 * i)) << what << i;
            for (int k = 0; k < 4; ++k) a[16 * i + 8 + k] = b[16 * i + 8 + k] = 0;
        }
        if (value) {
            EXPECT_EQ(Le32(p, M + 4), *value) << what;
            for (int k = 4; k < 8; ++k) a[k] = b[k] = 0;
        }
        EXPECT_EQ(a, b) << what;
    }
    // A normal page of spare layout 2: the two 3-byte codes of each sector
    // at slice bytes 8..13; slice bytes 0..7 and 14..15 the image's.
    void NormalSpare2(const Bytes& p, const Bytes& img, const std::string& what) {
        const size_t M = dev_.mainBytes;
        for (int i = 0; i < 4; ++i) {
            const size_t sl = M + 16 * i;
            EXPECT_EQ(Sub(p, sl + 8, 3), Ref256(p.data() + 512 * i)) << what << i;
            EXPECT_EQ(Sub(p, sl + 11, 3), Ref256(p.data() + 512 * i + 256)) << what << i;
            EXPECT_EQ(Sub(p, sl, 8), Sub(img, sl, 8)) << what << i;
            EXPECT_EQ(Sub(p, sl + 14, 2), Sub(img, sl + 14, 2)) << what << i;
        }
    }
    // Main areas equal but for the ranges given.
    bool MainSameExcept(const Bytes& got, const Bytes& img, std::vector<std::pair<size_t, size_t>> ranges) const {
        Bytes a = Sub(got, 0, dev_.mainBytes), b = Sub(img, 0, dev_.mainBytes);
        for (auto& r : ranges)
            for (size_t i = r.first; i < r.first + r.second && i < a.size(); ++i) a[i] = b[i] = 0;
        return a == b;
    }
};

}  // namespace wcttest
