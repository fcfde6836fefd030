/*
 * Turns frame times into an effect level and answers whether an effect may show at it. Update
 * writes the frame's rate into a ring of samples, and their mean moves the level kept in the game
 * state. CurrentLevel reads that level and lowers it to the cap of the player's choice;
 * ShouldUseEffect compares the result with what the effect requires. The ring, its index and the
 * cached choice are static, so the whole program shares one set, and Start has to fill the ring
 * before Update runs.
 */
#include "game/gameplay/GraphicsQualityController.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>

#include "engine/io/Settings.h"
#include "engine/scene/Time.h"
#include "game/core/MyEventSystem.h"
#include "game/progress/Globals.h"

namespace pigmora {
namespace {

// Lies between BadBelow (29) and GoodAbove (39), so a ring full of it moves the level neither way.
constexpr float NEUTRAL_FPS = 30.0f;

}  // namespace

std::array<float, GraphicsQualityController::SampleSize> GraphicsQualityController::FpsSamples{};
int GraphicsQualityController::SampleIndex = 0;
float GraphicsQualityController::fps = 0.0f;

namespace {
// Read from the settings store on first use.
std::optional<GraphicsQualityController::QualityChoice>& StoredChoice() {
    static std::optional<GraphicsQualityController::QualityChoice> choice;
    return choice;
}
}  // namespace

const char* GraphicsQualityController::ChoiceName(QualityChoice choice) {
    switch (choice) {
        case QualityChoice::AUTO:
            return "Auto";
        case QualityChoice::LOW:
            return "Low";
        case QualityChoice::MEDIUM:
            return "Medium";
        case QualityChoice::HIGH:
            return "High";
    }
    return "Auto";
}

GraphicsQualityController::QualityChoice GraphicsQualityController::Choice() {
    auto& stored = StoredChoice();
    if (!stored) {
        const std::string name = engine::Settings::GetString(QUALITY_SETTING, "Auto");
        // Names match exactly, so an unknown one, even "low" in small letters, leaves AUTO in
        // place.
        stored = QualityChoice::AUTO;
        for (QualityChoice c : {QualityChoice::LOW, QualityChoice::MEDIUM, QualityChoice::HIGH}) {
            if (name == ChoiceName(c)) {
                stored = c;
            }
        }
    }
    return *stored;
}

void GraphicsQualityController::SetChoice(QualityChoice choice) {
    // The cache changes before the event goes out, so a listener that asks CurrentLevel gets the
    // new cap.
    StoredChoice() = choice;
    engine::Settings::SetString(QUALITY_SETTING, ChoiceName(choice));
    MyEventSystem::TriggerGraphicsChanged();
}

GraphicsQualityController::Level GraphicsQualityController::CapOf(QualityChoice choice) {
    switch (choice) {
        case QualityChoice::LOW:
            return Level::LOW;
        case QualityChoice::MEDIUM:
            return Level::MEDIUM;
        case QualityChoice::HIGH:
            return Level::HIGH;
        case QualityChoice::AUTO:
            break;
    }
    // AUTO lands here too: a cap at the top leaves the saved level as it is in CurrentLevel.
    return Level::HIGHEST;
}

GraphicsQualityController::Level GraphicsQualityController::CurrentLevel() {
    const GameState* state = Globals::GameState();
    const Level saved = state != nullptr ? state->graphicsQualityLevel : Level::HIGHEST;
    const Level cap = CapOf(Choice());
    return static_cast<int32_t>(saved) < static_cast<int32_t>(cap) ? saved : cap;
}

GraphicsQualityController::Level GraphicsQualityController::RequiredLevel(EffectType effectType) {
    switch (effectType) {
        case EffectType::IDLE_SUCKER_PARTICLES:
        case EffectType::ACTIVE_SUCKER_PARTICLES:
            return Level::HIGH;
        case EffectType::MATCH_PARTICLES:
        case EffectType::REQUIRED_BLOCK_PARTICLES:
            return Level::HIGHEST;
        case EffectType::POWERUP_PARTICLES:
            return Level::MEDIUM;
        case EffectType::BLOCK_LIGHT:
            return Level::LOW;
        case EffectType::POWERED_SUCKER_PARTICLES:
        case EffectType::SUCKER_LIGHT:
            return Level::LOWEST;
    }
    return Level::LOWEST;  // any other value is always allowed
}

bool GraphicsQualityController::ShouldUseEffect(EffectType effectType) {
    return static_cast<int32_t>(CurrentLevel()) >= static_cast<int32_t>(RequiredLevel(effectType));
}

void GraphicsQualityController::Start() {
    FpsSamples.fill(NEUTRAL_FPS);
}

void GraphicsQualityController::Reset() {
    // Zeros count as a very low rate: one frame at 60 gives a mean of 3, which would lower the
    // level. Start has to refill the ring before the next Update.
    FpsSamples.fill(0.0f);
    SampleIndex = 0;
    fps = 0.0f;
    StoredChoice().reset();  // read from the settings store again
}

void GraphicsQualityController::Update() {
    if (engine::Time::TimeScale() == 0.0f) {
        return;
    }
    const float dt = engine::Time::DeltaTime();
    if (!(dt > 0.0f)) {
        return;  // a frame that took no time says nothing about the frame rate
    }
    // SampleIndex is public, so it is brought into range before it is used as an index.
    SampleIndex = std::clamp(SampleIndex, 0, SampleSize - 1);
    FpsSamples[static_cast<size_t>(SampleIndex)] = 1.0f / dt;
    fps = std::accumulate(FpsSamples.begin(), FpsSamples.end(), 0.0f) / SampleSize;
    SampleIndex = (SampleIndex + 1) % SampleSize;

    // The adaptive level moves on its own; the player's cap applies when it is read.
    const GameState* saved = Globals::GameState();
    const int32_t before =
        static_cast<int32_t>(saved != nullptr ? saved->graphicsQualityLevel : Level::HIGHEST);
    int32_t after = before;
    // Refilling makes the next step need fresh evidence. From a neutral ring, frames at 15 pull
    // the mean to 29.25 and then 28.5, so the second one steps down; frames at 70 add 2 each, so
    // the fifth, at 40, steps up. The refill happens even when the level is already at its limit.
    if (fps < BadBelow) {
        FpsSamples.fill(NEUTRAL_FPS);
        after = std::max(static_cast<int32_t>(Level::LOWEST), before - 100);
    } else if (fps > GoodAbove) {
        FpsSamples.fill(NEUTRAL_FPS);
        after = std::min(static_cast<int32_t>(Level::HIGHEST), before + 100);
    }
    GameState* state = Globals::GameState();
    // With no game state the computed step is dropped. At a limit, after equals before and no
    // event is sent.
    if (after != before && state != nullptr) {
        // Saved with the progress, when it next is.
        state->graphicsQualityLevel = static_cast<Level>(after);
        MyEventSystem::TriggerGraphicsChanged();
    }
}

}  // namespace pigmora
