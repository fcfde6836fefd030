// The band pool runs every index of a run exactly once, whatever the number of threads asked
// for, and run after run without losing one.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/render/BandPool.h"

using engine::BandPool;

TEST(BandPool, RunsEveryIndexOnceOnAnyNumberOfThreads) {
    BandPool pool(3);
    EXPECT_EQ(pool.Threads(), 4);
    struct Case {
        int count;
        int threads;
    };
    for (Case c : {Case{16, 4}, Case{16, 2}, Case{16, 1}, Case{3, 8}, Case{1, 4}, Case{0, 4}}) {
        std::vector<std::atomic<int>> calls(static_cast<size_t>(c.count));
        pool.Run(c.count, c.threads, [&](int i) { calls[static_cast<size_t>(i)]++; });
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(calls[static_cast<size_t>(i)].load(), 1)
                << "index " << i << " of " << c.count << " on " << c.threads;
        }
    }
}

TEST(BandPool, ManyRunsInARowEachFinishBeforeTheNextStarts) {
    BandPool pool(2);
    std::atomic<int> inRun{0};
    std::atomic<int> total{0};
    std::atomic<bool> overlapped{false};
    for (int run = 0; run < 2000; ++run) {
        std::atomic<int> done{0};
        pool.Run(8, 3, [&](int) {
            if (inRun.fetch_add(1) < 0) {
                overlapped = true;
            }
            done++;
            total++;
            inRun.fetch_sub(1);
        });
        // Run returns only once every call of its own has returned.
        ASSERT_EQ(done.load(), 8) << "run " << run;
        ASSERT_EQ(inRun.load(), 0) << "run " << run;
    }
    EXPECT_EQ(total.load(), 2000 * 8);
    EXPECT_FALSE(overlapped.load());
}

TEST(BandPool, APoolWithoutWorkersRunsOnTheCaller) {
    BandPool pool(0);
    EXPECT_EQ(pool.Threads(), 1);
    std::vector<int> order;
    pool.Run(5, 4, [&](int i) { order.push_back(i); });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(BandPool, AForkedChildRunsEveryIndexItself) {
    auto pool = std::make_unique<BandPool>(2);
    pool->Run(4, 3, [](int) {});
    // The workers are back to waiting for the next run when the process forks.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The workers stayed with the parent: waiting for them, or joining them as the child
        // ends its pool, would never end.
        int calls = 0;
        pool->Run(6, 3, [&](int) { ++calls; });
        pool.reset();
        ::_exit(calls == 6 ? 0 : 1);
    }
    // A child stuck on the parent's threads is ended after a while, and the test fails.
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1000 && ended == 0; ++i) {
        ended = ::waitpid(child, &status, WNOHANG);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the child did not finish";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
