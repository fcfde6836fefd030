// The daily views of the menu: the challenge view with its items (collecting, the video button
// with no video to show), the login rewards with today's day, the progress popup during play
// and the gold video's offer and reward.

#include <chrono>
#include <string>
#include <vector>

#include "engine/io/Clock.h"
#include "engine/io/Log.h"
#include "engine/render/AlphaGroup.h"
#include "game/progress/ChallengeData.h"
#include "game/progress/DailyChallenge.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/DailyReward.h"
#include "game/progress/RewardData.h"
#include "game/services/AdManager.h"
#include "game/ui/ChallengeView.h"
#include "game/ui/DailyLoginView.h"
#include "game/ui/RewardVideoPopupManager.h"
#include "sdk/Sdk.h"
#include "tests/screens_menu/MenuFixture.h"

namespace pigmora::test {
namespace {

using Difficulty = DailyChallenge::Difficulty;
using State = DailyChallenge::State;
using DayState = DailyLoginItem::DailyLoginRewardState;

// Drives the menu's daily views through their real objects and checks what a player would see and
// earn. A test puts a challenge list, a streak and a login-reward flag into the progress, opens
// the menu, sends a view event and lets it settle. It then finds objects by path and reads their
// texts, alpha, activity and pulse. The clock is pinned in SetUp, so "today" is the same day in
// each run. Lists and flags have to be in place before the menu opens, because the views are built
// from them.
class DailyViews : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        // 2026-05-20 12:00 local (UTC) for every test.
        engine::Clock::SetUtcOffset(0);
        // Noon leaves twelve hours on either side of midnight, so the frames a test runs cannot
        // carry it into another day.
        engine::Clock::SetFixed(engine::Clock::TimePoint(std::chrono::seconds(1779278400)));
    }
    // The reward and challenge tables and the clock are static and outlive the fixture object.
    // Tests below clear or replace entries in those tables, so without these resets the next test
    // would start from the edited lists and the pinned time.
    void TearDown() override {
        MenuTest::TearDown();
        RewardData::Reset();
        ChallengeData::Reset();
        engine::Clock::SetSource({});
        engine::Clock::ResetUtcOffset();
    }
    // Dereferences the pointer unchecked, so the progress must already hold a manager when this is
    // called.
    DailyChallengeManager& Manager() { return *Progress().dailyChallengeManager; }
    // Today's list as given, set up already for today.
    void SetToday(DailyChallengeManager::ChallengeList list, int32_t streak, bool accepted) {
        // With the last login set to today, opening the menu has no new day to count, and the
        // given list and streak stay as they are. The streak counts from zero: 0 is the first day,
        // 11 the twelfth.
        Manager().lastLogin = DateTimes::Today();
        Manager().loginStreak = streak;
        Manager().SetAcceptedDailyReward(accepted);
        Manager().dailychallenges = std::move(list);
    }
    // A locked "score 500" slot paying 25 gold: what a slot video opens.
    static std::shared_ptr<ScoreChallenge> LockedScoreChallenge() {
        // Each call builds a new object, so several locked slots in one list do not share state.
        // The state is set after construction because the constructor takes only the difficulty,
        // the target and the reward.
        auto locked = std::make_shared<ScoreChallenge>(Difficulty::EASY, 500,
                                                       std::make_shared<GoldReward>(25));
        locked->state = State::LOCKED;
        return locked;
    }
    // Today's list (the login reward already taken), the menu, and the challenge view shown.
    void ShowChallenges(DailyChallengeManager::ChallengeList list) {
        // The list goes in before the menu opens, and the accepted flag is true so that a pulse
        // seen by a test comes from the challenges and not from a waiting login reward.
        SetToday(std::move(list), 0, true);
        OpenMenu();
        engine::UIEvents::Send("GoToDailyChallenge");
        Settle();
    }
    // Returns -1 when the object or its alpha group is missing. The tests compare with values from
    // 0.5 to 1, so a wrong path shows up as a failed comparison and not as a crash.
    static float AlphaOf(std::string_view path) {
        engine::GameObject* o = Find(path);
        auto* group = o != nullptr ? o->GetComponent<engine::AlphaGroup>() : nullptr;
        return group != nullptr ? group->alpha : -1.0f;
    }
    // A path without a button counts as not pulsing, so the result is false both for a still
    // button and for a missing one.
    static bool Pulsing(std::string_view path) {
        engine::ui::Button* b = ButtonOf(Find(path));
        return b != nullptr && b->IdleLoop();
    }
    // Looks at the whole chain of parents: an object that is switched on inside a hidden view
    // counts as not active. A missing object gives false too.
    static bool Active(std::string_view path) {
        engine::GameObject* o = Find(path);
        return o != nullptr && o->ActiveInHierarchy();
    }
    // Builds the path of a part of a row, counting from 1: Item(2, "ProgressText") gives
    // "DailyChallenge/ChallengeDisplayList/Challenge2/ProgressText". The row n shows entry n - 1
    // of the manager's list.
    static std::string Item(int n, std::string_view part) {
        return "DailyChallenge/ChallengeDisplayList/Challenge" + std::to_string(n) + "/" +
               std::string(part);
    }
    // The login view's counterpart, also counted from 1: Day(2, "Highlight") gives
    // "LoginRewards/RewardPanel/Day2/Highlight".
    static std::string Day(int n, std::string_view part) {
        return "LoginRewards/RewardPanel/Day" + std::to_string(n) + "/" + std::string(part);
    }
};

