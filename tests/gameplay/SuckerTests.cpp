// Suckers: the layouts, the pull cone and capture reach, capture and shot, and which sucker a
// touch reaches.

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioModule.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Input.h"
#include "game/gameplay/BasicLevelSpawn.h"
#include "game/gameplay/ParticleEmitter.h"
#include "game/gameplay/SoundSource.h"
#include "game/gameplay/SuckerRenderer.h"
#include "game/gameplay/SuckerState.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

// Checks the suckers from their placing to the shot, partly by calling Activate or the
// controller's touch handler directly and partly by feeding timed touches through scripted input.
// A sucker moves between an idle and a holding state; Activate only queues the change in
// pendingState, and a following frame carries it out, so tests run frames before looking at the
// new state. Touches are given in screen coordinates, hence the conversion from world positions,
// which needs the loaded level's camera. Counting "OnSuckerFull" events works from the captured
// log, so capture has to be switched on before the catch.
struct SuckerFullLog {
    static int Count() {
        int n = 0;
        for (const auto& l : engine::EventLog::Captured()) {
            n += l["kind"] == "bus" && l["name"] == "OnSuckerFull";
        }
        return n;
    }
};

// Null when the sucker is in another state, so the result serves both as a state check and as
// access to the idle state's fields.
IdleSuckerState* Idle(SuckerScript* s) {
    return dynamic_cast<IdleSuckerState*>(s->State());
}
// A non-null result does not mean a block is held: the state can outlast its block after a shot or
// when the block was cleared. IsHoldingBlock() tells the two apart.
HoldingBlockSuckerState* Holding(SuckerScript* s) {
    return dynamic_cast<HoldingBlockSuckerState*>(s->State());
}
engine::Vector3 ScreenOf(engine::Vector3 world) {
    return engine::Camera::Main()->WorldToScreenPoint(world);
}

