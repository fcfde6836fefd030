// The economy in memory: gold, the stash, unlocks, prices and the level-end gold, with the
// configuration defaults they read.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/LocalBackend.h"
#include "game/progress/PlayerEconomyState.h"
#include "game/progress/SaveState.h"
#include "game/services/RemoteConfigDefaults.h"
#include "game/services/ServicesManager.h"
#include "sdk/Sdk.h"
#include "tests/progress/TestDataFolder.h"

using namespace pigmora;

namespace {

using Stats = GameState::LevelStats;
using Type = LevelInterface::Type;
// The upper end of the gold range. The tests below expect sums, prices and rewards past it to stop
// here instead of wrapping.
constexpr int32_t INT_MAX32 = std::numeric_limits<int32_t>::max();

// Gives every test its own data folder and engine, and resets the process-wide Globals on both
// sides of it, so gold or unlocks from one test can't reach the next. A test that checks analytics
// calls StartServices first, then reads the events with SentEvents.
class EconomyTest : public ::testing::Test {
  protected:
    void SetUp() override { Globals::Reset(); }
    void TearDown() override {
        Globals::Reset();
        // The event log's capture is static and outlives the fixture. Left on, it would keep
        // recording into the next test.
        engine::EventLog::SetCapture(false);
        engine::EventLog::ClearCaptured();
    }
    // The online services up, so that the economy's analytics reach the analytics service
    // (kept in the event log's capture).
    void StartServices() {
        ServicesManager::Reset();
        const sdk::SdkConfig config;
        // The SDK has to be installed between the reset and CheckInit: the reset would drop
        // earlier service state, and the check then runs against the local SDK.
        engine.GetModule<ServicesModule>().Install(sdk::CreateLocalSdk(config));
        ServicesManager::CheckInit();
        // This engine does not wait for workers, as a window's does not: give the check time.
        for (int i = 0; i < 2000 && !ServicesManager::Available(); ++i) {
            // Frames have to run for the check to finish. The sleep gives worker threads real
            // time, so the loop waits at least two seconds before it gives up.
            engine.RunFrame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(ServicesManager::Available());
        // Capture starts once the services are up, and what was captured before is cleared, so
        // start-up events don't show in the first SentEvents.
        engine::EventLog::SetCapture(true);
        engine::EventLog::ClearCaptured();
    }
    // Analytics events sent since the last look, as "name param=value ...".
    static std::vector<std::string> SentEvents() {
        // Reading drains the capture: a second call straight after returns nothing, and lines of
        // other kinds are discarded too. Tests therefore also call this just to drop the events of
        // their preparation.
        std::vector<std::string> out;
        for (const auto& line : engine::EventLog::Captured()) {
            if (line.value("kind", "") != "analytics") {
                continue;
            }
            std::string text = line.value("name", "");
            for (auto it = line.begin(); it != line.end(); ++it) {
                // Frame number and times differ from run to run, so they are left out to keep the
                // text comparable. Kind and name are already dealt with above.
                if (it.key() != "frame" && it.key() != "time" && it.key() != "realtime" &&
                    it.key() != "kind" && it.key() != "name") {
                    // dump() would put quotes around a string, so strings are read directly:
                    // item_name=bonustime15, while numbers come out as value=50.
                    text += " " + it.key() + "=" +
                            (it->is_string() ? it->get<std::string>() : it->dump());
                }
            }
            out.push_back(text);
        }
        engine::EventLog::ClearCaptured();
        return out;
    }
    test::TestDataFolder dataFolder;  // made before SetUp runs
    engine::Engine engine;
};

TEST_F(EconomyTest, ConfigurationAnswersItsDefaults) {
    engine::LogCapture log;
    EXPECT_DOUBLE_EQ(ServicesManager::GetDouble("adChance"), 0.4);
    EXPECT_EQ(ServicesManager::GetString("levelDataName"), "levelData.ld");
    EXPECT_EQ(ServicesManager::GetLong("cubeParticleFrequency"), 2);
    EXPECT_EQ(ServicesManager::GetString("showTutorialTextLevels"),
              "0,9,10,11,27,39,48,57,63,72,74");
    EXPECT_EQ(ServicesManager::GetString("dailyChallengeDifficultyJumps"), "18,36,45,58,72,100");
    EXPECT_EQ(ServicesManager::GetString("inGameAnnouncementTitle"), "");
    EXPECT_EQ(ServicesManager::GetLong("numberOfChallengeSlots"), 3);
    EXPECT_DOUBLE_EQ(ServicesManager::GetDouble("minForWin"), 2.0);  // integers read as numbers
    EXPECT_TRUE(log.Entries().empty());

    // The defaults are built in the order of the key table: prices first, slots last.
    const auto all = RemoteConfigDefaults::All();
    EXPECT_EQ(all.front().key, "powered100Cost");
    EXPECT_EQ(all.back().key, "numberOfChallengeSlots");
    for (const auto& e : all) {
        // Compares addresses, not values: if a key stood in the table twice, Find could return
        // just one of the two entries and the other would fail here. This needs the loop to run
        // over references into the table itself.
        EXPECT_EQ(RemoteConfigDefaults::Find(e.key), &e) << e.key;  // no key twice
    }

    EXPECT_EQ(ServicesManager::GetLong("noSuchKey"), 0);
    EXPECT_EQ(ServicesManager::GetString("goldPerPoint"), "");
    // The log was empty before the last two reads, so each of them left one warning while still
    // returning a value.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::WARNING), 2u);
}

TEST_F(EconomyTest, EveryItemForSaleHasItsDefaultPrice) {
    LocalBackend economy;
    struct Price {
        std::string item;
        int32_t gold;
    };
    std::vector<Price> prices = {{"powered100", 800},  {"powered50", 400},   {"powered25", 200},
                                 {"bonustime60", 200}, {"bonustime30", 100}, {"bonustime15", 50}};
    for (int g = 1; g <= 10; ++g) {
        prices.push_back({"levelGroup" + std::to_string(g), 50});
    }
    // Three modes times five layouts give 15 names, such as "Survivor8" and "TimeAttack3L".
    for (const char* mode : {"Survivor", "TimeAttack", "TimeChallenge"}) {
        for (const char* layout : {"8", "4", "3L", "3R", "2"}) {
            prices.push_back({std::string(mode) + layout, 50});
        }
    }
    engine::LogCapture log;
    for (const Price& p : prices) {
        EXPECT_EQ(economy.PurchaseCost(p.item), p.gold) << p.item;
    }
    // A clamped price would have logged an error, so an empty log shows that the prices came
    // straight from the configuration.
    EXPECT_TRUE(log.Entries().empty());

    // A configured price outside the range of gold is clamped.
    EXPECT_EQ(LocalBackend::ClampPrice("xCost", -5), 0);
    // The shift is done in 64 bits, as 1 << 40 would overflow an int.
    EXPECT_EQ(LocalBackend::ClampPrice("xCost", int64_t{1} << 40), INT_MAX32);
    EXPECT_EQ(LocalBackend::ClampPrice("xCost", INT_MAX32), INT_MAX32);
    // Two errors from three calls: the price exactly at the limit is in range and passes without
    // one.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 2u);
    // A negative price of a known item is not a free item: its built-in price stands.
    EXPECT_EQ(LocalBackend::ClampPrice("bonustime15Cost", -5), 50);
    EXPECT_EQ(LocalBackend::ClampPrice("levelGroup3Cost", -1), 50);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 4u);
}

TEST_F(EconomyTest, BuyingAndUsingPowerUps) {
    StartServices();
    LocalBackend economy;
    ASSERT_TRUE(economy.ModifyGold(-50));  // 50 gold left
    // Save counts are compared with this starting point, since the preparation above may have
    // saved already.
    const int saves = economy.SaveCount();
    SentEvents();
    engine::LogCapture log;
    EXPECT_TRUE(economy.BuyPowerup("bonustime15", economy.PurchaseCost("bonustime15"), 1));
    EXPECT_EQ(economy.GetGold(), 0);
    EXPECT_EQ(economy.GetPowerUpCount("bonustime15"), 1);
    // Taking the gold and adding the power-up share one save, so no state with just one half of
    // the purchase is saved in between.
    EXPECT_EQ(economy.SaveCount(), saves + 1);
    EXPECT_EQ(SentEvents(),
              (std::vector<std::string>{
                  "spend_virtual_currency item_name=bonustime15 value=50 "
                  "virtual_currency_name=gold",
                  "earn_virtual_currency value=1 virtual_currency_name=bonustime15"}));

    log.Clear();
    EXPECT_FALSE(economy.BuyPowerup("bonustime15", 50, 1));  // not enough gold
    EXPECT_EQ(economy.GetPowerUpCount("bonustime15"), 1);
    EXPECT_EQ(economy.SaveCount(), saves + 1);
    EXPECT_TRUE(log.Entries().empty());  // a refusal is not logged
    EXPECT_TRUE(SentEvents().empty());   // nor sent

    // Rewards come at no cost, several at a time; all of them are counted as acquired.
    SentEvents();
    EXPECT_TRUE(economy.BuyPowerup("powered25", 0, 3));
    EXPECT_EQ(economy.GetPowerUpCount("powered25"), 3);
    const auto sent = SentEvents();
    ASSERT_FALSE(sent.empty());
    // Looks at the last event alone, which leaves open whether the zero cost sends a gold event
    // before it.
    EXPECT_EQ(sent.back(), "earn_virtual_currency value=3 virtual_currency_name=powered25");
    EXPECT_EQ(economy.GetPowerUpCount("powered100"), 0);  // never owned

    EXPECT_TRUE(economy.UsePowerUp("bonustime15"));
    EXPECT_EQ(economy.GetPowerUpCount("bonustime15"), 0);
    EXPECT_FALSE(economy.UsePowerUp("bonustime15"));
    EXPECT_FALSE(economy.UsePowerUp("bonustime60"));
    // Three saves since the start: the purchase, the reward and the one successful use. The
    // refused purchase and the two refused uses added none.
    EXPECT_EQ(economy.SaveCount(), saves + 3);

    // A negative price or count would hand out gold or take power-ups away.
    log.Clear();
    ASSERT_TRUE(economy.ModifyGold(10));
    EXPECT_FALSE(economy.BuyPowerup("powered25", -100, 1));
    EXPECT_FALSE(economy.BuyPowerup("powered25", 0, -3));
    EXPECT_EQ(economy.GetGold(), 10);
    EXPECT_EQ(economy.GetPowerUpCount("powered25"), 3);
    // Unlike a lack of gold, which is an ordinary refusal, a negative argument is a caller's error
    // and is logged.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 2u);
}

TEST_F(EconomyTest, GoldNeverGoesNegativeNorWraps) {
    StartServices();
    LocalBackend economy;
    ASSERT_TRUE(economy.ModifyGold(-95));
    // A change that would go below zero is refused as a whole. The 5 gold stay; they are not used
    // up as part payment.
    EXPECT_FALSE(economy.ModifyGold(-10));  // 5 gold
    EXPECT_EQ(economy.GetGold(), 5);
    const int saves = economy.SaveCount();
    SentEvents();
    EXPECT_TRUE(economy.ModifyGold(0));  // still saves and logs
    EXPECT_EQ(economy.SaveCount(), saves + 1);
    EXPECT_EQ(
        SentEvents(),
        (std::vector<std::string>{"earn_virtual_currency value=0 virtual_currency_name=gold"}));

    // 5 plus the maximum is over the range. The sum stops at the limit and the call still
    // succeeds, so adding clamps where spending refuses.
    EXPECT_TRUE(economy.ModifyGold(INT_MAX32));
    EXPECT_TRUE(economy.ModifyGold(INT_MAX32));
    EXPECT_EQ(economy.GetGold(), INT_MAX32);
    // min() + 1 is exactly minus the maximum, so this takes the full purse down to 0. min() itself
    // has no positive counterpart in 32 bits.
    EXPECT_TRUE(economy.ModifyGold(std::numeric_limits<int32_t>::min() + 1));
    EXPECT_EQ(economy.GetGold(), 0);

    // The stash is tested directly, without the backend, because its rules differ: counts stop at
    // the upper limit but may go negative. Refusing a use without stock is left to the backend.
    PlayerEconomyState stash;
    stash.ModifyPowerUpCount("powered50", INT_MAX32);
    stash.ModifyPowerUpCount("powered50", 5);
    EXPECT_EQ(stash.GetPowerUpCount("powered50"), INT_MAX32);
    stash.ModifyPowerUpCount("powered25", -2);  // no lower bound
    EXPECT_EQ(stash.GetPowerUpCount("powered25"), -2);
}

TEST_F(EconomyTest, UnlockingChargesOnce) {
    LocalBackend economy;
    // A new economy already owns some unlocks; levelGroup1 is not among them and has to be bought.
    EXPECT_TRUE(economy.IsUnlockedForAccount("levelGroup0"));
    EXPECT_TRUE(economy.IsUnlockedForAccount("TimeChallenge6"));
    EXPECT_FALSE(economy.IsUnlockedForAccount("levelGroup1"));

    EXPECT_TRUE(economy.UnlockForAccount("levelGroup1", 50));
    EXPECT_EQ(economy.GetGold(), 50);
    EXPECT_TRUE(economy.IsUnlockedForAccount("levelGroup1"));
    const int saves = economy.SaveCount();
    // The result means "is unlocked now", not "was charged", so repeating the call is harmless: no
    // gold is taken and nothing is saved.
    EXPECT_TRUE(economy.UnlockForAccount("levelGroup1", 50));  // already owned: free
    EXPECT_EQ(economy.GetGold(), 50);
    EXPECT_EQ(economy.SaveCount(), saves);

    EXPECT_FALSE(economy.UnlockForAccount("Survivor2", 60));
    EXPECT_FALSE(economy.IsUnlockedForAccount("Survivor2"));
    EXPECT_EQ(economy.GetGold(), 50);
    // If it were accepted, a price of -10 would raise the gold to 60.
    EXPECT_FALSE(economy.UnlockForAccount("Survivor2", -10));
    EXPECT_EQ(economy.GetGold(), 50);
}

TEST_F(EconomyTest, TheEconomyLivesInTheSavedStateAndIsMadeOnce) {
    IEconomy& first = Globals::Economy();
    EXPECT_EQ(&Globals::Economy(), &first);
    ASSERT_TRUE(Globals::State().EconomyState());
    EXPECT_EQ(first.GetGold(), 100);
    first.ModifyGold(25);
    // The change made through the interface shows in the saved state, 100 + 25 = 125, so both work
    // on the same data and no copying back is needed.
    EXPECT_EQ(Globals::State().EconomyState()->Gold(), 125);

    // A cloud copy that arrived before the economy's first use is kept, not replaced (on a
    // device without an economy file; a file is merged in, see the file tests).
    Globals::Reset();
    // The file has to go before Economy() is next called, because that first use would merge it
    // into the state set below.
    std::filesystem::remove(dataFolder.File("playereconomy.gd"));
    Globals::State().MergeEconomyState(std::make_shared<PlayerEconomyState>(
        7, PlayerEconomyState::StashMap(), PlayerEconomyState::UnlockMap()));
    EXPECT_EQ(Globals::Economy().GetGold(), 7);
    // The merged state came with an empty unlock map, and the starting unlocks are not added to
    // it.
    EXPECT_FALSE(Globals::Economy().IsUnlockedForAccount("levelGroup0"));
}

// The reward is 0.02 x score x 0.75 x stars, held between 2 and 10 for a win or 1 and 5 for a
// loss, then doubled outside story mode, and cut to a whole number last. With 250 points, 1 star
// and a time attack loss, 3.75 x 2 = 7.5 gives 7; cutting first would give 6. Doubling after the
// cap is what lets special modes reach 20.
TEST_F(EconomyTest, LevelEndGoldAcrossWinsLossesStarsAndModes) {
    struct Case {
        const char* what;
        Type type;
        int stars;
        int score;
        bool isWin;
        int32_t gold;
    };
    const std::vector<Case> cases = {
        // raw = 0.02 x 300 x 0.75 x 1 = 4.5
        {"story win, 1 star, 300 points", Type::Story, 1, 300, true, 4},
        {"story win, 2 stars, 150 points: 4.5", Type::Story, 2, 150, true, 4},
        {"story win, 3 stars, 1000 points: 45 capped", Type::Story, 3, 1000, true, 10},
        {"story win, 1 star, 10 points: 0.15 raised to the minimum", Type::Story, 1, 10, true, 2},
        {"story loss, 0 stars", Type::Story, 0, 500, false, 1},
        {"story loss, 2 stars, 100 points: 3", Type::Story, 2, 100, false, 3},
        {"story loss, 3 stars, 1000 points: capped", Type::Story, 3, 1000, false, 5},
        {"special mode, 0 stars, passed as a win", Type::Survivor, 0, 900, true, 4},
        {"survivor, 2 stars, 200 points: 6 x 2", Type::Survivor, 2, 200, true, 12},
        {"time challenge, 1 star, 100 points: 1.5 raised to 2, x 2", Type::TimeChallenge, 1, 100,
         true, 4},
        {"time attack, 3 stars, top score: 10 x 2", Type::TimeAttack, 3, INT_MAX32, true, 20},
        {"time attack loss, 1 star, 250 points: 3.75 x 2", Type::TimeAttack, 1, 250, false, 7},
        {"a type outside the enumeration counts once", static_cast<Type>(7), 0, 0, true, 2},
    };
    LocalBackend economy;
    engine::LogCapture log;
    for (const Case& c : cases) {
        Stats stats;
        stats.levelType = c.type;
        stats.stars = c.stars;
        stats.highScore = c.score;
        EXPECT_EQ(economy.LevelCompleteGoldReward(stats, c.isWin), c.gold) << c.what;
    }
    EXPECT_TRUE(log.Entries().empty());
}

// Calls the static calculation with the rates given directly, so broken values can be tried
// without changing the configuration. All cases use 1 star and 300 points, which sound rates turn
// into 4.5.
TEST_F(EconomyTest, LevelEndGoldFromBadRatesIsClamped) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        LocalBackend::GoldRates rates;
        int32_t gold;
        bool logged;
    };
    // The rates end with minimum, maximum and multiplier. A finite maximum would hide a huge rate,
    // so the third case makes both endless. In the last, 4.5 is held to -20 by the maximum, and
    // the negative result becomes 0.
    const std::vector<Case> cases = {
        {"sound rates", {0.02, 0, 0.75, 2, 10, 1}, 4, false},
        {"a rate that is not a number takes the minimum", {nan, 0, 0.75, 2, 10, 1}, 2, false},
        {"an endless maximum", {1e300, 0, 1e300, 2, inf, 1}, INT_MAX32, true},
        {"a huge multiplier", {0.02, 0, 0.75, 2, 10, 1e12}, INT_MAX32, true},
        {"a multiplier that is not a number", {0.02, 0, 0.75, 2, 10, nan}, 0, true},
        {"a negative result", {0.02, 0, 0.75, -50, -20, 1}, 0, true},
    };
    Stats stats;
    stats.stars = 1;
    stats.highScore = 300;
    for (const Case& c : cases) {
        // A new capture for each case keeps the error count separate. An error is expected when
        // the final amount doesn't fit the gold range; a bad rate already replaced by the minimum
        // stays silent.
        engine::LogCapture log;
        EXPECT_EQ(LocalBackend::GoldForLevel(c.rates, stats), c.gold) << c.what;
        EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), c.logged ? 1u : 0u) << c.what;
    }
}

}  // namespace
