// The frame loop, object lifetime and scene rules the game is written against.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Input.h"
#include "engine/scene/Random.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Time.h"

using namespace engine;

namespace {

// Drives a fresh Engine by hand: tests build small object trees, step time with RunFrame, and
// compare the outcome with exact lists or values. Callback order is seen through Recorder, which
// appends "object.callback" strings to the one list behind Calls(); the fixture empties it before
// a test, and a test empties it again to drop the calls of its own set-up. The length given to
// RunFrame matters: 1/60 s is shorter than the 0.02 s fixed step, and a frame of 0.0 still runs
// Update, LateUpdate and pending destruction without moving game time.
constexpr double FRAME = 1.0 / 60.0;

// A function-local static, so the list is built on first use and shared by the tests in this
// process. It returns a reference: callers append to it and clear it in place.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Records every lifecycle call with its object's name.
class Recorder : public Component {
  public:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override {
        Note("Update");
        // The flag limits a recorder to one routine; without it each later Update would start
        // another and the expected list would grow.
        if (routineOnFirstUpdate && !started) {
            started = true;
            StartCoroutine(Wait());
        }
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    bool routineOnFirstUpdate = false;
    bool started = false;

  private:
    // Has one suspension of each kind, so the list shows where the engine resumes them: NextFrame
    // between Update and LateUpdate of the following frame, WaitForEndOfFrame after LateUpdate of
    // the frame it was awaited in.
    Routine Wait() {
        co_await NextFrame{};
        Note("Routine");
        co_await WaitForEndOfFrame{};
        Note("EndOfFrame");
    }
    void Note(const char* what) { Calls().push_back(Owner()->Name() + "." + what); }
};

// Sees whether its sibling's tree is complete when it wakes.
class ChildCounter : public Component {
  public:
    void Awake() override { childrenAtAwake = static_cast<int>(Owner()->ChildCount()); }
    // Stays -1 until Awake has run, which tells "never woken" from "woke with no children".
    int childrenAtAwake = -1;
};

class SceneTest : public ::testing::Test {
  protected:
    // Clearing here instead of in TearDown matters: the engine member is destroyed after TearDown,
    // so anything recorded during that destruction would otherwise leak into the next test.
    void SetUp() override { Calls().clear(); }
    Engine engine;
};

TEST_F(SceneTest, OneFrameRunsTheCallbacksInFrameOrder) {
    engine.RunFrame(FRAME);  // settle the fixed-step clock at a known phase
    auto& r = GameObject::Create("A")->AddComponent<Recorder>();
    r.routineOnFirstUpdate = true;
    // Both calls come from inside AddComponent, before a frame has run. Start is held back until
    // the next frame, where it leads the list.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
    Calls().clear();
    // 0.02 s of frame time: exactly one fixed step this frame.
    engine.RunFrame(0.02);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
    Calls().clear();
    // Start is not repeated. The routine begun in the previous Update resumes after this frame's
    // Update, then finishes behind LateUpdate in the same frame.
    engine.RunFrame(0.02);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A.FixedUpdate", "A.Update", "A.Routine",
                                                 "A.LateUpdate", "A.EndOfFrame"}));
}

TEST_F(SceneTest, FixedStepsFollowScaledTimeAndStopAtTimeScaleZero) {
    auto& r = GameObject::Create("A")->AddComponent<Recorder>();
    (void)r;
    auto count = [] {
        return std::count(Calls().begin(), Calls().end(), std::string("A.FixedUpdate"));
    };
    for (int i = 0; i < 60; ++i) {
        engine.RunFrame(FRAME);
    }
    EXPECT_EQ(count(), 50);  // one second of 0.02 s steps
    Calls().clear();
    // With scale zero the same 60 real frames add no game time, so no fixed step falls due, while
    // Update is still called.
    Time::SetTimeScale(0.0f);
    for (int i = 0; i < 60; ++i) {
        engine.RunFrame(FRAME);
    }
    EXPECT_EQ(count(), 0);
    EXPECT_GT(std::count(Calls().begin(), Calls().end(), std::string("A.Update")), 0);
    Calls().clear();
    Time::SetTimeScale(0.5f);
    for (int i = 0; i < 60; ++i) {
        engine.RunFrame(FRAME);
    }
    // 60 frames at half speed give 0.5 s of game time, and 0.5 / 0.02 = 25 steps.
    EXPECT_EQ(count(), 25);
}

