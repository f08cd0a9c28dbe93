// The search worker kept for the window's life: runs on one thread of its own, the busy flag
// around each body, and a destruction that stops the running body.

#include "controller/MyThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmora {

namespace {

using namespace std::chrono_literals;

TEST(MyThreadTest, RunsEachBodyOnTheSameThreadOfItsOwnWhileTheFlagIsSet)
{
    std::atomic<int> searching{0};
    // The worker holds a reference to the counter, which is 1 while a body runs and 0 otherwise,
    // starting at 0.
    TMyThread worker(searching);
    EXPECT_EQ(searching, 0);

    std::vector<std::thread::id> threads;
    for (int run = 0; run < 3; ++run) {
        std::promise<void> release;
        // The body copies the shared future, so it waits on its own handle while the test keeps
        // the promise that releases it.
        std::shared_future<void> released = release.get_future().share();
        std::promise<std::thread::id> ranOn;
        worker.Run([&, released](std::stop_token) {
            ranOn.set_value(std::this_thread::get_id());
            released.wait();
        });
        // Blocking until the body reports its thread makes sure the flag below is read while the
        // body is still running.
        threads.push_back(ranOn.get_future().get());
        EXPECT_EQ(searching, 1) << "busy until the body returns";
        release.set_value();
        // WaitIdle returns only after the body has returned and the flag is back at 0.
        worker.WaitIdle();
        EXPECT_EQ(searching, 0);
    }
    // All three runs share one thread, and it is not the test's own thread.
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);
}

TEST(MyThreadTest, AThrowingBodyEndsItsRunAndTheNextRuns)
{
    std::atomic<int> searching{0};
    TMyThread worker(searching);
    // The exception stays inside the worker: the flag still drops to 0 and the worker keeps taking
    // runs.
    worker.Run([](std::stop_token) { throw std::runtime_error("failed"); });
    worker.WaitIdle();
    EXPECT_EQ(searching, 0);

    bool ran = false;
    worker.Run([&ran](std::stop_token) { ran = true; });
    worker.WaitIdle();
    EXPECT_TRUE(ran);
}

// The body waits for its stop with no end of its own: only the stop lets the destruction return.
TEST(MyThreadTest, DestructionStopsTheRunningBody)
{
    std::atomic<int> searching{0};
    std::promise<void> started;
    bool stopped = false;
    {
        TMyThread worker(searching);
        worker.Run([&](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any changed;
            std::unique_lock lock(mutex);
            started.set_value();
            // The predicate never holds, so this wait ends only when a stop is requested on the
            // token.
            changed.wait(lock, stop, [] { return false; });
            stopped = stop.stop_requested();
        });
        // Waiting for the start makes the closing brace destroy the worker while the body is still
        // blocked.
        started.get_future().wait();
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(searching, 0);
}

TEST(MyThreadTest, EachRunHasAStopTokenOfItsOwn)
{
    std::atomic<int> searching{0};
    TMyThread worker(searching);
    std::stop_token first;
    worker.Run([&first](std::stop_token stop) { first = stop; });
    worker.WaitIdle();
    std::stop_token second;
    worker.Run([&second](std::stop_token stop) { second = stop; });
    worker.WaitIdle();
    // The first run's token still has its stop source after the run, yet it differs from the
    // second's, and finishing a run requests no stop.
    EXPECT_TRUE(first.stop_possible());
    EXPECT_FALSE(first == second);
    EXPECT_FALSE(second.stop_requested());
}

} // namespace

} // namespace velmora
