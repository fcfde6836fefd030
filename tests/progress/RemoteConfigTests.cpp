// Remote configuration through the game's manager: fetched values take effect only when
// activated, once per fetch; values that do not read are reported and replaced; a forced
// refresh is cleared only by a fetch that succeeded; without services only defaults apply.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "engine/io/Settings.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/RemoteConfigDefaults.h"
#include "tests/progress/ServicesFixture.h"

using namespace pigmora;

namespace {

class RemoteConfigTest : public test::ServicesTest {
  protected:
    void SetUp() override {
        test::ServicesTest::SetUp();
        engine::Settings::Reload();
        CountConfigLoaded();
    }
    void TearDown() override {
        test::ServicesTest::TearDown();
        engine::Settings::Reload();
    }
};

TEST_F(RemoteConfigTest, FetchedValuesTakeEffectWhenActivatedWithOneEventPerFetch) {
    StartWithConfig(R"({"bonustime15Cost": 70, "levelDataName": "levels2.ld",
                        "goldPerPoint": 0.5, "maxForWin": 12})");
    IEconomy& economy = Globals::Economy();
    EXPECT_EQ(economy.PurchaseCost("bonustime15"), 50);  // fetched, not yet active
    EXPECT_EQ(ConfigLoadedEvents(), 0);

    ServicesManager::ActivateConfig();
    EXPECT_EQ(ConfigLoadedEvents(), 1);
    EXPECT_EQ(economy.PurchaseCost("bonustime15"), 70);
    EXPECT_EQ(ServicesManager::GetString("levelDataName"), "levels2.ld");
    EXPECT_DOUBLE_EQ(ServicesManager::GetDouble("goldPerPoint"), 0.5);
    EXPECT_DOUBLE_EQ(ServicesManager::GetDouble("maxForWin"), 12.0);  // an integer as a number
    EXPECT_EQ(economy.PurchaseCost("bonustime30"), 100);              // not fetched: default

    // A second activation with nothing fetched since raises nothing.
    ServicesManager::ActivateConfig();
    Frames(3);
    ServicesManager::ActivateConfig();
    EXPECT_EQ(ConfigLoadedEvents(), 1);
}

TEST_F(RemoteConfigTest, ValuesThatDoNotReadAreReportedAndReplaced) {
    StartWithConfig(R"({"goldPerPoint": "lots", "bonustime15Cost": -5,
                        "bonustime30Cost": 1000000000000, "cubeParticleFrequency": 2.5,
                        "showTutorialTextLevels": "0,nine,10", "dailyChallengeDifficultyJumps": "",
                        "minForLoss": "3"})");
    ServicesManager::ActivateConfig();
    engine::LogCapture log;
    const struct {
        const char* what;
        std::function<double()> read;
        double expected;
        const char* logged;
    } cases[] = {
        {"a number that is text", [] { return ServicesManager::GetDouble("goldPerPoint"); }, 0.02,
         "'lots' of key 'goldPerPoint' is not a number"},
        {"a negative price", [] { return Globals::Economy().PurchaseCost("bonustime15"); }, 50,
         "Configuration key 'bonustime15Cost' holds -5, out of range 0..1000000; the default 50 "
         "applies"},
        {"a price beyond 32 bits", [] { return Globals::Economy().PurchaseCost("bonustime30"); },
         100, "Configuration key 'bonustime30Cost' holds 1000000000000, out of range"},
        {"a fraction for an integer",
         [] { return static_cast<double>(ServicesManager::GetLong("cubeParticleFrequency")); }, 2,
         "'2.5' of key 'cubeParticleFrequency' is not a whole number"},
        {"a key without a default", [] { return ServicesManager::GetDouble("noSuchKey"); }, 0,
         "No default for configuration key 'noSuchKey'"},
        {"an integer given as text", [] { return ServicesManager::GetDouble("minForLoss"); }, 3,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        EXPECT_DOUBLE_EQ(c.read(), c.expected);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
        } else {
            EXPECT_TRUE(log.Entries().empty());
        }
    }
    // Lists that do not read answer the default's list.
    log.Clear();
    EXPECT_EQ(ServicesManager::GetIntList("showTutorialTextLevels"),
              (std::vector<int64_t>{0, 9, 10, 11, 27, 39, 48, 57, 63, 72, 74}));
    EXPECT_EQ(ServicesManager::GetIntList("dailyChallengeDifficultyJumps"),
              (std::vector<int64_t>{18, 36, 45, 58, 72, 100}));
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 2u);
    // Conversion failures also reach crash reporting while the services are available.
    EXPECT_TRUE(std::filesystem::exists(dataFolder.File("crashes.jsonl")));
}

