// The main-thread completion queue: when a completion is applied, in which order, and that it
// never outlives its engine.

#include <chrono>
#include <thread>
#include <vector>

#include "SdkTestSupport.h"
#include "engine/scene/MainThread.h"
#include "engine/scene/Time.h"
#include "sdk/Completions.h"
#include "sdk/Worker.h"

namespace {
using namespace sdktest;
using sdk::Completions;
using sdk::detail::Worker;

class CompletionsTest : public SdkTest {
  protected:
    void TearDown() override {
        Completions::Clear();
        SdkTest::TearDown();
    }
    double Now() const { return engine::Time::UnscaledTimeDouble(); }
};

TEST_F(CompletionsTest, ACompletionIsAppliedInTheFirstFrameAtOrAfterItsDueTime) {
    Frames(1);
    const double start = Now();
    struct Case {
        double delay;
        double appliedAt = -1;
    };
    std::vector<Case> cases = {{0}, {0.1}, {0.5}, {1.0}};
    for (auto& c : cases) {
        Completions::Post([&c, this] { c.appliedAt = Now(); }, c.delay);
    }
    // Never inside the call that posted it.
    for (const auto& c : cases) {
        EXPECT_LT(c.appliedAt, 0);
    }
    Frames(90);
    const double frame = 1.0 / 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        ASSERT_GE(c.appliedAt, 0);
        EXPECT_GE(c.appliedAt, start + c.delay - 1e-9);
        EXPECT_LT(c.appliedAt, start + c.delay + frame + 1e-9);
    }
}

TEST_F(CompletionsTest, WorkerResultsOfOneFrameApplyInAFixedOrderWhateverFinishesFirst) {
    // Two workers whose jobs finish in the opposite order to their creation: the order applied
    // is by worker (in the order they were made), then by job.
    std::vector<std::string> applied;
    {
        Worker first("first");
        Worker second("second");
        auto job = [&applied](std::string name, int sleepMs) {
            return [&applied, name, sleepMs]() -> sdk::detail::MainThreadWork {
                std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
                return [&applied, name] { applied.push_back(name); };
            };
        };
        first.Run(job("first-a", 40));
        second.Run(job("second-a", 0));
        first.Run(job("first-b", 0));
        Frames(2);
    }
    EXPECT_EQ(applied, (std::vector<std::string>{"first-a", "first-b", "second-a"}));
}

TEST_F(CompletionsTest, SubmitComputesOffTheMainThreadAndAppliesWhenDue) {
    Worker worker("submit");
    Frames(1);
    const double start = Now();
    bool computedOnMain = true;
    std::optional<double> appliedAt;
    int value = 0;
    Completions::Submit<int>(
        worker, 0.25,
        [&computedOnMain] {
            computedOnMain = engine::MainThread::IsMainThread();
            return 42;
        },
        [&](int v) {
            value = v;
            appliedAt = Now();
        });
    ASSERT_TRUE(RunUntil([&] { return appliedAt.has_value(); }));
    EXPECT_FALSE(computedOnMain);
    EXPECT_EQ(value, 42);
    EXPECT_GE(*appliedAt, start + 0.25 - 1e-9);
    EXPECT_LT(*appliedAt, start + 0.25 + 1.0 / 60 + 1e-9);
}

TEST_F(CompletionsTest, ACompletionOfAnEarlierEngineIsDropped) {
    bool applied = false;
    Completions::Post([&applied] { applied = true; }, 1.0);
    engine.reset();
    engine = std::make_unique<engine::Engine>(engine::EngineConfig{.waitForWorkers = true});
    // The new engine's own completions still run; the old one's never do.
    bool ownApplied = false;
    Completions::Post([&ownApplied] { ownApplied = true; });
    Frames(120);
    EXPECT_TRUE(ownApplied);
    EXPECT_FALSE(applied);
    EXPECT_EQ(Completions::Pending(), 0u);
}

}  // namespace
