#pragma once
// A data folder of the running test's own: empty when the test starts, removed when it ends,
// so that no test sees another's saves and none touches the player's.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/io/Files.h"

namespace pigmora::test {

class TestDataFolder {
  public:
    TestDataFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            "pigmora-" + std::to_string(::getpid()) + "-" +
            (info != nullptr ? std::string(info->test_suite_name()) + "-" + info->name()
                             : std::string("test"));
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::remove_all(Beside());
        std::filesystem::create_directories(path_);
        engine::DataFolder::SetPath(path_);
    }
    ~TestDataFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::remove_all(Beside(), ec);
    }
    TestDataFolder(const TestDataFolder&) = delete;
    TestDataFolder& operator=(const TestDataFolder&) = delete;

    // Empties the folder (a new device).
    void Clear() const {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }

    const std::filesystem::path& Path() const { return path_; }
    // A folder of the test's own outside the data folder (a bucket, a configuration source).
    std::filesystem::path Beside() const { return path_.string() + "-outside"; }
    std::filesystem::path File(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace pigmora::test