TEST_F(SceneTest, DestroyTakesEffectAtTheEndOfTheFrameAndHandlesGoStale) {
    GameObject* a = GameObject::Create("A");
    GameObject* child = GameObject::Create("Child", a);
    child->AddComponent<Recorder>();
    Handle<GameObject> ha(a), hc(child);
    // Gets Start out of the way, so that the list below holds only what the destroying frame does.
    engine.RunFrame(FRAME);
    Calls().clear();

    Destroy(a);
    EXPECT_TRUE(ha);  // still there for the rest of the frame
    EXPECT_TRUE(a->IsDestroyPending());
    // A frame of no length is enough to carry out the destruction. The child was never passed to
    // Destroy, but it goes with its parent; it still gets its Update and LateUpdate first, then
    // OnDisable before OnDestroy.
    engine.RunFrame(0.0);
    EXPECT_FALSE(ha);
    EXPECT_FALSE(hc);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Child.Update", "Child.LateUpdate",
                                                 "Child.OnDisable", "Child.OnDestroy"}));
    // A new object in the reused slot is not reachable through the old handle.
    GameObject* b = GameObject::Create("B");
    EXPECT_EQ(ha.Get(), nullptr);
    EXPECT_EQ(Handle<GameObject>(b).Get(), b);
}

TEST_F(SceneTest, DelayedDestroyUsesGameTime) {
    Handle<GameObject> h(GameObject::Create("A"));
    Destroy(h.Get(), 1.0f);
    // 59 frames come to about 0.983 s, just short of the delay. The two frames after the check
    // bring it to about 1.017 s, one more than the exact 60, so float rounding cannot decide the
    // result.
    for (int i = 0; i < 59; ++i) {
        engine.RunFrame(FRAME);
    }
    EXPECT_TRUE(h);
    engine.RunFrame(FRAME);
    engine.RunFrame(FRAME);
    EXPECT_FALSE(h);
    // Paused, a delayed destroy waits.
    Handle<GameObject> p(GameObject::Create("P"));
    Destroy(p.Get(), 0.1f);
    Time::SetTimeScale(0.0f);
    // 30 frames are 0.5 s of real time, five times the delay, so an engine that measured real time
    // would have destroyed the object by now.
    for (int i = 0; i < 30; ++i) {
        engine.RunFrame(FRAME);
    }
    EXPECT_TRUE(p);
}

TEST_F(SceneTest, InstantiateWakesComponentsAfterTheTreeIsBuilt) {
    Templates::Register("Box", [](GameObject& root) {
        // Added before the children exist on purpose: if Awake ran inside AddComponent, as it does
        // outside a template, it would count 0 children and not 2.
        root.AddComponent<ChildCounter>();
        GameObject::Create("Lid", &root);
        GameObject::Create("Bottom", &root);
    });
    GameObject* box = Instantiate("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Name(), "Box");
    EXPECT_EQ(box->GetComponent<ChildCounter>()->childrenAtAwake, 2);
    EXPECT_EQ(box->GetChild(1)->Name(), "Bottom");
    // An unknown template name gives null and builds nothing, so callers have to test the result.
    EXPECT_EQ(Instantiate("NoSuchTemplate"), nullptr);
}

TEST_F(SceneTest, DeactivationStopsFrameCallsAndReactivationResumesThem) {
    GameObject* a = GameObject::Create("A");
    GameObject* child = GameObject::Create("C", a);
    child->AddComponent<Recorder>();
    engine.RunFrame(FRAME);
    Calls().clear();
    // Only the parent is switched off. The child keeps its own flag (ActiveSelf) but is inactive
    // through its parent, and OnDisable is recorded once.
    a->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    // The fixed-step clock passes 0.02 s here (2/60 = 0.033 s), so a FixedUpdate would show up if
    // inactive objects were still stepped.
    engine.RunFrame(FRAME);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"C.OnDisable"}));
    Calls().clear();
    a->SetActive(true);
    engine.RunFrame(0.0);
    // Reactivation repeats OnEnable but neither Awake nor Start.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"C.OnEnable", "C.Update", "C.LateUpdate"}));
}

// Counts the frames it was called in, and pauses after a call when told to.
class Napper : public Component {
  public:
    void Update() override {
        // Counted before the pause, so the call that starts the nap is itself a frame the napper
        // was called in.
        ++frames;
        if (nap) {
            nap = false;
            PauseUpdate();
        }
    }
    uint32_t frames = 0;
    bool nap = false;
};

