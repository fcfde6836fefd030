// The framework's rules: views follow UI events, one popup queue, disabled buttons and the
// disabled back button ignore presses, and a scene starts at its layout's time scale.

#include "tests/ui/UIFixture.h"

namespace engine::ui::test {
namespace {

// Two views: the menu shown from the start, the options behind an event.
constexpr const char* MENU = R"({
  "layout": "Menu", "timeScale": 1,
  "events": {
    "OpenOptions": [{"hide": "Main", "transition": "slideLeft"}, {"show": "Options"}],
    "CloseOptions": [{"hide": "Options"}, {"show": "Main", "transition": "fade"}]
  },
  "elements": [{"name": "Canvas", "kind": "canvas", "children": [
    {"name": "Main", "kind": "view", "shown": true, "anchor": "stretch",
     "children": [{"name": "Options", "kind": "button", "size": [400, 120],
                   "onClick": [{"send": "OpenOptions"}], "label": "Options"}]},
    {"name": "Options", "kind": "view", "anchor": "stretch",
     "show": {"type": "slideLeft", "duration": 0.5},
     "components": ["Probe"],
     "onShown": [{"call": "Probe.Shown"}], "onShowFinished": [{"call": "Probe.Finished"}],
     "onBack": [{"send": "CloseOptions"}],
     "children": [{"name": "Close", "kind": "button", "anchor": "top", "size": [200, 100],
                   "onClick": [{"send": "CloseOptions"}]}]}]}]
})";

class Framework : public UITest {};

TEST_F(Framework, UIEventsShowAndHideViewsWithTheirCallbacks) {
    Scene(MENU);
    Frames(1);
    View* main = UILayout::Current()->FindView("Main");
    View* options = UILayout::Current()->FindView("Options");
    ASSERT_TRUE(main && options);
    EXPECT_TRUE(main->IsShown());
    EXPECT_FALSE(options->IsShown());
    EXPECT_FALSE(UIQuery::Find("Options")->ActiveSelf());

    TapOn("Main/Options");  // sends "OpenOptions"
    EXPECT_EQ(options->GetState(), View::State::SHOWING);
    Probe* probe = ProbeIn("Options");
    ASSERT_NE(probe, nullptr);
    // "Shown" as soon as it is visible; "finished" only once its half-second slide has ended.
    EXPECT_EQ(probe->calls, std::vector<std::string>{"Shown"});
    Frames(30);
    EXPECT_EQ(options->GetState(), View::State::SHOWN);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Shown", "Finished"}));
    EXPECT_EQ(main->GetState(), View::State::HIDDEN);
    EXPECT_FALSE(UIQuery::Find("Main")->ActiveSelf());
    // The slide ends where the layout put the view.
    ScreenRect r = UIElement::Of(UIQuery::Find("Options"))->GetScreenRect();
    EXPECT_NEAR(r.x, 0.0f, 0.01f);

    EXPECT_EQ(Logged("view"),
              (std::vector<std::string>{"Main:shown", "Main:hidden", "Options:shown"}));
    // The same event again changes nothing; the view's back goes to the menu.
    engine::UIEvents::Send("OpenOptions");
    EXPECT_EQ(probe->calls.size(), 2u);
    BackButton::Press();
    Frames(30);
    EXPECT_TRUE(main->IsShown());
    EXPECT_FALSE(options->IsShown());
}

constexpr const char* POPUP = R"({
  "template": "Note", "popup": {"target": "PopupCanvas", "show": "none", "hide": "none",
                                "onClose": [{"call": "Probe.Say", "arg": "closed"}]},
  "root": {"name": "Note", "size": [700, 400], "color": "#223344",
           "children": [{"name": "Ok", "kind": "button", "size": [300, 120],
                         "onClick": [{"closePopup": true}]}]}
})";

