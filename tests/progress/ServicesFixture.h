#pragma once
// Tests that run the online-services stand-ins as the game does: a headless engine that waits
// for worker results (so every completion arrives in a fixed frame), the SDK installed with a
// remote-configuration source and a bucket of the test's own, and small level files.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/catalogue/LevelDataFormat.h"
#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "game/levels/LevelImpl.h"
#include "game/progress/ChallengeData.h"
#include "game/progress/RewardData.h"
#include "game/progress/SaveFormat.h"
#include "game/services/RemoteConfigManager.h"
#include "sdk/Sdk.h"
#include "tests/support/GameFixture.h"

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
    auto bytes = LevelDataFormat::Write(groups);
    EXPECT_TRUE(bytes.Ok());
    return bytes ? *bytes : std::vector<uint8_t>();
}

class ServicesTest : public GameTest {
  protected:
    // Each test loads progress itself, when its files are in place.
    ServicesTest() { newGameAtStart_ = false; }

    void SetUp() override {
        GameTest::SetUp();
        LevelFactory::LoadLevels();
        StartEngine(5);
        std::filesystem::create_directories(Bucket());
    }

    // Back to a new process, with the built-in story loaded (the engine is the caller's).
    static void Reset() {
        ResetGameStatics();
        LevelFactory::LoadLevels();
    }

    std::filesystem::path ConfigFile() const { return dataFolder_.Beside() / "config.json"; }
    std::filesystem::path Bucket() const { return dataFolder_.Beside() / "bucket"; }

    // Installs the SDK stand-ins: configuration from `source` ("" for none, else a file or
    // URL), data files from `bucket` ("" for the test's bucket folder).
    void InstallServices(std::string source, std::string bucket = "",
                         bool servicesAvailable = true) {
        sdk::SdkConfig config;
        config.remoteConfig = std::move(source);
        config.bucket = bucket.empty() ? Bucket().string() : std::move(bucket);
        config.services.available = servicesAvailable;
        engine_->GetModule<ServicesModule>().Install(sdk::CreateLocalSdk(config));
    }
    // Installs the services with a configuration file holding `json`, starts them, and runs
    // frames until the fetch has finished.
    void StartWithConfig(const std::string& json) {
        WriteText(ConfigFile(), json);
        InstallServices(ConfigFile().string());
        ServicesManager::CheckInit();
        ASSERT_TRUE(RunUntil([] { return ServicesManager::HasSeverConfig(); }));
    }

    // Counts config-loaded events while the test runs.
    int ConfigLoadedEvents() const { return configLoaded; }
    void CountConfigLoaded() {
        MyEventSystem::OnConfigLoaded.Subscribe(ConfigLoaded::Of<&ServicesTest::OnLoaded>(this));
    }

  private:
    void OnLoaded() { ++configLoaded; }
    int configLoaded = 0;
};

}  // namespace pigmora::test