// Puts the three kinds of row side by side: complete but not collected, locked, and already
// collected. It checks their texts and buttons, then collects the first and proves that further
// claims change neither the gold nor the number of saves.
TEST_F(DailyViews, TheChallengeViewShowsEachChallengeAndCollectsOnce) {
    auto score =
        std::make_shared<ScoreChallenge>(Difficulty::EASY, 500, std::make_shared<GoldReward>(25));
    // The progress reaches the target of 500 while the state is not EARNED. That combination is
    // what makes a reward collectable; EARNED means it has been paid already.
    score->progress = 500;
    // The third argument is what puts "powered" into the title below. Progress on a locked
    // challenge is still displayed, as "40 / 100".
    auto locked = std::make_shared<BlockChallenge>(
        Difficulty::MEDIUM, CubeColor::BLUE, true, 100,
        std::make_shared<PowerupReward>(PowerUps::ID::BONUS_TIME_30, 2));
    locked->state = State::LOCKED;
    locked->progress = 40;
    auto earned = std::make_shared<BlockChallenge>(Difficulty::MEDIUM, CubeColor::RED, false, 400,
                                                   std::make_shared<GoldReward>(100));
    earned->progress = 400;
    earned->state = State::EARNED;
    SetToday({score, locked, earned}, 0, true);
    OpenMenu();
    EXPECT_TRUE(Pulsing("Canvas/TopBar/DailyChallengeButton"));  // a complete one waits
    engine::UIEvents::Send("GoToDailyChallenge");
    Settle();
    ASSERT_TRUE(Shown("DailyChallenge"));

    EXPECT_EQ(TextAt(Item(1, "ChallengeTitle")), "Score 500 points.");
    EXPECT_EQ(TextAt(Item(1, "ProgressText")), "500 / 500");
    EXPECT_EQ(TextAt(Item(1, "Reward/RewardAmount")), "25");
    EXPECT_EQ(TextAt(Item(2, "ChallengeTitle")), "Match 100 powered blue blocks.");
    EXPECT_EQ(TextAt(Item(2, "ProgressText")), "40 / 100");
    EXPECT_EQ(TextAt(Item(2, "Reward/RewardAmount")), "2");
    EXPECT_EQ(TextAt(Item(3, "ProgressText")), "400 / 400");
    // Rows are made per list entry, so with three challenges there is no fourth object at all, not
    // merely a hidden one.
    EXPECT_EQ(Find(Item(4, "ChallengeTitle")), nullptr);
    // Pictures: a trophy, a block, a gold icon and a power-up badge.
    EXPECT_EQ(Find(Item(1, "ChallengeImage"))->ChildCount(), 1u);
    EXPECT_EQ(Find(Item(2, "Reward/RewardImage"))->GetChild(0)->Name(), "PowerupDisplay");
    EXPECT_EQ(TextAt(Item(2, "Reward/RewardImage/PowerupDisplay/Label")), "30 SEC");

    // In each row one of the two buttons is active. The complete row offers its reward and no
    // video; the locked and the collected rows offer the video and no reward, and the label tells
    // them apart: "Unlock" opens the same challenge, "New" asks for another one.
    EXPECT_TRUE(Pulsing(Item(1, "RewardButton")));
    EXPECT_FALSE(Active(Item(1, "TriggerAdButton")));
    EXPECT_FALSE(Active(Item(2, "RewardButton")));
    EXPECT_TRUE(Active(Item(2, "TriggerAdButton")));
    EXPECT_TRUE(Active(Item(3, "TriggerAdButton")));
    EXPECT_FALSE(Active(Item(3, "RewardButton")));  // collected already
    EXPECT_EQ(TextAt(Item(2, "TriggerAdButton")), "Unlock");
    EXPECT_EQ(TextAt(Item(3, "TriggerAdButton")), "New");
    EXPECT_EQ(AlphaOf("DailyChallenge/ChallengeDisplayList/Challenge1"), 1.0f);
    EXPECT_EQ(AlphaOf("DailyChallenge/ChallengeDisplayList/Challenge3"), 0.5f);
    EXPECT_FALSE(Pulsing("DailyChallenge/DailyLoginButton"));  // today's reward was collected
    // The calendar pulsed in the top bar a moment ago; it is hidden now because a daily view is on
    // screen.
    EXPECT_FALSE(Active("Canvas/TopBar/DailyChallengeButton"));

    // Both counters are read before the tap, so the checks further down measure the tap and the
    // two direct calls together.
    const int32_t gold = Globals::Economy().GetGold();
    const int32_t saves = Globals::SaveCount();
    TapOn(Item(1, "RewardButton"));
    EXPECT_FALSE(Active(Item(1, "RewardButton")));
    // The button is gone once collected; a second claim on the item still pays nothing.
    Find("DailyChallenge/ChallengeDisplayList/Challenge1")
        ->GetComponent<ChallengeItemDisplay>()
        ->OnClickReward();
    Find("DailyChallenge/ChallengeDisplayList/Challenge2")
        ->GetComponent<ChallengeItemDisplay>()
        ->OnClickReward();  // locked: nothing to collect
    Settle();
    // Three claims were made and one counts: the gold rises by 25, not 50, and one save is
    // written. The locked row's claim pays nothing and saves nothing either.
    EXPECT_EQ(Globals::Economy().GetGold(), gold + 25);
    EXPECT_EQ(score->state, State::EARNED);
    EXPECT_EQ(Globals::SaveCount(), saves + 1);
    EXPECT_EQ(AlphaOf("DailyChallenge/ChallengeDisplayList/Challenge1"), 0.5f);
    EXPECT_FALSE(Pulsing(Item(1, "RewardButton")));
    EXPECT_TRUE(Active(Item(1, "TriggerAdButton")));
    // Nothing is left to announce: the login reward was accepted at the start, the first row has
    // just been paid, and the others are locked or collected.
    EXPECT_FALSE(Manager().HasNewContent());
}

