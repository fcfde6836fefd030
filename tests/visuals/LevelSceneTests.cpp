// The level scene as the game builds it, with its layout: held before "LevelStart", drawn with
// the game's sprites and particles; every shipped layout reads cleanly; and the whole program
// driven through its UI by a script (click, back, ui).

#include <cstdlib>
#include <fstream>

#include "engine/render/SpriteRenderer.h"
#include "engine/render/UI.h"
#include "engine/scene/Input.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UIQuery.h"
#include "engine/ui/View.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/ParticleEmitter.h"
#include "game/gameplay/PlayField.h"
#include "game/gameplay/SuckerScript.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelJson.h"
#include "tests/visuals/VisualsFixture.h"

namespace pigmora::test {
namespace {

// Counts the fixed steps the engine really runs, which shows whether the simulation is held,
// independent of any game object's behaviour.
class StepCounter : public engine::Component {
  public:
    void FixedUpdate() override { ++steps; }
    int steps = 0;
};

// The three starting blocks differ in what their look depends on: BLUE is plain, GREY is drawn as
// a tinted white block, and YELLOW is the only one required for the win and so the only one with a
// mark.
constexpr const char* LEVEL = R"({
  "validSpawnColors": ["RED"], "spawnFrequency": 0.5, "suckerLayout": "SIX",
  "winLoseConditions": {"score": 1000000, "startingBlocks": [
    {"x": 0, "y": 0, "color": "BLUE"}, {"x": 1, "y": 0, "color": "GREY"},
    {"x": 2, "y": 0, "color": "YELLOW", "requiredForLevelWin": true}]}
})";

// Builds the level scene from LEVEL, in the engine of the test itself. A test that compares
// sprites has to call LoadBundles before Load.
class LevelScene : public VisualsTest {
  protected:
    // The order matters: layout folder, parsed level, current level, then the scene that is built
    // from them. The failed assertions here end Load only, not the test that called it.
    void Load() {
        engine::ui::LayoutFolder::Set(PIGMORA_SOURCE_LAYOUTS);
        auto level = LevelJson::Parse(LEVEL);
        // Stops before the result is dereferenced, and prints why the text was refused.
        ASSERT_TRUE(level) << level.GetError().message;
        (*level)->InitializeForGame();
        // The scene builder is given no level as an argument, so the level has to be in this
        // global before the scene is loaded.
        Globals::currentLevel = *level;
        engine::SceneManager::RegisterScene(2, "Level", &PlayField::BuildLevelScene);
        engine_->LoadSceneNow(2);
        // One frame lets the new scene run before its controller is looked for.
        Frames(1);
        controller = PlayField::FindController();
        ASSERT_NE(controller, nullptr);
    }
    // Not owned: the controller belongs to the scene. Null until Load has succeeded.
    GameControlScript* controller = nullptr;
};

TEST_F(LevelScene, NothingStepsBeforeThePlayButtonSendsLevelStart) {
    engine::LogCapture log;
    Load();
    // Created after Load, so that it belongs to the level scene and is not lost when that scene
    // replaces another.
    auto& counter = engine::GameObject::Create("Counter")->AddComponent<StepCounter>();
    size_t blocks = controller->Blocks().size();
    // Two seconds of frames. Frames go on while the time scale is 0, but no fixed step may run and
    // no block may spawn.
    Frames(120);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_EQ(counter.steps, 0);
    EXPECT_EQ(controller->Blocks().size(), blocks);  // nothing spawned
    // What the start view's play button sends.
    engine::UIEvents::Send("LevelStart");
    Frames(60);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    // One second at normal speed. The bound is kept well under the frame count, so the test does
    // not hang on the exact number of fixed steps.
    EXPECT_GT(counter.steps, 40);
    EXPECT_GT(controller->Blocks().size(), blocks);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 0u);
}

