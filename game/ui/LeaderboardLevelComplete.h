#pragma once
// The result screen of a special-mode run (Survivor, Time Challenge, Time Attack), won or
// lost: score, gold, the mode's title, the time played, and the result posted to the mode's
// leaderboard for its layout while the player is signed in.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/render/UI.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "game/levels/LevelInterface.h"
#include "game/ui/BaseLevelComplete.h"

namespace pigmora {

class LeaderboardLevelComplete : public BaseLevelComplete {
  public:
    engine::Handle<engine::GameObject> LeaderboarUpdateNotification;
    // Child 1 carries the time text.
    engine::Handle<engine::GameObject> timeGroup;
    engine::Handle<engine::UIText> levelTypeHeader;

    void OnViewShown();

    // The leaderboard key of a mode and layout (LB_Survivor_SIX), none for a story level or
    // a layout outside the six.
    static std::optional<std::string> LeaderboardFor(LevelInterface::Type type,
                                                     LevelInterface::SuckerLayout layout);
    // What a result posts: the points for Time Attack, else the time played in milliseconds
    // (truncated, clamped to 64 bits). Nothing for a Time Challenge that was not finished (no
    // stars), a time that is not a number or below zero, or a story level.
    static std::optional<int64_t> LeaderboardValue(const GameState::LevelStats& stats);
};

}  // namespace pigmora
