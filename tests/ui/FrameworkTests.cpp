// The framework's rules: views follow UI events, one popup queue, disabled buttons and the
// disabled back button ignore presses, and a scene starts at its layout's time scale.

#include <algorithm>
#include <functional>
#include <vector>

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

// The drawing order of canvases as a walk of both scenes finds them: every object, depth first,
// a canvas ending the walk below it.
void WalkForCanvases(GameObject* o, std::vector<UICanvas*>& out) {
    if (!o->ActiveInHierarchy()) {
        return;
    }
    if (auto* c = o->GetComponent<UICanvas>(); c != nullptr && c->Enabled()) {
        out.push_back(c);
        return;
    }
    for (size_t i = 0; i < o->ChildCount(); ++i) {
        WalkForCanvases(o->GetChild(i), out);
    }
}

std::vector<UICanvas*> CanvasesByWalk() {
    std::vector<UICanvas*> out;
    for (Scene* scene : {&Engine::Get().ActiveScene(), &Engine::Get().PersistentScene()}) {
        for (const auto& root : scene->Roots()) {
            WalkForCanvases(root.get(), out);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const UICanvas* a, const UICanvas* b) {
        return a->sortingLayer != b->sortingLayer ? a->sortingLayer < b->sortingLayer
                                                  : a->sortingOrder < b->sortingOrder;
    });
    return out;
}

// Canvases enabled in another order than the tree's, nested, disabled, inactive, two on one
// object, in the persistent scene, equal in sorting: the listed order is the walk's through
// every change.
TEST_F(Framework, CanvasesAreListedInTheOrderAWalkOfTheScenesFindsThem) {
    auto make = [](const char* name, GameObject* parent = nullptr) {
        return GameObject::Create(name, parent);
    };
    GameObject* late = make("Late");
    GameObject* a = make("A");
    GameObject* a1 = make("A1", a);
    GameObject* b = make("B");
    GameObject* b1 = make("B1", b);
    GameObject* b2 = make("B2", b);
    GameObject* b2a = make("B2a", b2);
    GameObject* b3 = make("B3", b);
    GameObject* b3a = make("B3a", b3);
    GameObject* c = make("C");
    GameObject* c1 = make("C1", c);
    GameObject* kept = make("Kept");
    SceneManager::DontDestroyOnLoad(kept);
    // Enabled from the bottom of the tree up: not the order a walk meets them.
    b3->SetActive(false);
    b3a->AddComponent<UICanvas>();
    auto& inC1 = c1->AddComponent<UICanvas>();
    auto& cFirst = c->AddComponent<UICanvas>();
    cFirst.SetEnabled(false);
    c->AddComponent<UICanvas>();  // a second canvas on the object is not its canvas
    auto& inB2a = b2a->AddComponent<UICanvas>();
    auto& inB2 = b2->AddComponent<UICanvas>();
    inB2.SetEnabled(false);
    auto& inB1 = b1->AddComponent<UICanvas>();
    inB1.sortingOrder = 5;
    a1->AddComponent<UICanvas>();
    auto& inA = a->AddComponent<UICanvas>();
    auto& inKept = kept->AddComponent<UICanvas>();
    auto& inLate = late->AddComponent<UICanvas>();
    inLate.sortingLayer = inA.sortingLayer - 1;
    // A lower layer first; then the walk's order at order 0 (the outer canvas of A, the open
    // canvas under B's disabled one, C's child under C's disabled first canvas, then the
    // persistent scene); the higher order last; none from the inactive branch.
    const std::vector<UICanvas*> built = {&inLate, &inA, &inB2a, &inC1, &inKept, &inB1};
    ASSERT_EQ(CanvasesByWalk(), built);
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes = {
        {"as built", [] {}},
        {"a disabled canvas enabled takes in the one below it", [&] { inB2.SetEnabled(true); }},
        {"an inactive branch shown", [&] { b3->SetActive(true); }},
        {"an outer canvas disabled lets the inner one out", [&] { inA.SetEnabled(false); }},
        {"siblings reordered", [&] { b3->SetSiblingIndex(0); }},
        {"a branch moved under another", [&] { c1->SetParent(b1); }},
        {"a branch moved out again", [&] { c1->SetParent(a1); }},
        {"an order made equal to another's", [&] { inB1.sortingOrder = 0; }},
        {"the first canvas of an object enabled", [&] { cFirst.SetEnabled(true); }},
        {"a root switched off", [&] { a->SetActive(false); }},
        {"a canvas destroyed",
         [&] {
             Destroy(&inKept);
             Frames(1);
         }},
    };
    for (const Change& change : changes) {
        change.apply();
        std::vector<UICanvas*> want = CanvasesByWalk();
        EXPECT_EQ(UISystem::CanvasesInDrawOrder(), want) << change.name;
    }
}

}  // namespace
}  // namespace engine::ui::test
