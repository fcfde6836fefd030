#pragma once
// What the daily views share: the pictures of rewards and challenges, made from the display
// templates of the "templates" bundle, an item's fading, and the one-button and two-button
// messages they show.

#include <functional>
#include <string>

namespace engine {
class GameObject;
}

namespace pigmora {

class DailyChallenge;
class DailyReward;
class GenericPopup;

namespace daily_views {

// The reward's picture under `parent`: the gold icon, or the power-up's badge. None while the
// templates are not there.
engine::GameObject* AttachRewardImage(const DailyReward* reward, engine::GameObject* parent);
// The challenge's picture under `parent`: the block of its colour (powered where it asks for
// powered blocks) or, for points, a trophy.
engine::GameObject* AttachChallengeImage(const DailyChallenge& challenge,
                                         engine::GameObject* parent);
// Sets the group alpha of an item (added when the item has none).
void SetAlpha(engine::GameObject* item, float alpha);
// Shows a message popup; `onConfirm` runs on OK of a two-button one, `onClose` when it closes.
GenericPopup* ShowMessage(const std::string& header, const std::string& body, bool twoButtons,
                          std::function<void()> onConfirm = {}, std::function<void()> onClose = {});

}  // namespace daily_views
}  // namespace pigmora
