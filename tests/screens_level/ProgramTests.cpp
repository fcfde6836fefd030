// The level screens in the game itself, run headless by its executable on an empty data
// folder and driven through its UI by a script: a story level from its start screen through
// the hint, play and pause to its loss by time, with the result shared through the share
// sheet; and a special-mode run to its result screen. The UI tree the run writes at each step
// shows what the player sees.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/GameProcess.h"

#ifdef PIGMORA_EXE
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class Program : public testsupport::GameProcessTest {
  protected:
    Program() : GameProcessTest("pigmora-level-screens-") {}

    int Run(const std::string& script, std::vector<std::string> args) {
        std::ofstream(root_ / "script.txt") << script;
        args.insert(args.begin(), {PIGMORA_EXE, "--headless", "--data-dir", Data().string(),
                                   "--script", (root_ / "script.txt").string()});
        return Spawn("out", std::move(args));
    }
    fs::path Data() const { return root_ / "data"; }
    std::string Dump(const std::string& name) const { return (root_ / name).string(); }
    std::string Output() const { return Log("out"); }
    static json Tree(const std::string& path) {
        std::ifstream in(path);
        EXPECT_TRUE(in.good()) << path << " was not written";
        return in.good() ? json::parse(in) : json::object();
    }
    static std::string View(const json& tree, const std::string& name) {
        for (const auto& v : tree.value("views", json::array())) {
            if (v.value("name", "") == name) {
                return v.value("state", "");
            }
        }
        return "<no view " + name + ">";
    }
    static json Element(const json& tree, const std::string& path) {
        for (const auto& e : tree.value("elements", json::array())) {
            if (e.value("path", "") == path) {
                return e;
            }
        }
        return json::object();
    }
    static std::string Text(const json& tree, const std::string& path) {
        return Element(tree, path).value("text", "<no " + path + ">");
    }
    static bool Visible(const json& tree, const std::string& path) {
        return Element(tree, path).value("visible", false);
    }
    // The texts of the elements PREFIX/ROW+SUFFIX, one per row below PREFIX, in order.
    static std::vector<std::string> Texts(const json& tree, const std::string& prefix,
                                          const std::string& suffix) {
        std::vector<std::string> out;
        for (const auto& e : tree.value("elements", json::array())) {
            const std::string path = e.value("path", "");
            if (path.size() > prefix.size() + suffix.size() && path.rfind(prefix, 0) == 0 &&
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                path.find('/', prefix.size() + 1) == path.size() - suffix.size()) {
                out.push_back(e.value("text", ""));
            }
        }
        return out;
    }
};

