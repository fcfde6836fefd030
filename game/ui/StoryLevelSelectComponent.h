#pragma once
// The story level selection: one page per story level group, a grid of numbered level
// buttons with the stars of the player's best results. Levels not yet reached cannot be
// pressed; the player's next level pulses; a locked group shows a single button that offers
// it for gold. It opens on the page of the player's next level. Level buttons are named
// "Level" and the level's number as shown ("Level10"), so that scripts can press one.

#include <memory>
#include <string>

#include "engine/render/UI.h"
#include "engine/scene/Templates.h"
#include "engine/ui/Selectable.h"
#include "game/catalogue/LevelFactory.h"
#include "game/ui/PageableContainer.h"

namespace pigmora {

class LevelGroup;
class LevelImpl;

class StoryLevelSelectComponent : public PageableContainer<std::shared_ptr<LevelGroup>> {
  public:
    engine::Handle<engine::ui::Button> leftArrow;
    engine::Handle<engine::ui::Button> rightArrow;
    engine::Handle<engine::UIText> headerText;
    const engine::Template* unlockLevelGroupButton = nullptr;
    const engine::Template* storyLevelButton = nullptr;
    engine::Handle<engine::GameObject> levelButtonPanel;

    void Start() override;
    void OnViewShown();
    void SetLevelList(LevelFactory::GroupList list);
    void SetUpPanel() override;

  private:
    void AddStoryLevel(const std::shared_ptr<LevelImpl>& level);
    void OpenStoryBuyScreen(const std::shared_ptr<LevelGroup>& group);
    static std::string GetLevelDisplayName(const LevelImpl& level);
    engine::ui::Button* CreateButton(const std::string& text, int stars,
                                     std::function<void()> onClick);
};

}  // namespace pigmora
