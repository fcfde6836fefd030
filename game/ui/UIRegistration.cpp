/*
 * Ties the names used in layouts to component types and, for the level launcher, to the methods
 * that can be called on it, then lets the boot, menu and level screens add their own.
 */
#include "game/ui/UIRegistration.h"

#include "engine/ui/Components.h"
#include "game/assets/BootProgress.h"
#include "game/gameplay/UICubeRenderer.h"
#include "game/ui/LevelLauncher.h"
#include "game/ui/LevelScreens.h"
#include "game/ui/MenuScreens.h"

namespace pigmora {

void RegisterUIComponents() {
    BootProgress::Register();
    engine::ui::Components::Register<UICubeRenderer>("UICubeRenderer");
    engine::ui::Components::Register<LevelLauncher>("LevelLauncher")
        .Method("PlayStory", &LevelLauncher::PlayStory)
        .Method("PlayStoryLevel", &LevelLauncher::PlayStoryLevel)
        .Method("PlayNext", &LevelLauncher::PlayNext);
    MenuScreens::RegisterComponents();
    RegisterLevelScreens();
}

}  // namespace pigmora