// The views share one top bar: the daily views hide its calendar only while they are shown.
TEST_F(DailyViews, TheCalendarComesBackWhenTheDailyViewsAreLeft) {
    // The waiting login reward keeps the calendar pulsing whenever it is visible, which lets the
    // loop check that it comes back with its pulse and not just as a still picture.
    SetToday({LockedScoreChallenge()}, 0, false);  // today's login reward waits
    OpenMenu();
    const char* calendar = "Canvas/TopBar/DailyChallengeButton";
    // The order matters, since each step starts from the view the one before it left open. The
    // table covers entering a daily view from the menu, going straight from one daily view to the
    // other in both directions, and leaving through the main menu and through the store.
    const struct {
        const char* event;
        bool shown;
    } steps[] = {
        {"GoToDailyChallenge", false}, {"GoToMainMenu", true},      {"GoToLoginRewards", false},
        {"GoToDailyChallenge", false}, {"GoToLoginRewards", false}, {"GoToStore", true},
        {"GoToMainMenu", true},
    };
    for (const auto& step : steps) {
        engine::UIEvents::Send(step.event);
        Settle();
        EXPECT_EQ(Active(calendar), step.shown) << step.event;
        if (step.shown) {
            EXPECT_TRUE(Pulsing(calendar)) << step.event;
        }
    }
}

