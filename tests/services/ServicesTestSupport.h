#pragma once
// A headless engine that waits for worker results, a data folder of the test's own, and the
// SDK stand-ins installed as the game installs them, with remote configuration from a file
// the test writes and the simulated ad network set per placement.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/io/Settings.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/Script.h"
#include "game/core/MyEventSystem.h"
#include "game/services/AdManager.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/BackendManager.h"
#include "game/services/ServicesManager.h"
#include "sdk/Completions.h"
#include "sdk/Sdk.h"
#include "tests/support/FrameRunner.h"

namespace servicestest {

namespace fs = std::filesystem;
using namespace pigmora;

class ServicesTest : public ::testing::Test, protected testsupport::FrameRunner {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "pigmora-services-" + std::to_string(::getpid()) + "-" +
                           info->test_suite_name() + "-" + info->name();
        for (char& c : name) {
            c = c == '/' ? '_' : c;
        }
        dir = fs::temp_directory_path() / name;
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        engine::DataFolder::SetPath(dir / "data");
        engine::Settings::Reload();
        engine::Debug::SetMuted(true);
        engine::EventLog::SetCapture(true);
        engine::EventLog::ClearCaptured();
        StartEngine();
    }
    void TearDown() override {
        StopEngine();
        engine::EventLog::SetCapture(false);
        engine::EventLog::ClearCaptured();
        engine::Debug::SetMuted(false);
        AnalyticsLogger::LOGGING_ENABLED = true;
        fs::remove_all(dir);
    }

    void StartEngine() {
        engine = std::make_unique<engine::Engine>(
            engine::EngineConfig{.waitForWorkers = true, .seed = 3});
    }
    // The SDK and the services' state end with the engine, as at the end of a run.
    void StopEngine() {
        engine.reset();
        sdk::Completions::Clear();
        MyEventSystem::ClearAll();
        BackendManager::SetHooks({});
    }

    // Installs the stand-ins. `remote` (JSON of key → value) becomes the remote configuration;
    // `ads` holds the simulated network's placements (none: every placement fill 0).
    void Install(const std::string& remote = "{}",
                 std::map<std::string, sdk::SimulatedPlacement> ads = {},
                 sdk::ServicesSettings services = {}) {
        std::ofstream(dir / "remote.json") << remote;
        sdk::SdkConfig config;
        config.dataFolder = dir / "data";
        config.remoteConfig = (dir / "remote.json").string();
        config.services = std::move(services);
        sdk::SimulatedPlacement none;
        none.fillRate = 0;
        for (const char* p : {"interstitial", "reward", "slotReward"}) {
            config.ads.placements.emplace(p, ads.count(p) ? ads[p] : none);
        }
        config.ads.placementOf = [](std::string_view unit) -> std::string {
            if (unit == ServicesManager::GetString("androidInterstitialAdId")) {
                return "interstitial";
            }
            if (unit == ServicesManager::GetString("androidRewardVideoId")) {
                return "reward";
            }
            if (unit == ServicesManager::GetString("androidChallengeSlotVideoId")) {
                return "slotReward";
            }
            return {};
        };
        auto& module = engine->GetModule<ServicesModule>();
        module.Install(sdk::CreateLocalSdk(config));
        sdk::RegisterScriptActions(*module.Get());
    }
    sdk::Sdk& Sdk() { return *ServicesManager::Sdk(); }

    static sdk::SimulatedPlacement Filled(double loadDelay = 0.5, double showSeconds = 5) {
        sdk::SimulatedPlacement p;
        p.fillRate = 1;
        p.loadDelaySeconds = loadDelay;
        p.showSeconds = showSeconds;
        return p;
    }

    void Seconds(double seconds, double dt = 1.0 / 60) {
        const double end = engine->unscaledTime + seconds - 1e-9;
        while (engine->unscaledTime < end) {
            engine->RunFrame(dt);
        }
    }
    // Starts the services as a main-menu creation does and waits until remote values are
    // active.
    void StartAndActivate() {
        BackendManager::Initialize();
        ASSERT_TRUE(RunUntil([] { return ServicesManager::HasSeverConfig(); }));
        ServicesManager::ActivateConfig();
        BackendManager::Initialize();
    }

    // Captured event-log lines of one kind, as "name" or "name value-of-`field`".
    std::vector<std::string> Lines(std::string_view kind, const char* field = nullptr) const {
        std::vector<std::string> out;
        for (const auto& line : engine::EventLog::Captured()) {
            if (line.value("kind", "") != kind) {
                continue;
            }
            std::string text = line.value("name", "");
            if (field != nullptr && line.contains(field)) {
                text += " " + (line[field].is_string() ? line[field].get<std::string>()
                                                       : line[field].dump());
            }
            out.push_back(text);
        }
        return out;
    }
    // `ad` lines as "placement what".
    std::vector<std::string> AdLines() const {
        std::vector<std::string> out;
        for (const auto& line : engine::EventLog::Captured()) {
            if (line.value("kind", "") == "ad") {
                out.push_back(line.value("placement", "") + " " + line.value("what", ""));
            }
        }
        return out;
    }
    size_t Count(const std::vector<std::string>& lines, const std::string& text) const {
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
    }

    fs::path dir;
};

}  // namespace servicestest
