// Music, the two volumes and the options view, headless: the mixer's decibels for a volume,
// volumes from outside made safe, the music's lists switched only on a change of state, one
// music object for the whole run, the options view's sliders saving and telling the audio, and
// the account's achievements and leaderboards buttons, signed in and signed out.

#include <cmath>
#include <limits>
#include <ostream>

#include "engine/audio/AudioModule.h"
#include "engine/io/Log.h"
#include "engine/scene/UIEvents.h"
#include "game/core/MusicSwitch.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/ui/MusicScript.h"
#include "game/ui/OptionsManager.h"
#include "sdk/Sdk.h"
#include "tests/screens_menu/MenuFixture.h"

namespace pigmora::test {
namespace {

class Music : public MenuTest {
  protected:
    void AddMusicBundle() {
        auto b = engine::AssetBundle::LoadFromFile(std::string(PIGMORA_BUILT_BUNDLES) + "/music");
        ASSERT_TRUE(b);
        GameAssetManager::GetInstance()->AddAssetBundle("music", *b);
    }
    // The music rows of the event log so far: list and track of each.
    static std::vector<std::pair<std::string, std::string>> MusicRows() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& l : engine::EventLog::Captured()) {
            if (l["kind"] == "sound" && l.contains("list")) {
                out.emplace_back(l["list"].get<std::string>(), l["track"].get<std::string>());
            }
        }
        return out;
    }
    static float SfxDb() {
        float db = 1;
        engine::AudioModule::Get().Mixer().GetFloat("SFXVolume", db);
        return db;
    }
};

TEST_F(Music, TheEffectsVolumeSetsTheMixerInDecibels) {
    Progress();
    MusicScript::CreateMusicObject();
    Frames(1);
    struct Case {
        float volume;
        float db;
    };
    for (Case c : {Case{0.0f, -80.0f}, Case{0.1f, -20.0f}, Case{1.0f, 0.0f}, Case{-0.5f, -80.0f},
                   Case{0.5f, 20.0f * std::log10(0.5f)}}) {
        MyEventSystem::TriggerSetGameVolume(c.volume);
        EXPECT_NEAR(SfxDb(), c.db, 1e-3) << c.volume;
    }
}