// Up to six slots can be configured: every row fits in the list, apart from the others and
// clear of the view's buttons, and its buttons still take a tap.
TEST_F(DailyViews, EveryConfiguredSlotFitsTheList) {
    // Each round opens the menu afresh with a list of another length, so the row layout is worked
    // out again for 1, 3, 4 and 6 rows.
    for (size_t slots : {1u, 3u, 4u, 6u}) {
        DailyChallengeManager::ChallengeList list;
        for (size_t i = 0; i < slots; ++i) {
            list.push_back(LockedScoreChallenge());
        }
        ShowChallenges(list);
        // A missing object or element gives an empty rectangle. The ASSERT on each row below turns
        // that into a failure before the rectangle is compared with anything.
        const auto rectOf = [](const std::string& path) {
            engine::GameObject* o = Find(path);
            const auto* e = o != nullptr ? engine::ui::UIElement::Of(o) : nullptr;
            return e != nullptr ? e->GetScreenRect() : engine::ScreenRect{};
        };
        const engine::ScreenRect area = rectOf("DailyChallenge/ChallengeDisplayList");
        const engine::ScreenRect login = rectOf("DailyChallenge/DailyLoginButton");
        for (size_t n = 1; n <= slots; ++n) {
            const std::string item =
                "DailyChallenge/ChallengeDisplayList/Challenge" + std::to_string(n);
            const engine::ScreenRect r = rectOf(item);
            ASSERT_FALSE(r.Empty()) << item;
            // Within the list, to a rounding of the scaled sizes.
            EXPECT_GE(r.x, area.x - 0.5f) << item << " of " << slots;
            EXPECT_GE(r.y, area.y - 0.5f) << item << " of " << slots;
            EXPECT_LE(r.x + r.w, area.x + area.w + 0.5f) << item << " of " << slots;
            EXPECT_LE(r.y + r.h, area.y + area.h + 0.5f) << item << " of " << slots;
            EXPECT_TRUE(r.Intersect(login).Empty()) << item << " of " << slots;
            // The first row has no row above it. From the second on, each is compared with its
            // direct neighbour, so six rows take five comparisons.
            if (n > 1) {
                const engine::ScreenRect above =
                    rectOf("DailyChallenge/ChallengeDisplayList/Challenge" + std::to_string(n - 1));
                EXPECT_TRUE(r.Intersect(above).Empty()) << item << " of " << slots;
            }
        }
        // The last row is tapped, for example Challenge6 of six, and the popup proves that the tap
        // reached its button.
        TapOn(Item(static_cast<int>(slots), "TriggerAdButton"));
        EXPECT_EQ(TextAt("GenericPopup/Header"), "Get a challenge") << slots;
        // The popup has to go before the next round, which opens the menu again and taps a row
        // that the popup would otherwise cover.
        engine::ui::PopupManager::Top()->Close();
        Settle();
    }
}