// Wakes a napper from its own Update, counting the missed frames for it.
class Waker : public Component {
  public:
    void Update() override {
        if (target != nullptr) {
            // ResumeUpdate returns how many calls were missed; adding them makes the napper's
            // count equal the frames run. The target is then dropped, so one request wakes it
            // once.
            target->frames += target->ResumeUpdate();
            target = nullptr;
        }
    }
    Napper* target = nullptr;
};

// A paused Update is not called; woken before its turn it runs in that frame, after its turn
// or between frames in the next; either way the frames it missed make up the count.
TEST_F(SceneTest, APausedUpdateIsSkippedAndCountsTheFramesItMissed) {
    // Creation order sets the Update order the cases rely on: Early's waker, then the napper, then
    // Late's waker.
    GameObject* early = GameObject::Create("Early");
    auto& before = early->AddComponent<Waker>();
    auto& napper = GameObject::Create("N")->AddComponent<Napper>();
    auto& after = GameObject::Create("Late")->AddComponent<Waker>();
    uint32_t frames = 0;
    // Steps the engine and the expected count together, so frames is the number a napper that
    // never slept would have reached.
    auto run = [&](int n) {
        for (int i = 0; i < n; ++i, ++frames) {
            engine.RunFrame(FRAME);
        }
    };
    struct Case {
        const char* how;
        Waker* waker;  // null: between frames
    };
    // First case: the pausing frame makes both counts 1, and four skipped frames leave 1 against
    // 5. In the sixth, the early waker adds the 4 missed and the napper's own turn adds 1, giving
    // 6. The late waker comes after the skipped turn, so it adds 5 and the napper runs again a
    // frame later.
    for (Case c : {Case{"before its turn", &before}, Case{"after its turn", &after},
                   Case{"between frames", nullptr}}) {
        napper.nap = true;
        run(1);
        const uint32_t paused = napper.frames;
        run(4);
        EXPECT_EQ(napper.frames, paused) << c.how;
        if (c.waker != nullptr) {
            c.waker->target = &napper;
            run(1);
        } else {
            napper.frames += napper.ResumeUpdate();
        }
        EXPECT_EQ(napper.frames, frames) << c.how;
        run(1);
        EXPECT_EQ(napper.frames, frames) << c.how;  // called again
    }
    // Components before it leave the list: its pause and its count stay its own.
    napper.nap = true;
    run(1);
    // Early leaves at the end of the first of these three frames, which moves the napper up in the
    // update order during its pause. It must neither be woken nor lose its 3 missed frames.
    Destroy(early);
    run(3);
    EXPECT_EQ(napper.frames, frames - 3);
    napper.frames += napper.ResumeUpdate();
    EXPECT_EQ(napper.frames, frames);
}

TEST_F(SceneTest, ComponentOnAnInactiveObjectWakesWhenTheObjectFirstActivates) {
    GameObject* a = GameObject::Create("A");
    a->SetActive(false);
    a->AddComponent<Recorder>();
    EXPECT_TRUE(Calls().empty());
    // The postponed Awake and OnEnable run inside SetActive, without waiting for a frame.
    a->SetActive(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
}

TEST_F(SceneTest, SceneLoadDestroysTheOldSceneButKeepsPersistentObjects) {
    SceneManager::RegisterScene(0, "First", [](Scene&) {
        GameObject::Create("Local")->AddComponent<Recorder>();
        GameObject* keep = GameObject::Create("Kept");
        keep->AddComponent<Recorder>();
        SceneManager::DontDestroyOnLoad(keep);
    });
    SceneManager::RegisterScene(1, "Second", [](Scene&) { GameObject::Create("New"); });
    // Switches at once, unlike LoadScene below, which only queues the change and returns whether
    // the scene name is known.
    engine.LoadSceneNow(0);
    engine.RunFrame(FRAME);
    Calls().clear();
    EXPECT_TRUE(SceneManager::LoadScene("Second"));
    EXPECT_EQ(SceneManager::ActiveScene().Name(), "First");  // only at the end of the frame
    engine.RunFrame(FRAME);
    EXPECT_EQ(SceneManager::ActiveScene().Name(), "Second");
    EXPECT_EQ(SceneManager::ActiveScene().BuildIndex(), 1);
    EXPECT_EQ(GameObject::Find("Local"), nullptr);
    EXPECT_NE(GameObject::Find("Kept"), nullptr);
    EXPECT_NE(GameObject::Find("New"), nullptr);
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "Local.OnDestroy"), Calls().end());
    EXPECT_EQ(std::find(Calls().begin(), Calls().end(), "Kept.OnDestroy"), Calls().end());
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
}

