#pragma once
// The game headless for one test: a data folder of the test's own, every static of the game
// and the engine reset before and after (so tests hold when a binary runs whole), the game's
// components registered, a new game in memory (as the menu makes it at start), and the level
// scene built as the game builds it, from JSON or from the catalogue. Helpers read the field,
// the screens and the event log as a player or a designer sees them.
//
// Areas add what only they need in a small subclass: MenuTest (the menu scene with the built
// bundles), VisualsTest (the asset tables), ServicesTest (the SDK stand-ins).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/io/Log.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/UIEvents.h"
#include "game/assets/GameAssetManager.h"
#include "game/catalogue/LevelSelectManager.h"
#include "game/core/MyEventSystem.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/CubeSpawner.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/PlayField.h"
#include "game/gameplay/SuckerScript.h"
#include "game/gameplay/WinLoseChecker.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelJson.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/ServicesManager.h"
#include "game/ui/GameStatics.h"
#include "game/ui/UIRegistration.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TestDataFolder.h"

namespace pigmora::test {

using engine::test::FRAME;

// The build index the game gives the level scene.
constexpr int LEVEL_SCENE = 2;

class GameTest : public engine::test::EngineTest {
  protected:
    void SetUp() override {
        engine::test::ResetEngineStatics();
        ResetGameStatics();
        RegisterUIComponents();
        if (newGameAtStart_) {
            Globals::Load();
        }
    }
    void TearDown() override {
        // The engine first: its services module ends the services' start-up (ads, sign-in)
        // only while its SDK is still the installed one.
        StopEngine();
        ServicesManager::SetSdk(nullptr);
        ResetGameStatics();
        engine::test::ResetEngineStatics();
    }

    // The built bundles, registered as the boot scene registers them; the registry survives
    // scene changes when `keep` is set, as the game's does.
    GameAssetManager& LoadBundles(const std::vector<std::string>& names = {"cube", "ui", "music",
                                                                           "templates"},
                                  bool keep = true) {
        engine::GameObject* o = engine::GameObject::Create("GameAssetManager");
        auto& registry = o->AddComponent<GameAssetManager>();
        if (keep) {
            engine::SceneManager::DontDestroyOnLoad(o);
        }
        for (const std::string& name : names) {
            auto b = engine::AssetBundle::LoadFromFile(BuiltBundles() + "/" + name);
            EXPECT_TRUE(b) << name << ": " << (b ? "" : b.GetError().message);
            if (b) {
                registry.AddAssetBundle(name, *b);
            }
        }
        return registry;
    }
    static std::string BuiltBundles() {
#ifdef PIGMORA_BUILT_BUNDLES
        return PIGMORA_BUILT_BUNDLES;
#else
        return "content/bundles";
#endif
    }

    // The level scene for a level given as JSON, started as --level-file starts it; runs the
    // first frame (set-up). Time stays stopped until Start().
    void Load(const std::string& levelJson, uint32_t seed = 1) {
        StartEngine(seed);
        auto level = LevelJson::Parse(levelJson);
        ASSERT_TRUE(level) << level.GetError().message;
        (*level)->InitializeForGame();
        Globals::currentLevel = *level;
        BuildLevelScene();
    }
    // The level scene for a level of the catalogue, started as the level selection starts it.
    void LoadCatalogueLevel(std::shared_ptr<LevelImpl> level, uint32_t seed = 1) {
        ASSERT_TRUE(level);
        StartEngine(seed);
        LevelSelectManager::GoToLevel(level);
        BuildLevelScene();
    }
    // As Load, for a test of the level's rules: the checker must be there.
    void LoadRules(const std::string& levelJson, uint32_t seed = 1) {
        Load(levelJson, seed);
        FindChecker();
    }
    void FindChecker() {
        ASSERT_NE(controller, nullptr);
        checker = controller->Owner()->GetComponent<WinLoseChecker>();
        ASSERT_NE(checker, nullptr);
    }
    // As the start screen's "LevelStart" does: time runs.
    void Start() {
        engine::UIEvents::Send("LevelStart");
    }