// The menu draws the day before the fetched configuration is activated: a challenge view shown
// meanwhile shows the day drawn again with the configured slots, not challenges it no longer has.
TEST_F(DailyViews, AnOpenChallengeViewShowsTheDayDrawnOnActivation) {
    // No list is set here, unlike in the other tests: the manager has to draw the day by itself,
    // first from the built-in values and then from the configuration.
    OpenMenu();  // a new player on the built-in values: three slots
    engine::UIEvents::Send("GoToDailyChallenge");
    Settle();
    ASSERT_NE(Find(Item(3, "ChallengeTitle")), nullptr);
    EXPECT_EQ(Find(Item(4, "ChallengeTitle")), nullptr);
    // The services start while the view is already open. The few frames after this give the
    // activation, the new draw and the rebuilding of the rows time to happen.
    StartServicesWithConfig(R"({"numberOfChallengeSlots": 5, "numberFreeDailyChallenges": 2})");
    Frames(3);
    // An ASSERT, because the loop below indexes the list up to entry 4 and must not run past a
    // shorter one.
    ASSERT_EQ(Manager().dailychallenges->size(), 5u);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(TextAt(Item(n, "ChallengeTitle")),
                  (*Manager().dailychallenges)[n - 1]->GetDescription())
            << n;
        // Two of the five challenges are free, so rows 1 and 2 show no video button and rows 3 to
        // 5 do.
        EXPECT_EQ(Active(Item(n, "TriggerAdButton")), n > 2) << n;
    }
}

// No services are started, so no slot video is loaded. The button still answers, with a popup that
// has nothing to confirm and therefore no back button, and closing it leaves the slot locked.
TEST_F(DailyViews, WithNoVideoTheSlotButtonSaysSo) {
    auto locked = LockedScoreChallenge();
    ShowChallenges({locked});
    TapOn(Item(1, "TriggerAdButton"));
    Settle();
    EXPECT_EQ(TextAt("GenericPopup/Header"), "Get a challenge");
    EXPECT_EQ(TextAt("GenericPopup/Body"),
              "No ad available. If you'd like to get a new challenge make sure you're online.");
    EXPECT_FALSE(Find("GenericPopup/BackButton")->ActiveSelf());
    TapOn("GenericPopup/OkButton");
    Settle();
    EXPECT_EQ(engine::ui::PopupManager::Top(), nullptr);
    EXPECT_EQ(locked->state, State::LOCKED);
}

// Calls the video's reward handler directly on two rows, with no ad involved. A locked slot keeps
// its challenge and opens it; a collected slot gets a different challenge of the same difficulty.
TEST_F(DailyViews, AWatchedVideoOpensALockedSlotOrRenewsACollectedOne) {
    auto locked = LockedScoreChallenge();
    auto earned = std::make_shared<BlockChallenge>(Difficulty::EASY, CubeColor::BLUE, false, 100,
                                                   std::make_shared<GoldReward>(25));
    earned->progress = 100;
    earned->state = State::EARNED;
    ShowChallenges({locked, earned});
    auto* first = Find("DailyChallenge/ChallengeDisplayList/Challenge1")
                      ->GetComponent<ChallengeItemDisplay>();
    auto* second = Find("DailyChallenge/ChallengeDisplayList/Challenge2")
                       ->GetComponent<ChallengeItemDisplay>();
    // The handler leaves the challenge untouched; the change is made during the next frame. Both
    // rows are marked before a frame runs, so the two changes fall into the same one.
    first->HandleRewardBasedVideoRewarded();
    second->HandleRewardBasedVideoRewarded();
    EXPECT_EQ(locked->state, State::LOCKED);  // nothing before the next frame
    Frames(1);
    EXPECT_EQ(locked->state, State::IN_PROGRESS);
    // Unlocking changes the state of the same shared object, while renewing, checked next, puts
    // another object into the row.
    EXPECT_EQ(first->Challenge(), locked);
    ASSERT_NE(second->Challenge(), earned);
    EXPECT_EQ(second->Challenge()->state, State::IN_PROGRESS);
    EXPECT_EQ(second->Challenge()->Progress(), 0);
    EXPECT_EQ(second->Challenge()->difficulty, Difficulty::EASY);
    // The replacement must also differ from the challenge in the other slot, or the day would hold
    // the same task twice.
    EXPECT_FALSE(SameChallenge(*second->Challenge(), *locked));
    // The new challenge takes the old one's place: the list stays at two entries, and the last is
    // the very object the row shows, so progress counted in the list reaches the view.
    ASSERT_EQ(Manager().dailychallenges->size(), 2u);
    EXPECT_EQ(Manager().dailychallenges->back(), second->Challenge());
    Settle();
    EXPECT_EQ(TextAt("GenericPopup/Header"), "Reward!");
    EXPECT_EQ(TextAt("GenericPopup/Body"), "You've unlocked a new challenge for today!");
}

