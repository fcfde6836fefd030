#pragma once
// The game's executables run from a test as a player or a tester runs them: each test has a
// folder of its own for what the runs read and write, and each run's output and errors go to
// a log in that folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tests/support/ScratchFolder.h"
#include "tests/support/Spawn.h"

namespace testsupport {

// A test that runs the game. Its folder, below the system's temporary folder and named from
// `prefix`, the process and the test, starts with an empty data/ and out/; it is removed after
// a test that passed, and what a failed test's runs wrote stays for a look.
class GameProcessTest : public ::testing::Test {
  protected:
    explicit GameProcessTest(const std::string& prefix)
        : scratch_(prefix, ScratchFolder::KEEP_AFTER_FAILURE), root_(scratch_.Path()) {}

    void SetUp() override {
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "out");
    }

    // Runs a program, its output to NAME.log; answers its exit status.
    int Spawn(const std::string& name, std::vector<std::string> args) const {
        return SpawnAndWait(std::move(args), root_ / (name + ".log"));
    }
    // What the run NAME wrote to its output and errors.
    std::string Log(const std::string& name) const { return ReadAll(root_ / (name + ".log")); }
    // A file in out/, where runs are asked to write what a test reads.
    std::string Out(const std::string& name) const { return (root_ / "out" / name).string(); }
    static std::string ReadAll(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

  private:
    ScratchFolder scratch_;

  protected:
    const std::filesystem::path root_;
};

}  // namespace testsupport
