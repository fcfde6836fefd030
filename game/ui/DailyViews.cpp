/*
 * Makes the pictures and messages the daily views show. The concrete type of a reward or
 * challenge, found by a dynamic cast, picks the template, and the new picture is then scaled into
 * its parent. The functions that make something return null when it can't be made, so callers have
 * to allow for a missing picture or message.
 */
#include "game/ui/DailyViews.h"

#include <algorithm>

#include "engine/render/AlphaGroup.h"
#include "engine/render/UI.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Popup.h"
#include "engine/ui/UIElement.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/gameplay/UICubeRenderer.h"
#include "game/progress/DailyChallenge.h"
#include "game/progress/DailyReward.h"
#include "game/ui/GenericPopup.h"
#include "game/ui/PowerupDisplay.h"

namespace pigmora::daily_views {
namespace {

constexpr const char* GOLD_ICON_TEMPLATE = "GoldIcon";
constexpr const char* CUBE_UI_TEMPLATE = "UICube";
constexpr const char* SCORE_ICON_TEMPLATE = "ScoreIcon";
constexpr const char* GENERIC_POPUP_TEMPLATE = "GenericPopup";

// Pictures come in their templates' own sizes; each is scaled down to fit the place it is
// shown in (never up, so small art stays crisp).
void FitInto(engine::GameObject* picture, engine::GameObject* parent) {
    const auto* box = engine::ui::UIElement::Of(parent);
    const auto* own = engine::ui::UIElement::Of(picture);
    float scale = 1.0f;
    // A side of zero would break the division, so the scale then stays 1. Otherwise the tighter
    // side decides: a 200 x 100 picture in a 100 x 100 box gets min(1, 0.5, 1) = 0.5.
    if (box != nullptr && own != nullptr && own->Size().x > 0 && own->Size().y > 0 &&
        box->Size().x > 0 && box->Size().y > 0) {
        scale = std::min({1.0f, box->Size().x / own->Size().x, box->Size().y / own->Size().y});
    }
    picture->SetLocalScale({scale, scale, scale});
    picture->SetLocalPosition({0, 0, 0});
}

engine::GameObject* FromTemplate(const char* name, engine::GameObject* parent) {
    const engine::Template* t =
        AssetLoadHelper::LoadTemplateFromBundle(AssetLoadHelper::TEMPLATES_BUNDLE, name);
    if (t == nullptr || parent == nullptr) {
        return nullptr;
    }
    engine::GameObject* made = engine::Instantiate(*t, parent);
    if (made != nullptr) {
        FitInto(made, parent);
    }
    return made;
}

}  // namespace

engine::GameObject* AttachRewardImage(const DailyReward* reward, engine::GameObject* parent) {
    if (reward == nullptr) {
        return nullptr;
    }
    const auto* powerup = dynamic_cast<const PowerupReward*>(reward);
    // Any reward that isn't a power-up gets the gold icon.
    if (powerup == nullptr) {
        return FromTemplate(GOLD_ICON_TEMPLATE, parent);
    }
    // This branch doesn't go through FromTemplate, so it checks the parent and the bundle itself
    // before it makes the badge.
    if (parent == nullptr || !AssetLoadHelper::IsBundleReady(AssetLoadHelper::TEMPLATES_BUNDLE)) {
        return nullptr;
    }
    PowerupDisplay* badge = PowerupDisplay::Create(parent, powerup->powerupId);
    if (badge == nullptr) {
        return nullptr;
    }
    FitInto(badge->Owner(), parent);
    return badge->Owner();
}

engine::GameObject* AttachChallengeImage(const DailyChallenge& challenge,
                                         engine::GameObject* parent) {
    // Casting a pointer gives null for other challenge types, where casting the reference would
    // throw.
    const auto* block = dynamic_cast<const BlockChallenge*>(&challenge);
    if (block == nullptr) {
        return FromTemplate(SCORE_ICON_TEMPLATE, parent);
    }
    engine::GameObject* cube = FromTemplate(CUBE_UI_TEMPLATE, parent);
    if (cube != nullptr) {
        if (auto* renderer = cube->GetComponent<UICubeRenderer>()) {
            renderer->UpdateRenderer(false, block->isPowered, block->color);
        }
    }
    return cube;
}

void SetAlpha(engine::GameObject* item, float alpha) {
    if (item == nullptr) {
        return;
    }
    // An existing group is reused, so repeated fades set one value instead of adding a group per
    // call.
    auto* group = item->GetComponent<engine::AlphaGroup>();
    if (group == nullptr) {
        group = &item->AddComponent<engine::AlphaGroup>();
    }
    group->alpha = alpha;
}

// On a null result neither callback has been attached, so neither will run; a caller that waits
// for one must check the result.
GenericPopup* ShowMessage(const std::string& header, const std::string& body, bool twoButtons,
                          std::function<void()> onConfirm, std::function<void()> onClose) {
    engine::ui::Popup* popup = AssetLoadHelper::LoadAndInstantiateUIPopup(
        AssetLoadHelper::TEMPLATES_BUNDLE, GENERIC_POPUP_TEMPLATE, GENERIC_POPUP_TEMPLATE);
    if (popup == nullptr) {
        return nullptr;
    }
    auto* message = popup->Owner()->GetComponentInChildren<GenericPopup>(true);
    // A popup without the message component can't carry the text or callbacks, so it is closed
    // instead of being left open.
    if (message == nullptr) {
        popup->Close();
        return nullptr;
    }
    // Text and callbacks are in place before Show, so the popup never appears without them.
    message->Initialzie(header, body, twoButtons);
    message->SetAffirmitiveAction(std::move(onConfirm));
    message->SetOnCompleteCallback(std::move(onClose));
    popup->Show();
    return message;
}

}  // namespace pigmora::daily_views
