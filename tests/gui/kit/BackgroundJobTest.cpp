#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QThread>

#include "gui/kit/BackgroundJob.h"
#include "gui/kit/ProgressSnapshot.h"
#include "support/EventLoopRun.h"

namespace {
using namespace std::chrono_literals;
}  // namespace

TEST(BackgroundJobTest, TheBodyRunsOffThisThreadAndItsCallsAndOutcomeArriveHereInOrder) {
    BackgroundJob job;
    std::vector<std::string> seen;
    QThread* bodyThread = nullptr;
    QThread* finishedThread = nullptr;
    ASSERT_TRUE(job.Start(
        [&] {
            bodyThread = QThread::currentThread();
            for (const char* step : {"a", "b", "c"})
                PostTo(job.Receiver(), [&seen, step] { seen.emplace_back(step); });
            return std::string("outcome");
        },
        [&](std::string outcome) {
            finishedThread = QThread::currentThread();
            seen.push_back(std::move(outcome));
        }));
    EXPECT_TRUE(job.Running());
    ASSERT_TRUE(RunEventsUntil([&] { return !job.Running(); }, 10s));
    EXPECT_NE(bodyThread, QThread::currentThread());
    EXPECT_EQ(finishedThread, QThread::currentThread());
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "outcome"}));
}

TEST(BackgroundJobTest, ASecondStartIsRefusedUntilTheFirstHasFinishedAndTheWaitIsBounded) {
    BackgroundJob job;
    std::atomic<bool> release{false};
    int finished = 0;
    ASSERT_TRUE(job.Start(
        [&] {
            while (!release.load())
                std::this_thread::sleep_for(1ms);
            return 1;
        },
        [&](int outcome) { finished += outcome; }));
    EXPECT_FALSE(job.Start([] { return 10; }, [&](int outcome) { finished += outcome; }));
    EXPECT_FALSE(job.WaitForEnd(20ms));
    release = true;
    EXPECT_TRUE(job.WaitForEnd(10s));
    // Ended is not finished: the outcome comes through this thread's events.
    EXPECT_TRUE(job.Running());
    EXPECT_EQ(finished, 0);
    ASSERT_TRUE(RunEventsUntil([&] { return !job.Running(); }, 10s));
    EXPECT_EQ(finished, 1);
    ASSERT_TRUE(job.Start([] { return 10; }, [&](int outcome) { finished += outcome; }));
    ASSERT_TRUE(RunEventsUntil([&] { return !job.Running(); }, 10s));
    EXPECT_EQ(finished, 11);
}

TEST(BackgroundJobTest, AJobDestroyedBeforeItsOutcomeArrivedDropsIt) {
    bool finished = false;
    {
        BackgroundJob job;
        ASSERT_TRUE(job.Start([] { return 1; }, [&](int) { finished = true; }));
        ASSERT_TRUE(job.WaitForEnd(10s));
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
}

TEST(ProgressSnapshotTest, TheReaderGetsTheLatestProgressOnceAndNothingAfterAClear) {
    ProgressSnapshot<std::pair<int, std::string>> snapshot;
    std::pair<int, std::string> read{-1, "untouched"};
    EXPECT_FALSE(snapshot.Take(read));
    std::thread writer([&] {
        for (int i = 1; i <= 1000; ++i)
            snapshot.Update([i](auto& progress) {
                progress.first = i;
                progress.second = std::to_string(i);
            });
    });
    writer.join();
    ASSERT_TRUE(snapshot.Take(read));
    EXPECT_EQ(read, std::make_pair(1000, std::string("1000")));
    EXPECT_FALSE(snapshot.Take(read));
    snapshot.Clear();
    EXPECT_FALSE(snapshot.Take(read));
    EXPECT_EQ(read.first, 1000);
}