TEST_F(Music, VolumesFromOutsideAreMadeSafe) {
    Progress();
    struct Case {
        float given;
        float kept;
        bool logged;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (Case c : {Case{10.0f, 1.0f, false}, Case{-3.0f, 0.0f, false}, Case{0.25f, 0.25f, false},
                   Case{nan, 0.4f, true}, Case{inf, 0.4f, true}, Case{-inf, 0.4f, true}}) {
        engine::LogCapture log;
        Globals::SetCurGameVolume(c.given);
        Globals::SetCurMusicVolume(c.given);
        EXPECT_FLOAT_EQ(Globals::CurGameVolume(), c.kept) << c.given;
        EXPECT_FLOAT_EQ(Globals::CurMusicVolume(), c.kept) << c.given;
        EXPECT_EQ(log.Contains("is not a number", engine::LogLevel::WARNING), c.logged);
    }
    // A cloud copy newer than ours hands over its volumes: made safe the same way.
    GameState other;
    other.curGameVolume = 7.0f;
    other.curMusicVolume = nan;
    other.SetSaveTimestamp(DateTime::FromTicks(Globals::GameState()->SaveTimeStamp().Ticks() + 1,
                                               engine::nrbf::DateTimeKind::LOCAL));
    Globals::GameState()->MergeWith(other, false);
    EXPECT_FLOAT_EQ(Globals::CurGameVolume(), 1.0f);
    EXPECT_FLOAT_EQ(Globals::CurMusicVolume(), 0.4f);
}

TEST_F(Music, TracksSwitchOnlyWithTheState) {
    Progress();
    AddMusicBundle();
    MusicScript::CreateMusicObject();
    Frames(2);
    ASSERT_EQ(MusicRows().size(), 1u);
    EXPECT_EQ(MusicRows()[0], std::make_pair(std::string("menu"), std::string("MenuLoop")));
    MusicScript* music = MusicScript::GetMusicScript();
    ASSERT_NE(music, nullptr);
    EXPECT_FLOAT_EQ(music->audioSource->volume, Globals::CurMusicVolume());

    // The menu again (the level start screen): the track goes on.
    MusicSwitch::SetState(MusicState::MENU);
    Frames(30);
    EXPECT_EQ(MusicRows().size(), 1u);
    EXPECT_TRUE(music->audioSource->IsPlaying());

    // Play starts: an in-game track within a frame.
    MusicSwitch::SetState(MusicState::IN_GAME);
    Frames(1);
    ASSERT_EQ(MusicRows().size(), 2u);
    EXPECT_EQ(MusicRows()[1], std::make_pair(std::string("inGame"), std::string("GameLoop")));

    // The music volume reaches the playing source.
    MyEventSystem::TriggerSetMusicVolume(0.3f);
    EXPECT_FLOAT_EQ(music->audioSource->volume, 0.3f);
}

TEST_F(Music, ATrackPlaysForItsLengthThenAnotherStarts) {
    Progress();
    AddMusicBundle();
    MusicScript::CreateMusicObject();
    Frames(2);
    MusicScript* music = MusicScript::GetMusicScript();
    ASSERT_NE(music, nullptr);
    const float length = music->audioSource->clip->Length();
    ASSERT_GT(length, 1.0f);
    Frames(static_cast<int>((length - 0.5f) * 60));
    EXPECT_EQ(MusicRows().size(), 1u);
    Frames(60);
    EXPECT_EQ(MusicRows().size(), 2u);  // the list's next random pick
}

TEST_F(Music, ASecondMusicObjectIsRemovedAndTheFirstPlaysOn) {
    Progress();
    AddMusicBundle();
    engine::GameObject* first = MusicScript::CreateMusicObject();
    Frames(2);
    MusicScript* live = MusicScript::GetMusicScript();
    engine::Handle<engine::GameObject> second(MusicScript::CreateMusicObject());
    Frames(2);
    EXPECT_FALSE(second);  // removed at the end of its first frame
    EXPECT_EQ(engine::GameObject::Find("Music"), first);
    EXPECT_EQ(MusicScript::GetMusicScript(), live);
    EXPECT_TRUE(live->audioSource->IsPlaying());
    EXPECT_EQ(MusicRows().size(), 1u);  // no restart, no second voice
    // A scene change keeps it.
    OpenMenu();
    EXPECT_EQ(MusicScript::GetMusicScript(), live);
}

// A track the bundle does not hold is warned about once and left out of its list's choice.
TEST_F(Music, ATrackThatCannotBeLoadedIsWarnedOnceAndLeftOut) {
    Progress();
    AddMusicBundle();
    MusicScript::CreateMusicObject();
    MusicScript* music = engine::GameObject::Find("Music")->GetComponent<MusicScript>();
    music->menuClipNames = {"NoSuchTrack"};
    music->audioClipNames = {"NoSuchTrack", "GameLoop", "NoSuchTrack"};
    engine::LogCapture log;
    Frames(60);
    EXPECT_TRUE(MusicRows().empty());
    EXPECT_EQ(log.Count("no sound 'NoSuchTrack'"), 1u);
    MusicSwitch::SetState(MusicState::IN_GAME);
    Frames(1);
    ASSERT_EQ(MusicRows().size(), 1u);
    EXPECT_EQ(MusicRows()[0], std::make_pair(std::string("inGame"), std::string("GameLoop")));
    EXPECT_EQ(log.Count("no sound 'NoSuchTrack'"), 1u);
}

TEST_F(Music, WithoutTheMusicBundleThereIsSilenceUntilItArrives) {
    Progress();
    MusicScript::CreateMusicObject();
    Frames(10);
    EXPECT_TRUE(MusicRows().empty());
    AddMusicBundle();
    Frames(1);
    EXPECT_EQ(MusicRows().size(), 1u);
}

TEST_F(Music, TheOptionsSlidersSaveTheVolumesAndTellTheAudio) {
    OpenMenu();
    MusicScript::CreateMusicObject();
    engine::UIEvents::Send("GoToOptions");
    Settle();
    ASSERT_TRUE(Shown("Options"));
    auto* effects = Find("Options/EffectsSlider")->GetComponent<engine::ui::Slider>();
    auto* music = Find("Options/MusicSlider")->GetComponent<engine::ui::Slider>();
    ASSERT_NE(effects, nullptr);
    ASSERT_NE(music, nullptr);
    EXPECT_FLOAT_EQ(effects->Value(), Globals::CurGameVolume());
    EXPECT_FLOAT_EQ(music->Value(), Globals::CurMusicVolume());
    const int saves = Globals::LocalSaveCount();
    effects->SetValue(0.1f);
    EXPECT_FLOAT_EQ(Globals::CurGameVolume(), 0.1f);
    EXPECT_NEAR(SfxDb(), -20.0f, 1e-3);
    EXPECT_EQ(Globals::LocalSaveCount(), saves + 1);
    music->SetValue(0.7f);
    EXPECT_FLOAT_EQ(Globals::CurMusicVolume(), 0.7f);
    // Read back as the next start reads it.
    Globals::Reset();
    Globals::Load();
    EXPECT_FLOAT_EQ(Globals::CurGameVolume(), 0.1f);
    EXPECT_FLOAT_EQ(Globals::CurMusicVolume(), 0.7f);
}

TEST_F(Music, TheOptionsShowTheSectionOfTheSignInState) {
    OpenMenu();
    engine::UIEvents::Send("GoToOptions");
    Settle();
    // No game services: signed out.
    EXPECT_TRUE(Find("Options/Services/LoggedOut")->ActiveSelf());
    EXPECT_FALSE(Find("Options/Services/LoggedIn")->ActiveSelf());
    TapOn("Options/Services/LoggedOut/AchievementsButton");
    Settle();
    ASSERT_FALSE(engine::ui::PopupManager::Showing().empty());
    EXPECT_EQ(engine::ui::PopupManager::Showing().front()->PopupName(), "ServicesLogin");
}

// The account's two screens, from the buttons a player presses: signed in each opens its view,
// signed out each asks the player to sign in first and leaves the view shut.
struct AccountButtonCase {
    const char* name;
    bool signedIn;
    const char* openFirst;  // the UI event that shows the button's view
    const char* button;
    const char* view;  // the view the button opens when signed in
};
void PrintTo(const AccountButtonCase& c, std::ostream* out) {
    *out << c.name;
}

class AccountButtons : public MenuTest, public ::testing::WithParamInterface<AccountButtonCase> {
  protected:
    // The game's services on a store of the test's own, signed in or refused as asked.
    void SignIn(bool succeeds) {
        sdk::SdkConfig config;
        config.dataFolder = dataFolder_.Beside();
        config.services.db = dataFolder_.Beside() / "account.db";
        config.services.signIn = succeeds ? sdk::SignInOutcome::OK : sdk::SignInOutcome::FAIL;
        config.achievements = PlayGamesConfiguration::AchievementDefinitions();
        engine_->GetModule<ServicesModule>().Install(sdk::CreateLocalSdk(config));
        PlayGamesConfiguration::Initialize();
        Frames(10);
        ASSERT_EQ(PlayGamesConfiguration::Authenticated(), succeeds);
    }
};

TEST_P(AccountButtons, OpenTheirViewSignedInAndTheSignInQuestionOtherwise) {
    const AccountButtonCase& c = GetParam();
    SignIn(c.signedIn);
    OpenMenu();
    engine::UIEvents::Send(c.openFirst);
    Settle();
    TapOn(c.button);
    Settle();
    const auto& popups = engine::ui::PopupManager::Showing();
    if (c.signedIn) {
        EXPECT_TRUE(Shown(c.view));
        EXPECT_TRUE(popups.empty()) << popups.front()->PopupName();
    } else {
        EXPECT_FALSE(Shown(c.view));
        ASSERT_FALSE(popups.empty());
        EXPECT_EQ(popups.front()->PopupName(), "ServicesLogin");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, AccountButtons,
    ::testing::Values(
        AccountButtonCase{"AchievementsSignedIn", true, "GoToOptions",
                          "Options/Services/LoggedIn/AchievementsButton", "Achievements"},
        AccountButtonCase{"AchievementsSignedOut", false, "GoToOptions",
                          "Options/Services/LoggedOut/AchievementsButton", "Achievements"},
        AccountButtonCase{"LeaderboardsSignedIn", true, "GoToLeaderboardSelect",
                          "LeaderboardLevelSelect/LeaderboardButton", "Leaderboards"},
        AccountButtonCase{"LeaderboardsSignedOut", false, "GoToLeaderboardSelect",
                          "LeaderboardLevelSelect/LeaderboardButton", "Leaderboards"}),
    [](const ::testing::TestParamInfo<AccountButtonCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pigmora::test
