// The adaptive effect quality: the gates of every effect at every level, how the level follows
// the frame rate, and the player's cap on it.

#include "engine/io/Settings.h"
#include "game/gameplay/GraphicsQualityController.h"
#include "tests/visuals/VisualsFixture.h"

namespace pigmora::test {
namespace {

using GQC = GraphicsQualityController;
using Effect = GQC::EffectType;
using Level = GameState::GraphicsQualityLevel;

// Drives the controller by hand: set a level, call Start, then feed it frames of a chosen length
// and compare the level and the number of change events.
class Quality : public VisualsTest {
  protected:
    void SetLevel(Level level) { Globals::GameState()->graphicsQualityLevel = level; }
    // Counts the change events captured since the last ClearCaptured, so a test has to turn the
    // capture on first.
    int Changes() {
        int n = 0;
        for (const auto& l : engine::EventLog::Captured()) {
            n += l["name"] == "OnGraphicsChanged" ? 1 : 0;
        }
        return n;
    }
    // Frames of the level's update at a frame time, as the controller runs it.
    void Play(int frames, double dt) {
        // Update follows RunFrame, so that it sees the time of the frame just run.
        for (int i = 0; i < frames; ++i) {
            engine_->RunFrame(dt);
            GQC::Update();
        }
    }
};

TEST_F(Quality, EachEffectShowsFromItsLevelUp) {
    // Allowed at 100, 200, 300, 400, 500.
    struct Case {
        Effect effect;
        bool allowed[5];
    };
    const Case cases[] = {
        {Effect::IDLE_SUCKER_PARTICLES, {false, false, false, true, true}},
        {Effect::MATCH_PARTICLES, {false, false, false, false, true}},
        {Effect::POWERUP_PARTICLES, {false, false, true, true, true}},
        {Effect::ACTIVE_SUCKER_PARTICLES, {false, false, false, true, true}},
        {Effect::REQUIRED_BLOCK_PARTICLES, {false, false, false, false, true}},
        {Effect::BLOCK_LIGHT, {false, true, true, true, true}},
        {Effect::POWERED_SUCKER_PARTICLES, {true, true, true, true, true}},
        {Effect::SUCKER_LIGHT, {true, true, true, true, true}},
        {static_cast<Effect>(42), {true, true, true, true, true}},  // any other value
    };
    // In the order of the columns of `allowed`, as both are read with the same index.
    const Level levels[] = {Level::LOWEST, Level::LOW, Level::MEDIUM, Level::HIGH, Level::HIGHEST};
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i) {
            SetLevel(levels[i]);
            EXPECT_EQ(GQC::ShouldUseEffect(c.effect), c.allowed[i])
                << static_cast<int>(c.effect) << " at " << static_cast<int>(levels[i]);
        }
    }
    // The loop ends at HIGHEST, so this is off even where the other effects are on.
    EXPECT_FALSE(GQC::ShouldShowBlockLandingSite());
}

TEST_F(Quality, TheLevelFollowsTheFrameRateOneStepAtATime) {
    engine::EventLog::SetCapture(true);
    struct Case {
        Level start;
        double frameTime;
        int frames;
        Level end;
        int changes;
    };
    // At 60 frames a second a step up takes 7 frames, so 28 frames make four steps, LOWEST to
    // HIGHEST. At 20 a second a step down takes 3, so 30 frames are ample for the four steps to
    // LOWEST. 34 a second moves the level neither way.
    const Case cases[] = {
        {Level::HIGHEST, 1.0 / 60, 200, Level::HIGHEST, 0},  // steady and at the top: nothing
        {Level::LOWEST, 1.0 / 60, 6, Level::LOWEST, 0},      // the mean needs 7 frames to drift
        {Level::LOWEST, 1.0 / 60, 7, Level::LOW, 1},
        {Level::LOWEST, 1.0 / 60, 28, Level::HIGHEST, 4},  // then stays
        {Level::HIGHEST, 1.0 / 20, 2, Level::HIGHEST, 0},
        {Level::HIGHEST, 1.0 / 20, 3, Level::HIGH, 1},
        {Level::HIGHEST, 1.0 / 20, 30, Level::LOWEST, 4},
        {Level::MEDIUM, 1.0 / 34, 100, Level::MEDIUM, 0},  // between the bounds
    };
    for (const Case& c : cases) {
        engine::EventLog::ClearCaptured();
        SetLevel(c.start);
        // Starts the measuring afresh. The exact counts of 6 against 7 frames only hold if nothing
        // is carried over from the case before.
        GQC::Start();
        Play(c.frames, c.frameTime);
        EXPECT_EQ(GQC::CurrentLevel(), c.end) << c.frameTime << " x" << c.frames;
        EXPECT_EQ(Changes(), c.changes) << c.frameTime << " x" << c.frames;
    }
}

TEST_F(Quality, FramesWithoutTimeAndPausedFramesSayNothing) {
    SetLevel(Level::MEDIUM);
    GQC::Start();
    // A rate worked out from a frame time of 0 would be infinite, and would spoil the mean for
    // good; hence the check that fps is finite.
    Play(50, 0.0);  // no time at all: no sample
    EXPECT_EQ(GQC::CurrentLevel(), Level::MEDIUM);
    EXPECT_TRUE(std::isfinite(GQC::fps));
    engine::Time::SetTimeScale(0.0f);
    // Ten frames a second would lower the level within a few frames, if paused frames were
    // counted.
    Play(50, 1.0 / 10);
    EXPECT_EQ(GQC::CurrentLevel(), Level::MEDIUM);
    engine::Time::SetTimeScale(1.0f);
    // Three slow frames give exactly one step down, so the hundred frames before them have left no
    // trace.
    Play(3, 1.0 / 10);
    EXPECT_EQ(GQC::CurrentLevel(), Level::LOW);
}

// The player's choice caps the adaptive level (Auto leaves it alone); it is kept in the settings
// store and read back at the next start.
TEST_F(Quality, ThePlayersChoiceCapsTheAdaptiveLevelAndIsKept) {
    using Choice = GQC::QualityChoice;
    struct Case {
        Choice choice;
        Level saved;
        Level used;
        const char* stored;
    };
    for (Case c : {Case{Choice::AUTO, Level::HIGHEST, Level::HIGHEST, "Auto"},
                   Case{Choice::AUTO, Level::LOWEST, Level::LOWEST, "Auto"},
                   Case{Choice::LOW, Level::HIGHEST, Level::LOW, "Low"},
                   Case{Choice::MEDIUM, Level::HIGH, Level::MEDIUM, "Medium"},
                   Case{Choice::HIGH, Level::MEDIUM, Level::MEDIUM, "High"},
                   Case{Choice::HIGH, Level::HIGHEST, Level::HIGH, "High"}}) {
        SCOPED_TRACE(c.stored);
        SetLevel(c.saved);
        GQC::SetChoice(c.choice);
        EXPECT_EQ(GQC::CurrentLevel(), c.used);
        EXPECT_EQ(engine::Settings::GetString(GQC::QUALITY_SETTING), c.stored);
        GQC::Reset();  // a new start reads the choice from the store
        EXPECT_EQ(GQC::Choice(), c.choice);
        EXPECT_EQ(GQC::CurrentLevel(), c.used);
    }
    engine::Settings::SetString(GQC::QUALITY_SETTING, "Ultra");  // a hand-edited store
    GQC::Reset();
    EXPECT_EQ(GQC::Choice(), Choice::AUTO);
}

}  // namespace
}  // namespace pigmora::test
