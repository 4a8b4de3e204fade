// The save's second thread: jobs run one at a time, in turn with the owner,
// what a job throws reaches the owner, and the helper's end waits for a job
// still running, whose data must outlive it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "workbook/helper_thread.h"

namespace {

using xls::TXLSHelperThread;

TEST(HelperThread, RunsEachJobOnItsOwnThreadBeforeWaitReturns) {
    TXLSHelperThread helper;
    std::vector<int> done;
    std::thread::id ran_on;
    for (int job = 0; job < 100; ++job) {
        helper.Start([&, job] {
            ran_on = std::this_thread::get_id();
            done.push_back(job);
        });
        helper.Wait();
        ASSERT_EQ(done.size(), static_cast<std::size_t>(job) + 1);  // seen without a data race
    }
    EXPECT_NE(ran_on, std::this_thread::get_id());
    for (int job = 0; job < 100; ++job) EXPECT_EQ(done[static_cast<std::size_t>(job)], job);
}

TEST(HelperThread, WaitPassesOnWhatTheJobThrewOnce) {
    TXLSHelperThread helper;
    helper.Start([] { throw std::runtime_error("encoding failed"); });
    EXPECT_THROW(helper.Wait(), std::runtime_error);
    // The helper serves on, and the failure is not reported again.
    bool ran = false;
    helper.Start([&] { ran = true; });
    EXPECT_NO_THROW(helper.Wait());
    EXPECT_TRUE(ran);
}

TEST(HelperThread, EndingWaitsForAJobStillRunning) {
    std::atomic<bool> started{false};
    bool finished = false;
    {
        TXLSHelperThread helper;
        helper.Start([&] {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished = true;
        });
        while (!started) std::this_thread::yield();
    }
    EXPECT_TRUE(finished);
}

TEST(HelperThread, AJobHandedOverJustBeforeTheEndStillRuns) {
    bool ran = false;
    {
        TXLSHelperThread helper;
        helper.Start([&] { ran = true; });
    }
    EXPECT_TRUE(ran);
}

}  // namespace
