// Animator triggers: tweens of position, scale and fade with a "done" callback.

#include <gtest/gtest.h>

#include "engine/io/Log.h"
#include "engine/render/AlphaGroup.h"
#include "engine/render/Animator.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"

using namespace engine;

namespace {
// Drives animators through a real engine in fixed steps of 1/60 second, so the time a tween has
// run follows from the number of frames run. A test registers a trigger with AddTrigger, fires it
// by name with SetTrigger, runs frames, then reads the owner's transform and what the callbacks
// recorded. A trigger has to be added before it is fired, or the call takes the unknown-trigger
// path. The easing curves are checked on their own, without an engine.
constexpr double FRAME = 1.0 / 60;

// The target is an offset from where the object stands: starting at x = 10, the slide ends at 110.
// Linear easing keeps distance proportional to time, so a position part-way can be computed.
TweenTrigger Slide(float seconds, bool unscaled = false) {
    Tween t;
    t.property = TweenProperty::POSITION;
    t.fromCurrent = true;
    t.relative = true;
    t.to = {100, 0, 0};
    t.duration = seconds;
    t.ease = Ease::LINEAR;
    return {"Slide", {t}, unscaled};
}

class AnimatorTest : public ::testing::Test {
  protected:
    Animator& Make(const char* name) {
        auto& a = GameObject::Create(name)->AddComponent<Animator>();
        return a;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.RunFrame(FRAME);
        }
    }
    Engine engine;
};
}  // namespace

TEST(Ease, EndsAreFixedAndShapesDiffer) {
    for (Ease e : {Ease::LINEAR, Ease::IN_QUAD, Ease::OUT_QUAD, Ease::IN_OUT_QUAD, Ease::IN_CUBIC,
                   Ease::OUT_CUBIC, Ease::IN_OUT_CUBIC, Ease::OUT_BACK, Ease::OUT_ELASTIC}) {
        EXPECT_NEAR(Evaluate(e, 0), 0, 1e-5) << static_cast<int>(e);
        EXPECT_NEAR(Evaluate(e, 1), 1, 1e-5) << static_cast<int>(e);
        EXPECT_NEAR(Evaluate(e, 2), 1, 1e-5) << static_cast<int>(e);  // clamped
    }
    EXPECT_LT(Evaluate(Ease::IN_QUAD, 0.5f), 0.5f);
    EXPECT_GT(Evaluate(Ease::OUT_QUAD, 0.5f), 0.5f);
    EXPECT_GT(Evaluate(Ease::OUT_BACK, 0.8f), 1.0f);  // the overshoot
}

TEST_F(AnimatorTest, ATriggerTweensAndCallsDoneOnce) {
    Animator& a = Make("Bucket");
    a.Owner()->SetLocalPosition({10, 0, 0});
    a.AddTrigger(Slide(0.5f));
    int done = 0;
    a.SetTrigger("Slide", [&] { ++done; });
    Run(1);  // Start
    Run(15);
    // The frame that runs Start also advances the tween, so 16 frames count: 16/60 s out of 0.5 s
    // is 53.3 of the 100, giving x = 63.3. One frame moves 3.3, so a tolerance of 1 still catches
    // a miscount by one frame.
    EXPECT_NEAR(a.Owner()->LocalPosition().x, 10 + 100 * 16 * FRAME / 0.5, 1.0);
    EXPECT_TRUE(a.IsPlaying("Slide"));
    Run(20);
    EXPECT_FLOAT_EQ(a.Owner()->LocalPosition().x, 110);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(a.IsPlaying());
    Run(10);
    EXPECT_EQ(done, 1);
}

TEST_F(AnimatorTest, SeveralRunAtOnceOnDifferentObjects) {
    Animator& a = Make("A");
    Animator& b = Make("B");
    a.AddTrigger(Slide(0.25f));
    Tween grow;
    grow.property = TweenProperty::SCALE;
    grow.from = {0, 0, 1};
    grow.to = {2, 2, 1};
    grow.duration = 0.5f;
    Tween fade;
    fade.property = TweenProperty::ALPHA;
    fade.from = {1, 0, 0};
    fade.to = {0, 0, 0};
    fade.duration = 0.25f;
    // The delay counts towards the trigger's length: the fade ends at 0.25 + 0.25 = 0.5 s,
    // together with the growth, and well after A's slide at 0.25 s.
    fade.delay = 0.25f;
    b.AddTrigger({"PopOut", {grow, fade}});
    std::vector<std::string> order;
    a.SetTrigger("Slide", [&] { order.push_back("A"); });
    b.SetTrigger("PopOut", [&] { order.push_back("B"); });
    EXPECT_EQ(b.Owner()->LocalScale(), (Vector3{0, 0, 1}));  // starts at once
    Run(40);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(a.Owner()->LocalPosition(), (Vector3{100, 0, 0}));
    EXPECT_EQ(b.Owner()->LocalScale(), (Vector3{2, 2, 1}));
    ASSERT_NE(b.Owner()->GetComponent<AlphaGroup>(), nullptr);  // the fade added one
    EXPECT_FLOAT_EQ(b.Owner()->GetComponent<AlphaGroup>()->alpha, 0.0f);
}

TEST_F(AnimatorTest, RealTimeTriggersPlayWhilePausedAndScaledOnesWait) {
    Animator& menu = Make("Page");
    Animator& field = Make("Field");
    menu.AddTrigger(Slide(0.2f, true));
    field.AddTrigger(Slide(0.2f, false));
    Time::SetTimeScale(0.0f);
    menu.SetTrigger("Slide");
    field.SetTrigger("Slide");
    Run(20);
    EXPECT_FLOAT_EQ(menu.Owner()->LocalPosition().x, 100);
    EXPECT_FLOAT_EQ(field.Owner()->LocalPosition().x, 0);
}

TEST_F(AnimatorTest, RefiringRestartsAndDropsTheEarlierCallback) {
    Animator& a = Make("A");
    a.AddTrigger(Slide(0.5f));
    int first = 0, second = 0;
    a.SetTrigger("Slide", [&] { ++first; });
    Run(10);
    a.SetTrigger("Slide", [&] { ++second; });
    Run(40);
    // The 50 frames since the first firing last 0.83 s, longer than the 0.5 s slide, so a
    // surviving first callback would have run by now.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(AnimatorTest, AnUnknownTriggerWarnsAndStillCallsDone) {
    Animator& a = Make("A");
    LogCapture log;
    bool done = false;
    a.SetTrigger("AnimateIn", [&] { done = true; });
    // No frame has run, so the callback came from inside SetTrigger itself; code waiting for it is
    // not left hanging.
    EXPECT_TRUE(done);
    EXPECT_TRUE(log.Contains("has no trigger 'AnimateIn'", LogLevel::WARNING));
}
