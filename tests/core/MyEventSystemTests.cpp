// The event bus: subscription rules, raise order, snapshots, threads, and its log.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "game/core/MyEventSystem.h"

using namespace pigmora;

namespace {

// Tests the static event bus by having its subscribers append to one shared call log, the static
// vector returned here. Entries carry the subscriber's name and the argument, so comparing the
// whole vector checks who was called, in what order and with what. Bus and log both outlive a
// test, so the fixture clears them first. Subscriptions hold the address of listeners local to a
// test, and clearing the bus again afterwards keeps later raises from reaching dead ones.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

struct Listener {
    std::string name;
    void OnScore(int score) { Calls().push_back(name + ":" + std::to_string(score)); }
    void OnPoints(int points) { Calls().push_back(name + ":+" + std::to_string(points)); }
    // Leaves during the raise; it is still called in that raise, not in the next.
    void LeaveOnScore(int) {
        Calls().push_back(name + ":leave");
        // A pair built again from the same handler and target equals the subscribed one, so no
        // token has to be kept.
        MyEventSystem::OnScore.Unsubscribe(ScoreAction::Of<&Listener::LeaveOnScore>(this));
    }
};

void FreeScore(int score) {
    Calls().push_back("free:" + std::to_string(score));
}

class BusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MyEventSystem::ClearAll();
        Calls().clear();
    }
    void TearDown() override { MyEventSystem::ClearAll(); }
};

TEST_F(BusTest, SubscribersAreCalledInOrderTwiceIfSubscribedTwice) {
    Listener a{"a"}, b{"b"};
    auto ca = ScoreAction::Of<&Listener::OnScore>(&a);
    MyEventSystem::OnScore.Subscribe(ca);
    MyEventSystem::OnScore.Subscribe(ScoreAction::Of<&Listener::OnScore>(&b));
    MyEventSystem::OnScore.Subscribe(ca);
    MyEventSystem::OnScore.Subscribe(ScoreAction::Of<&FreeScore>());
    MyEventSystem::TriggerScore(7);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a:7", "b:7", "a:7", "free:7"}));

    // A freshly made equal pair unsubscribes the last occurrence only.
    MyEventSystem::OnScore.Unsubscribe(ScoreAction::Of<&Listener::OnScore>(&a));
    Calls().clear();
    MyEventSystem::TriggerScore(8);
    // The log was a, b, a, free. Dropping the last a gives a, b, free; dropping the first would
    // have given b, a, free.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"a:8", "b:8", "free:8"}));

    // Pairs differ by target and by handler; removing one that is not there does nothing.
    MyEventSystem::OnScore.Unsubscribe(ScoreAction::Of<&Listener::OnPoints>(&b));
    Listener c{"c"};
    MyEventSystem::OnScore.Unsubscribe(ScoreAction::Of<&Listener::OnScore>(&c));
    EXPECT_EQ(MyEventSystem::OnScore.Count(), 3u);
    EXPECT_NE(ScoreAction::Of<&Listener::OnScore>(&a), ScoreAction::Of<&Listener::OnPoints>(&a));
}

TEST_F(BusTest, RaisingWithoutSubscribersDoesNothingAndRaisesAreSnapshots) {
    MyEventSystem::TriggerScore(1);
    MyEventSystem::TriggerLoseHeight();
    // A null object is accepted when nobody is subscribed.
    MyEventSystem::TriggerSuckerFull(nullptr);
    MyEventSystem::TriggerPowerupCreated();
    EXPECT_TRUE(Calls().empty());

    Listener leaver{"l"}, stay{"s"};
    MyEventSystem::OnScore.Subscribe(ScoreAction::Of<&Listener::LeaveOnScore>(&leaver));
    MyEventSystem::OnScore.Subscribe(ScoreAction::Of<&Listener::OnScore>(&stay));
    MyEventSystem::TriggerScore(1);
    MyEventSystem::TriggerScore(2);
    // Score 1 still reaches "s" although "l" left during that raise, because the raise walks a
    // snapshot. Score 2 finds only "s".
    EXPECT_EQ(Calls(), (std::vector<std::string>{"l:leave", "s:1", "s:2"}));
}

TEST_F(BusTest, SubscriptionsFromManyThreadsAllLand) {
    constexpr int THREADS = 8, EACH = 200;
    // Sized in full before any thread starts, so the addresses given to the bus stay valid. Each
    // thread uses its own block of 200; thread 2, for example, has indexes 400 to 599.
    std::vector<Listener> listeners(THREADS * EACH);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // The loop counter is captured by value because it changes while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < EACH; ++i) {
                MyEventSystem::OnIncrementalPoints.Subscribe(
                    IncrementalPointsAction::Of<&Listener::OnPoints>(&listeners[t * EACH + i]));
            }
            // Removes every second listener of this thread's own block while other threads are
            // still subscribing. 100 remain per thread, 800 in all, and a lost addition or removal
            // would change that count.
            for (int i = 0; i < EACH; i += 2) {
                MyEventSystem::OnIncrementalPoints.Unsubscribe(
                    IncrementalPointsAction::Of<&Listener::OnPoints>(&listeners[t * EACH + i]));
            }
        });
    }
    // The count is final only once all threads have ended.
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(MyEventSystem::OnIncrementalPoints.Count(), static_cast<size_t>(THREADS * EACH / 2));
}

TEST_F(BusTest, EveryRaiseIsLoggedWithItsArgument) {
    engine::Engine engine;
    engine::EventLog::SetCapture(true);
    engine::EventLog::ClearCaptured();
    engine::GameObject* sucker = engine::GameObject::Create("Sucker");
    sucker->SetPosition({-4.75f, 0.5f, -1});
    MyEventSystem::TriggerIncrementalPoints(9);
    MyEventSystem::TriggerScore(9);
    MyEventSystem::TriggerLevelPowerUp(PowerUps::ID::POWERED_50);
    MyEventSystem::TriggerSuckerFull(sucker);
    MyEventSystem::TriggerPowerupCreated();
    MyEventSystem::TriggerSetMusicVolume(0.4f);
    engine::EventLog::SetCapture(false);

    const auto& lines = engine::EventLog::Captured();
    // The lines are indexed by raise order below, so a wrong count has to stop the test here.
    ASSERT_EQ(lines.size(), 6u);
    for (const auto& l : lines) {
        EXPECT_EQ(l["kind"], "bus");
    }
    EXPECT_EQ(lines[0]["name"], "OnIncrementalPoints");
    EXPECT_EQ(lines[0]["value"], 9);
    EXPECT_EQ(lines[1]["name"], "OnScore");
    // The power-up is logged by its enum name, not by its number.
    EXPECT_EQ(lines[2]["value"], "POWERED_50");
    EXPECT_EQ(lines[3]["name"], "OnSuckerFull");
    EXPECT_EQ(lines[3]["object"], "Sucker");
    EXPECT_DOUBLE_EQ(lines[3]["x"].get<double>(), -4.75);
    EXPECT_EQ(lines[4]["name"], "OnPowerupCreated");
    // Widened to double, 0.4f is about 0.400000006, too far from 0.4 for this comparison. The log
    // must therefore hold the short decimal form.
    EXPECT_DOUBLE_EQ(lines[5]["value"].get<double>(), 0.4);
    // Captured lines are static too and would otherwise remain for the next test that reads them.
    engine::EventLog::ClearCaptured();
}

}  // namespace
