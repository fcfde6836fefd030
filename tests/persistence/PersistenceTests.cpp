// Persistence of the whole game: the executable run headless on one data folder again and
// again keeps its progress, a first start writes a new game, remote configuration brings a new
// level file from a bucket (and a bad one is refused), and the game's saving killed at random
// moments never leaves a save that does not read or lacks a result it had finished saving.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "game/catalogue/LevelDataFormat.h"
#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "game/core/MyEventSystem.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/progress/SaveFormat.h"
#include "game/ui/GameStatics.h"
#include "tests/support/TestDataFolder.h"

extern char** environ;

using namespace pigmora;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

class Persistence : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetGameStatics();
        fs::create_directories(Outside());
        std::ofstream(Outside() / "start.txt") << "at 0.5 uievent LevelStart\n";
    }
    void TearDown() override { ResetGameStatics(); }
    fs::path Data() const { return folder.Path(); }
    fs::path Outside() const { return folder.Beside(); }

    // Runs the game headless on the data folder for `seconds`; answers its exit code.
    int Run(const std::string& args, double seconds) {
        std::string command = std::string(PIGMORA_EXE) + " --headless --data-dir " + Quote(Data()) +
                              " --seconds " + std::to_string(seconds) + " " + args + " > " +
                              Quote(Outside() / "out.txt") + " 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A run in a level: the script sends "LevelStart" after half a second.
    int RunLevel(const std::string& level, double seconds, const std::string& more = "") {
        return Run(level + " --script " + Quote(Outside() / "start.txt") + " --log-events " +
                       Quote(Outside() / "events.jsonl") + " " + more,
                   seconds);
    }
    std::string Output() const { return ReadText(Outside() / "out.txt"); }
    std::vector<std::string> UiEvents() const {
        std::vector<std::string> names;
        std::ifstream in(Outside() / "events.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.value("kind", "") == "ui") {
                names.push_back(j.value("name", ""));
            }
        }
        return names;
    }
    std::shared_ptr<GameState> Saved() const {
        auto read = SaveFormat::ReadGameState(ReadBytes(Data() / "gameState.gd"));
        EXPECT_TRUE(read.Ok()) << (read ? "" : read.GetError().message);
        return read ? *read : nullptr;
    }
    std::vector<std::string> DataFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(Data())) {
            std::string name = e.path().filename().string();
            for (const char* ext : {".ld", ".rd", ".cd", ".download"}) {
                if (name.ends_with(ext)) {
                    out.push_back(name);
                }
            }
        }
        return out;
    }

    test::TestDataFolder folder;
    engine::Engine engine;
};

TEST_F(Persistence, AFirstStartWritesANewGameThatTheDataToolShows) {
    ASSERT_EQ(Run("", 6), 0) << Output();
    EXPECT_TRUE(fs::exists(Data() / "gameState.gd"));
    EXPECT_TRUE(DataFiles().empty());

    std::string command = std::string(PIGMORA_DATA) + " dump " + Quote(Data() / "gameState.gd") +
                          " > " + Quote(Outside() / "dump.json");
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto dump = nlohmann::json::parse(ReadText(Outside() / "dump.json"));
    const auto& root = dump["objects"][0];
    EXPECT_EQ(root["class"], "GameState");
    nlohmann::json members;
    for (const auto& m : root["members"]) {
        members[m["name"].get<std::string>()] = m["value"];
    }
    EXPECT_EQ(members["storyLevel"], 0);
    EXPECT_NEAR(members["curMusicVolume"].get<double>(), 0.4, 1e-6);
    EXPECT_NEAR(members["curGameVolume"].get<double>(), 0.4, 1e-6);
    EXPECT_EQ(members["savedLevelData"], "levelData.ld");
    EXPECT_EQ(members["rewardData"], "rewardData.rd");
    EXPECT_EQ(members["challengeData"], "challengeData.cd");
}

TEST_F(Persistence, ProgressIsKeptAcrossRuns) {
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(RunLevel("--level 5", 3), 0) << Output();  // started, never won, quit
    }
    ASSERT_EQ(Run("", 2), 0) << Output();  // and started once more
    auto saved = Saved();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->levelStats.size(), 1u);
    EXPECT_EQ(saved->levelStats.find(5)->second.numAttempts, 3);
    EXPECT_EQ(saved->levelStats.find(5)->second.stars, 0);
    EXPECT_EQ(saved->storyLevel, 0);

    // The furthest level reached is the one won: the story advances. (Level 81 is won with
    // no input at about 11 s.)
    saved->storyLevel = 81;
    WriteBytes(Data() / "gameState.gd", *SaveFormat::Write(*saved));
    ASSERT_EQ(RunLevel("--level 81", 14), 0) << Output();
    EXPECT_NE(std::find(UiEvents().begin(), UiEvents().end(), "StoryLevelWon"), UiEvents().end());
    saved = Saved();
    EXPECT_EQ(saved->storyLevel, 82);
    EXPECT_EQ(saved->levelStats.find(81)->second.stars, 2);
    EXPECT_EQ(saved->levelStats.find(5)->second.numAttempts, 3);
}

