/*
 * Maps power-up ids to layout groups, names and string ids, and finds or fills the parts of a
 * group. The lookups answer null or an empty string when nothing matches, and the helpers that
 * change a group then do nothing, so a screen can run through PowerupShop::ALL with some groups
 * unset.
 */
#include "game/ui/PowerupShop.h"

#include "engine/render/UI.h"
#include "engine/ui/UIElement.h"
#include "game/ui/PowerupDisplay.h"

namespace pigmora {

engine::GameObject* PowerupGroups::GroupOf(PowerUps::ID id) const {
    // In the order of PowerupShop::ALL.
    static constexpr std::array<engine::Handle<engine::GameObject> PowerupGroups::*, 6> GROUPS = {
        &PowerupGroups::bonusTime15, &PowerupGroups::bonusTime30, &PowerupGroups::bonusTime60,
        &PowerupGroups::powered25,   &PowerupGroups::powered50,   &PowerupGroups::powered100};
    // Checks the count only; the order has to be kept by hand. POWERED_25 is entry 3 in ALL, so
    // powered25 must be entry 3 here, or a power-up would get another's group.
    static_assert(GROUPS.size() == PowerupShop::ALL.size());
    for (size_t i = 0; i < PowerupShop::ALL.size(); ++i) {
        if (PowerupShop::ALL[i] == id) {
            return (this->*GROUPS[i]).Get();
        }
    }
    return nullptr;
}

// Goes from string to id to text, so an unknown string and NONE both end in an empty name.
std::string PowerupShop::ToPopupName(std::string_view powerupId) {
    auto it = PowerUps::STRING_TO_ID.find(std::string(powerupId));
    if (it == PowerUps::STRING_TO_ID.end()) {
        return {};
    }
    switch (it->second) {
        case PowerUps::ID::BONUS_TIME_15:
            return "15 seconds bonus time";
        case PowerUps::ID::BONUS_TIME_30:
            return "30 seconds bonus time";
        case PowerUps::ID::BONUS_TIME_60:
            return "60 seconds bonus time";
        case PowerUps::ID::POWERED_25:
            return "25% chance to spawn powered blocks";
        case PowerUps::ID::POWERED_50:
            return "50% chance to spawn powered blocks";
        case PowerUps::ID::POWERED_100:
            return "100% chance to spawn powered blocks";
        case PowerUps::ID::NONE:
            break;
    }
    return {};
}

std::string PowerupShop::StringId(PowerUps::ID id) {
    auto it = PowerUps::ID_TO_STRING.find(id);
    return it != PowerUps::ID_TO_STRING.end() ? it->second : std::string();
}

engine::ui::Button* PowerupShop::ButtonOf(engine::GameObject* group) {
    if (group == nullptr) {
        return nullptr;
    }
    // The group itself is tried first; only then its first child, and no deeper.
    if (auto* own = group->GetComponent<engine::ui::Button>()) {
        return own;
    }
    return group->ChildCount() > 0 ? group->GetChild(0)->GetComponent<engine::ui::Button>()
                                   : nullptr;
}

void PowerupShop::SetChildText(engine::GameObject* group, size_t index, const std::string& text) {
    if (group == nullptr || index >= group->ChildCount()) {
        return;
    }
    if (auto* t = group->GetChild(index)->GetComponentInChildren<engine::UIText>(true)) {
        t->text = text;
    }
}

// May be called repeatedly: until the button is visible it does nothing, and afterwards the name
// check keeps it to one badge.
void PowerupShop::EnsureBadge(engine::ui::Button* button, PowerUps::ID id) {
    // Made once the button shows: a badge made under a hidden view comes out empty.
    if (button == nullptr || !button->Owner()->ActiveInHierarchy()) {
        return;
    }
    for (size_t i = 0; i < button->Owner()->ChildCount(); ++i) {
        // A badge is recognised by its object's name alone, so the instantiated object has to
        // carry TEMPLATE_NAME.
        if (button->Owner()->GetChild(i)->Name() == PowerupDisplay::TEMPLATE_NAME) {
            return;
        }
    }
    PowerupDisplay* badge = PowerupDisplay::Create(button->Owner(), id);
    if (badge == nullptr) {
        return;
    }
    // The badge takes no presses of its own: the button under it does.
    if (auto* el = engine::ui::UIElement::Of(badge->Owner())) {
        el->raycastTarget = false;
        // At the button's left end, beside its label.
        el->anchorMin = el->anchorMax = {0.0f, 0.5f};
        // With anchor and pivot both at the left middle, the 18 below is the gap between the
        // button's left edge and the badge's.
        el->pivot = {0.0f, 0.5f};
        el->anchoredPosition = {18.0f, 0.0f};
        el->ApplyLayout();
    }
}

}  // namespace pigmora
