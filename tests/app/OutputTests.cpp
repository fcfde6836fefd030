// Runs of the executable whose inputs are hostile or whose requested outputs cannot be written:
// options out of range and bad level files are usage errors (exit 2); an output the run was
// asked for that fails to be written fails the run (exit 1) and nothing but a regular file is
// ever replaced; a save whose name is taken by something else is set aside like an unreadable
// one; what killed writes left behind is cleared at the start.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/ScratchFolder.h"

#ifdef PIGMORA_EXE
namespace {

namespace fs = std::filesystem;

class Outputs : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(root_ / "data"); }
    int Run(const std::string& args, const std::string& script = "") {
        std::string cmd = std::string(PIGMORA_EXE) + " --headless --data-dir '" +
                          (root_ / "data").string() + "' " + args;
        if (!script.empty()) {
            std::ofstream(root_ / "script.txt") << script;
            cmd += " --script '" + (root_ / "script.txt").string() + "'";
        }
        cmd += " > '" + (root_ / "out.txt").string() + "' 2>&1";
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    std::string Output() const {
        std::ifstream in(root_ / "out.txt");
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::string Path(const std::string& name) const { return (root_ / name).string(); }
    static std::string Blocks(int count, int rows) {
        std::string list;
        for (int i = 0; i < count; ++i) {
            list += (i ? "," : "") + std::string(R"({"x": )") + std::to_string(i % 9) +
                    R"(, "y": )" + std::to_string((i / 9) % rows) + R"(, "color": "BLUE"})";
        }
        return "[" + list + "]";
    }
    void WriteLevel(const std::string& name, int blocks, int rows) const {
        std::ofstream(root_ / name)
            << R"({"validSpawnColors": ["BLUE", "RED"], "winLoseConditions": {"score": 100, )"
            << R"("startingBlocks": )" << Blocks(blocks, rows) << "}}";
    }
    testsupport::ScratchFolder scratch_{"pigmora-outputs-"};
    const fs::path root_ = scratch_.Path();
};

TEST_F(Outputs, OptionsOutOfRangeAreUsageErrors) {
    for (const char* args : {"--seconds -1", "--seconds 0", "--frame-time 1e-300", "--frame-time 2",
                             "--seconds 1e7"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Run(args), 2) << Output();
        EXPECT_NE(Output().find("must be"), std::string::npos) << Output();
    }
}

TEST_F(Outputs, AnOutputThatCannotBeWrittenFailsTheRun) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    fs::create_directories(root_ / "folder");
    struct Case {
        const char* what;
        std::string args;
        std::string script;
        const char* reported;
    };
    const Case cases[] = {
        {"an event log on a full device", "--seconds 0.5 --log-events /dev/full", "",
         "couldn't write the event log '/dev/full'"},
        {"a screenshot into a missing folder",
         "--seconds 0.5 --screenshot " + Path("missing/shot.png"), "", "shot.png"},
        {"a UI dump over a FIFO", "--seconds 1", "at 0.2 ui " + Path("fifo") + "\n",
         "is a FIFO, not a regular file; not replaced"},
        {"a field dump over a folder", "--seconds 1.5 --level 0",
         "at 0.5 uievent LevelStart\nat 1.2 field " + Path("folder") + "\n",
         "is a folder, not a regular file; not replaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.args, c.script), 1) << Output();
        EXPECT_NE(Output().find(c.reported), std::string::npos) << Output();
    }
    struct stat st {};
    ASSERT_EQ(::lstat(Path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(fs::is_directory(root_ / "folder"));
    EXPECT_TRUE(fs::is_empty(root_ / "folder"));
}

TEST_F(Outputs, HostileLevelFilesAreRefusedAndALevelWithinTheLimitsPlays) {
    WriteLevel("crowded.json", 20'000, 2'222);
    EXPECT_EQ(Run("--seconds 1 --level-file " + Path("crowded.json")), 2) << Output();
    EXPECT_NE(Output().find("winLoseConditions.startingBlocks"), std::string::npos) << Output();
    EXPECT_EQ(Run("--seconds 1 --level-file /dev/zero"), 2) << Output();
    EXPECT_NE(Output().find("larger than"), std::string::npos) << Output();

    // The most blocks a level may list, crowded into the twenty rows (bench/level measures its
    // first second): one takes each cell, the rest are left out, and the field starts full.
    WriteLevel("full.json", 2000, 20);
    ASSERT_EQ(Run("--seconds 1.5 --level-file " + Path("full.json"),
                  "at 0.5 field " + Path("start.json") +
                      "\nat 0.5 uievent LevelStart\nat 1.4 field " + Path("field.json") + "\n"),
              0)
        << Output();
    EXPECT_NE(Output().find("1820 starting blocks are on a cell an earlier one takes"),
              std::string::npos)
        << Output();
    std::ifstream start(Path("start.json"));
    ASSERT_TRUE(start.good());
    EXPECT_EQ(nlohmann::json::parse(start)["blocks"].size(), 180u);
    std::ifstream in(Path("field.json"));
    ASSERT_TRUE(in.good());
    auto field = nlohmann::json::parse(in);
    // One colour throughout: the first match walks a group of up to all of them.
    EXPECT_GT(field.value("score", 0), 0);
}

TEST_F(Outputs, ASaveNameTakenByAFifoIsSetAsideAndStaleTemporariesGo) {
    const fs::path data = root_ / "data";
    ASSERT_EQ(::mkfifo((data / "gameState.gd").c_str(), 0644), 0);
    std::ofstream(data / ".push.json.tmp999999999-0") << "half";
    std::ofstream(data / ".settings.json.tmp999999999-4") << "half";
    ASSERT_EQ(Run("--seconds 4"), 0) << Output();  // the progress is read once the boot is done
    EXPECT_NE(Output().find("is a FIFO, not a regular file"), std::string::npos) << Output();
    bool setAside = false;
    for (const auto& e : fs::directory_iterator(data)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("gameState.gd.bad-")) {
            setAside = fs::is_fifo(e.symlink_status());
        }
        EXPECT_EQ(name.find(".tmp999999999"), std::string::npos) << name;
    }
    EXPECT_TRUE(setAside);
    EXPECT_FALSE(fs::is_fifo(fs::symlink_status(data / "gameState.gd")));
}

}  // namespace
#endif
