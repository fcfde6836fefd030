// The whole game played as a new player plays it, by the game's executable run headless on an
// empty data folder: the menu's big play button goes straight into level 1's start screen,
// the level is won with the sucker beside its marked block, the win screen shows the stars and
// the gold earned, its levels button leads to the story selection with level 1's stars and
// level 2 open; started again, the game keeps the progress and the gold, and the big play
// button leads to the selection. Each step is checked in the UI tree the run writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/GameProcess.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class PlayThrough : public testsupport::GameProcessTest {
  protected:
    PlayThrough() : GameProcessTest("pigmora-playthrough-") {}

    // Runs the game headless with a script; answers its exit status.
    int Run(const std::string& name, const std::string& script) {
        fs::path file = root_ / (name + ".txt");
        std::ofstream(file) << script;
        return Spawn(name, {PIGMORA_EXE, "--headless", "--data-dir", (root_ / "data").string(),
                            "--script", file.string(), "--seconds", "60"});
    }

    // A UI tree the run wrote.
    static json Tree(const std::string& path) {
        std::ifstream in(path);
        EXPECT_TRUE(in.good()) << path << " was not written";
        return in.good() ? json::parse(in) : json::object();
    }
    static std::string ViewState(const json& tree, const std::string& view) {
        for (const auto& v : tree.value("views", json::array())) {
            if (v.value("name", "") == view) {
                return v.value("state", "");
            }
        }
        return "<no view " + view + ">";
    }
    static const json* Element(const json& tree, const std::string& path) {
        if (!tree.contains("elements")) {
            return nullptr;
        }
        for (const auto& e : tree["elements"]) {
            if (e.value("path", "") == path) {
                return &e;
            }
        }
        return nullptr;
    }
    static std::string Text(const json& tree, const std::string& path) {
        const json* e = Element(tree, path);
        return e != nullptr ? e->value("text", "") : "<no " + path + ">";
    }
    // The story selection's level buttons in the tree: label, can be pressed, pulses, and
    // the picture of its stars (empty while hidden).
    struct LevelButton {
        std::string label;
        bool interactable = false;
        bool pulsing = false;
        std::string stars;
    };
    static std::vector<LevelButton> LevelButtons(const json& tree) {
        std::vector<LevelButton> out;
        const std::string panel = "StoryLevelSelect/Page/LevelButtonPanel/";
        std::string button;
        for (const auto& e : tree.value("elements", json::array())) {
            const std::string path = e.value("path", "");
            if (path.rfind(panel + "Level", 0) == 0 &&
                path.find('/', panel.size()) == std::string::npos) {
                button = path;
                out.push_back({e.value("text", ""), e.value("interactable", false),
                               e.value("pulsing", false), ""});
            } else if (path == button + "/Stars/Image" && !out.empty() &&
                       e.value("visible", false)) {
                out.back().stars = e.value("sprite", "?");
            }
        }
        return out;
    }
};

TEST_F(PlayThrough, ANewPlayerWinsTheFirstLevelAndKeepsItAfterARestart) {
    // Level 1 waits on its start screen until Play. Its first block stops time at the
    // height of the suckers and the tutorial asks for a press on the right sucker, inside its
    // hole; from then on the sucker at the bottom right pulls each falling block over to the
    // marked block, and the third one matches.
    const std::string first = "at 3.4 ui " + Out("1-menu.json") + "\n" +
                              "at 3.5 click MainMenu/BigPlayButton\n"
                              "at 4.8 ui " +
                              Out("2-start.json") + "\n" +
                              "at 5.0 click StartView/Panel/PlayButton\n"
                              "at 5.5 ui " +
                              Out("3-play.json") + "\n" + "at 9.5 ui " + Out("3-tutorial.json") +
                              "\n" +
                              "at 9.6 touch 984 1316\n"
                              "at 10.33 sucker 5 1.2\n"
                              "at 12.30 sucker 5 1.2\n"
                              "at 14.27 sucker 5 1.2\n"
                              "at 16.24 sucker 5 1.2\n"
                              "at 18.21 sucker 5 1.2\n"
                              "at 20.8 ui " +
                              Out("4-win.json") + "\n" +
                              "at 20.9 click WinView/Panel/LevelsButton\n"
                              "at 22.3 ui " +
                              Out("5-select.json") + "\n" + "at 22.5 quit\n";
    ASSERT_EQ(Run("first", first), 0);

    json menu = Tree(Out("1-menu.json"));
    EXPECT_EQ(ViewState(menu, "MainMenu"), "shown");
    EXPECT_EQ(Text(menu, "MainMenu/BigPlayButton"), "Play");
    EXPECT_EQ(Text(menu, "Canvas/TopBar/Gold/GoldAmount"), "100");

    // A new player is taken straight to level 1, whose goal the start screen gives.
    json start = Tree(Out("2-start.json"));
    EXPECT_EQ(start.value("scene", ""), "Level");
    EXPECT_EQ(ViewState(start, "StartView"), "shown");
    EXPECT_EQ(Text(start, "StartView/Panel/Title"), "Level 1");
    EXPECT_EQ(Text(start, "StartView/Panel/Hint"),
              "Match the initial blue block to win. Matches are made by having three blocks of "
              "the same color touching.");
    EXPECT_EQ(ViewState(Tree(Out("3-play.json")), "HUD"), "shown");
    json tutorial = Tree(Out("3-tutorial.json"));
    EXPECT_EQ(tutorial.value("tutorial", json::object()).value("text", ""),
              "Press a sucker to pull blocks towards it.");

    json win = Tree(Out("4-win.json"));
    EXPECT_EQ(ViewState(win, "WinView"), "shown");
    EXPECT_EQ(Text(win, "WinView/Panel/Title"), "Level complete!");
    EXPECT_EQ(Text(win, "WinView/Panel/Gold/Amount"), "2");

    auto expectSelection = [](const json& select) {
        EXPECT_EQ(select.value("scene", ""), "MainMenu");
        EXPECT_EQ(ViewState(select, "StoryLevelSelect"), "shown");
        EXPECT_EQ(Text(select, "StoryLevelSelect/Page/Header"), "Primary Colors");
        EXPECT_EQ(Text(select, "Canvas/TopBar/Gold/GoldAmount"), "102");
        auto buttons = LevelButtons(select);
        ASSERT_EQ(buttons.size(), 9u);
        for (size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE("button " + buttons[i].label);
            EXPECT_EQ(buttons[i].label, std::to_string(i + 1));
            EXPECT_EQ(buttons[i].interactable, i <= 1);
            // Level 1 was won with two stars; level 2 has no result yet.
            EXPECT_EQ(buttons[i].stars, i == 0 ? "Stars_2" : i == 1 ? "Stars_0" : "");
            EXPECT_EQ(buttons[i].pulsing, i == 1);
        }
    };
    {
        SCOPED_TRACE("after the win");
        expectSelection(Tree(Out("5-select.json")));
    }

    // Started again on the same folder: the big play button now leads to the selection.
    const std::string second = "at 3.4 ui " + Out("6-menu.json") + "\n" +
                               "at 3.5 click MainMenu/BigPlayButton\n"
                               "at 4.5 ui " +
                               Out("7-select.json") + "\n" + "at 4.6 quit\n";
    ASSERT_EQ(Run("second", second), 0);
    EXPECT_EQ(Text(Tree(Out("6-menu.json")), "Canvas/TopBar/Gold/GoldAmount"), "102");
    {
        SCOPED_TRACE("after a restart");
        expectSelection(Tree(Out("7-select.json")));
    }
}

}  // namespace
