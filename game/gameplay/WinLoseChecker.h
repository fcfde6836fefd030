#pragma once
// The rules of a running level: the level clock, the running state of the attempt, the check
// of that state against the level's requirements whenever a block is cleared or the score
// changes, the one decision of win or loss, the stars of a win, the result record handed to
// the progress store, and the UI event that tells which result screen to show. It also spends
// the level power-up the player chose before the level.
//
// It sits on the level controller's object (or below it) and reaches the controller there. Its
// inputs arrive through the event bus and the UI event "LevelStart".

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/UIEvents.h"
#include "game/assets/SoundClip.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/GameState.h"

namespace engine {
class GameObject;
}

namespace pigmora {

class GameControlScript;
class LevelImpl;

class WinLoseChecker : public engine::Component {
  public:
    enum class WinState : int32_t { Nothing = 0, Win = 1, Lose = 2 };

    SoundClip winSound{"winSound"};
    SoundClip loseSound{"loseSound"};
    // Time left; meaningful when the level has a time limit.
    float countdown = 0.0f;
    // Time played.
    float countup = 0.0f;
    // The level's own requirements; never changed here.
    std::shared_ptr<WinLoseConditions> levelRequirements;
    // This attempt: score, cleared blocks per colour, cleared powered blocks per colour, one
    // record per cleared required block.
    WinLoseConditions currentState;
    // The attempt has ended; no further result is reported.
    bool done = false;

    // Set up at creation rather than at the first frame: a "LevelStart" sent as soon as the
    // scene has loaded must not be missed.
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // "LevelStart": analytics, the chosen power-up, the attempt count.
    void StartGame(const std::string& message);
    // Bus handlers.
    void CheckMatch(engine::GameObject* obj);
    void CheckScore(int score);
    void OnLoseHeight();
    void OnAddTime(int time);

    WinState CheckStateAgainstRequirements(const WinLoseConditions& requirements,
                                           bool checkTimeUsed) const;
    void CheckAndDoWin();
    // The result record of this attempt, with the stars a win earns.
    GameState::LevelStats CollectStats();
    void ShowLoseMenu();

    // The UI events that end a level.
    static constexpr const char* STORY_WON_EVENT = "StoryLevelWon";
    static constexpr const char* STORY_LOST_EVENT = "StoryLevelLost";
    static constexpr const char* LEADERBOARD_EVENT = "LeaderboardWon";
    // The result record as the end-of-level UI event carries it (JSON text).
    static std::string DescribeStats(const GameState::LevelStats& stats);

  private:
    void InitLevel();
    void Subscribe();
    void Unsubscribe();
    bool IsStory() const;
    // Pays the level's gold (a try-out earns none) and announces the result with `event`.
    void EndLevel(const GameState::LevelStats& stats, bool paidAsWin, const char* event);
    void PlayThroughController(const SoundClip& clip);

    // The level this scene plays (the current level when the component was made).
    std::shared_ptr<LevelImpl> level;
    engine::Handle<GameControlScript> gcs;
    engine::UIListenerId startListener = 0;
    bool subscribed = false;
};

}  // namespace pigmora