// A collected slot with nothing left to swap in offers no video: it would pay nothing.
TEST_F(DailyViews, ACollectedSlotWithNothingNewOffersNoVideo) {
    // The services are needed so that a video does get loaded. Without one the popup would say
    // that no ad is available, and the test would not reach the case it is about.
    StartServicesWithConfig("{}");
    auto earned =
        std::make_shared<ScoreChallenge>(Difficulty::EASY, 500, std::make_shared<GoldReward>(25));
    earned->progress = 500;
    earned->state = State::EARNED;
    // The lists are loaded first and the EASY entry is replaced afterwards; in the other order the
    // loading could put the full list back.
    ChallengeData::LoadLists();
    // The only EASY challenge left is a fresh copy of the one just collected, so there is nothing
    // different to swap in.
    ChallengeData::CHALLENGE_DATA[Difficulty::EASY] = {earned->FreshCopy()};
    ShowChallenges({earned});
    // Waiting for the video makes sure that the refusal below comes from the empty choice of
    // challenges and not from a missing ad.
    ASSERT_TRUE(RunUntil([] { return AdManager::IsSlotRewardLoaded(); }));
    TapOn(Item(1, "TriggerAdButton"));
    Settle();
    EXPECT_EQ(TextAt("GenericPopup/Header"), "Get a challenge");
    EXPECT_EQ(TextAt("GenericPopup/Body"),
              "You've done every challenge there is today. Come back tomorrow for new ones!");
    EXPECT_FALSE(Active("GenericPopup/BackButton"));  // one button: nothing to confirm
    EXPECT_TRUE(AdManager::IsSlotRewardLoaded());     // the video is still there for later
    EXPECT_EQ(earned->state, State::EARNED);
}

// With the network's slot video loaded, the slot button offers it, and only a video watched to
// the end opens the locked slot.
TEST_F(DailyViews, TheNetworksSlotVideoOpensALockedSlot) {
    // An empty configuration is enough here: it starts the ad service and leaves the values at
    // their defaults.
    StartServicesWithConfig("{}");
    auto locked = LockedScoreChallenge();
    ShowChallenges({locked});
    ASSERT_TRUE(RunUntil([] { return AdManager::IsSlotRewardLoaded(); }));
    TapOn(Item(1, "TriggerAdButton"));
    Settle();
    EXPECT_EQ(TextAt("GenericPopup/Body"), "Watch an ad to get a new challenge!");
    TapOn("GenericPopup/OkButton");
    Frames(2);
    // Showing the video uses up the loaded one. The slot is still locked at this point, which
    // separates a video that has started from one that was watched to its end.
    EXPECT_FALSE(AdManager::IsSlotRewardLoaded());  // on screen
    EXPECT_EQ(locked->state, State::LOCKED);
    ServicesManager::Sdk()->ads->FinishShowing();  // watched to the end
    Settle();
    EXPECT_EQ(locked->state, State::IN_PROGRESS);
    EXPECT_EQ(TextAt("GenericPopup/Body"), "You've unlocked a new challenge for today!");
}

