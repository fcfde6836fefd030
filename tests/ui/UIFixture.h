/*
 * Lets a test load a layout from a string, drive it frame by frame and read back what happened.
 * Scene parses and loads the document, Template supplies popup documents and has to be called
 * before a popup is created from them, and the tap helpers queue pointer input and then run the
 * frames that deliver it. Results are read from the Probe components that the layout attaches and
 * from the captured event log. Much of the state behind this is static, so SetUp and TearDown
 * bring it back to a known start around each test.
 */
#pragma once
// A headless engine with the UI framework, a scripted pointer and a small test component the
// layouts attach and call.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Time.h"
#include "engine/ui/Components.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Popup.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/SoundManager.h"
#include "engine/ui/UIAssets.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UIQuery.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/View.h"

namespace engine::ui::test {

// One frame's time in seconds: 30 frames make half a second.
constexpr double FRAME = 1.0 / 60.0;

// What the layouts call: every call is noted with its argument.
class Probe : public Component {
  public:
    void Ping() { calls.push_back("Ping"); }
    void Shown() { calls.push_back("Shown"); }
    void Finished() { calls.push_back("Finished"); }
    // Noted as a whole percentage, cut off and not rounded: 0.75 gives "Value 75" and 0.749 gives
    // "Value 74".
    void Value(float v) { calls.push_back("Value " + std::to_string(static_cast<int>(v * 100))); }
    void Say(const std::string& s) { calls.push_back("Say " + s); }
    // The count shows whether the time scale lets fixed steps run.
    void FixedUpdate() override { ++fixedSteps; }

    std::vector<std::string> calls;
    // These four are filled from the "fields" of a layout and keep their empty defaults when it
    // names none.
    Handle<GameObject> target;
    Handle<UIText> label;
    const Template* row = nullptr;
    float speed = 0;
    int fixedSteps = 0;
};

inline void RegisterProbe() {
    Components::Register<Probe>("Probe")
        .Method("Ping", &Probe::Ping)
        .Method("Shown", &Probe::Shown)
        .Method("Finished", &Probe::Finished)
        .Method("Value", &Probe::Value)
        .Method("Say", &Probe::Say)
        .Field("target", &Probe::target)
        .Field("label", &Probe::label)
        .Field("row", &Probe::row)
        .Field("speed", &Probe::speed);
}

class UITest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterProbe();
        engine_ = std::make_unique<Engine>(EngineConfig{.waitForWorkers = true, .seed = 1});
        input_ = std::make_shared<ScriptedInput>();
        Input::AddSource(input_);
        BackButton::SetEnabled(true);
        EventLog::SetCapture(true);
        // Cleared after capture is on, so a test sees only its own lines.
        EventLog::ClearCaptured();
    }
    void TearDown() override {
        // The engine goes first, while the popups, assets and templates its scene may use are
        // still there. The rest is static and would otherwise carry over into the next test.
        engine_.reset();
        PopupManager::Reset();
        UIAssets::ClearProviders();
        UIAssets::ClearTemplates();
        SoundManager::Reset();
        EventLog::SetCapture(false);
        EventLog::ClearCaptured();
        BackButton::SetEnabled(true);
    }

    // A scene whose layout is the given document.
    UILayout* Scene(const std::string& json) {
        auto desc = Layouts::ParseText(json, "test.json");
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and null is returned below.
        EXPECT_TRUE(desc) << (desc ? "" : desc.GetError().message);
        if (!desc) {
            return nullptr;
        }
        // The builder keeps its own copy of the layout, since it can run again after this function
        // has returned.
        auto keep = *desc;
        // Each call takes scene number 1 again, so a test can replace its scene by calling this
        // twice.
        SceneManager::RegisterScene(1, "Test", [keep](engine::Scene&) { UILayout::Build(keep); });
        engine_->LoadSceneNow(1);
        return UILayout::Current();
    }
    // A popup template under a name the popups are made from.
    void Template(const std::string& name, const std::string& json) {
        templates_.push_back({name, nlohmann::json::parse(json)});
        // The provider is replaced at each call, so it gets a copy of all the templates added so
        // far. If a name is added twice, the first document is the one found.
        auto docs = templates_;
        UIAssets::SetTemplateProvider(
            [docs](std::string_view n) -> std::optional<UIAssets::TemplateDocument> {
                for (const auto& [name, doc] : docs) {
                    if (name == n) {
                        return UIAssets::TemplateDocument{doc, "templates/" + name};
                    }
                }
                return std::nullopt;
            });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine_->RunFrame(FRAME);
        }
    }
    // A tap of the mouse at a point, as a player makes it (down, then up a frame later).
    void Tap(Vector2 at) {
        // Stamped with unscaled time, so a tap also works while the game is paused.
        input_->AddMouse(Time::UnscaledTimeDouble(), at, 0.0);
        Frames(3);
    }
    void TapOn(std::string_view path) {
        GameObject* o = UIQuery::Find(path);
        // This ends only TapOn: the failure is recorded, but the calling test goes on.
        ASSERT_NE(o, nullptr) << path;
        ScreenRect r = UIElement::Of(o)->GetScreenRect();
        // The middle of the element: 340, 900, 400, 120 is tapped at 540, 960.
        Tap({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
    }
    Probe* ProbeIn(std::string_view path) {
        GameObject* o = UIQuery::Find(path);
        // Null means either that the path finds nothing or that the object has no Probe.
        return o != nullptr ? o->GetComponent<Probe>() : nullptr;
    }
    // Event log lines of a kind, as "name:state".
    std::vector<std::string> Logged(std::string_view kind) {
        std::vector<std::string> out;
        for (const auto& l : EventLog::Captured()) {
            if (l["kind"] == kind) {
                // A line without a state keeps the colon, as in "Turn:" for a sound.
                out.push_back(l["name"].get<std::string>() + ":" + l.value("state", ""));
            }
        }
        return out;
    }

    std::unique_ptr<Engine> engine_;
    std::shared_ptr<ScriptedInput> input_;
    std::vector<std::pair<std::string, nlohmann::json>> templates_;
};

}  // namespace engine::ui::test
