// Job files and images in a scratch directory of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "JobRunner.h"
#include "JobSpec.h"

// The repository, from this file's own path.
inline std::string SourceDir() {
    std::string f = __FILE__;
    auto at = f.rfind("/tests/tools/");
    return at == std::string::npos ? std::string(".") : f.substr(0, at);
}

class ToolsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A directory of its own per run: builds may run the suite side by side.
        std::string templ = ::testing::TempDir() + "nandprog_" + info->test_suite_name() + "_" + info->name();
        for (char& c : templ)
            if (c == '/' && &c > templ.data() + ::testing::TempDir().size()) c = '_';
        templ += "_XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr) << templ;
        dir_ = templ;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)std::system(cmd.c_str());
    }

    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string WriteBytes(const std::string& name, size_t bytes, uint8_t fill = 0x5A) {
        std::string path = dir_ + "/" + name;
        std::vector<char> data(bytes, char(fill));
        std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
        return path;
    }
    std::vector<uint8_t> ReadBytes(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }

    sim::JobSpec Parse(const std::string& text) { return sim::ParseJobText(text, dir_, "job.toml"); }

    // The error a job text raises, parsed and prepared; fails the test when
    // it raises none.
    sim::JobFileError ErrorOf(const std::string& text) {
        try {
            sim::PrepareJob(Parse(text));
        } catch (const sim::JobFileError& e) {
            return e;
        }
        ADD_FAILURE() << "no error for:\n" << text;
        return sim::JobFileError("", "");
    }

    static constexpr uint64_t kPage = 2112;
    static constexpr uint64_t kBlock = kPage * 64;
    std::string dir_;
};
