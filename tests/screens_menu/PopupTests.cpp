// The menu's popups: a one-button message, the announcement shown once per id, the update
// popups the version check asks for, and the click sound of the menu's buttons.

#include <string>
#include <vector>

#include "engine/ui/UIScriptActions.h"
#include "game/services/VersionChecker.h"
#include "game/ui/GenericPopup.h"
#include "tests/screens_menu/MenuFixture.h"

namespace pigmora::test {
namespace {

class Popups : public MenuTest {};

TEST_F(Popups, AOneButtonMessageShowsOnlyItsOkButtonCentred) {
    OpenMenu();
    for (bool twoButtons : {true, false}) {
        engine::ui::Popup* popup = AssetLoadHelper::LoadAndInstantiateUIPopup(
            AssetLoadHelper::TEMPLATES_BUNDLE, "GenericPopup", "GenericPopup");
        ASSERT_NE(popup, nullptr);
        auto* generic = popup->Owner()->GetComponentInChildren<GenericPopup>(true);
        ASSERT_NE(generic, nullptr);
        int yes = 0, done = 0;
        generic->SetAffirmitiveAction([&] { ++yes; });
        generic->SetOnCompleteCallback([&] { ++done; });
        generic->Initialzie("Free gold", "Watch a video for 10 gold?", twoButtons);
        popup->Show();
        Settle();
        EXPECT_EQ(TextAt("GenericPopup/Header"), "Free gold");
        EXPECT_EQ(TextAt("GenericPopup/Body"), "Watch a video for 10 gold?");
        engine::GameObject* ok = Find("GenericPopup/OkButton");
        EXPECT_EQ(Find("GenericPopup/BackButton")->ActiveSelf(), twoButtons);
        if (!twoButtons) {
            EXPECT_EQ(ok->LocalPosition().x, 0.0f);
            engine::ScreenRect r = engine::ui::UIElement::Of(ok)->GetScreenRect();
            EXPECT_NEAR(r.x + r.w / 2, 540.0f, 0.5f);
        }
        TapOn("GenericPopup/OkButton");
        Settle();
        EXPECT_EQ(yes, 1);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(engine::ui::PopupManager::Top(), nullptr);
    }
}

// An active announcement is announced when the story selection opens, once: the popup
// records its id as seen even when closed at once; a new id is announced again.
TEST_F(Popups, AnAnnouncementIsShownOncePerId) {
    StartServicesWithConfig(R"({"inGameAnnouncementType": 1, "inGameAnnouncementId": "a1",
        "inGameAnnouncementTitle": "New levels", "inGameAnnouncementBody": "Nine more to play."})");
    Progress().storyLevel = 2;
    OpenMenu();
    ServicesManager::ActivateConfig();
    Frames(2);
    EXPECT_TRUE(Find("Canvas/TopBar/AnnouncementButton")
                    ->GetComponent<engine::ui::Button>()
                    ->Interactable());
    engine::UIEvents::Send("GoToLevelSelect");
    Settle();
    ASSERT_NE(engine::ui::PopupManager::Find("AnnouncementPopup"), nullptr);
    EXPECT_EQ(TextAt("AnnouncementPopup/Title"), "New levels");
    EXPECT_EQ(TextAt("AnnouncementPopup/Message"), "Nine more to play.");
    EXPECT_TRUE(Globals::HasSeenAnnouncement("a1"));
    engine::ui::BackButton::Press();
    Settle();
    EXPECT_EQ(engine::ui::PopupManager::Top(), nullptr);

    engine::UIEvents::Send("GoToMainMenu");
    Settle();
    engine::UIEvents::Send("GoToLevelSelect");
    Settle();
    EXPECT_EQ(engine::ui::PopupManager::Top(), nullptr);
    auto events = UiEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "ShowAnnouncement"), 1);
}

// Each activation of fetched configuration runs the version check: an older version is told
// of new levels, one below the supported version that it must update.
struct VersionCase {
    std::string config;
    std::string popup;  // empty: none
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.config;
}

class VersionPopups : public MenuTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionPopups, TheVersionCheckShowsTheUpdatePopups) {
    StartServicesWithConfig(GetParam().config);
    OpenMenu();
    Settle();
    engine::ui::Popup* top = engine::ui::PopupManager::Top();
    EXPECT_EQ(top != nullptr ? top->PopupName() : "", GetParam().popup);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionPopups,
    ::testing::Values(VersionCase{R"({"mostRecentUpdateWithLevels": "1.5"})", "UpdateNewLevels"},
                      VersionCase{R"({"updateIfOlderVersion": "2.0"})", "UpdateUnsupported"},
                      VersionCase{R"({"levelDataName": "levelData.ld"})", ""},
                      VersionCase{R"({"mostRecentUpdateWithLevels": "soon"})", ""}),
    [](const ::testing::TestParamInfo<VersionCase>& info) {
        return info.param.popup.empty() ? "None" + std::to_string(info.index) : info.param.popup;
    });

TEST(VersionCheck, ComparesTheAppVersionWithTheConfiguredOnes) {
    ServicesManager::Reset();  // the built-in values: new levels in 0.7, supported from 1.1
    const std::vector<std::pair<std::string, VersionChecker::VersionState>> cases = {
        {"1.0", VersionChecker::VersionState::UNSUPPORTED},
        {"1.1", VersionChecker::VersionState::NO_ACTION},
        {"0.5", VersionChecker::VersionState::NEW_LEVELS},
        {"not a version", VersionChecker::VersionState::NO_ACTION},
    };
    for (const auto& [version, expected] : cases) {
        VersionChecker::appVersion = version;
        EXPECT_EQ(VersionChecker::CheckAppVersion(), expected) << version;
    }
    VersionChecker::appVersion = VersionChecker::APP_VERSION;
    EXPECT_EQ(VersionChecker::CheckAppVersion(), VersionChecker::VersionState::NO_ACTION);
}

TEST_F(Popups, TheMenusButtonsClick) {
    OpenMenu();
    engine::EventLog::ClearCaptured();
    TapOn("MainMenu/HowToPlayButton");
    Settle();
    EXPECT_TRUE(Shown("HowToPlay"));
    EXPECT_EQ(SoundsNamed("clickSound"), 1);
    // The pages turn one at a time, the first shown first.
    EXPECT_TRUE(Find("HowToPlay/Page/Suckers")->ActiveSelf());
    TapOn("HowToPlay/RightArrow");
    Settle();
    EXPECT_FALSE(Find("HowToPlay/Page/Suckers")->ActiveSelf());
    EXPECT_TRUE(Find("HowToPlay/Page/Matches")->ActiveSelf());
    EXPECT_EQ(SoundsNamed("clickSound"), 2);
}

}  // namespace
}  // namespace pigmora::test
