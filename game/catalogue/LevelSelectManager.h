#pragma once
// Starting a level: it becomes the current level, a locked story group is offered for gold
// first, and the UI is told to open the level scene. The level selections, the main menu and
// the win screen's Next button come here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pigmora {

class LevelImpl;

// What the purchase popup is asked to offer for a locked story group.
struct UnlockOffer {
    std::string itemName;
    std::string unlockId;
    int32_t goldCost = 0;
};

// Shows the purchase popup for an offer; `onBuy` runs after the player bought. Answers whether
// a popup was shown.
using UnlockPopupOpener =
    std::function<bool(const UnlockOffer& offer, std::function<void()> onBuy)>;

class LevelSelectManager {
  public:
    // Starts any level, story or special mode: it becomes Globals::currentLevel, is prepared
    // for play, and "StoryLevelStart" or "LeaderboardLevelStart" is sent.
    static void GoToLevel(std::shared_ptr<LevelImpl> level);
    // Starts story level `levelNum` when its group is unlocked (true); otherwise offers the
    // group for gold and answers false. A number no group holds is logged and answers false,
    // with no popup and no event.
    static bool GoToStoryLevel(int32_t levelNum);
    // The story level after the one chosen last.
    static bool NextStoryLevel();

    // The purchase popup comes with the store; until one is set no popup is shown.
    static void SetUnlockPopupOpener(UnlockPopupOpener opener);

  private:
    // After a purchase: starts the level and, only if it started, sends "LoadLevel".
    static void OnLevelsBought(int32_t levelNum);

    static UnlockPopupOpener unlockPopupOpener;
};

}  // namespace pigmora