TEST_F(Program, AStoryLevelFromItsStartScreenToItsSharedLoss) {
    const std::string script = "at 1.0 ui " + Dump("start.json") +
                               "\n"
                               "at 1.1 click StartView/Panel/HintButton\n"
                               "at 1.3 ui " +
                               Dump("hint.json") +
                               "\n"
                               "at 1.5 click StartView/Panel/PlayButton\n"
                               "at 3.0 ui " +
                               Dump("hud.json") +
                               "\n"
                               "at 3.1 click HUD/PauseButton\n"
                               "at 3.5 ui " +
                               Dump("pause.json") +
                               "\n"
                               "at 3.6 click PauseView/Panel/ResumeButton\n"
                               "at 125.0 ui " +
                               Dump("lose.json") +
                               "\n"
                               "at 125.1 click LoseView/Panel/ShareButton\n"
                               "at 127.0 quit\n";
    // Story level 18 asks for four Power Blocks of each primary: no input wins nothing.
    ASSERT_EQ(Run(script, {"--level", "17", "--seconds", "130"}), 0) << Output();

    json start = Tree(Dump("start.json"));
    EXPECT_EQ(start.value("timeScale", -1.0), 0.0);
    EXPECT_EQ(View(start, "StartView"), "shown");
    EXPECT_EQ(Text(start, "StartView/Panel/Title"), "Level 18");
    EXPECT_EQ(Texts(start, "StartView/Panel/WinConditions", "/Goal"),
              (std::vector<std::string>{"Clear 4 Power Blocks", "Clear 4 Power Blocks",
                                        "Clear 4 Power Blocks"}));
    EXPECT_EQ(Text(start, "StartView/Panel/WinConditions/StartStarsRow/TwoStars/Time"),
              "90 seconds");
    EXPECT_EQ(Text(start, "StartView/Panel/WinConditions/StartStarsRow/ThreeStars/Time"),
              "60 seconds");
    EXPECT_FALSE(Visible(start, "StartView/Panel/Hint"));
    EXPECT_TRUE(Visible(start, "StartView/Panel/HintButton"));
    json hint = Tree(Dump("hint.json"));
    EXPECT_TRUE(Visible(hint, "StartView/Panel/Hint"));
    EXPECT_EQ(Text(hint, "StartView/Panel/Hint"),
              "Using a yellow powered block clears blocks along the diagonals. You create a "
              "powered block by shooting a block out of a sucker into a block of the same color.");

    json hud = Tree(Dump("hud.json"));
    EXPECT_EQ(hud.value("timeScale", -1.0), 1.0);
    EXPECT_EQ(View(hud, "HUD"), "shown");
    EXPECT_EQ(Text(hud, "HUD/Bar/LevelName"), "18");
    EXPECT_EQ(Text(hud, "HUD/Bar/Time"), "118");
    EXPECT_EQ(Texts(hud, "HUD/Bar/WinConditions", "/Count"),
              (std::vector<std::string>{"0/4", "0/4", "0/4"}));
    json pause = Tree(Dump("pause.json"));
    EXPECT_EQ(pause.value("timeScale", -1.0), 0.0);
    EXPECT_EQ(View(pause, "PauseView"), "shown");

    json lose = Tree(Dump("lose.json"));
    EXPECT_EQ(View(lose, "LoseView"), "shown");
    EXPECT_EQ(Text(lose, "LoseView/Panel/Title"), "Level failed");
    EXPECT_EQ(Text(lose, "LoseView/Panel/Reason"), "You ran out of time");
    EXPECT_EQ(Text(lose, "LoseView/Panel/Gold/Amount"), "1");

    // The screenshot was written into the data folder, its path logged, shared, and deleted.
    const std::string out = Output();
    const std::string saved = "Score screenshot saved: " + Data().string() + "/Pigmora_screenshot_";
    EXPECT_NE(out.find(saved), std::string::npos) << out;
    EXPECT_NE(out.find("Score screenshot deleted: " + Data().string() + "/Pigmora_screenshot_"),
              std::string::npos);
    size_t shared = 0;
    for (const auto& e : fs::directory_iterator(Data() / "shared")) {
        shared += e.path().extension() == ".png" ? 1 : 0;
    }
    EXPECT_EQ(shared, 1u);
    for (const auto& e : fs::directory_iterator(Data())) {
        EXPECT_NE(e.path().filename().string().rfind("Pigmora_screenshot_", 0), 0u) << e.path();
    }
}

// Without the online services the game says so once and runs on its built-in values.
TEST_F(Program, WithoutTheOnlineServicesTheMenuRunsOnItsDefaults) {
    const std::string notice = "Could not resolve all service dependencies";
    for (bool offline : {false, true}) {
        ASSERT_EQ(Run("at 3.0 ui " + Dump("menu.json") + "\nat 3.1 quit\n",
                      offline ? std::vector<std::string>{"--services-offline"}
                              : std::vector<std::string>{}),
                  0)
            << Output();
        EXPECT_EQ(Output().find(notice) != std::string::npos, offline) << Output();
        EXPECT_EQ(View(Tree(Dump("menu.json")), "MainMenu"), "shown") << offline;
    }
}

TEST_F(Program, ATimeAttackRunEndsOnItsResultScreen) {
    const std::string script =
        "at 1.0 click StartView/Panel/PlayButton\n"
        "at 124.0 ui " +
        Dump("result.json") + "\nat 124.5 quit\n";
    ASSERT_EQ(Run(script, {"--mode", "TimeAttack", "SIX", "--seconds", "130"}), 0) << Output();
    json result = Tree(Dump("result.json"));
    EXPECT_EQ(View(result, "LeaderboardView"), "shown");
    EXPECT_EQ(Text(result, "LeaderboardView/Panel/Title"), "Time Attack");
    EXPECT_FALSE(Visible(result, "LeaderboardView/Panel/TimeGroup"));
    // The game signed in at start (the local services answer yes), so the result was posted.
    EXPECT_TRUE(Visible(result, "LeaderboardView/Panel/LeaderboardUpdated"));
    // Special-mode results are paid as wins, twice the story rate: at least 4 gold.
    EXPECT_GE(std::stoi(Text(result, "LeaderboardView/Panel/Gold/Amount")), 4);
    EXPECT_EQ(Text(result, "LeaderboardView/Panel/ModesButton"), "Modes");
}

}  // namespace
#endif
