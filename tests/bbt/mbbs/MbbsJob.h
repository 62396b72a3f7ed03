// Jobs of the two "ALG_MBBS" multi-bad-block schemes: the partition
// settings, a fresh job on fresh devices, the per-socket translation, and
// the settings errors that end a job at Initialize.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bbt/BbtFixture.h"

namespace bbttest {

struct MPart {
    uint32_t start, length, size;
};

class MbbsJobBase : public BbtJob {
protected:
    // "ALG_MBBS: Partition %d Start / Length / Size" for partitions 0, 1, ...
    void Layout(const std::vector<MPart>& parts) {
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string n = "ALG_MBBS: Partition " + std::to_string(i);
            Set(n + " Start", parts[i].start);
            Set(n + " Length", parts[i].length);
            Set(n + " Size", parts[i].size);
        }
    }
    // New board, settings and host: the job as SetUp leaves it.
    void Fresh() {
        TearDown();
        board_.reset();
        cfg_ = sim::ProgrammerConfig();
        setup_ = sim::JobSetup();
        SetUp();
    }
    std::vector<uint32_t> Phys(uint32_t l) {
        uint32_t p[4] = {};
        MustRun([&] { Mgr()->BlockNumTranslate(l, p); });
        return {p[0], p[1], p[2], p[3]};
    }

    struct InitError {
        const char* name;
        std::function<void()> set;
        int line;  // -1: any
        const char* text;
    };
    // Each case on a fresh job: Initialize ends the job with 553 from file.
    void ExpectInitErrors(const std::vector<InitError>& cases, const char* file) {
        for (const InitError& c : cases) {
            SCOPED_TRACE(c.name);
            Fresh();
            c.set();
            auto e = Init();
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->code, 553u);
            if (c.line >= 0) EXPECT_EQ(e->line, c.line);
            EXPECT_EQ(e->file, file);
            EXPECT_EQ(e->text, c.text);
        }
    }
};

}  // namespace bbttest
