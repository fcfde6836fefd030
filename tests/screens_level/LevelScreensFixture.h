#pragma once
// The level scene with its screens, headless: the level given as JSON or taken from the
// catalogue, built as the game builds it (the shipped layout, the game's components), and
// helpers that read the screens as a player sees them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/UI.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UIQuery.h"
#include "engine/ui/View.h"
#include "game/levels/LevelSelectManager.h"
#include "game/levels/WinLoseChecker.h"
#include "game/progress/IEconomy.h"
#include "game/services/ServicesManager.h"
#include "game/ui/BaseLevelComplete.h"
#include "game/ui/StartMenu.h"
#include "tests/gameplay/PlayFieldFixture.h"

namespace pigmora::test {

class LevelScreensTest : public PlayFieldTest {
  protected:
    void SetUp() override {
        PlayFieldTest::SetUp();
        StartMenu::Reset();
        BaseLevelComplete::Reset();
        engine::EventLog::SetCapture(true);
        engine::EventLog::ClearCaptured();
    }
    void TearDown() override {
        ServicesManager::SetSdk(nullptr);
        PlayFieldTest::TearDown();
        StartMenu::Reset();
        BaseLevelComplete::Reset();
    }

    // A level of the catalogue, started as the level select starts it.
    void LoadCatalogueLevel(std::shared_ptr<LevelImpl> level) {
        ASSERT_TRUE(level);
        engine_.reset();  // one engine at a time
        engine_ = std::make_unique<engine::Engine>(
            engine::EngineConfig{.waitForWorkers = true, .seed = 1});
        LevelSelectManager::GoToLevel(level);
        engine::SceneManager::RegisterScene(2, "Level", &PlayField::BuildLevelScene);
        engine_->LoadSceneNow(2);
        Frames(1);
        controller = PlayField::FindController();
        ASSERT_NE(controller, nullptr);
    }

    static engine::ui::View* ViewNamed(const std::string& name) {
        engine::ui::UILayout* layout = engine::ui::UILayout::Current();
        return layout != nullptr ? layout->FindView(name) : nullptr;
    }
    static engine::GameObject* At(const std::string& path) {
        return engine::ui::UIQuery::Find(path);
    }
    static std::string TextOf(engine::GameObject* o) {
        auto* text = o != nullptr ? o->GetComponentInChildren<engine::UIText>(true) : nullptr;
        return text != nullptr ? text->text : "<no text>";
    }
    static std::string TextAt(const std::string& path) { return TextOf(At(path)); }
    // The text inside child `index` of every child of `container`, in order.
    static std::vector<std::string> ChildTexts(const std::string& container, size_t index) {
        std::vector<std::string> out;
        engine::GameObject* c = At(container);
        for (size_t i = 0; c != nullptr && i < c->ChildCount(); ++i) {
            engine::GameObject* row = c->GetChild(i);
            out.push_back(index < row->ChildCount() ? TextOf(row->GetChild(index)) : "<none>");
        }
        return out;
    }
    static bool Interactable(const std::string& path) {
        engine::GameObject* o = At(path);
        auto* s = o != nullptr ? o->GetComponent<engine::ui::Selectable>() : nullptr;
        return s != nullptr && s->Interactable();
    }
    // Clicks a button as a player would (nothing happens when it cannot be pressed).
    static void Click(const std::string& path) {
        engine::GameObject* o = At(path);
        ASSERT_NE(o, nullptr) << path;
        auto* button = o->GetComponent<engine::ui::Button>();
        ASSERT_NE(button, nullptr) << path;
        button->Click();
    }
    // Hides a view and shows it again, as a layout that re-shows a screen does.
    void ShowAgain(const std::string& view) {
        engine::ui::UILayout* layout = engine::ui::UILayout::Current();
        ASSERT_NE(layout, nullptr);
        layout->HideView(view);
        Frames(30);
        layout->ShowView(view);
        Frames(1);
    }
    // Ends the running level with a win: the level must ask for points only.
    void WinByPoints(int points) {
        engine::UIEvents::Send("LevelStart");
        Frames(1);
        controller->AddPlayerScore(points);
        Frames(2);
    }
    static size_t SceneLoads() {
        size_t n = 0;
        for (const auto& line : engine::EventLog::Captured()) {
            n += line.value("kind", "") == "scene" ? 1 : 0;
        }
        return n;
    }
};

}  // namespace pigmora::test
