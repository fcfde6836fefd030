/*
 * Gives a test its own temp folder and engine, both built in SetUp and taken down in TearDown. The
 * data folder is pointed at the temp folder before the engine exists, and the engine goes before
 * the folder is deleted. Tests advance time through the FrameRunner base and may drop `engine`
 * themselves to see how code behaves without one.
 */
#pragma once
// Shared by the sdk tests: a fresh data folder, a headless engine that waits for workers (as
// headless runs do), and a local HTTP server on 127.0.0.1.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/MainThread.h"
#include "tests/support/FrameRunner.h"
#include "tests/support/LocalServer.h"

namespace sdktest {

namespace fs = std::filesystem;

class SdkTest : public ::testing::Test, protected testsupport::FrameRunner {
  protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, and the suite and test names keep tests within
        // one process apart.
        dir = fs::temp_directory_path() /
              ("pigmora-sdk-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left; a missing folder
        // is no error.
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::DataFolder::SetPath(dir);
        engine::Debug::SetMuted(true);
        engine::EngineConfig config;
        config.waitForWorkers = true;
        engine = std::make_unique<engine::Engine>(config);
    }
    void TearDown() override {
        // Resetting an already empty pointer does nothing, so a test may have destroyed the engine
        // earlier.
        engine.reset();
        engine::Debug::SetMuted(false);
        fs::remove_all(dir);
    }

    static void Write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        // A failed ASSERT returns from this helper only; the calling test is marked failed but
        // carries on.
        ASSERT_TRUE(engine::WriteFileAtomic(path, bytes).Ok());
    }
    static std::string Read(const fs::path& path) {
        auto r = engine::ReadFile(path);
        // The marker text makes a comparison against a missing file fail readably instead of
        // dereferencing an empty result.
        return r ? *r : std::string("<missing>");
    }

    fs::path dir;
};

using LocalServer = testsupport::LocalServer;

}  // namespace sdktest
