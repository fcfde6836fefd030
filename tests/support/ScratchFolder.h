#pragma once
// A folder of the running test's own below the system's temporary folder, named from a prefix,
// the process and the test, so that tests run side by side never share one. It is empty when
// made and removed when the test ends; with `KEEP_AFTER_FAILURE`, what a failed test wrote stays
// for a look.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class ScratchFolder {
  public:
    enum Keep { REMOVE_ALWAYS, KEEP_AFTER_FAILURE };

    // Made as the test's fixture is, while the test is the current one.
    explicit ScratchFolder(const std::string& prefix, Keep keep = REMOVE_ALWAYS) : keep_(keep) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ =
            std::filesystem::temp_directory_path() /
            (prefix + std::to_string(::getpid()) + "-" + (info != nullptr ? info->name() : "test"));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        if (keep_ == KEEP_AFTER_FAILURE && ::testing::Test::HasFailure()) {
            return;
        }
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

  private:
    Keep keep_;
    std::filesystem::path path_;
};

}  // namespace testsupport
