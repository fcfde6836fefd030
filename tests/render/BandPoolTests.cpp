// The band pool runs every index of a run exactly once, whatever the number of threads asked
// for, and run after run without losing one.

#include <gtest/gtest.h>

#include <atomic>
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
