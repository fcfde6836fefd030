#pragma once
// A headless engine for one test: the engine's shared state reset before and after, a scripted
// pointer as the player's input, the event log captured, and frames run at the headless
// backend's fixed frame time. Game fixtures build on it (GameFixture.h).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/DisplayOptions.h"
#include "engine/render/UI.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/ui/Popup.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/SoundManager.h"
#include "engine/ui/UIAssets.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UIQuery.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/View.h"

namespace engine::test {

constexpr double FRAME = 1.0 / 60.0;

// The engine's process-wide state back to a new process: no popups queued, no sounds playing,
// no asset providers or templates, the back button on, the display choices off, the event log
// neither captured nor holding lines.
inline void ResetEngineStatics() {
    ui::PopupManager::Reset();
    ui::SoundManager::Reset();
    ui::UIAssets::ClearProviders();
    ui::UIAssets::ClearTemplates();
    ui::BackButton::SetEnabled(true);
    DisplayOptions::Reset();
    EventLog::SetCapture(false);
    EventLog::ClearCaptured();
}

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineStatics();
        StartEngine();
    }
    void TearDown() override {
        StopEngine();
        ResetEngineStatics();
    }

    // A new engine (the old one goes first: one engine at a time) with a scripted pointer and
    // the event log captured from here on.
    void StartEngine(uint32_t seed = 1) {
        StopEngine();
        engine_ = std::make_unique<Engine>(EngineConfig{.waitForWorkers = true, .seed = seed});
        input_ = std::make_shared<ScriptedInput>();
        Input::AddSource(input_);
        EventLog::SetCapture(true);
        EventLog::ClearCaptured();
    }
    void StopEngine() {
        engine_.reset();
        input_.reset();
    }

    void Frames(int n, double dt = FRAME) {
        for (int i = 0; i < n; ++i) {
            engine_->RunFrame(dt);
        }
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
    // Runs frames until `done` holds, at most `maxFrames`; answers whether it holds.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 300) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            engine_->RunFrame(FRAME);
        }
        return done();
    }

    // A tap of the mouse at a point, as a player makes it (down, then up a frame later).
    void Tap(Vector2 at) {
        input_->AddMouse(Time::UnscaledTimeDouble(), at, 0.0);
        Frames(3);
    }
    // A tap at the centre of the element at a path such as "MainMenu/BigPlayButton".
    void TapOn(std::string_view path) {
        GameObject* o = ui::UIQuery::Find(path);
        ASSERT_NE(o, nullptr) << path;
        ScreenRect r = ui::UIElement::Of(o)->GetScreenRect();
        Tap({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
    }

    static GameObject* Find(std::string_view path) { return ui::UIQuery::Find(path); }
    static ui::View* ViewNamed(std::string_view name) {
        ui::UILayout* layout = ui::UILayout::Current();
        return layout != nullptr ? layout->FindView(name) : nullptr;
    }
    static bool Shown(std::string_view name) {
        ui::View* v = ViewNamed(name);
        return v != nullptr && v->IsShown();
    }
    static std::string TextOf(GameObject* o) {
        auto* text = o != nullptr ? o->GetComponentInChildren<UIText>(true) : nullptr;
        return text != nullptr ? text->text : "<no text>";
    }
    static std::string TextAt(std::string_view path) {
        GameObject* o = Find(path);
        return o != nullptr ? TextOf(o) : "<no " + std::string(path) + ">";
    }
    static bool Interactable(std::string_view path) {
        GameObject* o = Find(path);
        auto* s = o != nullptr ? o->GetComponent<ui::Selectable>() : nullptr;
        return s != nullptr && s->Interactable();
    }
    // Clicks a button as a player would (nothing happens when it cannot be pressed).
    static void Click(std::string_view path) {
        GameObject* o = Find(path);
        ASSERT_NE(o, nullptr) << path;
        auto* button = o->GetComponent<ui::Button>();
        ASSERT_NE(button, nullptr) << path;
        button->Click();
    }

    // Event log lines of a kind, as "name:state" (the state empty when a line has none).
    static std::vector<std::string> Logged(std::string_view kind) {
        std::vector<std::string> out;
        for (const auto& l : EventLog::Captured()) {
            if (l.value("kind", "") == kind) {
                out.push_back(l["name"].get<std::string>() + ":" + l.value("state", ""));
            }
        }
        return out;
    }

    std::unique_ptr<Engine> engine_;
    std::shared_ptr<ScriptedInput> input_;
};

}  // namespace engine::test