TEST_F(Persistence, RemoteConfigurationBringsANewStoryAndABadFileIsRefused) {
    // A story of five levels in the bucket, and a configuration naming it.
    LevelFactory::LoadLevels();
    LevelFactory::GroupList story;
    for (int n = 0; n < 5; ++n) {
        if (n % 3 == 0) {
            story.push_back(std::make_shared<LevelGroup>());
            story.back()->SetGroupName("Fetched " + std::to_string(n));
            story.back()->SetGroupId("levelGroup" + std::to_string(story.size() - 1));
        }
        story.back()->levels.push_back(LevelFactory::GetLevel(n));
    }
    WriteBytes(Outside() / "bucket" / "story2.ld", *LevelDataFormat::Write(story));
    WriteBytes(Outside() / "bucket" / "story3.ld", Bytes(4000, 0x42));
    std::ofstream(Outside() / "good.json") << R"({"levelDataName": "story2.ld"})";
    std::ofstream(Outside() / "bad.json") << R"({"levelDataName": "story3.ld"})";
    const std::string services = " --bucket " + Quote(Outside() / "bucket") + " --remote-config ";

    ASSERT_EQ(Run(services + Quote(Outside() / "good.json"), 6), 0) << Output();
    EXPECT_EQ(DataFiles(), std::vector<std::string>{"story2.ld"});
    EXPECT_EQ(Saved()->savedLevelData, "story2.ld");
    // The next start plays the new story.
    EXPECT_EQ(Run("--level 6", 1), 2);
    EXPECT_NE(Output().find("there is no story level 6 (the story has levels 0 to 4)"),
              std::string::npos)
        << Output();

    // A file that does not read is refused, and the story in use plays on.
    ASSERT_EQ(Run(services + Quote(Outside() / "bad.json"), 6), 0) << Output();
    EXPECT_NE(Output().find("Downloaded data file 'story3.ld' rejected"), std::string::npos)
        << Output();
    EXPECT_EQ(DataFiles(), std::vector<std::string>{"story2.ld"});
    EXPECT_EQ(Saved()->savedLevelData, "story2.ld");
    // A run that goes straight to a level runs the same start-up: it fetches, activates and
    // refuses the file too.
    ASSERT_EQ(RunLevel("--level 4", 3, services + Quote(Outside() / "bad.json")), 0) << Output();
    EXPECT_NE(Output().find("Downloaded data file 'story3.ld' rejected"), std::string::npos)
        << Output();
    EXPECT_NE(std::find(UiEvents().begin(), UiEvents().end(), "StoryLevelStart"), UiEvents().end());
    EXPECT_EQ(Saved()->levelStats.find(4)->second.numAttempts, 1);
}

// The save driver (the game's saving in a loop) is killed at random moments, many times over;
// every following start must read both saves, holding every result saved before the kill.
TEST_F(Persistence, KillingTheGameWhileItSavesLosesNothingItHadSaved) {
    constexpr int KILLS = 100;
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int64_t attempts = 0;  // as the last start read them
    int64_t gold = 100;
    int halfWritten = 0;  // temporary files of writes the kill cut short
    for (int kill = 0; kill < KILLS; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string data = Data().string();
        std::array<char*, 3> argv{const_cast<char*>(SAVE_DRIVER), data.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, SAVE_DRIVER, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);

        // Let it save a few rounds, then kill it somewhere inside the next ones.
        FILE* lines = ::fdopen(out[0], "r");
        int64_t ackedAttempts = attempts, ackedGold = gold;
        const int rounds = std::uniform_int_distribution<int>(0, 8)(random);
        char line[64];
        for (int i = 0; i < rounds && std::fgets(line, sizeof line, lines) != nullptr; ++i) {
            std::sscanf(line, "%ld %ld", &ackedAttempts, &ackedGold);
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        while (std::fgets(line, sizeof line, lines) != nullptr) {  // saved before it died
            std::sscanf(line, "%ld %ld", &ackedAttempts, &ackedGold);
        }
        std::fclose(lines);
        ASSERT_TRUE(WIFSIGNALED(status));

        for (const auto& e : fs::directory_iterator(Data())) {
            halfWritten += e.path().filename().string().find(".tmp") != std::string::npos;
        }
        // The next start: both files read, nothing set aside, nothing finished is missing. A
        // save under way when the kill came may have finished too.
        Globals::Reset();
        engine::LogCapture log;
        Globals::Load();
        int64_t readAttempts = 0;
        for (const auto& [num, stats] : Globals::GameState()->levelStats) {
            readAttempts += stats.numAttempts;
        }
        const int64_t readGold = Globals::Economy().GetGold();
        EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), 0u);
        EXPECT_TRUE(readAttempts == ackedAttempts || readAttempts == ackedAttempts + 1)
            << readAttempts << " attempts read, " << ackedAttempts << " saved";
        EXPECT_TRUE(readGold == ackedGold || readGold == ackedGold + 1)
            << readGold << " gold read, " << ackedGold << " saved";
        for (const auto& e : fs::directory_iterator(Data())) {
            EXPECT_EQ(e.path().filename().string().find(".bad-"), std::string::npos);
        }
        attempts = readAttempts;
        gold = readGold;
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_GT(attempts, KILLS);  // the runs did save, and each went on from the last
    // About a third of the kills land inside a write, so some always do.
    EXPECT_GT(halfWritten, 0);
    RecordProperty("killsInsideAWrite", halfWritten);
}

}  // namespace
