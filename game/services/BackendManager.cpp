/*
 * Brings the online services up and reacts to two UI events and to push messages. Initialize() may
 * run repeatedly: the service and listener steps are guarded by a check of whether they are
 * already done, while the asset hook and the constants run on each call. Push callbacks are posted
 * to the main thread before they reach the handlers. The handlers, Initialize() and Reset() share
 * one BackendState, which holds the hooks and what is needed to unhook the listeners.
 */
#include "game/services/BackendManager.h"

#include <memory>

#include "engine/io/Log.h"
#include "engine/io/Settings.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/MainThread.h"
#include "engine/scene/UIEvents.h"
#include "game/core/Constants.h"
#include "game/services/AdManager.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/services/RemoteConfigManager.h"
#include "game/services/ServicesManager.h"
#include "sdk/Completions.h"
#include "sdk/Sdk.h"

namespace pigmora {
namespace {

struct BackendState {
    // Reset() leaves the hooks installed.
    BackendManager::Hooks hooks;
    // The engine the listeners are hooked in; a new engine (a test) needs them again.
    std::weak_ptr<engine::MainThreadDispatcher> listenersIn;
    engine::UIListenerId maybeShowAd = 0;
    engine::UIListenerId showAnnouncement = 0;
    // This id is meaningful only together with pushService, the service that issued it.
    sdk::PushListenerId push = 0;
    sdk::PushMessaging* pushService = nullptr;
};

// Built on first use, so it does not depend on the initialization order of other statics.
BackendState& State() {
    static BackendState state;
    return state;
}

sdk::PushMessaging* Push() {
    sdk::Sdk* s = ServicesManager::Sdk();
    return s != nullptr ? s->push.get() : nullptr;
}

// Call only while ListenersAdded() is false; a second call in the same engine would hook
// everything twice and overwrite the ids needed for removal.
void AddListeners() {
    BackendState& s = State();
    s.listenersIn = engine::MainThread::Dispatcher();
    s.maybeShowAd = engine::UIEvents::AddListener("MaybeShowAd", &BackendManager::MaybeShowAd);
    s.showAnnouncement =
        engine::UIEvents::AddListener("ShowAnnouncement", &BackendManager::ShowAnnouncement);
    if (sdk::PushMessaging* push = Push()) {
        sdk::PushListener l;
        // Both arrive on the push service's thread: handed to the main thread first.
        l.onToken = [](const std::string& token) {
            // The token is captured by value because the posted function runs later, when the
            // reference may no longer be valid.
            sdk::Completions::Post([token] { BackendManager::OnTokenReceived(token); });
        };
        l.onMessage = [](const sdk::PushMessage& m) {
            sdk::Completions::Post([m] { BackendManager::OnMessageReceived(m); });
        };
        s.push = push->AddListener(std::move(l));
        s.pushService = push;
    }
}

}  // namespace

int32_t BackendManager::levelStarts = 0;
bool BackendManager::initialized = false;

// Replaces the whole set. A hook left empty is skipped where it would be called.
void BackendManager::SetHooks(Hooks hooks) {
    State().hooks = std::move(hooks);
}

bool BackendManager::ListenersAdded() {
    auto current = engine::MainThread::Dispatcher();
    // The test for a current dispatcher matters: with none running, an expired listenersIn would
    // also lock to null and the two would compare equal.
    return current && State().listenersIn.lock() == current;
}

void BackendManager::Initialize() {
    if (!AnalyticsLogger::LOGGING_ENABLED) {
        if (sdk::Analytics* analytics = ServicesManager::AnalyticsService()) {
            analytics->SetCollectionEnabled(false);
        }
    }
    if (!AdManager::IsInitialized()) {
        AdManager::Init();
    }
    if (!ServicesManager::Available()) {
        ServicesManager::CheckInit();
    }
    if (!PlayGamesConfiguration::IsInitialized()) {
        PlayGamesConfiguration::Initialize();
    }
    if (!ListenersAdded()) {
        AddListeners();
    }
    // Read after the steps above, so it reflects what they achieved by now. A later call computes
    // it again.
    initialized = AdManager::IsInitialized() && ServicesManager::Available() &&
                  PlayGamesConfiguration::IsInitialized();
    if (State().hooks.initializeAssets) {
        State().hooks.initializeAssets();
    }
    Constants::Init();
}

void BackendManager::OnTokenReceived(const std::string& token) {
    (void)token;  // the service knows its own token; only the topic is ours
    if (sdk::PushMessaging* push = Push()) {
        push->Subscribe(PUSH_TOPIC);
    }
}

void BackendManager::OnMessageReceived(const sdk::PushMessage& message) {
    engine::Debug::Log("Received a new message from: " + message.from);
    // Only the presence of the key counts; its value is not read.
    if (message.data.count(std::string(RemoteConfigManager::CONFIG_STATE)) > 0) {
        engine::Settings::SetInt(RemoteConfigManager::CONFIG_STATE, 1);
        engine::EventLog::Write("service", "settingsWrite",
                                {{"call", "settingsWrite"},
                                 {"status", "Success"},
                                 {"key", std::string(RemoteConfigManager::CONFIG_STATE)},
                                 {"value", 1}});
    }
}

void BackendManager::ShowAnnouncement(const engine::UIEvent&) {
    if (State().hooks.showAnnouncement) {
        State().hooks.showAnnouncement();
    }
}

void BackendManager::MaybeShowAd(const engine::UIEvent&) {
    // Counted before any early return, so starts with no ad loaded or no level chosen count too.
    ++levelStarts;
    if (!AdManager::IsInterstitialLoaded()) {
        return;
    }
    std::optional<LevelInfo> level;
    if (State().hooks.currentLevel) {
        level = State().hooks.currentLevel();
    }
    // No level chosen: nothing to show an ad before.
    if (!level) {
        return;
    }
    // With a minimum of 5, story level 4 stops here and level 5 goes on. Levels outside the story
    // skip this test.
    if (level->story && level->levelNum < ServicesManager::GetLong("minLevelForAds")) {
        return;
    }
    // The comparison is strict: with a setting of 2, the third start is the first that can show an
    // ad. The roll is drawn only once that holds, and a chance of 0 never passes.
    if (levelStarts > ServicesManager::GetLong("minLevelInSessionBeforeAd") &&
        AdManager::RandomValue() < ServicesManager::GetDouble("adChance")) {
        AdManager::ShowInterstitial();
    }
}

void BackendManager::Reset() {
    BackendState& s = State();
    // The ids belong to the engine they were hooked in, so they are removed only while that engine
    // is the running one. This must come before listenersIn is cleared.
    if (ListenersAdded()) {
        engine::UIEvents::RemoveListener(s.maybeShowAd);
        engine::UIEvents::RemoveListener(s.showAnnouncement);
    }
    // The stored pointer is compared with the current service before use, since the SDK it came
    // from may have been replaced.
    if (s.pushService != nullptr && s.pushService == Push()) {
        s.pushService->RemoveListener(s.push);
    }
    s.listenersIn.reset();
    s.pushService = nullptr;
    s.push = 0;
    levelStarts = 0;
    initialized = false;
}

}  // namespace pigmora