TEST_F(PlayFieldTest, EveryLayoutPlacesItsSuckersInOrder) {
    struct Case {
        const char* layout;
        std::vector<std::pair<char, float>> suckers;  // side, height
    };
    // The order matters as well as the places, because other tests pick suckers by index; index 2
    // of SIX, for example, is the upper left one.
    const std::vector<Case> cases = {
        {"EIGHT",
         {{'L', -1}, {'R', -1}, {'L', 2}, {'R', 2}, {'L', -4}, {'R', -4}, {'L', 5}, {'R', 5}}},
        {"SIX", {{'L', 0.5f}, {'R', 0.5f}, {'L', 4}, {'R', 4}, {'L', -3}, {'R', -3}}},
        {"FOUR", {{'L', 3}, {'R', 3}, {'L', -2}, {'R', -2}}},
        {"THREE_L", {{'R', 0.5f}, {'L', 4}, {'L', -3}}},
        {"THREE_R", {{'L', 0.5f}, {'R', 4}, {'R', -3}}},
        {"TWO", {{'L', 0.5f}, {'R', 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        Load(LevelJsonWith("[]", std::string(R"("suckerLayout": ")") + c.layout + "\","));
        const auto& suckers = controller->Suckers();
        ASSERT_EQ(suckers.size(), c.suckers.size());
        for (size_t i = 0; i < suckers.size(); ++i) {
            bool right = c.suckers[i].first == 'R';
            engine::Vector3 p = suckers[i]->Owner()->Position();
            // The two walls lie 5 units either side of x = 0.25, the middle column, and each
            // sucker pulls inwards from its own wall.
            EXPECT_FLOAT_EQ(p.x, right ? 5.25f : -4.75f) << i;
            EXPECT_FLOAT_EQ(p.y, c.suckers[i].second) << i;
            EXPECT_FLOAT_EQ(p.z, -1.0f) << i;
            EXPECT_EQ(Idle(suckers[i])->suckDirection,
                      (engine::Vector3{right ? -1.0f : 1.0f, 0, 0}));
            auto* r = suckers[i]->Owner()->GetComponentInChildren<SuckerRenderer>(true);
            EXPECT_EQ(r->flipX, right) << i;
            // Every sucker of every layout is on the screen.
            engine::Vector3 s = ScreenOf(p);
            EXPECT_GT(s.x, 40);
            EXPECT_LT(s.x, 1040);
            EXPECT_GT(s.y, 40);
            EXPECT_LT(s.y, 1880);
        }
        // The scene goes before the event system is cleared, in the same order as TearDown.
        engine_.reset();
        MyEventSystem::ClearAll();
    }
    // A layout outside the enumeration gets the SIX field.
    EXPECT_EQ(
        BasicLevelSpawn::LayoutPlacements(static_cast<LevelInterface::SuckerLayout>(9)).size(), 6u);
}

TEST_F(PlayFieldTest, TheFieldStandsWhereTheGridNeedsItAndTheCameraShowsIt) {
    Load(LevelJsonWith("[]"));
    Start();
    Seconds(1);
    engine::GameObject* bucket = engine::GameObject::Find("Bucket");
    EXPECT_EQ(bucket->Position(), (engine::Vector3{0.3f, 0.175f, 0}));  // after "AnimateIn"
    engine::GameObject* floor = engine::GameObject::Find(PlayField::FLOOR_TEMPLATE);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->Position(), (engine::Vector3{0.25f, -6.75f, -1}));
    // The rectangle reaches past the right suckers at x = 5.25 and above the height of 7 where new
    // blocks hang.
    for (engine::Vector3 corner :
         {engine::Vector3{-4.75f, -7, 0}, engine::Vector3{5.75f, 7.5f, 0}}) {
        engine::Vector3 s = ScreenOf(corner);
        EXPECT_GE(s.x, 0);
        EXPECT_LE(s.x, engine::SCREEN_WIDTH);
        EXPECT_GE(s.y, 0);
        EXPECT_LE(s.y, engine::SCREEN_HEIGHT);
    }
}

TEST_F(PlayFieldTest, APressPullsMovingBlocksInTheConeAndTakesOneWithinReach) {
    struct Case {
        const char* what;
        engine::Vector2 offset;  // from the left sucker at (-4.75, 0.5), which points along +x
        bool resting;
        bool pulled;
        bool taken;
    };
    // The two sideways offsets, about 1.00 and 1.15 at a distance of 4, bracket a cone edge
    // between 14 and 16 degrees off the axis.
    const float near14 = 4.0f * std::tan(14.0f * engine::DEG_TO_RAD);
    const float out16 = 4.0f * std::tan(16.0f * engine::DEG_TO_RAD);
    // Reach is bracketed between 1.19 and 1.21 and ignores direction: the block at (0.5, 1.0) is
    // 1.12 away and is taken although it is about 63 degrees off the axis. A block that is taken
    // is not pulled as well.
    const std::vector<Case> cases = {
        {"in front", {4, 0}, false, true, false},
        {"inside the cone's edge", {4, near14}, false, true, false},
        {"outside the cone's edge", {4, out16}, false, false, false},
        {"far along the axis", {9, 0}, false, true, false},
        {"resting in the cone", {4, 0}, true, false, false},
        {"just within reach", {1.19f, 0}, false, false, true},
        {"just out of reach", {1.21f, 0}, false, true, false},
        {"behind, within reach", {-1.1f, 0}, false, false, true},
        {"above, within reach", {0.5f, 1.0f}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(LevelJsonWith("[]"));
        Start();
        SuckerScript* sucker = controller->Suckers()[0];
        engine::Vector3 at = sucker->Owner()->Position();
        CubeScript* cube = FallingBlock(CubeColor::RED, at.XY() + c.offset);
        if (c.resting) {
            cube->InitialBlockInitialize();
        }
        sucker->Activate(1.0f / 60, controller->Blocks());
        EXPECT_EQ(cube->cubeThrown, c.pulled);
        EXPECT_EQ(sucker->pendingState != nullptr, c.taken);
        if (c.pulled) {
            // A frame of 1/60 s is shorter than the 0.02 s physics step, so two frames are needed
            // to be sure of one step. The expected speed is about 0.367 towards the wall in every
            // pulled case. Distance does not weaken it, and the pull runs along the sucker's axis:
            // aimed at the sucker itself, the 14 degree case would give only about 0.356.
            Frames(2);  // the force acts for one step: 1100 / 60 for 0.02 s on a unit mass
            EXPECT_NEAR(cube->Body()->Velocity().x, -1100.0f / 60 * 0.02f, 0.01f);
        }
        engine_.reset();
        MyEventSystem::ClearAll();
    }
}

// The suck sound plays while a sucker is pressed and stops in the first frame it is not, each
// time it is pressed again after resting; the stream's look goes with it.
TEST_F(PlayFieldTest, TheSuckSoundStopsOnceTheSuckerIsLetGo) {
    Load(LevelJsonWith("[]"));
    Start();
    SuckerScript* sucker = controller->Suckers()[0];
    // A second of silence as the suck sound, so that a playing sound is a voice of the mixer.
    std::vector<uint8_t> wav;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            wav.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    const uint32_t rate = 22050, data = rate * 2;
    for (char c : std::string("RIFF"))
        wav.push_back(static_cast<uint8_t>(c));
    put(36 + data, 4);
    for (char c : std::string("WAVEfmt "))
        wav.push_back(static_cast<uint8_t>(c));
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    for (char c : std::string("data"))
        wav.push_back(static_cast<uint8_t>(c));
    put(data, 4);
    wav.resize(wav.size() + data, 0);
    auto clip = engine::AudioClip::LoadFromMemory("Suck", wav);
    ASSERT_TRUE(clip) << clip.GetError().message;
    sucker->suckingSound.clip = clip.Value();
    const engine::AudioModule& mixer = engine::AudioModule::Get();
    const ParticleEmitter* stream = sucker->Owner()->GetComponent<ParticleEmitter>();
    ASSERT_NE(stream, nullptr);
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        const size_t others = mixer.VoiceCount();  // the music's
        sucker->Activate(1.0f / 60, controller->Blocks());
        Frames(1);
        EXPECT_EQ(sucker->Owner()->GetComponent<SoundSource>()->lastPlayed, "suckingSound");
        EXPECT_EQ(mixer.VoiceCount(), others + 1);
        EXPECT_EQ(stream->startSpeed, -6.0f);  // the sucking look
        Frames(1);                             // not pressed in this frame
        EXPECT_EQ(mixer.VoiceCount(), others);
        EXPECT_EQ(stream->startSpeed, -2.0f);  // resting again
        Frames(10);
        EXPECT_EQ(mixer.VoiceCount(), others);
        // The next press is more than the suck sound's spacing later.
        Frames(400);
    }
}

TEST_F(PlayFieldTest, ACaughtBlockIsHeldUntilTheFingerLiftsThenShotByTheNextPress) {
    Load(LevelJsonWith("[]"));
    engine::EventLog::SetCapture(true);
    auto input = std::make_shared<engine::ScriptedInput>();
    engine::Input::AddSource(input);
    Start();
    SuckerScript* sucker = controller->Suckers()[2];  // upper left, at (-4.75, 4)
    engine::Vector3 at = sucker->Owner()->Position();
    // The block is (1, 0.5) from the sucker, a distance of about 1.12, so the press takes it at
    // once instead of pulling it.
    CubeScript* cube = FallingBlock(CubeColor::YELLOW, {-3.75f, 4.5f});
    auto press = [&](double hold) {
        // The half frame puts the touch between the current frame and the next, so the next frame
        // is the first that can see it.
        input->AddTouch(engine::Time::UnscaledTimeDouble() + FRAME / 2, ScreenOf(at).XY(), hold);
    };
    press(0.5);
    Frames(2);
    ASSERT_NE(Holding(sucker), nullptr);
    EXPECT_TRUE(sucker->IsHoldingBlock());
    EXPECT_TRUE(cube->IsHeld());
    EXPECT_FALSE(cube->Owner()->ActiveSelf());
    EXPECT_EQ(SuckerFullLog::Count(), 1);
    EXPECT_EQ(controller->Blocks().size(), 1u);  // still in the registry while held
    // The held block is no longer in the field: a touch on the sucker while the finger is
    // still down does nothing.
    Seconds(0.3);
    // About 0.33 s have passed of a 0.5 s press, so the finger is still down. Were the shot
    // allowed already, the press that caught the block would also fire it.
    EXPECT_FALSE(Holding(sucker)->canThrow);
    EXPECT_FALSE(cube->Owner()->ActiveSelf());
    Seconds(0.4);  // lifted
    EXPECT_TRUE(Holding(sucker)->canThrow);

    // Another finger down elsewhere keeps the sucker from going back to idle after the shot.
    input->AddTouch(engine::Time::UnscaledTimeDouble(), {540, 100}, 0.5);
    press(0.0);
    Frames(3);
    EXPECT_TRUE(cube->Owner()->ActiveSelf());
    EXPECT_TRUE(cube->shot);
    EXPECT_FALSE(sucker->IsHoldingBlock());
    // One 0.02 s step gives 2200 * 0.02 = 44; the bound of 40 leaves some slack.
    EXPECT_GT(cube->Body()->Velocity().x, 40.0f);  // 2200 for one step on a unit mass
    EXPECT_NE(Holding(sucker), nullptr);
    // Long enough for the other finger's 0.5 s to run out, after which the sucker may return to
    // idle.
    Seconds(0.6);
    EXPECT_NE(Idle(sucker), nullptr);
    EXPECT_EQ(sucker->Owner()->GetComponent<SoundSource>()->lastPlayed, "blowingSound");
}

TEST_F(PlayFieldTest, ABlockClearedBeforeItsHoldStartsSendsTheSuckerBackToIdle) {
    Load(LevelJsonWith("[]"));
    Start();
    SuckerScript* sucker = controller->Suckers()[0];
    CubeScript* cube =
        FallingBlock(CubeColor::BLUE, sucker->Owner()->Position().XY() + engine::Vector2{1, 0});
    sucker->Activate(1.0f / 60, controller->Blocks());
    // This has to fall between Activate and the next frame, while the catch is only queued. The
    // sucker then enters the holding state with nothing to hold and leaves it one frame later.
    cube->SetUsed(true);
    Frames(1);
    EXPECT_NE(Holding(sucker), nullptr);
    EXPECT_FALSE(sucker->IsHoldingBlock());
    Frames(1);
    EXPECT_NE(Idle(sucker), nullptr);
}

TEST_F(PlayFieldTest, ATouchReachesTheSuckerUnderItOrTheNextOneOutward) {
    Load(LevelJsonWith("[]", R"("suckerLayout": "EIGHT",)"));
    Start();
    const auto& s = controller->Suckers();
    auto sucking = [&](SuckerScript* x) { return Idle(x) != nullptr && Idle(x)->isSucking; };
    auto touch = [&](engine::Vector3 world) {
        for (SuckerScript* x : s) {
            // Clearing the flags lets each touch be judged alone. Idle() is used without a null
            // check, which holds because the field is empty and no sucker can catch anything and
            // leave the idle state.
            Idle(x)->isSucking = false;
        }
        return controller->CheckAndHanldeTouch(ScreenOf(world), 1.0f / 60);
    };
    // On a sucker.
    EXPECT_TRUE(touch(s[3]->Owner()->Position()));
    EXPECT_TRUE(sucking(s[3]));
    // In the field, on the line from the centre through the right sucker at height 2.
    EXPECT_TRUE(touch({2.625f, 1.0f, 0}));
    EXPECT_TRUE(sucking(s[3]));
    EXPECT_FALSE(sucking(s[1]));
    // Pointing at no sucker at all.
    EXPECT_FALSE(touch({0, 6, 0}));
    // The field's centre gives no direction.
    EXPECT_FALSE(touch({0, 0, 0}));
    // The flags were cleared before the last touch, so one set now could only come from the touch
    // at the centre.
    for (SuckerScript* x : s) {
        EXPECT_FALSE(sucking(x));
    }
}

TEST_F(PlayFieldTest, WhilePausedTouchesAreIgnored) {
    Load(LevelJsonWith("[]"));
    auto input = std::make_shared<engine::ScriptedInput>();
    engine::Input::AddSource(input);
    SuckerScript* sucker = controller->Suckers()[0];
    CubeScript* cube =
        FallingBlock(CubeColor::BLUE, sucker->Owner()->Position().XY() + engine::Vector2{1, 0});
    // Touches are timed on the unscaled clock, which runs on while the level is stopped, so the
    // touch really begins and ends within these 0.3 s. The block is 1 unit away and would be
    // caught if time were running.
    input->AddTouch(engine::Time::UnscaledTimeDouble(), ScreenOf(sucker->Owner()->Position()).XY(),
                    0.2);
    Seconds(0.3);
    EXPECT_NE(Idle(sucker), nullptr);
    EXPECT_FALSE(cube->IsHeld());
    EXPECT_EQ(controller->Blocks().size(), 1u);  // and nothing spawned
}

}  // namespace
}  // namespace pigmora::test
