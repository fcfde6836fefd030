/*
 * Links the options controls to the values behind them, and draws the frame-rate text from the
 * same state. A volume goes into Globals and is then announced through MyEventSystem. A display
 * choice is written to both Settings and DisplayOptions, after which the labels are rebuilt from
 * the current values. FpsDisplay polls DisplayOptions every frame, so the toggle needs no link to
 * it, and ApplyStoredChoices reads back the two keys that the toggles write. Sign-in state is
 * polled as well.
 */
#include "game/ui/OptionsManager.h"

#include "engine/io/Settings.h"
#include "engine/render/DisplayOptions.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/ui/Components.h"
#include "game/core/MyEventSystem.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/ServicesManager.h"
#include "game/ui/AchievementsView.h"
#include "game/ui/LoginPopup.h"
#include "game/ui/TopBar.h"
#include "sdk/GameServices.h"

namespace pigmora {
namespace {

using Choice = GraphicsQualityController::QualityChoice;

// Either pointer may be null, which lets each slider script pass just its own slider. Values are
// set without notifying, so showing a stored volume is not taken for a change by the player. With
// no game state there is nothing to show and the sliders keep their positions.
void ShowVolumes(engine::ui::Slider* music, engine::ui::Slider* effects) {
    if (Globals::GameState() == nullptr) {
        return;
    }
    if (music != nullptr) {
        music->SetValueWithoutNotify(Globals::CurMusicVolume());
    }
    if (effects != nullptr) {
        effects->SetValueWithoutNotify(Globals::CurGameVolume());
    }
}

}  // namespace

void OptionsManager::Start() {
    RefreshSections();
    RefreshDisplayLabels();
}

// Polled because LogIn returns without an answer from the player: whichever way sign-in ends, the
// sections follow without a callback.
void OptionsManager::Update() {
    RefreshSections();
}

void OptionsManager::OnViewShown() {
    AnalyticsLogger::SetScreen("Options", "Options");
    if (TopBar* bar = TopBar::FindFor(Owner())) {
        bar->Initialize();
    }
    ShowVolumes(musicSlider.Get(), effectsSlider.Get());
    RefreshSections();
    RefreshDisplayLabels();
}

void OptionsManager::RefreshSections() {
    const bool signedIn = PlayGamesConfiguration::Authenticated();
    // SetActive is called only on a mismatch, so the per-frame call normally costs two
    // comparisons.
    if (engine::GameObject* in = ServicesLoggedInSection.Get();
        in && in->ActiveSelf() != signedIn) {
        in->SetActive(signedIn);
    }
    // The mirrored test: this section is wrong when its active state equals signedIn. Signed in
    // and still active gives true == true, so it is hidden.
    if (engine::GameObject* out = ServicesLoggedOutSection.Get();
        out && out->ActiveSelf() == signedIn) {
        out->SetActive(!signedIn);
    }
}

void OptionsManager::SetMusicVolume(float volume) {
    Globals::SetCurMusicVolume(volume);
    // Read back from Globals, so listeners hear the value that was actually stored, whatever the
    // setter made of the argument.
    MyEventSystem::TriggerSetMusicVolume(Globals::CurMusicVolume());
}

void OptionsManager::SetSoundEffectsVolume(float volume) {
    Globals::SetCurGameVolume(volume);
    MyEventSystem::TriggerSetGameVolume(Globals::CurGameVolume());
}

void OptionsManager::LogIn() {
    // The sign-in question asks the game services; the sections follow on the next frame.
    LoginPopup::Show();
    RefreshSections();
}

void OptionsManager::LogOut() {
    if (sdk::GameServices* services = ServicesManager::GameServicesService()) {
        services->SignOut();
    }
    if (GameState* state = Globals::GameState()) {
        // Set before LocalSave, so the choice to stay signed out is part of what gets written.
        state->declinedSignIn = true;
        Globals::LocalSave();
    }
    RefreshSections();
}

void OptionsManager::OpenAchievements() {
    // Signed in, the achievements view; otherwise the sign-in question first.
    AchievementsView::Open();
}

void OptionsManager::ToggleFullScreen() {
    const bool on = !engine::DisplayOptions::FullScreen();
    // The key and the 1/0 form must match what ApplyStoredChoices reads. The label is refreshed
    // last because it reads DisplayOptions, not the setting.
    engine::Settings::SetInt("FullScreen", on ? 1 : 0);
    engine::DisplayOptions::SetFullScreen(on);
    RefreshDisplayLabels();
}

void OptionsManager::ToggleFps() {
    const bool on = !engine::DisplayOptions::ShowFps();
    engine::Settings::SetInt("ShowFps", on ? 1 : 0);
    engine::DisplayOptions::SetShowFps(on);
    RefreshDisplayLabels();
}

void OptionsManager::NextGraphicsQuality() {
    // Steps through the choices by number and wraps: 2 gives 3, and 3 gives 4 % 4 = 0. This relies
    // on the choices being numbered 0 to 3 in the order they should cycle; one numbered 4 would
    // not be reached until the modulus grows.
    const auto next =
        static_cast<Choice>((static_cast<int32_t>(GraphicsQualityController::Choice()) + 1) % 4);
    GraphicsQualityController::SetChoice(next);
    RefreshDisplayLabels();
}

void OptionsManager::RefreshDisplayLabels() {
    if (engine::UIText* t = fullScreenLabel.Get()) {
        t->text =
            std::string("Full screen: ") + (engine::DisplayOptions::FullScreen() ? "On" : "Off");
    }
    if (engine::UIText* t = fpsLabel.Get()) {
        t->text = std::string("Frame rate: ") + (engine::DisplayOptions::ShowFps() ? "On" : "Off");
    }
    if (engine::UIText* t = qualityLabel.Get()) {
        t->text = std::string("Graphics: ") +
                  GraphicsQualityController::ChoiceName(GraphicsQualityController::Choice());
    }
}

// Builds the display in code: a canvas with a high sorting order, one text child, and this
// component on the root holding a handle to that text. Each call makes a new display.
engine::GameObject* FpsDisplay::Create() {
    engine::GameObject* root = engine::GameObject::Create("FpsDisplay");
    auto& canvas = root->AddComponent<engine::UICanvas>();
    canvas.sortingOrder = 10000;
    engine::GameObject* label = engine::GameObject::Create("Text", root);
    label->SetLocalPosition({1060.0f, 1900.0f, 0.0f});
    auto& t = label->AddComponent<engine::UIText>();
    t.size = {320.0f, 64.0f};
    // The label is placed by its right edge: 320 wide at x = 1060, it spans 740 to 1060. With
    // right alignment, a longer number grows to the left and stays in the corner.
    t.pivot = {1.0f, 1.0f};
    t.style.size = 44.0f;
    t.style.align = engine::TextAlign::RIGHT;
    t.style.wrap = false;
    t.color = engine::Color::FromBytes(255, 214, 64);
    t.shadowColor = engine::Color::FromBytes(0, 0, 0, 170);
    auto& display = root->AddComponent<FpsDisplay>();
    display.text = &t;
    engine::SceneManager::DontDestroyOnLoad(root);
    return root;
}

void FpsDisplay::ApplyStoredChoices() {
    // A key that was never written reads as 0, so both choices start switched off.
    engine::DisplayOptions::SetFullScreen(engine::Settings::GetInt("FullScreen", 0) != 0);
    engine::DisplayOptions::SetShowFps(engine::Settings::GetInt("ShowFps", 0) != 0);
}

void FpsDisplay::Update() {
    engine::UIText* t = text.Get();
    if (t == nullptr) {
        return;
    }
    if (!engine::DisplayOptions::ShowFps()) {
        t->text.clear();
        // A negative start means no window is open. Turning the display back on then begins a new
        // window instead of averaging over the hidden time.
        windowStart = -1;
        return;
    }
    // Unscaled time keeps the figure true while game time is slowed or paused.
    const double now = engine::Time::UnscaledTimeDouble();
    if (windowStart < 0) {
        windowStart = now;
        frames = 0;
        // The opening frame marks the start and is not counted, so frames equals the number of
        // frame intervals since windowStart.
        return;
    }
    ++frames;
    if (now - windowStart >= 0.5) {
        // Averages over the real length of the window, which is at least 0.5 and so never zero,
        // and rounds to nearest: 30 frames in 0.51 s give 58.8, plus 0.5 is 59.3, shown as 59.
        t->text = std::to_string(static_cast<int>(frames / (now - windowStart) + 0.5)) + " FPS";
        // The frame that closes one window also opens the next, so no time falls between them.
        windowStart = now;
        frames = 0;
    }
}

void MusicVolumeSliderScript::Start() {
    ShowVolumes(Owner()->GetComponent<engine::ui::Slider>(), nullptr);
}

void SoundEffectVolumeSliderScript::Start() {
    ShowVolumes(nullptr, Owner()->GetComponent<engine::ui::Slider>());
}

// The strings are the names by which fields and methods are bound, so renaming a C++ member is
// harmless as long as its string stays.
void OptionsManager::Register() {
    engine::ui::Components::Register<OptionsManager>("OptionsManager")
        .Field("ServicesSection", &OptionsManager::ServicesSection)
        .Field("ServicesLoggedInSection", &OptionsManager::ServicesLoggedInSection)
        .Field("ServicesLoggedOutSection", &OptionsManager::ServicesLoggedOutSection)
        .Field("musicSlider", &OptionsManager::musicSlider)
        .Field("effectsSlider", &OptionsManager::effectsSlider)
        .Field("fullScreenLabel", &OptionsManager::fullScreenLabel)
        .Field("fpsLabel", &OptionsManager::fpsLabel)
        .Field("qualityLabel", &OptionsManager::qualityLabel)
        .Method("OnViewShown", &OptionsManager::OnViewShown)
        .Method("SetMusicVolume", &OptionsManager::SetMusicVolume)
        .Method("SetSoundEffectsVolume", &OptionsManager::SetSoundEffectsVolume)
        .Method("LogIn", &OptionsManager::LogIn)
        .Method("LogOut", &OptionsManager::LogOut)
        .Method("OpenAchievements", &OptionsManager::OpenAchievements)
        .Method("ToggleFullScreen", &OptionsManager::ToggleFullScreen)
        .Method("ToggleFps", &OptionsManager::ToggleFps)
        .Method("NextGraphicsQuality", &OptionsManager::NextGraphicsQuality);
    engine::ui::Components::Register<MusicVolumeSliderScript>("MusicVolumeSliderScript");
    engine::ui::Components::Register<SoundEffectVolumeSliderScript>(
        "SoundEffectVolumeSliderScript");
}

}  // namespace pigmora
