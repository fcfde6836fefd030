#include "game/gameplay/WinLoseChecker.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/io/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "game/catalogue/GroupAchievements.h"
#include "game/core/MusicSwitch.h"
#include "game/core/MyEventSystem.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/GameControlScript.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/StartingLayout.h"
#include "game/progress/Globals.h"
#include "game/progress/IEconomy.h"
#include "game/services/AnalyticsLogger.h"

namespace pigmora {
namespace {

// A clock shown in whole seconds: truncated towards zero, and kept inside an int for clocks
// that a level file made huge.
int WholeSeconds(float seconds) {
    if (!(seconds > static_cast<float>(std::numeric_limits<int>::min()))) {
        return std::isnan(seconds) ? 0 : std::numeric_limits<int>::min();
    }
    if (seconds >= static_cast<float>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(seconds);
}

// A float as its shortest decimal form, so the log shows 11.066668 rather than the double
// nearest to the float.
double Shortest(float value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc{}) {
        return value;
    }
    double out = value;
    std::from_chars(text, end, out);
    return out;
}

int BonusSeconds(PowerUps::ID id) {
    switch (id) {
        case PowerUps::ID::BONUS_TIME_15:
            return 15;
        case PowerUps::ID::BONUS_TIME_30:
            return 30;
        case PowerUps::ID::BONUS_TIME_60:
            return 60;
        default:
            return 0;
    }
}

}  // namespace

void WinLoseChecker::Awake() {
    level = Globals::currentLevel;
    // A new attempt has earned nothing yet.
    Globals::lastLevelGold = 0;
    gcs = Owner()->GetComponentInParent<GameControlScript>();
    if (!level || !level->WinLoseConditions()) {
        // The controller reports the missing level; without requirements there is nothing to
        // check, so the attempt never ends.
        engine::Debug::LogError("No level requirements: the level cannot be won or lost");
        done = true;
        return;
    }
    Subscribe();
    levelRequirements = level->WinLoseConditions();
    startListener = engine::UIEvents::AddListener(
        "LevelStart", [this](const engine::UIEvent& event) { StartGame(event.message); });
    InitLevel();
}

void WinLoseChecker::InitLevel() {
    currentState = WinLoseConditions();
    countdown = static_cast<float>(levelRequirements->timeLimitSeconds);
    MyEventSystem::TriggerStateChanged(currentState);
}

void WinLoseChecker::Subscribe() {
    MyEventSystem::OnUsed.Subscribe(MatchAction::Of<&WinLoseChecker::CheckMatch>(this));
    MyEventSystem::OnScore.Subscribe(ScoreAction::Of<&WinLoseChecker::CheckScore>(this));
    MyEventSystem::OnLoseHeight.Subscribe(LoseHeight::Of<&WinLoseChecker::OnLoseHeight>(this));
    MyEventSystem::OnAddTime.Subscribe(AddTime::Of<&WinLoseChecker::OnAddTime>(this));
    subscribed = true;
}

void WinLoseChecker::Unsubscribe() {
    if (!subscribed) {
        return;
    }
    MyEventSystem::OnUsed.Unsubscribe(MatchAction::Of<&WinLoseChecker::CheckMatch>(this));
    MyEventSystem::OnScore.Unsubscribe(ScoreAction::Of<&WinLoseChecker::CheckScore>(this));
    MyEventSystem::OnLoseHeight.Unsubscribe(LoseHeight::Of<&WinLoseChecker::OnLoseHeight>(this));
    MyEventSystem::OnAddTime.Unsubscribe(AddTime::Of<&WinLoseChecker::OnAddTime>(this));
    subscribed = false;
}

void WinLoseChecker::OnDestroy() {
    Unsubscribe();
    if (startListener != 0) {
        engine::UIEvents::RemoveListener(startListener);
        startListener = 0;
    }
}

void WinLoseChecker::StartGame(const std::string&) {
    if (!level) {
        return;
    }
    MusicSwitch::SetState(MusicState::IN_GAME);
    AnalyticsLogger::SetScreen("InLevel", "Playing");
    AnalyticsLogger::LogLevelStart(level->GetLevelStringId());
    // The choice is cleared whether or not it can be spent.
    PowerUps::ID id = Globals::PowerUpToUse();
    if (id != PowerUps::ID::NONE) {
        Globals::SetPowerUpToUse(PowerUps::ID::NONE);
        auto key = PowerUps::ID_TO_STRING.find(id);
        if (key != PowerUps::ID_TO_STRING.end() && Globals::Economy().UsePowerUp(key->second)) {
            countdown += static_cast<float>(BonusSeconds(id));
            MyEventSystem::TriggerLevelPowerUp(id);
        }
    }
    // A try-out from a level file is never counted in the player's progress.
    if (!Globals::tryOutLevel) {
        Globals::IncrementLevelAttempts(*level);
    }
}

void WinLoseChecker::Update() {
    if (!levelRequirements) {
        return;
    }
    const float dt = engine::Time::DeltaTime();
    countup += dt;
    countdown -= dt;
    if (levelRequirements->timeLimitSeconds >= 1) {
        MyEventSystem::TriggerTimeChange(WholeSeconds(countdown));
        // Paused (time scale 0), time that has run out waits until play resumes.
        if (countdown <= 0.0f && engine::Time::TimeScale() > 0.0f && !done) {
            ShowLoseMenu();
        }
    } else {
        MyEventSystem::TriggerTimeChange(WholeSeconds(countup));
    }
    MyEventSystem::TriggerStateChanged(currentState);
}

void WinLoseChecker::OnAddTime(int time) {
    countdown += static_cast<float>(time);
}

void WinLoseChecker::OnLoseHeight() {
    if (!done) {
        ShowLoseMenu();
    }
}

void WinLoseChecker::CheckMatch(engine::GameObject* obj) {
    CubeScript* cube = GameControlScript::CubeOf(obj);
    if (cube == nullptr) {
        return;
    }
    const CubeColor color = cube->ColorType();
    (*currentState.numMatches)[color] += 1;
    if (cube->IsPowered()) {
        (*currentState.numPoweredMatches)[color] += 1;
    }
    if (cube->NeededForWin()) {
        StartingBlock record;
        record.color = color;
        record.requiredForLevelWin = true;
        record.guid = cube->Guid();
        currentState.startingBlocks.push_back(record);
    }
    MyEventSystem::TriggerStateChanged(currentState);
    CheckAndDoWin();
}

void WinLoseChecker::CheckScore(int score) {
    currentState.score = score;
    MyEventSystem::TriggerStateChanged(currentState);
    CheckAndDoWin();
}

WinLoseChecker::WinState WinLoseChecker::CheckStateAgainstRequirements(
    const WinLoseConditions& requirements, bool checkTimeUsed) const {
    const ColorMap& cleared = *currentState.numMatches;
    const ColorMap& clearedPowered = *currentState.numPoweredMatches;
    // Lose entries come before everything else.
    if (requirements.numMatchesToLose) {
        for (const auto& [color, count] : *requirements.numMatchesToLose) {
            auto it = cleared.find(color);
            if (it != cleared.end() && it->second >= count) {
                return WinState::Lose;
            }
        }
    }
    // Reaching the target exactly is enough.
    if (currentState.score < requirements.score) {
        return WinState::Nothing;
    }
    // Matches and powered matches, each colour at least its count.
    auto meets = [](const ColorMapRef& needed, const ColorMap& have) {
        if (!needed) {
            return true;
        }
        for (const auto& [color, count] : *needed) {
            auto it = have.find(color);
            if (it == have.end() || it->second < count) {
                return false;
            }
        }
        return true;
    };
    if (!meets(requirements.numMatches, cleared) ||
        !meets(requirements.numPoweredMatches, clearedPowered)) {
        return WinState::Nothing;
    }
    // Every block the level marks as required has been cleared; a required block left out of
    // the field (its cell was taken) is never there to clear, and is not waited for.
    const size_t required = StartingLayout::Of(requirements.startingBlocks).RequiredInPlay();
    if (currentState.startingBlocks.size() < required) {
        return WinState::Nothing;
    }
    // The time-used limit counts only where the caller asks for it (the stars).
    if (checkTimeUsed && countup > static_cast<float>(requirements.timeUsedLimit)) {
        return WinState::Nothing;
    }
    // A level to clear is won only once no landed block is left.
    if (requirements.clearLevel) {
        GameControlScript* controller = gcs.Get();
        return controller != nullptr && controller->CheckLandedBlocksIsEmpty() ? WinState::Win
                                                                               : WinState::Nothing;
    }
    return WinState::Win;
}

void WinLoseChecker::CheckAndDoWin() {
    // The time-used limit of the requirements never matters for the win.
    WinState result = CheckStateAgainstRequirements(*levelRequirements, false);
    if (done) {
        return;
    }
    if (result == WinState::Lose) {
        ShowLoseMenu();
        return;
    }
    if (result == WinState::Nothing) {
        return;
    }
    done = true;
    GameState::LevelStats stats = CollectStats();
    if (Globals::tryOutLevel) {
        Globals::lastLevelStats = stats;
    } else if (!IsStory()) {
        Globals::UpdateLevelStats(stats);
    } else {
        // Winning the newest open level opens the next one.
        const pigmora::GameState* progress = Globals::GameState();
        if (progress != nullptr && Globals::curLevelNum == progress->storyLevel) {
            Globals::IncrementStoryLevelAndSave(stats);
        } else {
            Globals::UpdateLevelStats(stats);
        }
        GroupAchievements::CheckForThreeStarLevelGroupAchievement(stats);
    }
    EndLevel(stats, true, IsStory() ? STORY_WON_EVENT : LEADERBOARD_EVENT);
    PlayThroughController(winSound);
}

GameState::LevelStats WinLoseChecker::CollectStats() {
    GameState::LevelStats stats;
    stats.levelType = level->LevelType();
    stats.levelNum = Globals::curLevelNum;
    stats.stars = 1;
    // The third star is only looked at when the second is earned.
    if (CheckStateAgainstRequirements(*level->TwoStarConditions(), true) == WinState::Win) {
        stats.stars = 2;
        if (CheckStateAgainstRequirements(*level->ThreeStarConditions(), true) == WinState::Win) {
            stats.stars = 3;
        }
    }
    stats.highScore = currentState.score;
    stats.timeRemaining = countdown;
    stats.timeUsed = countup;
    stats.suckerLayout = level->Layout();
    // Attempts are counted at the start of the level.
    stats.numAttempts = 0;
    return stats;
}

void WinLoseChecker::ShowLoseMenu() {
    done = true;
    GameState::LevelStats stats = CollectStats();
    stats.stars = 0;
    if (Globals::tryOutLevel) {
        Globals::lastLevelStats = stats;
    } else {
        Globals::UpdateLevelStats(stats);
    }
    // A special-mode run always ends on the leaderboard screen, and counts as a win for the
    // gold.
    EndLevel(stats, !IsStory(), IsStory() ? STORY_LOST_EVENT : LEADERBOARD_EVENT);
    PlayThroughController(loseSound);
}

void WinLoseChecker::EndLevel(const GameState::LevelStats& stats, bool paidAsWin,
                              const char* event) {
    // The amount is known before the result is announced, so the result screen can show it;
    // the gold itself is added once the screen has logged the level's end.
    IEconomy& economy = Globals::Economy();
    const int32_t gold =
        Globals::tryOutLevel ? 0 : economy.LevelCompleteGoldReward(stats, paidAsWin);
    Globals::lastLevelGold = gold;
    engine::UIEvents::Send(event, DescribeStats(stats));
    if (!Globals::tryOutLevel) {
        economy.ModifyGold(gold);
    }
}

bool WinLoseChecker::IsStory() const {
    return level->LevelType() == LevelInterface::Type::Story;
}

void WinLoseChecker::PlayThroughController(const SoundClip& clip) {
    if (GameControlScript* controller = gcs.Get()) {
        controller->PlaySound(clip);
    }
}

std::string WinLoseChecker::DescribeStats(const GameState::LevelStats& stats) {
    auto name = [](std::string_view n, int32_t value) {
        return n.empty() ? nlohmann::ordered_json(value) : nlohmann::ordered_json(std::string(n));
    };
    nlohmann::ordered_json out;
    out["levelType"] = name(LevelTypeName(stats.levelType), static_cast<int32_t>(stats.levelType));
    out["levelNum"] = stats.levelNum;
    out["stars"] = stats.stars;
    out["highScore"] = stats.highScore;
    out["timeRemaining"] = Shortest(stats.timeRemaining);
    out["timeUsed"] = Shortest(stats.timeUsed);
    out["suckerLayout"] =
        name(SuckerLayoutName(stats.suckerLayout), static_cast<int32_t>(stats.suckerLayout));
    out["numAttempts"] = stats.numAttempts;
    return out.dump();
}

}  // namespace pigmora
