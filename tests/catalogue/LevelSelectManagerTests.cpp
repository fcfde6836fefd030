// Starting levels: the current level and number, the UI events, the purchase offer for a
// locked group, what a purchase (or a failed one) leads to, and numbers no group holds.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/UIEvents.h"
#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "game/catalogue/LevelSelectManager.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/ui/GameStatics.h"
#include "tests/support/TestDataFolder.h"

using namespace pigmora;

namespace {

// Runs each test on freshly reset game statics and newly loaded levels, and records what the
// manager does: the name of each UI event sent and each unlock offer made. No real popup opens. A
// test plays the player instead, paying through the economy and then calling the stored buy
// callback.
class LevelSelectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The statics outlive a single test, so they are reset before the levels are loaded and
        // the recorders are hooked up.
        ResetGameStatics();
        LevelFactory::LoadLevels();
        engine::UIEvents::AddGlobalListener(
            [this](const engine::UIEvent& e) { events.push_back(e.name); });
        LevelSelectManager::SetUnlockPopupOpener(
            [this](const UnlockOffer& offer, std::function<void()> onBuy) {
                offers.push_back(offer);
                buy = std::move(onBuy);
                // This true doesn't mean the group was bought: NextStoryLevel still answers false
                // after it.
                return true;
            });
    }
    void TearDown() override { ResetGameStatics(); }

    test::TestDataFolder dataFolder;  // saves of this test only, made before SetUp runs
    // Declared after dataFolder, so it is built later and destroyed earlier than the folder.
    engine::Engine engine{{.seed = 1}};
    std::vector<std::string> events;
    std::vector<UnlockOffer> offers;
    std::function<void()> buy;
};

TEST_F(LevelSelectTest, GoToLevelMakesTheLevelCurrentAndOpensTheScene) {
    auto story = LevelFactory::GetLevel(19);
    LevelSelectManager::GoToLevel(story);
    EXPECT_EQ(Globals::currentLevel, story);
    EXPECT_EQ(Globals::curLevelNum, 19);
    EXPECT_EQ(story->WinLoseConditions()->startingBlocks.size(), 18u);  // prepared for play

    // A level from a special mode announces itself with LeaderboardLevelStart, not
    // StoryLevelStart.
    auto survivor = LevelFactory::GetSpecialModeLevels()[0]->GetLevels()[3];
    LevelSelectManager::GoToLevel(survivor);
    EXPECT_EQ(Globals::currentLevel, survivor);
    EXPECT_EQ(Globals::curLevelNum, 19);  // a special mode leaves the number alone
    EXPECT_EQ(events, (std::vector<std::string>{"StoryLevelStart", "LeaderboardLevelStart"}));

    // The capture starts here, so the single error counted below can only come from the null call,
    // which leaves the earlier level current.
    engine::LogCapture log;
    LevelSelectManager::GoToLevel(nullptr);
    EXPECT_EQ(Globals::currentLevel, survivor);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 1u);
}

TEST_F(LevelSelectTest, NextStoryLevelInAnOpenGroupStartsIt) {
    LevelSelectManager::GoToLevel(LevelFactory::GetLevel(3));
    // Drops the StoryLevelStart of level 3, leaving only what the step to level 4 sends.
    events.clear();
    EXPECT_TRUE(LevelSelectManager::NextStoryLevel());
    EXPECT_EQ(Globals::curLevelNum, 4);
    EXPECT_EQ(Globals::currentLevel, LevelFactory::GetLevel(4));
    EXPECT_EQ(events, std::vector<std::string>{"StoryLevelStart"});
    EXPECT_TRUE(offers.empty());
}

TEST_F(LevelSelectTest, ALockedGroupIsOfferedAndStartsAfterThePurchase) {
    LevelSelectManager::GoToLevel(LevelFactory::GetLevel(8));
    events.clear();
    EXPECT_FALSE(LevelSelectManager::NextStoryLevel());
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].itemName, "With Flying Colors");
    EXPECT_EQ(offers[0].unlockId, "levelGroup1");
    EXPECT_EQ(offers[0].goldCost, 50);
    EXPECT_TRUE(events.empty());
    // The number stays at 8 while the offer is open.
    EXPECT_EQ(Globals::curLevelNum, 8);

    // The popup's buy button: the economy pays, then the popup calls back.
    EXPECT_TRUE(Globals::Economy().UnlockForAccount("levelGroup1", offers[0].goldCost));
    buy();
    EXPECT_EQ(Globals::curLevelNum, 9);
    EXPECT_EQ(Globals::currentLevel, LevelFactory::GetLevel(9));
    // A start after a purchase also sends LoadLevel, which a start in an open group does not.
    EXPECT_EQ(events, (std::vector<std::string>{"StoryLevelStart", "LoadLevel"}));
    // The account begins with 100 gold, and 100 - 50 leaves 50.
    EXPECT_EQ(Globals::Economy().GetGold(), 50);
}

TEST_F(LevelSelectTest, AFailedPurchaseLoadsNothing) {
    // Sets only the number, without GoToLevel, so currentLevel is still empty and the check at the
    // end can show that nothing was loaded. The next level is 17 + 1 = 18, in levelGroup2.
    Globals::curLevelNum = 17;
    ASSERT_TRUE(Globals::Economy().ModifyGold(-70));  // 30 gold: not enough for 50
    EXPECT_FALSE(LevelSelectManager::NextStoryLevel());
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].unlockId, "levelGroup2");
    // The popup calls back whatever the economy answered.
    EXPECT_FALSE(Globals::Economy().UnlockForAccount("levelGroup2", offers[0].goldCost));
    buy();
    EXPECT_TRUE(events.empty());  // neither "StoryLevelStart" nor "LoadLevel"
    EXPECT_FALSE(Globals::currentLevel);
    // One offer came from NextStoryLevel, the second from the callback, which found the group
    // still locked.
    EXPECT_EQ(offers.size(), 2u);  // the group is offered again
}

TEST_F(LevelSelectTest, ANumberNoGroupHoldsIsLoggedAndStartsNothing) {
    // The next number is 81 + 1 = 82, and the error names that number, not the current one.
    Globals::curLevelNum = 81;
    engine::LogCapture log;
    EXPECT_FALSE(LevelSelectManager::NextStoryLevel());
    EXPECT_TRUE(log.Contains("Didn't find group for story level: 82", engine::LogLevel::ERROR));
    EXPECT_TRUE(offers.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Globals::currentLevel);
    EXPECT_FALSE(LevelSelectManager::GoToStoryLevel(-5));
    EXPECT_TRUE(offers.empty());
}

TEST_F(LevelSelectTest, WithoutAPurchasePopupALockedGroupStaysClosed) {
    // An empty function replaces the opener from SetUp, so there is nobody to show an offer to and
    // the refusal leaves only a warning.
    LevelSelectManager::SetUnlockPopupOpener({});
    engine::LogCapture log;
    EXPECT_FALSE(LevelSelectManager::GoToStoryLevel(30));
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Globals::currentLevel);
    EXPECT_TRUE(log.Contains("Grey Area", engine::LogLevel::WARNING));
}

}  // namespace
