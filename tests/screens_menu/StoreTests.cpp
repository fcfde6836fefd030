// Power-ups in the menus: the badge that shows one.

#include <string>

#include "game/assets/CubeAssets.h"
#include "game/ui/PowerupDisplay.h"
#include "tests/screens_menu/MenuFixture.h"

namespace pigmora::test {
namespace {

class Store : public MenuTest {};

// Every power-up gets its own label on the block of its colour; NONE leaves a badge as it was.
TEST_F(Store, ABadgeShowsThePowerupsLabelOnItsBlock) {
    OpenMenu();
    struct Case {
        PowerUps::ID id;
        const char* label;
        CubeColor color;
    };
    const Case cases[] = {
        {PowerUps::ID::BONUS_TIME_15, "15 SEC", CubeColor::BLUE},
        {PowerUps::ID::BONUS_TIME_30, "30 SEC", CubeColor::RED},
        {PowerUps::ID::BONUS_TIME_60, "60 SEC", CubeColor::YELLOW},
        {PowerUps::ID::POWERED_25, "25%", CubeColor::BLUE},
        {PowerUps::ID::POWERED_50, "50%", CubeColor::RED},
        {PowerUps::ID::POWERED_100, "100%", CubeColor::YELLOW},
    };
    engine::GameObject* parent = engine::GameObject::Create("Badges");
    for (const Case& c : cases) {
        PowerupDisplay* badge = PowerupDisplay::Create(parent, c.id);
        ASSERT_NE(badge, nullptr);
        ASSERT_NE(badge->labelText.Get(), nullptr);
        ASSERT_NE(badge->backingBlock.Get(), nullptr);
        EXPECT_EQ(badge->labelText->text, c.label);
        ASSERT_NE(CubeAssets::GetSpriteForColor(c.color), nullptr);
        EXPECT_EQ(badge->backingBlock->sprite, CubeAssets::GetSpriteForColor(c.color)) << c.label;
    }
    PowerupDisplay* badge = PowerupDisplay::Create(parent, PowerUps::ID::POWERED_50);
    ASSERT_NE(badge, nullptr);
    badge->Initialize(PowerUps::ID::NONE);
    badge->Initialize(static_cast<PowerUps::ID>(42));
    EXPECT_EQ(badge->labelText->text, "50%");
    EXPECT_EQ(badge->backingBlock->sprite, CubeAssets::GetSpriteForColor(CubeColor::RED));
}

}  // namespace
}  // namespace pigmora::test
