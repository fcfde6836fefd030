#pragma once
// The how-to-play pages: one page object shown at a time, turned with the arrows.

#include <vector>

#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "game/ui/PageableContainer.h"

namespace pigmora {

class HowToPlay : public PageableContainer<engine::Handle<engine::GameObject>> {
  public:
    std::vector<engine::Handle<engine::GameObject>> howToPlayTextList;
    engine::Handle<engine::ui::Button> leftArrow;
    engine::Handle<engine::ui::Button> rightArrow;

    void Start() override;
    void OnViewShown();
    void SetUpPanel() override;
};

}  // namespace pigmora
