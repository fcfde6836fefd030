#pragma once
// The gameplay event bus: one static multicast list per event, each with a Trigger... raise
// operation. Every raise is written to the event log (kind "bus"), listened to or not.
//
// Lists are never changed in place: subscribing and unsubscribing build a new list and swap it
// in with a compare-and-swap retry loop, so they are safe from any thread, and a raise calls the
// snapshot it read first (a handler that unsubscribes during a raise is still called in it).

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/core/Callback.h"
#include "game/core/PowerUps.h"

namespace engine {
class GameObject;
}

namespace pigmora {

class WinLoseConditions;

template <typename... Args>
class Event {
  public:
    using Handler = Callback<Args...>;
    using List = std::vector<Handler>;

    explicit Event(const char* name) : name_(name) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    const char* Name() const { return name_; }

    // Appends the pair; the same pair may be subscribed twice and is then called twice.
    void Subscribe(Handler handler) {
        Replace([&](const List* old) {
            auto next = std::make_shared<List>(old != nullptr ? *old : List{});
            next->push_back(handler);
            return next;
        });
    }
    // Removes the last occurrence of an equal pair; nothing if there is none.
    void Unsubscribe(Handler handler) {
        Replace([&](const List* old) -> std::shared_ptr<const List> {
            if (old == nullptr) {
                return nullptr;
            }
            for (size_t i = old->size(); i-- > 0;) {
                if ((*old)[i] == handler) {
                    auto next = std::make_shared<List>(*old);
                    next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                    return next;
                }
            }
            return nullptr;  // not there: keep the list
        });
    }
    size_t Count() const {
        auto snapshot = list_.load();
        return snapshot ? snapshot->size() : 0;
    }
    // Calls every handler of the current snapshot, in subscription order.
    void Raise(Args... args) const {
        auto snapshot = list_.load();
        if (!snapshot) {
            return;
        }
        for (const Handler& h : *snapshot) {
            h(args...);
        }
    }
    // Drops every subscriber (tests).
    void Clear() { list_.store(nullptr); }

  private:
    // `make` answers the new list, or null to leave the list as it is.
    template <typename Make>
    void Replace(Make make) {
        std::shared_ptr<const List> old = list_.load();
        while (true) {
            std::shared_ptr<const List> next = make(old.get());
            if (!next && old) {
                return;
            }
            if (list_.compare_exchange_weak(old, next)) {
                return;
            }
        }
    }

    const char* name_;
    std::atomic<std::shared_ptr<const List>> list_;
};

// Callback types of the events.
using MatchAction = Callback<engine::GameObject*>;
using PowerupAction = Callback<engine::GameObject*>;
using ScoreAction = Callback<int>;
using IncrementalPointsAction = Callback<int>;
using TimeChangeAction = Callback<int>;
using StateChangedAction = Callback<WinLoseConditions&>;
using LoseHeight = Callback<>;
using AddTime = Callback<int>;
using SetMusicVolume = Callback<float>;
using SetGameVolume = Callback<float>;
using LevelPowerUp = Callback<PowerUps::ID>;
using SuckerFull = Callback<engine::GameObject*>;
using PowerulCreated = Callback<>;
using GraphicsChanged = Callback<>;
using ConfigLoaded = Callback<>;

class MyEventSystem {
  public:
    static inline Event<engine::GameObject*> OnUsed{"OnUsed"};
    static inline Event<engine::GameObject*> OnPowerup{"OnPowerup"};
    static inline Event<int> OnScore{"OnScore"};
    static inline Event<int> OnIncrementalPoints{"OnIncrementalPoints"};
    static inline Event<int> OnTimeChange{"OnTimeChange"};
    static inline Event<WinLoseConditions&> OnStateChanged{"OnStateChanged"};
    static inline Event<> OnLoseHeight{"OnLoseHeight"};
    static inline Event<int> OnAddTime{"OnAddTime"};
    static inline Event<float> OnSetMusicVolume{"OnSetMusicVolume"};
    static inline Event<float> OnSetGameVolume{"OnSetGameVolume"};
    static inline Event<PowerUps::ID> OnLevelPowerUp{"OnLevelPowerUp"};
    // OnSuckerFull and OnPowerupCreated are raised but offer no subscription.
    static inline Event<> OnGraphicsChanged{"OnGraphicsChanged"};
    static inline Event<> OnConfigLoaded{"OnConfigLoaded"};

    static void TriggerUsed(engine::GameObject* block);
    static void TriggerPowerup(engine::GameObject* block);
    static void TriggerScore(int score);
    static void TriggerIncrementalPoints(int points);
    static void TriggerTimeChange(int seconds);
    static void TriggerStateChanged(WinLoseConditions& state);
    static void TriggerLoseHeight();
    static void TriggerAddTime(int seconds);
    static void TriggerSetMusicVolume(float volume);
    static void TriggerSetGameVolume(float volume);
    static void TriggerLevelPowerUp(PowerUps::ID id);
    static void TriggerSuckerFull(engine::GameObject* sucker);
    static void TriggerPowerupCreated();
    static void TriggerGraphicsChanged();
    static void TriggerConfigLoaded();

    // How the event log describes the object and state arguments (the play field installs
    // descriptions that name a block's colour and position, a sucker's index). Without one, an
    // object is described by its name and world position.
    using ObjectDescriber = std::function<nlohmann::json(const engine::GameObject*)>;
    using StateDescriber = std::function<nlohmann::json(const WinLoseConditions&)>;
    static void SetObjectDescriber(ObjectDescriber describer);
    static void SetStateDescriber(StateDescriber describer);

    // Drops every subscriber of every event (tests).
    static void ClearAll();
};

}  // namespace pigmora