TEST_F(LevelScene, TheFieldIsDrawnWithTheGamesSprites) {
    // Comes before Load, so that the sprite tables are filled by the time the blocks and suckers
    // are built.
    LoadBundles();
    Load();
    for (engine::GameObject* o : controller->Blocks()) {
        CubeScript* cube = GameControlScript::CubeOf(o);
        engine::GameObject* looks = o->FindChild("Renderer");
        ASSERT_NE(looks, nullptr);
        // The children of a block's looks have fixed places: 0 is the halo, 1 the mark, 2 the
        // block and 3 the landing image.
        auto* block = looks->GetChild(2)->GetComponent<engine::SpriteRenderer>();
        EXPECT_EQ(block->sprite, CubeAssets::GetSpriteForColor(cube->ColorType()));
        // No block is powered yet, so a mark can only mean "required". A powered block would show
        // one as well.
        EXPECT_EQ(looks->GetChild(1)->ActiveSelf(), cube->NeededForWin());
    }
    for (SuckerScript* s : controller->Suckers()) {
        auto* body =
            s->Owner()->FindChild("Renderer")->GetChild(1)->GetComponent<engine::SpriteRenderer>();
        EXPECT_EQ(body->sprite, SuckerAssets::emptySucker);
    }
    // The level is held at time scale 0 until this event, and the checks on particles below need
    // time to pass.
    engine::UIEvents::Send("LevelStart");
    // A powered block sparkles through the controller's particles; a pressed sucker pulls with
    // its brighter, faster stream.
    CubeScript* blue = GameControlScript::CubeOf(controller->Blocks().front());
    blue->Empower();
    auto* field = controller->Owner()->GetComponent<ParticleEmitter>();
    // Read after Empower, so that only what is emitted during the next 20 frames counts. Nine in a
    // third of a second is a rate of at least 27 a second.
    int before = field->emitted;
    Frames(20);
    EXPECT_GE(field->emitted - before, 9);
    EXPECT_GT(field->Alive(), 0);
    SuckerScript* sucker = controller->Suckers().front();
    auto* stream = sucker->Owner()->GetComponent<ParticleEmitter>();
    // Called directly with the time of one frame, in place of a touch. The speed is checked at
    // once, before a further frame can change the stream again.
    sucker->Activate(1.0f / 60, controller->Blocks());
    EXPECT_FLOAT_EQ(stream->startSpeed, -6.0f);
    Frames(10);
    EXPECT_GT(stream->Alive(), 0);
}

TEST(ShippedLayouts, ReadWithoutAProblem) {
    // This test has no fixture, so it registers the game's UI components itself before reading
    // layouts that may use them.
    RegisterUIComponents();
    int read = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(PIGMORA_SOURCE_LAYOUTS)) {
        // SoundLibrary.json lies in the same folder but is not a layout; it is read by its own
        // loader at the end.
        if (entry.path().extension() != ".json" || entry.path().stem() == "SoundLibrary") {
            continue;
        }
        auto desc = engine::ui::Layouts::LoadFile(entry.path().string());
        EXPECT_TRUE(desc) << (desc ? "" : desc.GetError().message);
        ++read;
    }
    // Without this check a wrong or empty folder would pass, as the loop would have nothing to
    // fail on.
    EXPECT_GT(read, 10);
    EXPECT_TRUE(engine::ui::SoundManager::LoadLibrary());
}

#ifdef PIGMORA_EXE
// Runs the built program as a process of its own. Everything passes through files in data_: the
// script goes in, and the printed output and the UI trees asked for by "ui" commands come out.
class Program : public VisualsTest {
  protected:
    // Returns the program's exit code, or -1 if it did not exit normally, which no exit code can
    // be. The paths made here are quoted for the shell; `args` is not, so that it can hold several
    // options. Both output streams end up in out.txt, which Output reads back.
    int Run(const std::string& script, const std::string& args) {
        std::ofstream(data_ / "script.txt") << script;
        std::string cmd = std::string(PIGMORA_EXE) + " --headless --data-dir '" +
                          (data_ / "data").string() + "' --script '" +
                          (data_ / "script.txt").string() + "' " + args + " > '" +
                          (data_ / "out.txt").string() + "' 2>&1";
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    nlohmann::json Json(const char* name) {
        std::ifstream in(data_ / name);
        // With exceptions off, a missing or malformed file gives a discarded value, so a failure
        // shows in the checks and not as a throw.
        return nlohmann::json::parse(in, nullptr, false);
    }
    std::string Output() {
        std::ifstream in(data_ / "out.txt");
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static nlohmann::json Element(const nlohmann::json& tree, const std::string& path) {
        for (const auto& e : tree["elements"]) {
            if (e["path"] == path) {
                return e;
            }
        }
        // Becomes a JSON null. A key looked up in that null gives null again, so a check on a
        // missing element fails as a plain mismatch, and is_null tells that the element is not
        // listed.
        return nullptr;
    }
};

// A small level layout of the test's own: a start view, a HUD with a pause button, a pause
// view whose button opens the game's leave-the-level popup.
constexpr const char* SMALL_LEVEL = R"({"timeScale": 0,
  "events": {"LevelStart": [{"timeScale": 1}, {"hide": "Start"}, {"show": "Hud"}]},
  "elements": [{"name": "Canvas", "kind": "canvas", "children": [
    {"name": "Start", "kind": "view", "shown": true, "anchor": "stretch", "children": [
      {"name": "Title", "kind": "text", "text": "Level 1", "anchor": "top", "size": [600, 100]},
      {"name": "Play", "kind": "button", "size": [400, 150], "label": "Play",
       "onClick": [{"send": "LevelStart"}]}]},
    {"name": "Hud", "kind": "view", "anchor": "stretch", "children": [
      {"name": "Pause", "kind": "button", "anchor": "top-right", "size": [100, 100],
       "onClick": [{"timeScale": 0}, {"show": "Paused"}]}]},
    {"name": "Paused", "kind": "view", "anchor": "stretch", "children": [
      {"name": "Home", "kind": "button", "size": [400, 150], "label": "Menu",
       "onClick": [{"popup": "ConfirmHomePopup", "name": "ConfirmHome"}]}]}]},
  {"name": "PopupCanvas", "kind": "canvas", "sortingOrder": 100}]})";

