#pragma once
// Tests that run the online-services stand-ins as the game does: a headless engine that waits
// for worker results (so every completion arrives in a fixed frame), the SDK installed with a
// remote-configuration source and a bucket of the test's own, and small level files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "game/core/MyEventSystem.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelGroup.h"
#include "game/levels/LevelImpl.h"
#include "game/progress/ChallengeData.h"
#include "game/progress/Globals.h"
#include "game/progress/RewardData.h"
#include "game/progress/SaveFormat.h"
#include "game/services/RemoteConfigManager.h"
#include "game/services/ServicesManager.h"
#include "sdk/Sdk.h"
#include "tests/progress/TestDataFolder.h"

namespace pigmora::test {

// A story of `levelCount` levels in groups of up to three, copied from the built-in catalogue
// (so every level is playable), the first group renamed so that it can be told apart.
inline LevelFactory::GroupList SmallStory(int levelCount, const std::string& firstName) {
    LevelFactory::GroupList groups;
    for (int n = 0; n < levelCount; ++n) {
        if (n % 3 == 0) {
            groups.push_back(std::make_shared<LevelGroup>());
            groups.back()->SetGroupId("levelGroup" + std::to_string(groups.size() - 1));
            groups.back()->SetGroupName(groups.size() == 1 ? firstName : "More");
        }
        groups.back()->levels.push_back(LevelFactory::GetLevel(n));
    }
    return groups;
}

inline std::vector<uint8_t> LevelFile(const LevelFactory::GroupList& groups) {
    auto bytes = SaveFormat::Write(groups);
    EXPECT_TRUE(bytes.Ok());
    return bytes ? *bytes : std::vector<uint8_t>();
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

class ServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Reset();
        engine = std::make_unique<engine::Engine>(
            engine::EngineConfig{.waitForWorkers = true, .seed = 5});
        std::filesystem::create_directories(Bucket());
    }
    void TearDown() override {
        engine.reset();  // takes the SDK with it
        Reset();
    }
    static void Reset() {
        Globals::Reset();
        ServicesManager::Reset();
        RewardData::Reset();
        ChallengeData::Reset();
        MyEventSystem::ClearAll();
        LevelFactory::LoadLevels();
    }

    std::filesystem::path ConfigFile() const { return dataFolder.Beside() / "config.json"; }
    std::filesystem::path Bucket() const { return dataFolder.Beside() / "bucket"; }

    // Installs the SDK stand-ins: configuration from `source` ("" for none, else a file or
    // URL), data files from `bucket` ("" for the test's bucket folder).
    void InstallServices(std::string source, std::string bucket = "",
                         bool servicesAvailable = true) {
        sdk::SdkConfig config;
        config.remoteConfig = std::move(source);
        config.bucket = bucket.empty() ? Bucket().string() : std::move(bucket);
        config.services.available = servicesAvailable;
        engine->GetModule<ServicesModule>().Install(sdk::CreateLocalSdk(config));
    }
    // Installs the services with a configuration file holding `json`, starts them, and runs
    // frames until the fetch has finished.
    void StartWithConfig(const std::string& json) {
        WriteText(ConfigFile(), json);
        InstallServices(ConfigFile().string());
        ServicesManager::CheckInit();
        ASSERT_TRUE(RunUntil([] { return ServicesManager::HasSeverConfig(); }));
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->RunFrame(1.0 / 60);
        }
    }
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 300) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            engine->RunFrame(1.0 / 60);
        }
        return done();
    }

    // Counts config-loaded events while the test runs.
    int ConfigLoadedEvents() const { return configLoaded; }
    void CountConfigLoaded() {
        MyEventSystem::OnConfigLoaded.Subscribe(ConfigLoaded::Of<&ServicesTest::OnLoaded>(this));
    }

    TestDataFolder dataFolder;  // before the engine: its SDK keeps files in it
    std::unique_ptr<engine::Engine> engine;

  private:
    void OnLoaded() { ++configLoaded; }
    int configLoaded = 0;
};

}  // namespace pigmora::test
