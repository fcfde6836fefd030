#pragma once
// The only way game code reads remote configuration, and the game's door to the online
// services: whether they are available, and the SDK stand-ins they run on.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Engine.h"

namespace sdk {
struct Sdk;
class Analytics;
class CloudStorage;
class CrashReporter;
class GameServices;
}  // namespace sdk

namespace pigmora {

class RemoteConfigManager;

class ServicesManager {
  public:
    // App versions past this are testers' builds (the analytics user property "tester").
    static constexpr int32_t TEST_VERSION_CODES = 9999;

    // Remote configuration; before the services are available every key answers its default.
    static int64_t GetLong(std::string_view key);
    static double GetDouble(std::string_view key);
    static std::string GetString(std::string_view key);
    // A text key holding whole numbers separated by commas ("0,9,10"). A list that does not
    // read as such is logged and the default's list is answered.
    static std::vector<int64_t> GetIntList(std::string_view key);

    // Remote values fetched so far take effect now (the menu, a level start, the store).
    static void ActivateConfig();
    // A fetch has finished (successfully or not).
    static bool HasSeverConfig();
    static RemoteConfigManager& RemoteConfig();

    // The services are ready (their dependency check succeeded); false at start.
    static bool Available() { return available.load(); }
    // Asks the services to check their dependencies; once they are usable the services are
    // available and the remote-configuration fetch starts. A check already running is not
    // asked again.
    static void CheckInit();

    // The SDK stand-ins the game talks to; none until the app (or a test) installs them.
    static void SetSdk(sdk::Sdk* sdk);
    static sdk::Sdk* Sdk() { return installed; }
    static sdk::CloudStorage* Storage();
    static sdk::Analytics* AnalyticsService();
    static sdk::CrashReporter* Crashes();
    static sdk::GameServices* GameServicesService();

    // A failure the game goes on after: always to the debug log as an error, and to crash
    // reporting when the services are available.
    static void ReportError(std::string_view type, std::string_view message);

    // Back to the start of a run: not available, nothing fetched (tests).
    static void Reset();

  private:
    static std::atomic<bool> available;
    static bool checking;
    static sdk::Sdk* installed;
};

// Owns the SDK stand-ins for as long as the engine runs, and installs them for the game.
class ServicesModule : public engine::EngineModule {
  public:
    ~ServicesModule() override;
    void Install(std::unique_ptr<sdk::Sdk> sdk);
    sdk::Sdk* Get() const { return sdk_.get(); }

  private:
    std::unique_ptr<sdk::Sdk> sdk_;
};

}  // namespace pigmora
