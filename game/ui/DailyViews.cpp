#include "game/ui/DailyViews.h"

#include "engine/render/AlphaGroup.h"
#include "engine/render/UI.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Popup.h"
#include "game/assets/AssetLoadHelper.h"
#include "game/assets/CubeAssets.h"
#include "game/gameplay/UICubeRenderer.h"
#include "game/progress/DailyChallenge.h"
#include "game/progress/DailyReward.h"
#include "game/ui/GenericPopup.h"

namespace pigmora::daily_views {
namespace {

constexpr const char* GOLD_ICON_TEMPLATE = "GoldIcon";
constexpr const char* POWERUP_DISPLAY_TEMPLATE = "PowerupDisplay";
constexpr const char* CUBE_UI_TEMPLATE = "UICube";
constexpr const char* SCORE_ICON_TEMPLATE = "ScoreIcon";
constexpr const char* GENERIC_POPUP_TEMPLATE = "GenericPopup";

engine::GameObject* FromTemplate(const char* name, engine::GameObject* parent) {
    const engine::Template* t =
        AssetLoadHelper::LoadTemplateFromBundle(AssetLoadHelper::TEMPLATES_BUNDLE, name);
    if (t == nullptr || parent == nullptr) {
        return nullptr;
    }
    engine::GameObject* made = engine::Instantiate(*t, parent);
    if (made != nullptr) {
        made->SetLocalScale({1, 1, 1});
        made->SetLocalPosition({0, 0, 0});
    }
    return made;
}

struct Badge {
    const char* label;
    CubeColor color;
};

// The power-up badge's label and block colour.
Badge BadgeFor(PowerUps::ID id) {
    using ID = PowerUps::ID;
    switch (id) {
        case ID::BONUS_TIME_15:
            return {"15 SEC", CubeColor::BLUE};
        case ID::BONUS_TIME_30:
            return {"30 SEC", CubeColor::GREEN};
        case ID::BONUS_TIME_60:
            return {"60 SEC", CubeColor::PURPLE};
        case ID::POWERED_25:
            return {"25%", CubeColor::YELLOW};
        case ID::POWERED_50:
            return {"50%", CubeColor::ORANGE};
        case ID::POWERED_100:
            return {"100%", CubeColor::RED};
        default:
            return {"", CubeColor::WHITE};
    }
}

}  // namespace

engine::GameObject* AttachRewardImage(const DailyReward* reward, engine::GameObject* parent) {
    if (reward == nullptr) {
        return nullptr;
    }
    const auto* powerup = dynamic_cast<const PowerupReward*>(reward);
    if (powerup == nullptr) {
        return FromTemplate(GOLD_ICON_TEMPLATE, parent);
    }
    engine::GameObject* badge = FromTemplate(POWERUP_DISPLAY_TEMPLATE, parent);
    if (badge == nullptr || badge->ChildCount() < 2) {
        return badge;
    }
    const Badge b = BadgeFor(powerup->powerupId);
    CubeAssets::Initialize();
    if (auto* block = badge->GetChild(0)->GetComponent<engine::UIImage>()) {
        if (auto sprite = CubeAssets::GetSpriteForColor(b.color)) {
            block->sprite = sprite;
        }
    }
    if (auto* label = badge->GetChild(1)->GetComponent<engine::UIText>()) {
        label->text = b.label;
    }
    return badge;
}

engine::GameObject* AttachChallengeImage(const DailyChallenge& challenge,
                                         engine::GameObject* parent) {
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
    auto* group = item->GetComponent<engine::AlphaGroup>();
    if (group == nullptr) {
        group = &item->AddComponent<engine::AlphaGroup>();
    }
    group->alpha = alpha;
}

GenericPopup* ShowMessage(const std::string& header, const std::string& body, bool twoButtons,
                          std::function<void()> onConfirm, std::function<void()> onClose) {
    engine::ui::Popup* popup = AssetLoadHelper::LoadAndInstantiateUIPopup(
        AssetLoadHelper::TEMPLATES_BUNDLE, GENERIC_POPUP_TEMPLATE, GENERIC_POPUP_TEMPLATE);
    if (popup == nullptr) {
        return nullptr;
    }
    auto* message = popup->Owner()->GetComponentInChildren<GenericPopup>(true);
    if (message == nullptr) {
        popup->Close();
        return nullptr;
    }
    message->Initialzie(header, body, twoButtons);
    message->SetAffirmitiveAction(std::move(onConfirm));
    message->SetOnCompleteCallback(std::move(onClose));
    popup->Show();
    return message;
}

}  // namespace pigmora::daily_views