TEST_F(SceneTest, WorldTransformComposesParents) {
    GameObject* bucket = GameObject::Create("Bucket");
    bucket->SetLocalPosition({0.3f, 0.175f, 0.0f});
    GameObject* block = GameObject::Create("Block", bucket);
    block->SetLocalPosition({1.0f, 2.0f, 0.0f});
    EXPECT_FLOAT_EQ(block->Position().x, 1.3f);
    EXPECT_FLOAT_EQ(block->Position().y, 2.175f);
    // Sets a world position, so the parent's offset is taken off to get the local one: -3.75 - 0.3
    // = -4.05.
    block->SetPosition({-3.75f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(block->LocalPosition().x, -4.05f);
    bucket->SetLocalRotation(90.0f);
    bucket->SetLocalScale({2, 2, 1});
    // Scale is applied first, then rotation, then translation: (1, 0) becomes (2, 0), turns to (0,
    // 2), and moves by (0.3, 0.175) to (0.3, 2.175).
    Vector3 p = bucket->TransformPoint({1, 0, 0});
    EXPECT_NEAR(p.x, 0.3f, 1e-5f);
    EXPECT_NEAR(p.y, 2.175f, 1e-5f);
    Vector3 back = bucket->InverseTransformPoint(p);
    EXPECT_NEAR(back.x, 1.0f, 1e-5f);
    EXPECT_NEAR(back.y, 0.0f, 1e-5f);
}

TEST_F(SceneTest, RandomIsDeterministicForASeedAndKeepsItsRanges) {
    Random::InitState(42);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) {
        // The integer range leaves out its upper bound (0 to 8 here), while the float range may
        // return either end.
        int v = Random::Range(0, 9);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 9);
        first.push_back(v);
        float f = Random::Range(-0.5f, 0.5f);
        EXPECT_GE(f, -0.5f);
        EXPECT_LE(f, 0.5f);
    }
    Random::InitState(42);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(Random::Range(0, 9), first[i]);
        // The result is dropped, but the call is needed: the first pass drew a float after each
        // integer, and the replay must make the same calls to stay in step.
        Random::Range(-0.5f, 0.5f);
    }
    // An empty or reversed range returns its first argument.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 3), 5);
}

TEST_F(SceneTest, CameraMapsTheLogicalScreenToTheWorldAndBack) {
    GameObject* camObj = GameObject::Create("Camera");
    camObj->SetPosition({0.3f, 0.0f, -10.0f});
    auto& cam = camObj->AddComponent<Camera>();
    // This is half the visible height: 19.2 units over 1920 pixels. The centre of the 1080 by 1920
    // screen is (540, 960), and pixel (0, 0) is the lower left, 5.4 units left of the camera and
    // 9.6 below it.
    cam.orthographicSize = 9.6f;  // 100 pixels per unit
    ASSERT_EQ(Camera::Main(), &cam);
    Vector3 centre = cam.ScreenToWorldPoint({540, 960, 0});
    EXPECT_NEAR(centre.x, 0.3f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    Vector3 corner = cam.ScreenToWorldPoint({0, 0, 0});
    EXPECT_NEAR(corner.x, 0.3f - 5.4f, 1e-4f);
    EXPECT_NEAR(corner.y, -9.6f, 1e-4f);
    // One unit right of the camera and two above: 540 + 100 = 640 and 960 + 200 = 1160.
    Vector3 screen = cam.WorldToScreenPoint({1.3f, 2.0f, 0});
    EXPECT_NEAR(screen.x, 640.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 1160.0f, 1e-3f);
}

// A source that says the focus changed once.
class FocusSource : public IInputSource {
  public:
    void Poll(InputFrame& frame, double) override {
        // Without a change the frame is left untouched, so whatever focus it already holds stands.
        if (change) {
            frame.focused = *change;
            change.reset();
        }
    }
    std::optional<bool> change;
};

TEST_F(SceneTest, TheFocusHoldsFromFrameToFrameUntilASourceChangesIt) {
    auto source = std::make_shared<FocusSource>();
    engine.inputSources.push_back(source);
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(Input::HasFocus());
    source->change = false;
    engine.RunFrame(1.0 / 60);
    // The first frame delivers the loss of focus; in this one the source reports nothing, which
    // proves that the engine carries the value over.
    engine.RunFrame(1.0 / 60);
    EXPECT_FALSE(Input::HasFocus());
    source->change = true;
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(Input::HasFocus());
}

}  // namespace
