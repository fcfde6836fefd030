// Starting a level by name, as `--level N` and `--mode TYPE LAYOUT` do: the game's own start,
// then the level select; and the whole `pigmora` program run headless with such a level, a
// script that sends "LevelStart" and the event log.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/catalogue/GameStart.h"
#include "game/catalogue/LevelFactory.h"
#include "tests/support/GameFixture.h"

namespace pigmora::test {
namespace {

// Tests the two ways into a level: direct calls to GameStart inside the test process, and the
// built executable run as a child process. The direct tests call RunMenuStart first, so that game
// state and economy exist, then start a level and check what it left in Globals and which UI
// events were sent. The program tests pass a command line to Run, which leaves the printed output
// and the event log in a directory of the test's own. Output and UiEvents read those files back,
// so they tell something only after Run. These tests are compiled only where PIGMORA_EXE gives the
// executable's path.
class GameStartTest : public GameTest {
  protected:
    // The game start makes the progress itself.
    GameStartTest() { newGameAtStart_ = false; }
    // No level is started and no progress made here, so each test calls RunMenuStart itself before
    // anything that reads the game state.
    void SetUp() override {
        GameTest::SetUp();
        StartEngine();
    }
    static std::vector<std::string> UiNames() { return UiEvents(); }
};

TEST_F(GameStartTest, AStoryLevelStartsThroughTheLevelSelectWhateverItsLock) {
    GameStart::RunMenuStart();
    ASSERT_NE(Globals::GameState(), nullptr);
    // A new economy has only the first group open; level 81's group is locked.
    ASSERT_FALSE(Globals::Economy().IsUnlockedForAccount("levelGroup9"));
    ASSERT_TRUE(GameStart::StartStoryLevel(81));
    EXPECT_EQ(Globals::currentLevel, LevelFactory::GetLevel(81));
    EXPECT_EQ(Globals::curLevelNum, 81);
    // The whole list is compared, so a second start event or one of the other kind would fail here
    // too.
    EXPECT_EQ(UiNames(), std::vector<std::string>{"StoryLevelStart"});
}

TEST_F(GameStartTest, TheMenuStartKeepsProgressAlreadyInMemory) {
    GameStart::RunMenuStart();
    // The 7 is a mark left by the test: a second start that put a new state in place would lose
    // it. The state is fetched again afterwards, so a replaced object would be noticed.
    Globals::GameState()->storyLevel = 7;
    GameStart::RunMenuStart();
    EXPECT_EQ(Globals::GameState()->storyLevel, 7);
}

TEST_F(GameStartTest, ASpecialModeStartsByTypeAndLayout) {
    GameStart::RunMenuStart();
    // Planted so that the check after the loop can tell whether a special mode writes the story
    // level number.
    Globals::curLevelNum = 12;
    struct Case {
        const char* type;
        const char* layout;
        const char* id;
    };
    // The id is the type followed directly by the layout, as in TimeAttack and THREE_L giving
    // TimeAttackTHREE_L. The starts follow each other with no reset between them, so each must
    // replace the current level.
    for (Case c : {Case{"Survivor", "SIX", "SurvivorSIX"},
                   Case{"TimeAttack", "THREE_L", "TimeAttackTHREE_L"},
                   Case{"TimeChallenge", "TWO", "TimeChallengeTWO"}}) {
        ASSERT_TRUE(GameStart::StartSpecialMode(c.type, c.layout)) << c.id;
        EXPECT_EQ(Globals::currentLevel->GetLevelStringId(), c.id);
    }
    EXPECT_EQ(Globals::curLevelNum, 12);  // only story levels set it
    EXPECT_EQ(UiNames(), std::vector<std::string>(3, "LeaderboardLevelStart"));
}

TEST_F(GameStartTest, UnknownLevelsAreClearErrors) {
    GameStart::RunMenuStart();
    struct Case {
        engine::Status status;
        const char* message;
    };
    // All four starts run while this list is being built, before the first check. The numbers 82
    // and -1 lie just outside the range 0 to 81 on either side.
    for (const Case& c : {
             Case{GameStart::StartStoryLevel(82),
                  "there is no story level 82 (the story has levels 0 to 81)"},
             Case{GameStart::StartStoryLevel(-1),
                  "there is no story level -1 (the story has levels 0 to 81)"},
             Case{GameStart::StartSpecialMode("Story", "SIX"),
                  "unknown special mode 'Story' (Survivor, TimeChallenge or TimeAttack)"},
             Case{GameStart::StartSpecialMode("Survivor", "NINE"),
                  "unknown layout 'NINE' (EIGHT, SIX, FOUR, THREE_L, THREE_R or TWO)"},
         }) {
        ASSERT_FALSE(c.status);
        EXPECT_EQ(c.status.GetError().message, c.message);
    }
    // A refused start leaves no trace: after four of them there is still no current level and no
    // start event.
    EXPECT_EQ(Globals::currentLevel, nullptr);
    EXPECT_TRUE(UiNames().empty());
}

// ---- the program ----

#ifdef PIGMORA_EXE
class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test processes running side by side out of each
        // other's files; removing the directory first clears what an earlier run may have left
        // under the same name.
        dir = std::filesystem::temp_directory_path() /
              ("pigmora-rules-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before Run hands it over.
        std::ofstream(dir / "start.txt") << "at 0.5 uievent LevelStart\n";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs pigmora headless with the arguments; answers its exit code.
    int Run(const std::string& args, double seconds) {
        // The paths are quoted for the shell, but the arguments are not, so that "--mode
        // TimeAttack TWO" splits into three words. Each run overwrites out.txt, which takes both
        // standard output and errors.
        std::string command =
            std::string(PIGMORA_EXE) + " --headless --data-dir '" + (dir / "data").string() +
            "' --script '" + (dir / "start.txt").string() + "' --log-events '" +
            (dir / "events.jsonl").string() + "' --seconds " + std::to_string(seconds) + " " +
            args + " > '" + (dir / "out.txt").string() + "' 2>&1";
        int status = std::system(command.c_str());
        // The value from system is a wait status, not an exit code. Anything but a normal exit
        // becomes -1, which matches neither the 0 nor the 2 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() const {
        std::ifstream in(dir / "out.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The UI events of the log, each with its message parsed when it has one.
    std::vector<std::pair<std::string, nlohmann::json>> UiEvents() const {
        std::vector<std::pair<std::string, nlohmann::json>> out;
        std::ifstream in(dir / "events.jsonl");
        // Each line of the log is one JSON object, and a message is JSON text inside a string,
        // hence the second parse. An event without a message gets a null value, and a missing log
        // gives an empty list.
        for (std::string text; std::getline(in, text);) {
            auto line = nlohmann::json::parse(text);
            if (line.value("kind", "") == "ui") {
                out.emplace_back(line.value("name", ""),
                                 line.contains("message")
                                     ? nlohmann::json::parse(line["message"].get<std::string>())
                                     : nlohmann::json());
            }
        }
        return out;
    }

    std::filesystem::path dir;
};

std::vector<std::string> Names(const std::vector<std::pair<std::string, nlohmann::json>>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        out.push_back(e.first);
    }
    return out;
}

TEST_F(Program, Level81IsWonAndLogsItsResult) {
    ASSERT_EQ(Run("--level 81", 14), 0) << Output();
    auto events = UiEvents();
    // This must be a fatal check, because the record is read from index 2 right after it.
    ASSERT_EQ(Names(events),
              (std::vector<std::string>{"StoryLevelStart", "LevelStart", "StoryLevelWon"}));
    const nlohmann::json& record = events[2].second;
    EXPECT_EQ(record["levelType"], "Story");
    EXPECT_EQ(record["levelNum"], 81);
    EXPECT_EQ(record["stars"], 2);
    EXPECT_EQ(record["highScore"], 144);
    EXPECT_EQ(record["suckerLayout"], "SIX");
    EXPECT_EQ(record["numAttempts"], 0);
    // The script starts play at 0.5 s, so a win at under 12 s of play comes before 12.5 s, well
    // inside the 14 s run.
    EXPECT_GT(record["timeUsed"].get<double>(), 10.0);
    EXPECT_LT(record["timeUsed"].get<double>(), 12.0);
}

TEST_F(Program, AStoryLevelRunsOutOfTime) {
    // Level 17 wants powered blocks, and nothing makes one without input; the stack of falling
    // blocks stays low (the default seed), so the 120 s run out.
    ASSERT_EQ(Run("--level 17", 122), 0) << Output();
    // Play starts at 0.5 s and the limit is 120 s, so the loss falls near 120.5 s, before the run
    // ends at 122 s.
    auto events = UiEvents();
    ASSERT_EQ(Names(events),
              (std::vector<std::string>{"StoryLevelStart", "LevelStart", "StoryLevelLost"}));
    const nlohmann::json& record = events[2].second;
    EXPECT_EQ(record["levelNum"], 17);
    EXPECT_EQ(record["stars"], 0);
    // Time advances in frame steps and may pass zero a little before the end is noticed, hence at
    // most 0 here and a tolerance below.
    EXPECT_LE(record["timeRemaining"].get<double>(), 0.0);
    EXPECT_NEAR(record["timeUsed"].get<double>(), 120.0, 0.05);
}

TEST_F(Program, ASpecialModeEndsOnTheLeaderboard) {
    ASSERT_EQ(Run("--mode TimeAttack TWO", 122), 0) << Output();
    auto events = UiEvents();
    ASSERT_EQ(Names(events),
              (std::vector<std::string>{"LeaderboardLevelStart", "LevelStart", "LeaderboardWon"}));
    // Running out of time ends a special mode with LeaderboardWon rather than a lost event, even
    // with no stars.
    const nlohmann::json& record = events[2].second;
    EXPECT_EQ(record["levelType"], "TimeAttack");
    EXPECT_EQ(record["suckerLayout"], "TWO");
    EXPECT_EQ(record["stars"], 0);
    EXPECT_LE(record["timeRemaining"].get<double>(), 0.0);
}

TEST_F(Program, AnUnknownLevelIsAnErrorWithExitCode2) {
    struct Case {
        const char* args;
        const char* message;
    };
    // The last case joins two options that would each be accepted alone; only the combination is
    // refused.
    for (Case c : {Case{"--level 82", "--level: there is no story level 82"},
                   Case{"--level two", "--level needs a story level number"},
                   Case{"--mode Survivor NINE", "--mode: unknown layout 'NINE'"},
                   Case{"--mode Story SIX", "--mode: unknown special mode 'Story'"},
                   Case{"--level 3 --mode Survivor SIX", "choose one of --level, --mode"}}) {
        EXPECT_EQ(Run(c.args, 1), 2) << c.args;
        // Only the start of each message is looked for, so the list of valid values that GameStart
        // adds in brackets is not repeated here.
        EXPECT_NE(Output().find(c.message), std::string::npos) << Output();
    }
}
#endif

}  // namespace
}  // namespace pigmora::test