    CubeScript* Block(size_t i) {
        return GameControlScript::CubeOf(controller->Blocks().at(i));
    }
    CubeScript* BlockAt(int column, int row) {
        for (engine::GameObject* o : controller->Blocks()) {
            engine::Vector3 p = o->Position();
            if (std::abs(p.x - (-3.75f + column)) < 0.2f && std::abs(p.y - (-6.0f + row)) < 0.2f) {
                return GameControlScript::CubeOf(o);
            }
        }
        return nullptr;
    }
    // A falling block (out of its fade-in) at a world position.
    CubeScript* FallingBlock(CubeColor color, engine::Vector2 at) {
        engine::GameObject* o = controller->cubeSpawner->Spawn(controller);
        controller->AddBlock(o);
        CubeScript* cube = GameControlScript::CubeOf(o);
        cube->SetColorType(color);
        cube->UpdateColor();
        o->SetPosition({at.x, at.y, -1});
        cube->lastPosition = o->Position();
        cube->timeTillSimulation = 0.0f;
        cube->Body()->SetSimulated(true);
        return cube;
    }

    // The text inside child `index` of every child of `container`, in order.
    static std::vector<std::string> ChildTexts(const std::string& container, size_t index) {
        std::vector<std::string> out;
        engine::GameObject* c = Find(container);
        for (size_t i = 0; c != nullptr && i < c->ChildCount(); ++i) {
            engine::GameObject* row = c->GetChild(i);
            out.push_back(index < row->ChildCount() ? TextOf(row->GetChild(index)) : "<none>");
        }
        return out;
    }
    // Hides a view and shows it again, as a layout that re-shows a screen does.
    void ShowAgain(const std::string& view) {
        engine::ui::UILayout* layout = engine::ui::UILayout::Current();
        ASSERT_NE(layout, nullptr);
        layout->HideView(view);
        Frames(30);
        layout->ShowView(view);
        Frames(1);
    }
    // Ends the running level with a win: the level must ask for points only.
    void WinByPoints(int points) {
        engine::UIEvents::Send("LevelStart");
        Frames(1);
        controller->AddPlayerScore(points);
        Frames(2);
    }

    // Names of the UI events sent so far.
    static std::vector<std::string> UiEvents() {
        std::vector<std::string> out;
        for (const auto& line : engine::EventLog::Captured()) {
            if (line.value("kind", "") == "ui") {
                out.push_back(line["name"].get<std::string>());
            }
        }
        return out;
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
    static size_t SceneLoads() {
        size_t n = 0;
        for (const auto& line : engine::EventLog::Captured()) {
            n += line.value("kind", "") == "scene" ? 1 : 0;
        }
        return n;
    }
    static int SoundsNamed(std::string_view name) {
        int n = 0;
        for (const auto& line : engine::EventLog::Captured()) {
            if (line.value("kind", "") == "sound" && line.dump().find(name) != std::string::npos) {
                ++n;
            }
        }
        return n;
    }

    // Whether SetUp makes a new game in memory; a fixture that loads progress itself turns it
    // off in its constructor.
    bool newGameAtStart_ = true;
    // Saves go to a folder of this test, never the player's (made before SetUp runs).
    TestDataFolder dataFolder_;
    GameControlScript* controller = nullptr;
    WinLoseChecker* checker = nullptr;

  private:
    void BuildLevelScene() {
        engine::SceneManager::RegisterScene(LEVEL_SCENE, "Level", &PlayField::BuildLevelScene);
        engine_->LoadSceneNow(LEVEL_SCENE);
        Frames(1);
        controller = PlayField::FindController();
        ASSERT_NE(controller, nullptr);
        checker = controller->Owner()->GetComponent<WinLoseChecker>();
    }
};

// The level-scene tests of each area are game tests as they stand.
using PlayFieldTest = GameTest;
using RulesTest = GameTest;
using LevelScreensTest = GameTest;

// Starting blocks as the level file writes them.
inline std::string BlocksJson(const std::vector<std::tuple<int, int, const char*>>& blocks) {
    std::string out = "[";
    for (size_t i = 0; i < blocks.size(); ++i) {
        auto [x, y, c] = blocks[i];
        out += (i ? "," : "") + std::string("{\"x\":") + std::to_string(x) +
               ",\"y\":" + std::to_string(y) + ",\"color\":\"" + c + "\"}";
    }
    return out + "]";
}

// The target score is out of reach, so the rules never end the level during a test.
inline std::string LevelJsonWith(const std::string& startingBlocks, const std::string& extra = "") {
    return R"({"validSpawnColors": ["BLUE", "RED"], "spawnFrequency": 1000,)" + extra +
           R"("winLoseConditions": {"score": 1000000, "startingBlocks": )" + startingBlocks + "}}";
}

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

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

}  // namespace pigmora::test
