/*
 * Prepares the shared game state and services, and hands a chosen level to
 * LevelSelectManager::GoToLevel. Both start methods check their input first and return an error
 * Status for a bad request, so a refused request never reaches GoToLevel. Story levels are looked
 * up by number through LevelFactory, special modes by the names of their type and layout.
 */
#include "game/levels/GameStart.h"

#include <string>

#include "game/levels/LevelFactory.h"
#include "game/levels/LevelGroup.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelSelectManager.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/services/BackendManager.h"

namespace pigmora {

// The state is loaded first because the daily challenge manager hangs off it. The first two steps
// are guarded, so a second call repeats neither of them once they have taken effect.
void GameStart::RunMenuStart() {
    if (Globals::GameState() == nullptr) {
        Globals::Load();
    }
    if (!BackendManager::Initialized()) {
        BackendManager::Initialize();
    }
    // Fetched again, since Load may just have set it; it can still be null here.
    if (const GameState* gameState = Globals::GameState();
        gameState != nullptr && gameState->dailyChallengeManager) {
        gameState->dailyChallengeManager->Initialize();
    }
}

engine::Status GameStart::StartStoryLevel(int32_t levelNum) {
    if (!LevelFactory::HasLevel(levelNum)) {
        size_t count = 0;
        for (const auto& group : LevelFactory::GetLevelList()) {
            count += group->GetLevels().size();
        }
        // A count of zero gets its own text because count - 1 would wrap around in an unsigned
        // type. With 82 levels the text reads "0 to 81".
        std::string range = count == 0 ? "the story has no levels"
                                       : "the story has levels 0 to " + std::to_string(count - 1);
        return engine::MakeError("there is no story level " + std::to_string(levelNum) + " (" +
                                 range + ")");
    }
    LevelSelectManager::GoToLevel(LevelFactory::GetLevel(levelNum));
    return {};
}

engine::Status GameStart::StartSpecialMode(std::string_view type, std::string_view layout) {
    auto levelType = LevelTypeFromName(type);
    // Story is a known type name but is refused here, as story levels are started by number.
    if (!levelType || *levelType == LevelInterface::Type::Story) {
        return engine::MakeError("unknown special mode '" + std::string(type) +
                                 "' (Survivor, TimeChallenge or TimeAttack)");
    }
    auto suckerLayout = SuckerLayoutFromName(layout);
    if (!suckerLayout) {
        return engine::MakeError("unknown layout '" + std::string(layout) +
                                 "' (EIGHT, SIX, FOUR, THREE_L, THREE_R or TWO)");
    }
    for (const auto& group : LevelFactory::GetSpecialModeLevels()) {
        for (const auto& level : group->GetLevels()) {
            if (level->LevelType() == *levelType && level->Layout() == *suckerLayout) {
                LevelSelectManager::GoToLevel(level);
                return {};
            }
        }
    }
    return engine::MakeError("there is no " + std::string(type) + " level with the layout " +
                             std::string(layout));
}

}  // namespace pigmora
