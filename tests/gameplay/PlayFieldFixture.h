#pragma once
// A level scene run headless: the level given as JSON, the scene built as the game builds it,
// the controller set up by the first frame. Time stays stopped (the level waits for
// "LevelStart") until Start() is called, so tests that only need the match pass see blocks
// exactly where they were placed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/scene/UIEvents.h"
#include "game/core/MyEventSystem.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/CubeSpawner.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/PlayField.h"
#include "game/gameplay/SuckerScript.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelJson.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/Globals.h"
#include "game/ui/UIRegistration.h"
#include "tests/progress/TestDataFolder.h"

namespace pigmora::test {

constexpr double FRAME = 1.0 / 60.0;

class PlayFieldTest : public ::testing::Test {
  protected:
    // A new game in memory, as the menu makes it when the game starts; the screen components
    // the level's layout names are registered, as the game registers them.
    void SetUp() override {
        RegisterUIComponents();
        MyEventSystem::ClearAll();
        Globals::Reset();
        Globals::Load();
    }
    void TearDown() override {
        engine_.reset();
        MyEventSystem::ClearAll();
        Globals::Reset();
        engine::EventLog::SetCapture(false);
        engine::EventLog::ClearCaptured();
    }

    // Builds the level scene for a level given as JSON and runs its first frame (set-up).
    void Load(const std::string& levelJson, uint32_t seed = 1) {
        engine_ = std::make_unique<engine::Engine>(
            engine::EngineConfig{.waitForWorkers = true, .seed = seed});
        auto level = LevelJson::Parse(levelJson);
        ASSERT_TRUE(level) << level.GetError().message;
        (*level)->InitializeForGame();
        Globals::currentLevel = *level;
        engine::SceneManager::RegisterScene(2, "Level", &PlayField::BuildLevelScene);
        engine_->LoadSceneNow(2);
        Frames(1);
        controller = PlayField::FindController();
        ASSERT_NE(controller, nullptr);
    }
    // As the start screen's "LevelStart" does: time runs.
    void Start() { engine::UIEvents::Send("LevelStart"); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine_->RunFrame(FRAME);
        }
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }

    CubeScript* Block(size_t i) { return GameControlScript::CubeOf(controller->Blocks().at(i)); }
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

    // Saves go to a folder of this test, never the player's (made before SetUp runs).
    TestDataFolder dataFolder_;
    std::unique_ptr<engine::Engine> engine_;
    GameControlScript* controller = nullptr;
};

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

}  // namespace pigmora::test