// Walks through the ten days of the login schedule with the second one due, then collects it and
// leaves and reopens the view to see that the claim holds.
TEST_F(DailyViews, TheLoginViewOffersTodayOnceAndFadesTheRest) {
    // The schedule has ten days and starts over after the last: a streak of 11 is 10 + 1, which
    // lands on index 1, shown as Day 2.
    SetToday({}, 11, false);  // the twelfth day in a row: Day 2
    OpenMenu();
    engine::UIEvents::Send("GoToLoginRewards");
    Settle();
    ASSERT_TRUE(Shown("LoginRewards"));
    for (int day = 1; day <= 10; ++day) {
        const auto* item = Find("LoginRewards/RewardPanel/Day" + std::to_string(day))
                               ->GetComponent<DailyLoginItem>();
        // Days before today's place in the schedule count as collected and later ones as locked,
        // so with Day 2 due that is one EARNED, one AVAILABLE and eight LOCKED.
        const DayState expected = day == 1   ? DayState::EARNED
                                  : day == 2 ? DayState::AVAILABLE
                                             : DayState::LOCKED;
        EXPECT_EQ(item->State(), expected) << "day " << day;
        EXPECT_EQ(TextAt(Day(day, "RewardButton/DayLabel")), "Day " + std::to_string(day));
        EXPECT_EQ(Active(Day(day, "Highlight")), day == 2) << "day " << day;
        EXPECT_EQ(Pulsing(Day(day, "RewardButton")), day == 2) << "day " << day;
        // Three levels of fading: 0.5 for a collected day, 1.0 for today, 0.85 for a day still to
        // come.
        EXPECT_EQ(AlphaOf("LoginRewards/RewardPanel/Day" + std::to_string(day)), day == 1   ? 0.5f
                                                                                 : day == 2 ? 1.0f
                                                                                            : 0.85f)
            << "day " << day;
    }
    EXPECT_EQ(Find("LoginRewards/RewardPanel/Day11"), nullptr);
    EXPECT_EQ(TextAt(Day(2, "RewardButton/RewardAmount")), "1");

    // The later day is tapped first, while today is still open, so a reward paid for the wrong day
    // would show in the checks. Today is then tapped twice, and the count of 1 below shows that
    // the second tap paid nothing.
    TapOn(Day(3, "RewardButton"));  // a later day: nothing
    TapOn(Day(2, "RewardButton"));
    TapOn(Day(2, "RewardButton"));
    EXPECT_EQ(Globals::Economy().GetPowerUpCount("bonustime15"), 1);
    EXPECT_TRUE(Manager().AcceptedDailyReward());
    EXPECT_EQ(AlphaOf("LoginRewards/RewardPanel/Day2"), 0.5f);
    EXPECT_FALSE(Pulsing(Day(2, "RewardButton")));

    // Shown again, the day stays collected and the challenge view's button stops pulsing.
    engine::UIEvents::Send("GoToDailyChallenge");
    Settle();
    EXPECT_FALSE(Pulsing("DailyChallenge/DailyLoginButton"));
    engine::UIEvents::Send("GoToLoginRewards");
    Settle();
    // The item is looked up again and not kept from before, as the view may have rebuilt its days
    // when it was shown.
    EXPECT_EQ(Find("LoginRewards/RewardPanel/Day2")->GetComponent<DailyLoginItem>()->State(),
              DayState::EARNED);
    TapOn(Day(2, "RewardButton"));
    EXPECT_EQ(Globals::Economy().GetPowerUpCount("bonustime15"), 1);
}

// An emptied schedule leaves no day for the streak to point at. The view must open with no items,
// and an unclaimed reward must not count as new content when there is none to claim.
TEST_F(DailyViews, AnEmptyLoginScheduleShowsNoDays) {
    SetToday({}, 3, false);
    // The list is loaded before it is cleared, so that the clearing is the last change before the
    // menu reads it.
    RewardData::LoadLists();
    RewardData::REWARD_DATA[RewardData::RewardGroup::DAILY].clear();
    OpenMenu();
    engine::UIEvents::Send("GoToLoginRewards");
    Settle();
    EXPECT_EQ(Find("LoginRewards/RewardPanel")->ChildCount(), 0u);
    EXPECT_FALSE(Manager().HasNewContent());
}

