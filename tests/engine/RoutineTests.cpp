// Step routines: when each kind of wait resumes, and that a routine dies with its owner.

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Time.h"

using namespace engine;

namespace {

constexpr double FRAME = 1.0 / 60.0;

// Adds nothing to Component; it is there to own the routines.
class Host : public Component {};

// Holds the frame number at each point a routine reaches. Routines keep a pointer to it, so it
// must outlive their last resume.
struct Trace {
    std::vector<uint64_t> frames;
};

Routine Steps(Trace* t) {
    t->frames.push_back(Time::FrameCount());
    co_await NextFrame{};
    t->frames.push_back(Time::FrameCount());
    co_await NextFrame{};
    t->frames.push_back(Time::FrameCount());
}

// Records nothing before the wait, so an empty trace means it is still waiting.
Routine WaitScaled(Trace* t, float s) {
    co_await WaitForSeconds{s};
    t->frames.push_back(Time::FrameCount());
}

Routine WaitReal(Trace* t, float s) {
    co_await WaitForSecondsRealtime{s};
    t->frames.push_back(Time::FrameCount());
}

// Captures the pointer and not the value, so each check sees the flag as it is then.
Routine WaitFlag(Trace* t, const bool* flag) {
    co_await WaitUntil{[flag] { return *flag; }};
    t->frames.push_back(Time::FrameCount());
}

// The 1 and 2 are markers, not frame numbers: 2 would show that it resumed after being stopped.
Routine StopsItself(Trace* t, Component* self) {
    t->frames.push_back(1);
    self->StopAllCoroutines();  // safe from inside: freed once it suspends
    co_await NextFrame{};
    t->frames.push_back(2);
}

class RoutineTest : public ::testing::Test {
  protected:
    // Members are built in this order, so the engine exists before host creates its object in it.
    Engine engine;
    Host& host = GameObject::Create("Host")->AddComponent<Host>();
};

TEST_F(RoutineTest, RunsAtOnceToItsFirstWaitThenOncePerFrame) {
    Trace t;
    engine.RunFrame(FRAME);
    host.StartCoroutine(Steps(&t));
    EXPECT_EQ(t.frames, (std::vector<uint64_t>{1}));
    engine.RunFrame(FRAME);
    engine.RunFrame(FRAME);
    // The routine ended in frame 3, so this fourth frame adds no entry.
    engine.RunFrame(FRAME);
    EXPECT_EQ(t.frames, (std::vector<uint64_t>{1, 2, 3}));
}

TEST_F(RoutineTest, ScaledWaitsStopWhilePausedAndRealtimeWaitsDoNot) {
    Trace scaled, real;
    host.StartCoroutine(WaitScaled(&scaled, 0.5f));
    host.StartCoroutine(WaitReal(&real, 0.5f));
    Time::SetTimeScale(0.0f);
    for (int i = 0; i < 60; ++i) {
        engine.RunFrame(FRAME);
    }
    EXPECT_TRUE(scaled.frames.empty());
    ASSERT_EQ(real.frames.size(), 1u);
    // Half a second at 60 frames per second is 30 frames; one either way allows for rounding.
    EXPECT_NEAR(static_cast<double>(real.frames[0]), 30.0, 1.0);
    Time::SetTimeScale(1.0f);
    // 31 frames make about 0.517 s of game time, just past the 0.5 s wait, which did not advance
    // during the pause.
    for (int i = 0; i < 31; ++i) {
        engine.RunFrame(FRAME);
    }
    EXPECT_EQ(scaled.frames.size(), 1u);
}

TEST_F(RoutineTest, WaitUntilResumesInTheFrameTheConditionHolds) {
    Trace t;
    bool flag = false;
    host.StartCoroutine(WaitFlag(&t, &flag));
    engine.RunFrame(FRAME);
    engine.RunFrame(FRAME);
    EXPECT_TRUE(t.frames.empty());
    flag = true;
    engine.RunFrame(FRAME);
    EXPECT_EQ(t.frames, (std::vector<uint64_t>{3}));
}

TEST_F(RoutineTest, RoutinesEndWithTheirOwnerDeactivationOrDestruction) {
    Trace t1, t2;
    GameObject* other = GameObject::Create("Other");
    Host& h2 = other->AddComponent<Host>();
    // Both routines record their first entry here, before any frame. Deactivation stops t1 at that
    // one entry.
    host.StartCoroutine(Steps(&t1));
    h2.StartCoroutine(Steps(&t2));
    host.Owner()->SetActive(false);
    Destroy(other);
    for (int i = 0; i < 5; ++i) {
        engine.RunFrame(FRAME);
    }
    EXPECT_EQ(t1.frames.size(), 1u);
    // A destroyed object lives to the end of its frame, so its routine runs once more.
    EXPECT_EQ(t2.frames.size(), 2u);
    // An inactive object cannot start one.
    EXPECT_EQ(host.StartCoroutine(Steps(&t1)), 0u);
}

TEST_F(RoutineTest, ARoutineMayStopItself) {
    Trace t;
    host.StartCoroutine(StopsItself(&t, &host));
    engine.RunFrame(FRAME);
    // A second frame gives the stopped routine another chance to resume, so a late second entry
    // would be caught.
    engine.RunFrame(FRAME);
    EXPECT_EQ(t.frames, (std::vector<uint64_t>{1}));
}

}  // namespace
