// Record and replay through the game itself: a recorded run played back gives the same event
// log; a damaged replay is refused with its line; a recording run that crashes leaves a crash
// report naming its replay.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/ScratchFolder.h"

#ifdef PIGMORA_EXE
namespace {

namespace fs = std::filesystem;

std::string FromBase64(const std::string& text) {
    static const std::string ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const size_t v = ALPHABET.find(c);
        if (v == std::string::npos) {
            break;  // the padding
        }
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

class Replay : public ::testing::Test {
  protected:
    int Game(const std::string& args) {
        const std::string cmd = std::string(PIGMORA_EXE) + " --headless " + args + " > '" +
                                (root / "out.txt").string() + "' 2>&1";
        const int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    std::string Read(const fs::path& p) const {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string P(const char* name) const { return "'" + (root / name).string() + "'"; }
    testsupport::ScratchFolder scratch{"pigmora-replay-"};
    const fs::path root = scratch.Path();
};

TEST_F(Replay, APlayedBackRunGivesTheSameEventLog) {
    std::ofstream(root / "script.txt") << "at 0.5 uievent LevelStart\n"
                                          "at 2 sucker 1 0.6\n"
                                          "at 3.5 sucker 3 0.2\n"
                                          "at 4 sucker 3 0.1\n"
                                          "at 5 field "
                                       << (root / "field.json").string() << "\n";
    ASSERT_EQ(
        Game("--seed 5 --level 5 --seconds 8 --data-dir " + P("data") + " --script " +
             P("script.txt") + " --record " + P("run.replay") + " --log-events " + P("a.jsonl")),
        0)
        << Read(root / "out.txt");
    fs::remove(root / "field.json");
    // In a folder of its own, with the recorded saves: the first run's folder has moved on.
    ASSERT_EQ(Game("--replay " + P("run.replay") + " --log-events " + P("b.jsonl")), 0)
        << Read(root / "out.txt");
    const std::string first = Read(root / "a.jsonl");
    EXPECT_GT(first.size(), 1000u);
    EXPECT_NE(first.find("\"suckingSound\""), std::string::npos);  // the presses reached a sucker
    EXPECT_EQ(first, Read(root / "b.jsonl"));
    EXPECT_TRUE(fs::exists(root / "field.json"));  // the recorded dump ran again
}

// The header keeps the saves the run started from, not the ones its start wrote: a new player's
// replay that found a progress file would skip the first start's draws and play another game.
TEST_F(Replay, ARecordingKeepsTheSavesTheRunStartedFrom) {
    auto header = [&](const char* replay) {
        std::ifstream in(root / replay);
        std::string line;
        std::getline(in, line);
        return nlohmann::json::parse(line, nullptr, false);
    };
    ASSERT_EQ(Game("--seed 2 --level 3 --seconds 1 --data-dir " + P("fresh") + " --record " +
                   P("fresh.replay")),
              0)
        << Read(root / "out.txt");
    ASSERT_TRUE(fs::exists(root / "fresh" / "gameState.gd"));  // the start wrote its progress
    EXPECT_EQ(header("fresh.replay")["files"], nlohmann::json::object());

    // A player with that progress: the header holds the file as it was before this run.
    fs::create_directories(root / "player");
    fs::copy_file(root / "fresh" / "gameState.gd", root / "player" / "gameState.gd");
    const std::string before = Read(root / "player" / "gameState.gd");
    ASSERT_EQ(Game("--seed 2 --level 3 --seconds 1 --data-dir " + P("player") + " --record " +
                   P("player.replay")),
              0)
        << Read(root / "out.txt");
    const auto files = header("player.replay")["files"];
    ASSERT_TRUE(files.contains("gameState.gd")) << files.dump();
    EXPECT_EQ(files.size(), 1u) << files.dump();
    EXPECT_EQ(FromBase64(files["gameState.gd"].get<std::string>()), before);
}

TEST_F(Replay, ADamagedReplayIsRefusedWithItsLine) {
    std::ofstream(root / "bad.replay") << R"({"replay":1,"seed":1,"args":["--level","2"]})"
                                       << "\n"
                                       << R"({"dt":0.016})"
                                       << "\n"
                                       << R"({"dt":"soon"})"
                                       << "\n"
                                       << R"({"dt":0.016})"
                                       << "\n";
    EXPECT_EQ(Game("--replay " + P("bad.replay")), 2);
    EXPECT_NE(Read(root / "out.txt").find("bad.replay:3: not a frame"), std::string::npos)
        << Read(root / "out.txt");
    std::ofstream(root / "path.replay")
        << R"({"replay":1,"seed":1,"args":[],"files":{"../escape":"AAAA"}})"
        << "\n";
    EXPECT_EQ(Game("--replay " + P("path.replay")), 2);
    EXPECT_FALSE(fs::exists(root / "escape"));
}

// The address sanitizer keeps fatal signals to itself, so the crash is tried on plain builds.
#ifndef __SANITIZE_ADDRESS__
TEST_F(Replay, ACrashWhileRecordingNamesTheReplay) {
    const std::string cmd = std::string(PIGMORA_EXE) +
                            " --headless --seed 2 --level 3 --seconds 600 " +
                            "--frame-time 0.05 --data-dir " + P("data") + " --record " +
                            P("crash.replay") + " > /dev/null 2>&1 & echo $! > " + P("pid");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Wait until it records frames, then bring it down as a crash would.
    for (int i = 0; i < 200 && Read(root / "crash.replay").size() < 2000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const pid_t pid = std::stoi(Read(root / "pid"));
    ASSERT_EQ(::kill(pid, SIGSEGV), 0);
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string crashes = Read(root / "data" / "crashes.jsonl");
    EXPECT_NE(crashes.find("\"replay\":\"" + (root / "crash.replay").string() + "\""),
              std::string::npos)
        << crashes;
}
#endif

#ifdef PIGMORA_DATA
// A designer's document built into a level-data file is what the game downloads and shows.
TEST_F(Replay, ABuiltLevelDataFileLoadsInTheGame) {
    const std::string tool = PIGMORA_DATA;
    ASSERT_EQ(std::system((tool + " levels export " + P("levels.json")).c_str()), 0);
    std::string doc = Read(root / "levels.json");
    const std::string first = "\"groupName\": \"Primary Colors\"";
    ASSERT_NE(doc.find(first), std::string::npos);
    doc.replace(doc.find(first), first.size(), "\"groupName\": \"Designer Trial\"");
    std::ofstream(root / "mine.json") << doc;
    fs::create_directories(root / "bucket");
    ASSERT_EQ(
        std::system(
            (tool + " levels build " + P("mine.json") + " " + P("bucket/designer.ld")).c_str()),
        0);
    std::ofstream(root / "config.json") << R"({"levelDataName": "designer.ld"})";
    std::ofstream(root / "script.txt")
        << "at 6 uievent GoToLevelSelect\nat 7 ui " << (root / "ui.json").string() << "\n";
    ASSERT_EQ(Game("--data-dir " + P("data") + " --bucket " + P("bucket") + " --remote-config " +
                   P("config.json") + " --seconds 7.5 --script " + P("script.txt")),
              0)
        << Read(root / "out.txt");
    const auto ui = nlohmann::json::parse(Read(root / "ui.json"), nullptr, false);
    std::string header;
    for (const auto& e : ui.value("elements", nlohmann::json::array())) {
        if (e.value("path", "") == "StoryLevelSelect/Page/Header") {
            header = e.value("text", "");
        }
    }
    EXPECT_EQ(header, "Designer Trial");
}
#endif

}  // namespace
#endif
