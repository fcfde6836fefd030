#pragma once
// The level scene run headless with the rules in it: a new game in memory (as the menu makes
// it at start), the level built from JSON or taken from the catalogue, and the UI events the
// scene sends kept in order.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/Log.h"
#include "game/levels/LevelSelectManager.h"
#include "game/levels/WinLoseChecker.h"
#include "game/progress/GameState.h"
#include "game/progress/IEconomy.h"
#include "tests/gameplay/PlayFieldFixture.h"

namespace pigmora::test {

struct Cell {
    int x = 0;
    int y = 0;
    const char* color = "BLUE";
    bool required = false;
};

// A level with the given starting blocks; `conditions` and `level` are extra JSON members
// (each ending with a comma when not empty) of the requirements and of the level. Nothing
// spawns unless `level` sets a spawn frequency.
inline std::string RulesLevel(const std::vector<Cell>& cells, const std::string& conditions = "",
                              const std::string& level = "") {
    std::string blocks = "[";
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        blocks += (i ? "," : "") + std::string("{\"x\":") + std::to_string(c.x) +
                  ",\"y\":" + std::to_string(c.y) + ",\"color\":\"" + c.color +
                  "\",\"requiredForLevelWin\":" + (c.required ? "true" : "false") + "}";
    }
    blocks += "]";
    std::string out = R"({"validSpawnColors": ["BLUE", "RED"], )";
    if (level.find("spawnFrequency") == std::string::npos) {
        out += R"("spawnFrequency": 100000, )";
    }
    return out + level + R"("winLoseConditions": {)" + conditions + R"("startingBlocks": )" +
           blocks + "}}";
}

class RulesTest : public PlayFieldTest {
  protected:
    void SetUp() override {
        PlayFieldTest::SetUp();
        Globals::Reset();
        Globals::Load();
    }
    void TearDown() override {
        PlayFieldTest::TearDown();
        Globals::Reset();
    }

    // Builds the level scene for a level given as JSON, as the game starts it.
    void LoadRules(const std::string& levelJson, uint32_t seed = 1) {
        engine::EventLog::SetCapture(true);
        engine::EventLog::ClearCaptured();
        Load(levelJson, seed);
        FindChecker();
    }
    // Builds the level scene for a level of the catalogue, started through the level select.
    void LoadCatalogueLevel(std::shared_ptr<LevelImpl> level, uint32_t seed = 1) {
        engine_ = std::make_unique<engine::Engine>(
            engine::EngineConfig{.waitForWorkers = true, .seed = seed});
        engine::EventLog::SetCapture(true);
        engine::EventLog::ClearCaptured();
        ASSERT_TRUE(level);
        LevelSelectManager::GoToLevel(level);
        engine::SceneManager::RegisterScene(2, "Level", &PlayField::BuildLevelScene);
        engine_->LoadSceneNow(2);
        Frames(1);
        controller = PlayField::FindController();
        ASSERT_NE(controller, nullptr);
        FindChecker();
    }
    void FindChecker() {
        ASSERT_NE(controller, nullptr);
        checker = controller->Owner()->GetComponent<WinLoseChecker>();
        ASSERT_NE(checker, nullptr);
    }

    // The UI events logged so far with the given name, each with its message parsed when it is
    // JSON.
    static std::vector<nlohmann::json> UiEvents(const std::string& name) {
        std::vector<nlohmann::json> out;
        for (const auto& line : engine::EventLog::Captured()) {
            if (line.value("kind", "") == "ui" && line.value("name", "") == name) {
                std::string message =
                    line.contains("message") ? line["message"].get<std::string>() : std::string();
                out.push_back(message.empty() ? nlohmann::json::object()
                                              : nlohmann::json::parse(message));
            }
        }
        return out;
    }
    // Every end-of-level event so far, in order.
    static std::vector<std::string> EndEvents() {
        std::vector<std::string> out;
        for (const auto& line : engine::EventLog::Captured()) {
            std::string name = line.value("name", "");
            if (line.value("kind", "") == "ui" && (name == WinLoseChecker::STORY_WON_EVENT ||
                                                   name == WinLoseChecker::STORY_LOST_EVENT ||
                                                   name == WinLoseChecker::LEADERBOARD_EVENT)) {
                out.push_back(name);
            }
        }
        return out;
    }
    // Values of one bus event so far, in order.
    static std::vector<int> BusValues(const std::string& name) {
        std::vector<int> out;
        for (const auto& line : engine::EventLog::Captured()) {
            if (line.value("kind", "") == "bus" && line.value("name", "") == name) {
                out.push_back(line["value"].get<int>());
            }
        }
        return out;
    }

    WinLoseChecker* checker = nullptr;
};

}  // namespace pigmora::test
