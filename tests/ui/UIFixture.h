/*
 * Gives the UI tests a headless engine in which a JSON document becomes a running scene with one
 * call. Scene parses the document, registers a scene that builds it and loads that scene at once,
 * while Template supplies further documents on request, so it has to be called before the code
 * that asks for them. Layouts reach the Probe component through the names given in RegisterProbe,
 * and a test then finds it by path and reads what it recorded.
 */
#pragma once
// The UI framework on the shared headless engine fixture, with a small test component the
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
#include "tests/support/EngineFixture.h"

namespace engine::ui::test {

using engine::test::FRAME;

// What the layouts call: every call is noted with its argument.
class Probe : public Component {
  public:
    void Ping() { calls.push_back("Ping"); }
    void Shown() { calls.push_back("Shown"); }
    void Finished() { calls.push_back("Finished"); }
    // The number is noted in whole hundredths, cut towards zero, so that it can be compared as
    // text: 0.5 gives "Value 50" and 0.257 gives "Value 25".
    void Value(float v) { calls.push_back("Value " + std::to_string(static_cast<int>(v * 100))); }
    void Say(const std::string& s) { calls.push_back("Say " + s); }
    void FixedUpdate() override { ++fixedSteps; }

    std::vector<std::string> calls;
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

class UITest : public engine::test::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterProbe();
    }

    // A scene whose layout is the given document.
    UILayout* Scene(const std::string& json) {
        auto desc = Layouts::ParseText(json, "test.json");
        // EXPECT is used because an ASSERT cannot return from a method with a result. The test
        // therefore runs on after a bad document, with null from here.
        EXPECT_TRUE(desc) << (desc ? "" : desc.GetError().message);
        if (!desc) {
            return nullptr;
        }
        auto keep = *desc;
        // The function is called by the scene manager and again on a later load, so it holds its
        // own copy of the parsed layout. The number 1 is used on each call, so a second document
        // takes the place of the first.
        SceneManager::RegisterScene(1, "Test", [keep](engine::Scene&) { UILayout::Build(keep); });
        engine_->LoadSceneNow(1);
        return UILayout::Current();
    }
    // A popup template under a name the popups are made from.
    void Template(const std::string& name, const std::string& json) {
        templates_.push_back({name, nlohmann::json::parse(json)});
        // The provider gets a copy of the list and does not depend on the fixture staying alive.
        // Each call installs a new provider that knows the earlier templates too. The search stops
        // at the first match, so a name given twice keeps its first document.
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
    Probe* ProbeIn(std::string_view path) {
        GameObject* o = UIQuery::Find(path);
        return o != nullptr ? o->GetComponent<Probe>() : nullptr;
    }

    std::vector<std::pair<std::string, nlohmann::json>> templates_;
};

}  // namespace engine::ui::test
