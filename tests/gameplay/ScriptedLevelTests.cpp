// A whole level driven by a script, as `pigmora --headless --level-file ... --script ...` runs
// it: blocks spawn, fall, land and snap; a pressed sucker catches a falling block and a later
// press shoots it into another, mixing their colours; three settled blocks of one colour clear
// and score. The same seed and script give the same event log.

#include <fstream>

#include "engine/io/Files.h"
#include "engine/io/Guid.h"
#include "engine/scene/Input.h"
#include "engine/scene/Script.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

// BLUE then YELLOW fall in the leftmost column; two GREEN blocks stand in the rightmost one.
constexpr const char* LEVEL = R"({
  "validSpawnColors": ["BLUE", "YELLOW"], "spawnInOrder": true, "spawnLocation": "LEFT",
  "spawnFrequency": 3.0, "suckerLayout": "SIX",
  "winLoseConditions": {"score": 1000, "startingBlocks": [
    {"x": 8, "y": 0, "color": "GREEN"}, {"x": 8, "y": 1, "color": "GREEN"}]}
})";

// The upper left sucker (index 2) is held while the BLUE block falls past it, then pressed
// again as the YELLOW one passes: the shot BLUE block and the YELLOW one make GREEN, which flies
// to the right wall and lands on the two GREEN blocks.
std::string Script(const std::string& dir) {
    return "at 0.5 uievent LevelStart\n"
           "at 4.0 field " +
           dir +
           "/hanging.json\n"
           "at 5.0 sucker 2 1.5\n"
           "at 8.8 sucker 2\n"
           "at 13.9 field " +
           dir + "/end.json\n";
}

nlohmann::json ReadJson(const std::string& path) {
    auto text = engine::ReadFile(path);
    EXPECT_TRUE(text) << path;
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
}

class ScriptedLevel : public GameTest {
  protected:
    // Each run makes its own engine and plays without progress, as the first runs of a
    // designer's level do.
    ScriptedLevel() { newGameAtStart_ = false; }

    // One run as a new process has it.
    static std::vector<nlohmann::json> Run(uint32_t seed, const std::string& dir) {
        ResetGameStatics();
        RegisterUIComponents();
        engine::Engine engine({.waitForWorkers = true, .seed = seed});
        engine::Guid::Seed(seed);
        engine::EventLog::SetCapture(true);
        engine::EventLog::ClearCaptured();
        auto input = std::make_shared<engine::ScriptedInput>();
        engine::Input::AddSource(input);
        PlayField::RegisterScriptActions(input);
        engine::ScriptActions::Register(
            "uievent", {1, 1, "uievent NAME", nullptr, [](const engine::ScriptArgs& a) {
                            engine::UIEvents::Send(a[0]);
                            return engine::Status{};
                        }});
        auto level = LevelJson::Parse(LEVEL);
        EXPECT_TRUE(level);
        (*level)->InitializeForGame();
        Globals::currentLevel = *level;
        engine::SceneManager::RegisterScene(2, "Level", &PlayField::BuildLevelScene);
        auto script = engine::Script::Parse(Script(dir));
        EXPECT_TRUE(script) << script.GetError().message;
        engine::Status failure;
        engine.AddFrameBeginHook([&] {
            if (failure) {
                failure = script->RunDue(engine::Time::UnscaledTimeDouble());
            }
        });
        engine.LoadSceneNow(2);
        while (engine.unscaledTime < 14.0) {
            engine.RunFrame(FRAME);
        }
        EXPECT_TRUE(failure) << failure.GetError().message;
        EXPECT_TRUE(script->Finished());
        std::vector<nlohmann::json> lines = engine::EventLog::Captured();
        engine::EventLog::SetCapture(false);
        return lines;
    }
};

std::vector<nlohmann::json> Named(const std::vector<nlohmann::json>& lines, const char* kind,
                                  const char* name) {
    std::vector<nlohmann::json> out;
    for (const auto& l : lines) {
        if (l["kind"] == kind && l["name"] == name) {
            out.push_back(l);
        }
    }
    return out;
}

TEST_F(ScriptedLevel, CatchShootMixMatchAndTheSameLogTwice) {
    const std::string dir = ::testing::TempDir();
    auto log = Run(7, dir);

    // Spawned at its interval, hanging in its column before it falls.
    nlohmann::json hanging = ReadJson(dir + "/hanging.json");
    ASSERT_EQ(hanging["blocks"].size(), 3u);
    EXPECT_EQ(hanging["blocks"][2]["state"], "hanging");
    EXPECT_EQ(hanging["blocks"][2]["color"], "BLUE");
    EXPECT_DOUBLE_EQ(hanging["blocks"][2]["x"].get<double>(), -3.75);
    EXPECT_DOUBLE_EQ(hanging["blocks"][2]["y"].get<double>(), 7.0);
    EXPECT_EQ(hanging["suckers"].size(), 6u);

    // The held sucker caught the falling BLUE block...
    auto full = Named(log, "bus", "OnSuckerFull");
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0]["index"], 2);
    EXPECT_EQ(full[0]["heldColor"], "BLUE");
    // ... the later press shot it into the falling YELLOW one: they made GREEN ...
    auto mixed = Named(log, "sound", "cubesCollideSound");
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_GT(mixed[0]["time"].get<double>(), full[0]["time"].get<double>());
    // ... which landed on the two GREEN blocks: one group of three, (2 + 2 + 2)^2 points.
    auto points = Named(log, "bus", "OnIncrementalPoints");
    auto score = Named(log, "bus", "OnScore");
    ASSERT_EQ(points.size(), 1u);
    ASSERT_EQ(score.size(), 1u);
    EXPECT_EQ(points[0]["value"], 36);
    EXPECT_EQ(score[0]["value"], 36);
    EXPECT_GT(points[0]["time"].get<double>(), mixed[0]["time"].get<double>());
    auto used = Named(log, "bus", "OnUsed");
    ASSERT_EQ(used.size(), 3u);
    for (const auto& u : used) {
        EXPECT_EQ(u["color"], "GREEN");
        EXPECT_EQ(u["frame"].get<int>(), points[0]["frame"].get<int>() + 1);
        EXPECT_NEAR(u["x"].get<double>(), 4.25, 0.05);
    }

    // At the end: the next BLUE block has landed, snapped into the leftmost column.
    nlohmann::json end = ReadJson(dir + "/end.json");
    EXPECT_EQ(end["score"], 36);
    ASSERT_EQ(end["blocks"].size(), 2u);
    EXPECT_EQ(end["blocks"][0]["color"], "BLUE");
    EXPECT_EQ(end["blocks"][0]["state"], "landed");
    EXPECT_DOUBLE_EQ(end["blocks"][0]["x"].get<double>(), -3.75);
    EXPECT_NEAR(end["blocks"][0]["y"].get<double>(), -6.0, 0.01);
    EXPECT_EQ(end["blocks"][1]["state"], "hanging");
    EXPECT_EQ(end["suckers"][2]["state"], "idle");

    EXPECT_EQ(Run(7, dir), log);
}

}  // namespace
}  // namespace pigmora::test
