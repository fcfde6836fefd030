#pragma once
// A view that pages through a list: the arrows turn the page, the old page slides out, its
// content is replaced while it is out of sight, and the new page slides in from the other
// side, with the page-turn sound at each half. Turning past either end does nothing.
//
// The sliding is the animator triggers "ContainerOutLeft", "ContainerInRight",
// "ContainerOutRight" and "ContainerInLeft" of the `page` element; the layout ends the two
// sliding-out triggers by calling OutLeftDone and OutRightDone.

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/render/AlphaGroup.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/SoundManager.h"
#include "engine/ui/UIAnimator.h"
#include "game/core/ObjectHelpers.h"

namespace pigmora {

template <typename T>
class PageableContainer : public engine::Component {
  public:
    static constexpr const char* PAGE_SOUND_CATEGORY = "Menus";
    static constexpr const char* PAGE_SOUND = "MECHANICS_Cog_Spin_01_mono";

    int curIndex = 0;
    // None until the view has its pages.
    std::optional<std::vector<T>> pageList;
    // The element that slides (it carries the paging triggers).
    engine::Handle<engine::GameObject> page;

    void NextPage() {
        curIndex += 1;
        if (curIndex < PageCount()) {
            SlideOut("ContainerOutLeft");
        } else {
            // An empty list stays on page 0, so no page before the first is ever asked for.
            curIndex = PageCount() > 0 ? PageCount() - 1 : 0;
        }
    }
    void PrevPage() {
        curIndex -= 1;
        if (curIndex >= 0) {
            SlideOut("ContainerOutRight");
        } else {
            curIndex = 0;
        }
    }
    void OutLeftDone() { SlideIn("ContainerInRight"); }
    void OutRightDone() { SlideIn("ContainerInLeft"); }

    // Fills the view for pageList[curIndex].
    virtual void SetUpPanel() {}

    int PageCount() const { return pageList ? static_cast<int>(pageList->size()) : 0; }

  protected:
    // What every page fill starts with: the old page's content gone, the arrows following the
    // page, the index kept inside the list. Answers the entry to show, or null when there is
    // none (no pages, or an empty entry).
    const T* StartPage(engine::GameObject* content, engine::ui::Button* left,
                       engine::ui::Button* right) {
        ObjectHelpers::ClearAllChildrenFromObject(content);
        const int count = PageCount();
        SetArrows(left, right, curIndex, count);
        curIndex = std::clamp(curIndex, 0, std::max(0, count - 1));
        if (count == 0 || !(*pageList)[static_cast<size_t>(curIndex)]) {
            return nullptr;
        }
        return &(*pageList)[static_cast<size_t>(curIndex)];
    }

    // The arrows follow the page: left usable past the first page, right before the last.
    // An arrow that cannot turn the page fades, its icon with it.
    static void SetArrows(engine::ui::Button* left, engine::ui::Button* right, int index,
                          int count) {
        SetArrow(left, index != 0 && count > 0);
        SetArrow(right, index < count - 1);
    }
    static void SetArrow(engine::ui::Button* arrow, bool usable) {
        if (arrow == nullptr) {
            return;
        }
        arrow->SetInteractable(usable);
        engine::AlphaGroup* group = arrow->Owner()->GetComponent<engine::AlphaGroup>();
        if (group == nullptr) {
            group = &arrow->Owner()->AddComponent<engine::AlphaGroup>();
        }
        group->alpha = usable ? 1.0f : 0.35f;
    }

  private:
    void SlideOut(const char* trigger) {
        engine::ui::SoundManager::Play(PAGE_SOUND_CATEGORY, PAGE_SOUND);
        if (engine::GameObject* p = page.Get()) {
            engine::ui::UIAnimator::SetTrigger(p, trigger);
        } else {
            // Nothing slides: the content changes at once.
            SetUpPanel();
        }
    }
    void SlideIn(const char* trigger) {
        SetUpPanel();
        engine::ui::SoundManager::Play(PAGE_SOUND_CATEGORY, PAGE_SOUND);
        if (engine::GameObject* p = page.Get()) {
            engine::ui::UIAnimator::SetTrigger(p, trigger);
        }
    }
};

}  // namespace pigmora
