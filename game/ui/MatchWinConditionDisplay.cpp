/*
 * Shows how many blocks of one colour a goal asks for and how far the attempt has come. Initialize
 * stores the goal, updates the icon and writes the first text; UpdateProgress then takes the
 * current number from CountIn and rewrites the text when it differs from lastMatches.
 */
#include "game/ui/MatchWinConditionDisplay.h"

#include <string>

#include "engine/scene/GameObject.h"
#include "game/gameplay/UICubeRenderer.h"
#include "game/levels/WinLoseConditions.h"
#include "game/ui/WinConditionRows.h"

namespace pigmora {

void MatchWinConditionDisplay::Initialize(CubeColor matchesColor, int32_t matchesCount,
                                          bool isPowered, bool isRequiredBlocks, bool inLevel) {
    cubeColor = matchesColor;
    requiredMatches = matchesCount;
    powered = isPowered;
    requiredBlocks = isRequiredBlocks;
    if (auto* icon = Owner()->GetComponentInChildren<UICubeRenderer>(true)) {
        icon->UpdateRenderer(requiredBlocks, powered, cubeColor);
    }
    matchText = WinConditionRows::TextOfChild(Owner(), 1);
    engine::UIText* text = matchText.Get();
    // The goal's fields are set by now, so CountIn works even when the row has no text.
    if (text == nullptr) {
        return;
    }
    const std::string count = std::to_string(requiredMatches);
    if (inLevel) {
        text->text = "0/" + count;
    } else if (powered) {
        text->text = "Clear " + count + " Power Blocks";
    } else {
        text->text = "Clear " + count;
    }
}

int32_t MatchWinConditionDisplay::CountIn(const WinLoseConditions& currentState) const {
    // Takes precedence over powered: with both set the starting blocks are counted, and powered
    // only affects the icon and the text.
    if (requiredBlocks) {
        int32_t count = 0;
        for (const StartingBlock& block : currentState.startingBlocks) {
            count += block.requiredForLevelWin && block.color == cubeColor ? 1 : 0;
        }
        return count;
    }
    const ColorMapRef& counts = powered ? currentState.numPoweredMatches : currentState.numMatches;
    // No map, like a colour missing from the map, counts as zero.
    if (!counts) {
        return 0;
    }
    auto it = counts->find(cubeColor);
    return it != counts->end() ? it->second : 0;
}

void MatchWinConditionDisplay::UpdateProgress(const WinLoseConditions& currentState) {
    const int32_t count = CountIn(currentState);
    // lastMatches starts at 0, in step with the "0/5" written for the level, so a first count of 0
    // changes nothing.
    if (count == lastMatches) {
        return;
    }
    lastMatches = count;
    if (engine::UIText* text = matchText.Get()) {
        text->text =
            std::to_string(count) + (powered ? "/ " : "/") + std::to_string(requiredMatches);
    }
}

}  // namespace pigmora
