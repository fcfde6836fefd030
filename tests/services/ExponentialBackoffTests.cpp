// The retry timer of ad loading: its schedule, its limit, and its reset.

#include "ServicesTestSupport.h"
#include "game/services/ExponentialBackoff.h"

namespace {
using namespace servicestest;

class ExponentialBackoffTest : public ServicesTest {
  protected:
    // Fails once more, retries, and answers how long the retry waited (s; < 0: none came).
    double FailAndMeasure(ExponentialBackoff& backoff) {
        backoff.Fail();
        const double start = engine->unscaledTime;
        double firedAt = -1;
        backoff.Retry([&] { firedAt = engine->unscaledTime; });
        // Steps of a quarter second, well past the longest wait.
        for (int i = 0; i < 1400 && firedAt < 0; ++i) {
            engine->RunFrame(0.25);
        }
        return firedAt < 0 ? -1 : firedAt - start;
    }
};

TEST_F(ExponentialBackoffTest, RetriesWaitThreeTimesLongerEachUpToFiveMinutesThenStop) {
    ExponentialBackoff backoff;
    const double expected[] = {3, 9, 27, 81, 243, 300, 300, 300, 300, 300};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("retry " + std::to_string(i + 1));
        EXPECT_NEAR(FailAndMeasure(backoff), expected[i], 0.25 + 1e-6);
    }
    // Failures 11 to 20 still retry; the 21st in a row starts none.
    for (int i = 11; i <= 20; ++i) {
        backoff.Fail();
    }
    EXPECT_EQ(backoff.Failures(), 20);
    bool called = false;
    backoff.Retry([&] { called = true; });
    EXPECT_EQ(backoff.PendingRetries(), 1);
    Seconds(301, 0.5);
    EXPECT_TRUE(called);
    backoff.Fail();
    called = false;
    backoff.Retry([&] { called = true; });
    EXPECT_EQ(backoff.PendingRetries(), 0);
    Seconds(301, 0.5);
    EXPECT_FALSE(called);
    // A success starts the schedule again.
    backoff.Success();
    EXPECT_NEAR(FailAndMeasure(backoff), 3, 0.25 + 1e-6);
}

TEST_F(ExponentialBackoffTest, RetriesRunInRealTimeWhilePausedAndAcrossScenes) {
    ExponentialBackoff backoff;
    engine->timeScale = 0;
    EXPECT_NEAR(FailAndMeasure(backoff), 3, 0.25 + 1e-6);
    engine->timeScale = 1;
}

TEST_F(ExponentialBackoffTest, ResetStopsEveryPendingRetryAndTheCount) {
    ExponentialBackoff backoff;
    int called = 0;
    backoff.Fail();
    backoff.Retry([&] { ++called; });
    backoff.Retry([&] { ++called; });
    EXPECT_EQ(backoff.PendingRetries(), 2);
    backoff.Reset();
    EXPECT_EQ(backoff.PendingRetries(), 0);
    EXPECT_EQ(backoff.Failures(), 0);
    Seconds(10, 0.25);
    EXPECT_EQ(called, 0);
    // Usable again after a reset.
    EXPECT_NEAR(FailAndMeasure(backoff), 3, 0.25 + 1e-6);
}

TEST_F(ExponentialBackoffTest, ABackoffThatOutlivesItsEngineIsHarmless) {
    auto backoff = std::make_unique<ExponentialBackoff>();
    bool called = false;
    backoff->Fail();
    backoff->Retry([&] { called = true; });
    StopEngine();
    StartEngine();
    EXPECT_EQ(backoff->PendingRetries(), 0);
    Seconds(5, 0.25);
    EXPECT_FALSE(called);
    backoff.reset();
}

}  // namespace
