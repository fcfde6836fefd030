/*
 * Delivers gameplay events in two steps: a trigger writes an entry to the event log, then calls
 * the event's handlers synchronously on the caller's thread. The log step is skipped when logging
 * is off, but the handlers run either way. Objects and the win/lose state are turned into JSON by
 * replaceable describer functions, which all raises share and which affect only the log.
 */
#include "game/core/MyEventSystem.h"

#include <cmath>

#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"

namespace pigmora {
namespace {

// Built on first use, so a describer can be installed even while other statics are still being
// initialised.
MyEventSystem::ObjectDescriber& ObjectDescription() {
    static MyEventSystem::ObjectDescriber describer;
    return describer;
}
MyEventSystem::StateDescriber& StateDescription() {
    static MyEventSystem::StateDescriber describer;
    return describer;
}

// Widened to double before rounding so the log shows short decimals: 0.1f is about 0.100000001 as
// a double and comes out as 0.1.
double Round4(float v) {
    return std::round(static_cast<double>(v) * 1e4) / 1e4;
}

nlohmann::json Describe(const engine::GameObject* object) {
    // Checked before the describer is called, so an installed describer never receives null.
    if (object == nullptr) {
        return nullptr;
    }
    if (ObjectDescription()) {
        return ObjectDescription()(object);
    }
    engine::Vector3 p = object->Position();
    return {{"object", object->Name()}, {"x", Round4(p.x)}, {"y", Round4(p.y)}};
}

void Log(const char* name, nlohmann::json values = nlohmann::json::object()) {
    engine::EventLog::Write("bus", name, values);
}

// Logging first, so that what the handlers raise in turn follows in the log.
void LogObject(const char* name, const engine::GameObject* object) {
    if (engine::EventLog::Enabled()) {
        nlohmann::json values = Describe(object);
        // Null, or any other non-object result of a describer, is wrapped so the entry still has
        // named fields: a null block logs as {"object": null}.
        Log(name, values.is_object() ? values : nlohmann::json{{"object", values}});
    }
}
template <typename T>
void LogValue(const char* name, T value) {
    if (engine::EventLog::Enabled()) {
        Log(name, {{"value", value}});
    }
}
void LogNone(const char* name) {
    if (engine::EventLog::Enabled()) {
        Log(name);
    }
}

}  // namespace

void MyEventSystem::TriggerUsed(engine::GameObject* block) {
    LogObject(OnUsed.Name(), block);
    OnUsed.Raise(block);
}
// For a counted powered block, CubeScript::SetUsed raises this at once, while TriggerUsed follows
// a frame later from its coroutine.
void MyEventSystem::TriggerPowerup(engine::GameObject* block) {
    LogObject(OnPowerup.Name(), block);
    OnPowerup.Raise(block);
}
void MyEventSystem::TriggerScore(int score) {
    LogValue(OnScore.Name(), score);
    OnScore.Raise(score);
}
void MyEventSystem::TriggerIncrementalPoints(int points) {
    LogValue(OnIncrementalPoints.Name(), points);
    OnIncrementalPoints.Raise(points);
}
void MyEventSystem::TriggerTimeChange(int seconds) {
    LogValue(OnTimeChange.Name(), seconds);
    OnTimeChange.Raise(seconds);
}
void MyEventSystem::TriggerStateChanged(WinLoseConditions& state) {
    if (engine::EventLog::Enabled()) {
        // Described before the handlers run, since they get a mutable reference and may change the
        // state. With no describer the entry has no fields.
        Log(OnStateChanged.Name(), StateDescription()
                                       ? nlohmann::json{{"state", StateDescription()(state)}}
                                       : nlohmann::json::object());
    }
    OnStateChanged.Raise(state);
}
void MyEventSystem::TriggerLoseHeight() {
    LogNone(OnLoseHeight.Name());
    OnLoseHeight.Raise();
}
void MyEventSystem::TriggerAddTime(int seconds) {
    LogValue(OnAddTime.Name(), seconds);
    OnAddTime.Raise(seconds);
}
void MyEventSystem::TriggerSetMusicVolume(float volume) {
    // Only the logged number is rounded; handlers receive the volume unchanged.
    LogValue(OnSetMusicVolume.Name(), Round4(volume));
    OnSetMusicVolume.Raise(volume);
}
void MyEventSystem::TriggerSetGameVolume(float volume) {
    LogValue(OnSetGameVolume.Name(), Round4(volume));
    OnSetGameVolume.Raise(volume);
}
void MyEventSystem::TriggerLevelPowerUp(PowerUps::ID id) {
    LogValue(OnLevelPowerUp.Name(), PowerUpEnumName(id));
    OnLevelPowerUp.Raise(id);
}
void MyEventSystem::TriggerSuckerFull(engine::GameObject* sucker) {
    // There is no Event object to take the name from, so it is spelled out here.
    LogObject("OnSuckerFull", sucker);
}
void MyEventSystem::TriggerPowerupCreated() {
    LogNone("OnPowerupCreated");
}
void MyEventSystem::TriggerGraphicsChanged() {
    LogNone(OnGraphicsChanged.Name());
    OnGraphicsChanged.Raise();
}
void MyEventSystem::TriggerConfigLoaded() {
    LogNone(OnConfigLoaded.Name());
    OnConfigLoaded.Raise();
}

// Replaces the previous describer; an empty function brings back the name and position fallback.
void MyEventSystem::SetObjectDescriber(ObjectDescriber describer) {
    ObjectDescription() = std::move(describer);
}
void MyEventSystem::SetStateDescriber(StateDescriber describer) {
    StateDescription() = std::move(describer);
}

// Each event owns its list, so a new event needs its own line here. The describers stay installed,
// and a raise already under way finishes with its snapshot.
void MyEventSystem::ClearAll() {
    OnUsed.Clear();
    OnPowerup.Clear();
    OnScore.Clear();
    OnIncrementalPoints.Clear();
    OnTimeChange.Clear();
    OnStateChanged.Clear();
    OnLoseHeight.Clear();
    OnAddTime.Clear();
    OnSetMusicVolume.Clear();
    OnSetGameVolume.Clear();
    OnLevelPowerUp.Clear();
    OnGraphicsChanged.Clear();
    OnConfigLoaded.Clear();
}

}  // namespace pigmora
