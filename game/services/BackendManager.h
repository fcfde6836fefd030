#pragma once
// The start of the online services, run by every main-menu creation until all of them are up:
//   1. analytics collection off when AnalyticsLogger::LOGGING_ENABLED is false;
//   2. advertising (AdManager::Init) unless it runs;
//   3. the services' dependency check (ServicesManager::CheckInit) unless they are available;
//   4. the game-services platform (PlayGamesConfiguration::Initialize) unless it runs;
//   5. once per engine: the UI events "MaybeShowAd" and "ShowAnnouncement", and the push
//      callbacks;
//   6. Initialized = advertising, services and game services all up at this moment (the
//      dependency check answers later, so the first call normally leaves it false);
//   7. the block asset tables and the colour table.
//
// Push messages serve one purpose: one whose data has "CONFIG_STATE" makes the next start
// fetch remote configuration past the cache.
//
// The services sit below the level catalogue and the screens, so what the start-up needs from
// them comes through Hooks, installed by the game.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine {
struct UIEvent;
}
namespace sdk {
struct PushMessage;
}

namespace pigmora {

class BackendManager {
  public:
    // The current level as the interstitial rules see it.
    struct LevelInfo {
        bool story = false;
        int32_t levelNum = 0;
    };
    struct Hooks {
        std::function<std::optional<LevelInfo>()> currentLevel;  // none: no level chosen
        std::function<void()> showAnnouncement;                  // the announcement popup
        std::function<void()> initializeAssets;                  // block assets and colours
    };
    static void SetHooks(Hooks hooks);

    static constexpr const char* PUSH_TOPIC = "PUSH_RC";

    static void Initialize();
    static bool Initialized() { return initialized; }
    // The listeners of step 5 are hooked in the running engine.
    static bool ListenersAdded();
    // "MaybeShowAd" events of this run.
    static int32_t levelStarts;

    static void OnTokenReceived(const std::string& token);
    static void OnMessageReceived(const sdk::PushMessage& message);
    static void ShowAnnouncement(const engine::UIEvent& event);
    // Each call is a level start. The interstitial shows when one is loaded, the level is not
    // a story level below "minLevelForAds", this run has had more than
    // "minLevelInSessionBeforeAd" level starts, and a roll comes under "adChance".
    static void MaybeShowAd(const engine::UIEvent& event);

    // Back to the start of a run (tests).
    static void Reset();

  private:
    static bool initialized;
};

}  // namespace pigmora
