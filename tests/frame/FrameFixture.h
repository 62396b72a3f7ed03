// A fresh module life on a storage-only board with the simulated host.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "LM_Phapi.h"
#include "SimHost.h"
#include "StorageBoard.h"
#include "os/OseHost.h"

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ose::host::reset();
        ose::host::debug_clear();
        LM_Phapi::ResetForNewModule();
        board_ = std::make_unique<sim::StorageBoard>();
        hw::BusAttach(board_.get());
        host_ = std::make_unique<sim::SimHost>(*board_, setup_);
    }
    void TearDown() override {
        ose::host::reset();
        hw::BusAttach(nullptr);
    }
    // Rebuild the host with a changed job.
    void NewHost() { host_ = std::make_unique<sim::SimHost>(*board_, setup_); }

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

    sim::JobSetup setup_;
    std::unique_ptr<sim::StorageBoard> board_;
    std::unique_ptr<sim::SimHost> host_;
};