TEST_F(Program, TheUITreeShowsAPopupOverTheLevel) {
    std::filesystem::create_directories(data_ / "layouts");
    std::ofstream(data_ / "layouts" / "Level.json") << SMALL_LEVEL;
    // The script below dumps the tree at 0.5, starts the level at 0.6, pauses at 1.2, opens the
    // popup at 1.6, dumps at 2.0, goes back at 2.1 and dumps at 2.5. Its clock runs on while the
    // time scale is 0, as it is at the start and in the pause.
    std::string d = data_.string();
    // Straight into level 0: the boot scene loads the bundles, then the level scene.
    std::string script = "at 0.5 ui " + d +
                         "/start.json\n"
                         "at 0.6 click Start/Play\n"
                         "at 1.2 click Hud/Pause\n"
                         "at 1.6 click Paused/Home\n"
                         "at 2.0 ui " +
                         d +
                         "/popup.json\n"
                         "at 2.1 back\n"
                         "at 2.5 ui " +
                         d + "/back.json\n";
    // The run lasts until 2.6, just past the last dump. An assertion, because after a failed run
    // the files read below may not be there.
    ASSERT_EQ(Run(script, "--seconds 2.6 --level 0 --layout-dir " + d + "/layouts"), 0) << Output();
    nlohmann::json start = Json("start.json");
    EXPECT_EQ(start["scene"], "Level");
    EXPECT_EQ(start["timeScale"], 0.0);
    EXPECT_EQ(Element(start, "Start/Title")["text"], "Level 1");
    nlohmann::json play = Element(start, "Start/Play");
    EXPECT_EQ(play["kind"], "button");
    EXPECT_EQ(play["text"], "Play");
    EXPECT_EQ(play["interactable"], true);
    // Play has no anchor and sits in the middle: (1080 - 400) / 2 = 340 and (1920 - 150) / 2 =
    // 885, on a screen of 1080 x 1920.
    EXPECT_EQ(play["rect"], nlohmann::json({340, 885, 400, 150}));
    // A hidden view is listed itself, as not visible, but its children are left out of the tree.
    EXPECT_EQ(Element(start, "Hud")["visible"], false);
    EXPECT_TRUE(Element(start, "Hud/Pause").is_null());

    nlohmann::json popup = Json("popup.json");
    EXPECT_EQ(popup["timeScale"], 0.0);
    ASSERT_EQ(popup["popups"].size(), 1u);
    EXPECT_EQ(popup["popups"][0]["name"], "ConfirmHome");
    EXPECT_EQ(popup["popups"][0]["template"], "ConfirmHomePopup");
    int buttons = 0;
    for (const auto& e : popup["elements"]) {
        // rfind with position 0 tests for a prefix. The path begins with the popup's name,
        // ConfirmHome, and not with its template's.
        if (e["path"].get<std::string>().rfind("ConfirmHome/", 0) == 0 && e["kind"] == "button") {
            EXPECT_EQ(e["reachable"], true) << e.dump();
            ++buttons;
        }
    }
    // Makes sure that the loop really checked a button; a popup with none would otherwise pass.
    EXPECT_GE(buttons, 1);
    // What lies under the popup's backdrop cannot be reached.
    EXPECT_EQ(Element(popup, "Paused/Home")["reachable"], false);

    nlohmann::json back = Json("back.json");
    EXPECT_TRUE(back["popups"].empty());  // the back button closed it
    EXPECT_EQ(Element(back, "Paused/Home")["reachable"], true);
}

TEST_F(Program, ClickingWhatIsNotThereFailsTheRun) {
    // No element has this path, so the click fails the run with exit code 1 and the path is named
    // in the output.
    EXPECT_EQ(Run("at 0.6 click MainMenu/NoSuchButton\n", "--seconds 2 --level 0"), 1);
    EXPECT_NE(Output().find("click: there is no element 'MainMenu/NoSuchButton'"),
              std::string::npos)
        << Output();
    std::filesystem::create_directories(data_ / "layouts");
    std::ofstream(data_ / "layouts" / "Level.json") << SMALL_LEVEL;
    // Here the element is in the layout, but its view stays hidden until LevelStart is sent. The
    // run fails too, with a message that tells this case from a wrong path.
    EXPECT_EQ(Run("at 0.6 click Hud/Pause\n",
                  "--seconds 2 --level 0 --layout-dir " + data_.string() + "/layouts"),
              1);
    EXPECT_NE(Output().find("click: 'Hud/Pause' is not visible"), std::string::npos) << Output();
}
#endif

}  // namespace
}  // namespace pigmora::test