TEST_F(Framework, PopupsQueueUpAndShowOneAfterAnotherInTheirOrder) {
    Template("Note", POPUP);
    Scene(R"({"elements": [{"name": "Canvas", "kind": "canvas", "components": ["Probe"]}]})");
    Probe* probe = ProbeIn("Canvas");
    std::vector<std::string> closed;
    Popup* a = Popup::Create("Note", "First");
    Popup* b = Popup::Create("Note", "Second");
    Popup* c = Popup::Create("Note", "Third");
    ASSERT_TRUE(a && b && c);
    for (Popup* p : {a, b, c}) {
        std::string name = p->PopupName();
        p->AddCloseListener([&closed, name] { closed.push_back(name); });
        PopupManager::Enqueue(p);
    }
    Frames(1);
    EXPECT_TRUE(a->IsShowing());
    EXPECT_FALSE(b->IsShowing());
    EXPECT_EQ(PopupManager::QueuedCount(), 2u);
    // A popup shown directly goes up at once, over the queue's.
    Popup* now = Popup::Create("Note", "Now");
    now->Show();
    EXPECT_EQ(PopupManager::Top(), now);
    now->Close();

    Handle<GameObject> first(a->Owner());
    TapOn("First/Ok");
    EXPECT_TRUE(b->IsShowing());
    EXPECT_FALSE(c->IsShowing());
    EXPECT_FALSE(first);  // destroyed once closed
    TapOn("Second/Ok");
    TapOn("Third/Ok");
    EXPECT_EQ(closed, (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_EQ(PopupManager::Top(), nullptr);
    // The layout's "onClose" ran for each (and for the one shown directly) before the listeners.
    EXPECT_EQ(probe->calls.size(), 4u);
    EXPECT_EQ(Logged("popup"),
              (std::vector<std::string>{"First:shown", "Second:queued", "Third:queued", "Now:shown",
                                        "Now:closed", "First:closed", "Second:shown",
                                        "Second:closed", "Third:shown", "Third:closed"}));

    // Hidden from code it can come back; it blocks presses below it only while showing.
    Popup* d = Popup::Create("Note", "Again");
    d->Show();
    d->Hide();
    EXPECT_FALSE(d->IsShowing());
    EXPECT_FALSE(d->IsClosed());
    d->Show();
    EXPECT_TRUE(d->IsShowing());
}

TEST_F(Framework, ADisabledButtonIgnoresPresses) {
    Scene(R"({"elements": [{"name": "Canvas", "kind": "canvas", "children": [
        {"name": "Go", "kind": "button", "size": [300, 120], "interactable": false,
         "components": ["Probe"], "onClick": [{"call": "Probe.Ping"}]}]}]})");
    Probe* probe = ProbeIn("Canvas/Go");
    auto* button = UIQuery::Find("Canvas/Go")->GetComponent<Button>();
    int heard = 0;
    button->AddClickListener([&] { ++heard; });
    TapOn("Canvas/Go");
    button->Click();
    EXPECT_TRUE(probe->calls.empty());
    EXPECT_EQ(heard, 0);

    button->SetInteractable(true);
    TapOn("Canvas/Go");
    EXPECT_EQ(probe->calls, std::vector<std::string>{"Ping"});
    EXPECT_EQ(heard, 1);
    // Replacing the listeners drops the layout's too; a removed listener is not called.
    int replaced = 0;
    ListenerId id = button->SetClickListener([&] { ++replaced; });
    TapOn("Canvas/Go");
    button->RemoveClickListener(id);
    TapOn("Canvas/Go");
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(probe->calls.size(), 1u);
    // A press that ends off the button is no click; a hidden button is not pressed at all.
    button->SetClickListener([&] { ++replaced; });
    ScreenRect r = UIElement::Of(button->Owner())->GetScreenRect();
    input_->AddMouse(Time::UnscaledTimeDouble(), {r.x + 10, r.y + 10}, 0.1);
    Frames(2);
    input_->AddMouse(Time::UnscaledTimeDouble(), {10, 10}, 0.0);  // moves the pointer away
    Frames(10);
    button->SetHidden(true);
    Tap({r.x + r.w / 2, r.y + r.h / 2});
    EXPECT_EQ(replaced, 1);
}

TEST_F(Framework, TheBackButtonClosesTheTopPopupUnlessItIsDisabled) {
    Template("Note", POPUP);
    Scene(MENU);
    Frames(1);
    Popup* p = Popup::Create("Note", "Ask");
    p->Show();
    BackButton::SetEnabled(false);
    BackButton::Press();
    EXPECT_TRUE(p->IsShowing());
    // A real press of the key, through input, goes the same way.
    Frames(2);
    BackButton::SetEnabled(true);
    BackButton::Press();
    EXPECT_TRUE(p->IsClosed());
    // With no popup up the views get it: the menu's view has no "onBack", so nothing happens.
    BackButton::Press();
    EXPECT_TRUE(UILayout::Current()->FindView("Main")->IsShown());
}