// Sends points as play does and follows the popup from its appearance to its closing, with no tap
// in between.
TEST_F(DailyViews, ProgressDuringPlayShowsANoticeThatClosesItself) {
    auto score =
        std::make_shared<ScoreChallenge>(Difficulty::EASY, 500, std::make_shared<GoldReward>(25));
    SetToday({score}, 0, true);
    OpenMenu();
    // The manager hears of points through its listeners, so they have to be in place before the
    // event is triggered; an earlier event would be missed.
    Manager().InitListeners();
    MyEventSystem::TriggerIncrementalPoints(300);
    Frames(2);
    ASSERT_NE(engine::ui::PopupManager::Find(ProgressPopup::POPUP_NAME), nullptr);
    EXPECT_EQ(TextAt("ChallengeProgress/ChallengeItem/ProgressText"), "300 / 500");
    EXPECT_EQ(TextAt("ChallengeProgress/ChallengeItem/ChallengeTitle"), "Score 500 points.");
    // Converts the display time to frames at 60 a second and adds 30 frames, half a second, for
    // the popup to close.
    Frames(static_cast<int>(ProgressPopup::SHOW_SECONDS * 60) + 30);
    EXPECT_EQ(engine::ui::PopupManager::Top(), nullptr);
}

// One case pairs the amount in the served configuration with the amount the player must be offered
// and paid. The two differ when the configured one is refused.
struct GoldVideoCase {
    int configured;
    int credited;
};

// Adds the parameter to the daily fixture, so these cases run with the same pinned clock and the
// same resets.
class DailyGoldVideo : public DailyViews, public ::testing::WithParamInterface<GoldVideoCase> {};

// Goes through the offer, declines it, then reports a watched video by hand, and checks that
// offer, payment and final message name the same amount.
TEST_P(DailyGoldVideo, OffersTheConfiguredAmountAndCreditsItOnce) {
    const GoldVideoCase c = GetParam();
    StartServicesWithConfig("{\"rewardAdGoldAmount\": " + std::to_string(c.configured) + "}");
    std::filesystem::remove(dataFolder_.File("remoteConfig.json"));
    OpenMenu();
    ServicesManager::ActivateConfig();
    // The capture starts after the activation, so a message found in it was logged by the offer
    // made below and not by the loading of the configuration.
    engine::LogCapture log;
    auto& videos = engine::GameObject::Create("Store")->AddComponent<RewardVideoPopupManager>();
    int refreshed = 0;
    // The callback counts the popups that have been closed: 1 after the offer is declined, 2 after
    // the reward message is confirmed.
    videos.HandleAdButtonClicked([&] { ++refreshed; });
    Settle();
    EXPECT_EQ(TextAt("GenericPopup/Header"), "Reward Video");
    EXPECT_EQ(TextAt("GenericPopup/Body"),
              "Watch an ad to earn " + std::to_string(c.credited) + " gold!");
    TapOn("GenericPopup/BackButton");
    Settle();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(log.Contains("rewardAdGoldAmount"), c.configured < 0);  // a refused value is logged

    // Read after the offer was declined, so the difference below is what the watched video alone
    // pays. With 25 configured, the gold must go up by 25 and stay there for two more frames.
    const int32_t gold = Globals::Economy().GetGold();
    videos.HandleRewardBasedVideoRewarded();
    Frames(2);
    EXPECT_EQ(Globals::Economy().GetGold(), gold + c.credited);
    Frames(2);
    EXPECT_EQ(Globals::Economy().GetGold(), gold + c.credited);  // the flag is taken once
    Settle();
    EXPECT_EQ(TextAt("GenericPopup/Header"), "Reward!");
    EXPECT_EQ(TextAt("GenericPopup/Body"),
              "You've earned " + std::to_string(c.credited) + " gold from watching the ad!");
    TapOn("GenericPopup/OkButton");
    Settle();
    EXPECT_EQ(refreshed, 2);
}

// A negative configured amount would take gold away: the default is paid instead.
INSTANTIATE_TEST_SUITE_P(Amounts, DailyGoldVideo,
                         ::testing::Values(GoldVideoCase{25, 25},
                                           GoldVideoCase{
                                               -40, RewardVideoPopupManager::DEFAULT_GOLD_AMOUNT}));

}  // namespace
}  // namespace pigmora::test
