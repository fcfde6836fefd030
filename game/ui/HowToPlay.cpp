/*
 * Turns pages by activating the object at curIndex and deactivating the others, then updates the
 * arrows to match.
 */
#include "game/ui/HowToPlay.h"

#include "engine/scene/GameObject.h"
#include "game/services/AnalyticsLogger.h"

namespace pigmora {

void HowToPlay::Start() {
    curIndex = 0;
    pageList = howToPlayTextList;
    SetUpPanel();
}

void HowToPlay::OnViewShown() {
    AnalyticsLogger::SetScreen("MainMenu", "HowToPlay");
    SetUpPanel();
}

void HowToPlay::SetUpPanel() {
    // The view can be shown before Start has filled pageList; there is nothing to lay out then,
    // and Start calls this again.
    if (!pageList) {
        return;
    }
    const int count = PageCount();
    for (int i = 0; i < count; ++i) {
        if (engine::GameObject* pageObject = (*pageList)[static_cast<size_t>(i)].Get()) {
            pageObject->SetActive(i == curIndex);
        }
    }
    SetArrows(leftArrow.Get(), rightArrow.Get(), curIndex, count);
}

}  // namespace pigmora