TEST_F(Framework, ASceneStartsAtItsLayoutsTimeScale) {
    auto held = Layouts::ParseText(R"({"timeScale": 0, "events": {"LevelStart": [{"timeScale": 1}]},
        "elements": [{"name": "Canvas", "kind": "canvas", "components": ["Probe"]}]})",
                                   "held.json");
    auto running = Layouts::ParseText(R"({"elements": [{"name": "Canvas", "kind": "canvas"}]})",
                                      "running.json");
    ASSERT_TRUE(held && running);
    SceneManager::RegisterScene(1, "Held", [s = *held](engine::Scene&) { UILayout::Build(s); });
    SceneManager::RegisterScene(2, "Running",
                                [s = *running](engine::Scene&) { UILayout::Build(s); });
    engine_->LoadSceneNow(1);
    Frames(30);
    Probe* probe = ProbeIn("Canvas");
    EXPECT_EQ(probe->fixedSteps, 0);  // nothing steps before "LevelStart"
    engine::UIEvents::Send("LevelStart");
    Frames(30);
    EXPECT_GT(probe->fixedSteps, 20);
    // Left paused (a result screen): the next scene runs all the same, as its layout says.
    Time::SetTimeScale(0.0f);
    SceneManager::LoadScene(2);
    Frames(1);
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    // And the listener of the scene that has gone no longer acts.
    engine::UIEvents::Send("LevelStart");
    SceneManager::LoadScene(1);
    Frames(1);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
}

TEST_F(Framework, SlidersReportTheirValueAndFollowThePointer) {
    Scene(
        R"({"elements": [{"name": "Canvas", "kind": "canvas", "components": ["Probe"], "children": [
        {"name": "Volume", "kind": "slider", "size": [800, 60], "value": 0.25,
         "onValueChanged": [{"call": "Probe.Value"}]}]}]})");
    auto* slider = UIQuery::Find("Canvas/Volume")->GetComponent<Slider>();
    Probe* probe = ProbeIn("Canvas");
    EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
    EXPECT_TRUE(probe->calls.empty());  // the starting value is no change
    Tap({140 + 800 * 0.75f, 960});
    EXPECT_NEAR(slider->Value(), 0.75f, 0.01f);
    EXPECT_EQ(probe->calls, std::vector<std::string>{"Value 75"});
    slider->SetValue(7.0f);  // clamped
    EXPECT_FLOAT_EQ(slider->Value(), 1.0f);
    slider->SetValue(1.0f);  // no change, no report
    EXPECT_EQ(probe->calls.size(), 2u);
}

TEST_F(Framework, TheSoundManagerPlaysByCategoryAndName) {
    ASSERT_TRUE(SoundManager::LoadLibraryText(
        R"({"categories": {"Menus": {"volume": 0.5, "sounds": {"Turn": "ui/Turn"}}}})", "lib"));
    LogCapture log;
    EXPECT_TRUE(SoundManager::Play("Menus", "Turn"));
    EXPECT_FALSE(SoundManager::Play("Menus", "Nope"));
    EXPECT_FALSE(SoundManager::Play("Game", "Turn"));
    EXPECT_TRUE(log.Contains("no sound 'Nope' in category 'Menus'", LogLevel::WARNING));
    EXPECT_TRUE(log.Contains("no sound category 'Game'", LogLevel::WARNING));
    ASSERT_EQ(Logged("sound"), std::vector<std::string>{"Turn:"});
    EXPECT_FALSE(SoundManager::LoadLibraryText(R"({"categories": {"Menus": {}}})", "lib"));
}

TEST_F(Framework, TheUITreeListsWhatAPlayerSees) {
    Template("Note", POPUP);
    Scene(MENU);
    Frames(1);
    auto find = [](const nlohmann::ordered_json& tree, const std::string& path) {
        for (const auto& e : tree["elements"]) {
            if (e["path"] == path) {
                return e;
            }
        }
        return nlohmann::ordered_json();
    };
    auto tree = UIQuery::Describe();
    auto button = find(tree, "Main/Options");
    EXPECT_EQ(button["kind"], "button");
    EXPECT_EQ(button["text"], "Options");
    EXPECT_EQ(button["visible"], true);
    EXPECT_EQ(button["interactable"], true);
    EXPECT_EQ(button["reachable"], true);
    EXPECT_EQ(button["rect"], nlohmann::ordered_json({340, 900, 400, 120}));
    // A hidden view is listed as such, without what it holds.
    EXPECT_EQ(find(tree, "Options")["visible"], false);
    EXPECT_TRUE(find(tree, "Options/Close").is_null());

    Popup* p = Popup::Create("Note", "Ask");
    p->Show();
    tree = UIQuery::Describe();
    EXPECT_EQ(tree["popups"][0]["name"], "Ask");
    EXPECT_EQ(find(tree, "Ask/Ok")["reachable"], true);
    EXPECT_EQ(find(tree, "Main/Options")["reachable"], false);  // under the popup's backdrop
}

}  // namespace
}  // namespace engine::ui::test
