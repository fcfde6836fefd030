// The plumbing every local service stands on: worker hand-off, engine-clock timers and
// temporary files.

#include <chrono>
#include <thread>
#include <vector>

#include "SdkTestSupport.h"
#include "engine/scene/MainThread.h"
#include "engine/scene/Time.h"
#include "sdk/Worker.h"

namespace {
using namespace sdktest;
using sdk::detail::Timers;
using sdk::detail::Worker;

class WorkerTest : public SdkTest {};

TEST_F(WorkerTest, ResultsArriveOnTheMainThreadInTheNextFrameInOrder) {
    // The results and the job closures refer to arrived, so it is declared outside this block and
    // outlives the worker.
    std::vector<std::pair<int, uint64_t>> arrived;
    {
        Worker worker("test");
        for (int i = 0; i < 3; ++i) {
            // A job runs off the main thread and returns a second closure, which the worker hands
            // to the main thread. Only that second closure touches arrived, so no lock is needed.
            worker.Run([&arrived, i] {
                // A slow job still lands in the next frame: the headless frame waits for it.
                std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 30 : 0));
                EXPECT_FALSE(engine::MainThread::IsMainThread());
                return [&arrived, i] {
                    EXPECT_TRUE(engine::MainThread::IsMainThread());
                    arrived.emplace_back(i, engine::Time::FrameCount());
                };
            });
        }
        Frames(1);
    }
    ASSERT_EQ(arrived.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(arrived[i].first, i);
        // Job 0 sleeps 30 ms and the others do not, yet all three must carry one frame number: a
        // slow job may neither delay the rest to a later frame nor be overtaken.
        EXPECT_EQ(arrived[i].second, arrived[0].second);
    }
}

TEST_F(WorkerTest, DestroyingAWorkerRunsWhatIsQueued) {
    std::atomic<int> ran{0};
    {
        Worker worker("test");
        for (int i = 0; i < 5; ++i) {
            worker.Run([&ran] {
                ++ran;
                // An empty result means there is nothing to run on the main thread. No frame is
                // run in this test, so the count can come only from the worker.
                return sdk::detail::MainThreadWork{};
            });
        }
    }
    EXPECT_EQ(ran.load(), 5);
}

TEST_F(WorkerTest, TimersFireInTheFrameTheirDelayEndsInDueOrder) {
    Timers timers;
    std::vector<std::pair<std::string, uint64_t>> fired;
    // The name is copied into each closure, while fired is shared by reference. The frame number
    // is read when the timer fires, not when it is added.
    auto note = [&](std::string what) {
        return [&fired, what] { fired.emplace_back(what, engine::Time::FrameCount()); };
    };
    timers.After(0.5, note("half-second"));
    timers.After(0.0, note("next-frame"));
    timers.After(0.5, note("half-second-later-added"));
    timers.After(0.25, note("quarter"));
    Frames(40);
    // A quarter second ends at frame 15 and a half second at frame 30, since 60 frames make a
    // second. Equal delays keep the order they were added in, and a delay of zero still waits for
    // frame 1.
    std::vector<std::pair<std::string, uint64_t>> expected = {
        {"next-frame", 1}, {"quarter", 15}, {"half-second", 30}, {"half-second-later-added", 30}};
    EXPECT_EQ(fired, expected);
}

TEST_F(WorkerTest, ClearedTimersNeverFire) {
    Timers timers;
    bool fired = false;
    timers.After(0.1, [&] { fired = true; });
    timers.Clear();
    // Twenty frames are a third of a second, well past the 0.1 s delay.
    Frames(20);
    EXPECT_FALSE(fired);
}

TEST_F(WorkerTest, ATempFileReplacesItsTargetOnlyOnCommit) {
    fs::path target = dir / "levelData.ld";
    Write(target, "old");
    {
        sdk::detail::TempFile f;
        ASSERT_TRUE(f.Open(target).Ok());
        ASSERT_TRUE(f.Write("half", 4).Ok());
        // Dropped without a commit (a failed download).
    }
    EXPECT_EQ(Read(target), "old");
    sdk::detail::TempFile f;
    ASSERT_TRUE(f.Open(target).Ok());
    ASSERT_TRUE(f.Write("new bytes", 9).Ok());
    // The bytes written so far must not show in the target before the commit.
    EXPECT_EQ(Read(target), "old");
    ASSERT_TRUE(f.Commit().Ok());
    EXPECT_EQ(Read(target), "new bytes");
    // One entry is left, the target itself: neither the dropped file nor the committed one leaves
    // its temporary behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
}

TEST_F(WorkerTest, LeftoversOfDeadProcessesAreRemovedAndLiveOnesKept) {
    // pid 2^22 + 1 is beyond Linux's pid range, so no process has it.
    fs::path dead = dir / ".levelData.ld.part-4194305-0";
    fs::path deadFolder = dir / ".pack.part-4194305-1";
    // The name is made by this running process, so the clean-up has to leave it alone.
    fs::path live = dir / sdk::detail::TempName(dir / "other.ld");
    Write(dead, "x");
    // The folder holds a file, so removing it has to take its contents too.
    Write(deadFolder / "file", "x");
    Write(live, "x");
    Write(dir / "levelData.ld", "kept");
    sdk::detail::TempFile::RemoveStale(dir);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(deadFolder));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_EQ(Read(dir / "levelData.ld"), "kept");
}

}  // namespace