TEST_F(RemoteConfigTest, AForcedRefreshIsClearedOnlyByAFetchThatSucceeded) {
    // One start of the game: the services fetch, the menu activates; answers the value seen.
    auto start = [&](bool forced) {
        engine.reset();
        Reset();
        engine::Settings::Reload();  // as a new process reads it
        if (forced) {
            engine::Settings::SetInt(RemoteConfigManager::CONFIG_STATE, 1);  // a push asked
        }
        engine = std::make_unique<engine::Engine>(engine::EngineConfig{.waitForWorkers = true});
        InstallServices(ConfigFile().string());
        ServicesManager::CheckInit();
        EXPECT_TRUE(RunUntil([] { return ServicesManager::HasSeverConfig(); }));
        CountConfigLoaded();
        const int before = ConfigLoadedEvents();
        ServicesManager::ActivateConfig();
        EXPECT_EQ(ConfigLoadedEvents(), before + 1);  // a failed fetch is activated all the same
        return ServicesManager::GetLong("rewardAdGoldAmount");
    };
    test::WriteText(ConfigFile(), R"({"rewardAdGoldAmount": 11})");
    EXPECT_EQ(start(false), 11);
    test::WriteText(ConfigFile(), R"({"rewardAdGoldAmount": 22})");
    EXPECT_EQ(start(false), 11);  // the kept copy is within its cache age
    EXPECT_FALSE(engine::Settings::HasKey(RemoteConfigManager::CONFIG_STATE));

    EXPECT_EQ(start(true), 22);
    EXPECT_EQ(engine::Settings::GetInt(RemoteConfigManager::CONFIG_STATE), 0);

    // A forced fetch that fails keeps asking: the next start fetches fresh again.
    std::filesystem::remove(ConfigFile());
    EXPECT_EQ(start(true), 22);  // the last good copy
    EXPECT_EQ(engine::Settings::GetInt(RemoteConfigManager::CONFIG_STATE), 1);
    test::WriteText(ConfigFile(), R"({"rewardAdGoldAmount": 33})");
    engine::Settings::Reload();
    EXPECT_EQ(engine::Settings::GetInt(RemoteConfigManager::CONFIG_STATE), 1);
    EXPECT_EQ(start(false), 33);  // still forced by the stored setting
    EXPECT_EQ(engine::Settings::GetInt(RemoteConfigManager::CONFIG_STATE), 0);
}

TEST_F(RemoteConfigTest, WithoutServicesOnlyDefaultsApply) {
    test::WriteText(ConfigFile(), R"({"adChance": 0.9})");
    InstallServices(ConfigFile().string(), "", /*servicesAvailable=*/false);
    engine::LogCapture log;
    ServicesManager::CheckInit();
    Frames(5);
    ServicesManager::ActivateConfig();
    EXPECT_FALSE(ServicesManager::Available());
    EXPECT_FALSE(ServicesManager::HasSeverConfig());
    EXPECT_EQ(ConfigLoadedEvents(), 0);
    EXPECT_DOUBLE_EQ(ServicesManager::GetDouble("adChance"), 0.4);
    EXPECT_EQ(ServicesManager::GetString("levelDataName"), "levelData.ld");
    EXPECT_EQ(ServicesManager::GetLong("cubeParticleFrequency"), 2);
    EXPECT_TRUE(
        log.Contains("Could not resolve all service dependencies", engine::LogLevel::ERROR));
    EXPECT_FALSE(std::filesystem::exists(dataFolder.File("remoteConfig.json")));  // not fetched
}

// Every number key has a valid range: a fetched value inside it applies; one outside it is
// logged once and the built-in default answers (a volume is clamped instead).
TEST_F(RemoteConfigTest, ValuesOutsideTheirRangeAreLoggedOnceAndNeverApplied) {
    StartWithConfig(R"({"storyLevelGoldMultiplier": 1e308, "maxForWin": 1000000000,
                        "minForWin": 10000, "adChance": 1.0, "goldPerPoint": -0.5,
                        "numberOfChallengeSlots": 4, "numberFreeDailyChallenges": 3,
                        "initialMusicVolume": 7.5, "initialSfxVolume": -1,
                        "powered100Cost": 1000000, "powered50Cost": 1000001,
                        "inGameAnnouncementBody": ")" +
                    std::string(RemoteConfigDefaults::MAX_TEXT + 1, 'x') + R"("})");
    ServicesManager::ActivateConfig();
    engine::LogCapture log;
    const struct {
        const char* key;
        double expected;
        bool logged;
    } cases[] = {
        {"storyLevelGoldMultiplier", 1.0, true},  // the default
        {"maxForWin", 10, true},
        {"minForWin", 10000, false},  // the top of its range
        {"adChance", 1.0, false},
        {"goldPerPoint", 0.02, true},
        {"numberOfChallengeSlots", 3, true},
        {"numberFreeDailyChallenges", 3, false},
        {"initialMusicVolume", 1.0, true},  // clamped
        {"initialSfxVolume", 0.0, true},
        {"powered100Cost", 1000000, false},
        {"powered50Cost", 400, true},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_DOUBLE_EQ(ServicesManager::GetDouble(c.key), c.expected);
            EXPECT_EQ(log.Count("Configuration key '" + std::string(c.key) + "' holds"),
                      c.logged ? 1u : 0u);  // once, however often it is read
        }
    }
    EXPECT_EQ(ServicesManager::GetLong("powered50Cost"), 400);
    EXPECT_EQ(ServicesManager::GetString("inGameAnnouncementBody"), "");
    EXPECT_TRUE(log.Contains("'inGameAnnouncementBody' holds 10001 bytes"));

    // A win pays what the built-in rates pay, not billions.
    GameState::LevelStats stats;
    stats.levelType = LevelInterface::Type::Story;
    stats.stars = 3;
    stats.highScore = 9;
    EXPECT_LE(Globals::Economy().LevelCompleteGoldReward(stats, true), 10);
}

}  // namespace
