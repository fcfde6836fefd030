#pragma once
// The game's executables run from a test as a player or a tester runs them: each test has a
// folder of its own for what the runs read and write, and each run's output and errors go to
// a log in that folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

// Runs a program (args[0] its path) with its output and errors to `log`, and waits for it;
// answers its exit status, -1 when it did not start or did not exit by itself.
inline int SpawnAndWait(std::vector<std::string> args, const std::filesystem::path& log) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string logPath = log.string();
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A test that runs the game. Its folder, below the system's temporary folder and named from
// `prefix`, the process and the test, starts with an empty data/ and out/; it is removed after
// a test that passed, and what a failed test's runs wrote stays for a look.
class GameProcessTest : public ::testing::Test {
  protected:
    explicit GameProcessTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                (prefix_ + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "out");
    }
    void TearDown() override {
        if (!HasFailure()) {
            std::error_code ec;
            std::filesystem::remove_all(root_, ec);
        }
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

    std::filesystem::path root_;

  private:
    std::string prefix_;
};

}  // namespace testsupport
