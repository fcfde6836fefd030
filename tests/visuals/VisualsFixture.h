/*
 * Gives each test its own headless engine and keeps one test's state from leaking into the next.
 * SetUp points the process-wide folders, tables and providers at fresh values and makes the engine
 * last, while TearDown destroys the engine first and then clears that shared state. Loading the
 * art is left to the test, which calls LoadBundles when it needs sprites, sounds or templates and
 * then moves time on with Frames.
 */
#pragma once
// The game's looks headless: a data folder of the test's own, new progress in memory, the
// bundles the content build makes registered in the asset registry, and the tables filled.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/ui/Popup.h"
#include "engine/ui/SoundManager.h"
#include "engine/ui/UIAssets.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/assets/CubeAssets.h"
#include "game/assets/FieldArt.h"
#include "game/assets/GameAssetManager.h"
#include "game/core/Constants.h"
#include "game/core/MyEventSystem.h"
#include "game/progress/Globals.h"
#include "game/ui/UIRegistration.h"

namespace pigmora::test {

constexpr double FRAME = 1.0 / 60.0;

class VisualsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name together keep tests that run in parallel processes out
        // of each other's folder.
        data_ = std::filesystem::temp_directory_path() /
                ("pigmora-visuals-" + std::to_string(::getpid()) + "-" + info->name());
        // A run that died before TearDown may have left a folder of the same name.
        std::filesystem::remove_all(data_);
        std::filesystem::create_directories(data_);
        engine::DataFolder::SetPath(data_);
        engine::BundleFolder::Set(PIGMORA_BUILT_BUNDLES);
        MyEventSystem::ClearAll();
        Globals::Reset();
        Globals::Load();
        Constants::Init();
        ResetTables();
        RegisterUIComponents();
        AssetLoadHelper::InstallUIProviders();
        engine_ = std::make_unique<engine::Engine>(
            engine::EngineConfig{.waitForWorkers = true, .seed = 1});
    }
    void TearDown() override {
        // The engine goes before the tables and managers, so that nothing it owns is still alive
        // when they are cleared.
        engine_.reset();
        ResetTables();
        engine::ui::UIAssets::ClearProviders();
        engine::ui::UIAssets::ClearTemplates();
        engine::ui::PopupManager::Reset();
        engine::ui::SoundManager::Reset();
        MyEventSystem::ClearAll();
        Globals::Reset();
        engine::EventLog::SetCapture(false);
        engine::EventLog::ClearCaptured();
        std::error_code ec;
        // The error_code overload does not throw, so a folder that can't be removed doesn't fail
        // the test.
        std::filesystem::remove_all(data_, ec);
    }
    static void ResetTables() {
        CubeAssets::Reset();
        SuckerAssets::Reset();
        FieldArt::Reset();
    }

    // The built bundles, registered as the boot scene registers them, and the tables filled.
    GameAssetManager& LoadBundles() {
        engine::GameObject* o = engine::GameObject::Create("GameAssetManager");
        auto& registry = o->AddComponent<GameAssetManager>();
        for (const char* name : {"cube", "ui", "music", "templates"}) {
            auto b =
                engine::AssetBundle::LoadFromFile(std::string(PIGMORA_BUILT_BUNDLES) + "/" + name);
            // ASSERT_TRUE needs a function that returns void, and this one returns a reference. A
            // bundle that fails is therefore reported and the loop goes on.
            EXPECT_TRUE(b) << (b ? "" : b.GetError().message);
            if (b) {
                registry.AddAssetBundle(name, *b);
            }
        }
        // The tables are filled after the loop, when the registry has all the bundles that loaded.
        CubeAssets::Initialize();
        SuckerAssets::Initialize();
        FieldArt::Initialize();
        return registry;
    }
    void Frames(int n, double dt = FRAME) {
        for (int i = 0; i < n; ++i) {
            engine_->RunFrame(dt);
        }
    }

    std::unique_ptr<engine::Engine> engine_;
    std::filesystem::path data_;
};

}  // namespace pigmora::test
