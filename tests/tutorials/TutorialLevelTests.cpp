// In-level tutorials in a running level scene: a block level with the suckers stops time and
// shows the text, the mask with its hole and the indicator; only a new press inside the hole
// ends it; the mask takes the UI's presses; a level that ends meanwhile stays stopped.

#include <memory>
#include <string>

#include "engine/io/Log.h"
#include "engine/scene/Input.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UIQuery.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/View.h"
#include "game/tutorials/TutorialEntry.h"
#include "game/tutorials/TutorialManager.h"
#include "game/tutorials/TutorialMask.h"
#include "tests/gameplay/PlayFieldFixture.h"

namespace pigmora::test {
namespace {

class TutorialLevel : public PlayFieldTest {
  protected:
    void LoadWith(const std::string& tutorials) {
        Load(
            LevelJsonWith(BlocksJson({{0, 0, "RED"}}), R"("tutorialEntries": )" + tutorials + ","));
        input_ = std::make_shared<engine::ScriptedInput>();
        engine::Input::AddSource(input_);
        TutorialManager::InstallDump();
    }
    void TearDown() override {
        engine::ui::UIQuery::SetDescriber("tutorial", nullptr);
        PlayFieldTest::TearDown();
    }
    // A block level with the side suckers, and frames until the first entry shows.
    const TutorialEntry* BlockInBand() {
        FallingBlock(CubeColor::BLUE, {0.25f, 4.0f});
        Frames(1);
        return TutorialEntry::Showing();
    }
    void TouchAt(float x, float y, double hold = 0.05) {
        input_->AddTouch(engine::Time::UnscaledTimeDouble(), {x, y}, hold);
    }
    engine::GameObject* Mask() const { return controller->tutorialMaskObj.Get(); }
    engine::GameObject* Text() const { return controller->tutorialTextObj.Get(); }
    engine::GameObject* Indicator() const { return controller->interactionIndicator.Get(); }

    std::shared_ptr<engine::ScriptedInput> input_;
};

TEST_F(TutorialLevel, ABlockInTheBandStopsTimeUntilATapInsideTheHole) {
    LoadWith(R"(["INITIAL_SUCK"])");
    Start();
    Frames(2);
    EXPECT_EQ(TutorialEntry::Showing(), nullptr);
    const TutorialEntry* shown = BlockInBand();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_FALSE(engine::ui::BackButton::IsEnabled());
    EXPECT_TRUE(Mask()->ActiveSelf());
    EXPECT_TRUE(Indicator()->ActiveSelf());
    EXPECT_EQ(Text()->GetComponent<engine::UIText>()->text,
              "Press a sucker to pull blocks towards it.");
    // The hole is over the right sucker, in the logical pixels touches come in.
    const engine::Vector3 c = shown->highlightCenter;
    const engine::Vector3 expected =
        engine::Camera::Main()->WorldToScreenPoint(TutorialEntry::RIGHT_MIDDLE);
    EXPECT_FLOAT_EQ(c.x, expected.x);
    EXPECT_FLOAT_EQ(c.y, expected.y);
    auto* mask = Mask()->GetComponent<TutorialMask>();
    EXPECT_FLOAT_EQ(mask->HoleCenter().x, c.x);
    EXPECT_FLOAT_EQ(mask->HoleRadius(), 100.0f);
    const nlohmann::ordered_json dump = engine::ui::UIQuery::Describe();
    ASSERT_TRUE(dump.contains("tutorial"));
    EXPECT_EQ(dump["tutorial"]["text"], "Press a sucker to pull blocks towards it.");
    EXPECT_NEAR(dump["tutorial"]["hole"]["r"].get<double>(), 100.0, 0.01);
    EXPECT_NEAR(dump["tutorial"]["hole"]["x"].get<double>(), c.x, 0.01);

    // Nothing moves while it shows; a tap just outside the hole changes nothing.
    const float y = controller->Blocks().back()->Position().y;
    TouchAt(c.x + 110.0f, c.y);
    Frames(30);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_EQ(controller->Blocks().back()->Position().y, y);
    EXPECT_NE(TutorialEntry::Showing(), nullptr);

    TouchAt(c.x, c.y - 90.0f);
    Frames(1);
    EXPECT_EQ(TutorialEntry::Showing(), nullptr);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_TRUE(engine::ui::BackButton::IsEnabled());
    EXPECT_FALSE(Mask()->ActiveSelf());
    EXPECT_FALSE(Text()->ActiveSelf());
    EXPECT_FALSE(engine::ui::UIQuery::Describe().contains("tutorial"));
    // Shown once per play.
    FallingBlock(CubeColor::BLUE, {1.25f, 4.0f});
    Frames(2);
    EXPECT_EQ(TutorialEntry::Showing(), nullptr);
}

TEST_F(TutorialLevel, ATouchHeldFromBeforeDoesNotEndIt) {
    LoadWith(R"(["INITIAL_SUCK"])");
    Start();
    Frames(2);
    const engine::Vector3 c =
        engine::Camera::Main()->WorldToScreenPoint(TutorialEntry::RIGHT_MIDDLE);
    TouchAt(c.x, c.y, 2.0);
    Frames(1);
    ASSERT_NE(BlockInBand(), nullptr);
    Frames(60);
    EXPECT_NE(TutorialEntry::Showing(), nullptr);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    Frames(90);  // the held touch ends
    TouchAt(c.x + 10.0f, c.y + 10.0f);
    Frames(1);
    EXPECT_EQ(TutorialEntry::Showing(), nullptr);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(TutorialLevel, TheMaskTakesTheUIsPresses) {
    LoadWith(R"(["INITIAL_SUCK"])");
    Start();
    Frames(2);
    ASSERT_NE(BlockInBand(), nullptr);
    engine::GameObject* pause = engine::ui::UIQuery::Find("HUD/PauseButton");
    ASSERT_NE(pause, nullptr);
    const engine::ScreenRect r = engine::ui::UIElement::Of(pause)->GetScreenRect();
    EXPECT_EQ(engine::ui::UISystem::HitTest({r.x + r.w / 2, r.y + r.h / 2}), Mask());
    input_->AddMouse(engine::Time::UnscaledTimeDouble(), {r.x + r.w / 2, r.y + r.h / 2}, 0.05);
    Frames(10);
    EXPECT_FALSE(engine::ui::UILayout::Current()->FindView("PauseView")->IsShown());
    EXPECT_NE(TutorialEntry::Showing(), nullptr);
}

// Two entries whose situations arise together: the first in list order shows; the second
// only once the first has gone.
TEST_F(TutorialLevel, EntriesShowOneAtATimeInListOrder) {
    LoadWith(R"(["GREY_BLOCKS", "INITIAL_SUCK"])");
    Start();
    Frames(2);
    const TutorialEntry* first = BlockInBand();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, TutorialFactory::Tutorial::GREY_BLOCKS);
    Frames(5);
    EXPECT_EQ(TutorialEntry::Showing(), first);
    const engine::Vector3 c = first->highlightCenter;
    TouchAt(c.x, c.y);
    Frames(2);
    const TutorialEntry* second = TutorialEntry::Showing();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->id, TutorialFactory::Tutorial::INITIAL_SUCK);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
}

// A level that ends while a tutorial shows keeps its result screen's pause.
TEST_F(TutorialLevel, ALevelEndingUnderATutorialStaysStopped) {
    LoadWith(R"(["INITIAL_SUCK"])");
    Start();
    Frames(2);
    const TutorialEntry* shown = BlockInBand();
    ASSERT_NE(shown, nullptr);
    const engine::Vector3 c = shown->highlightCenter;
    MyEventSystem::TriggerLoseHeight();
    Frames(3);
    EXPECT_EQ(TutorialEntry::Showing(), nullptr);
    EXPECT_FALSE(Mask()->ActiveSelf());
    EXPECT_TRUE(engine::ui::BackButton::IsEnabled());
    TouchAt(c.x, c.y);
    Frames(30);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_TRUE(engine::ui::UILayout::Current()->FindView("LoseView")->IsShown());
}

// The mask is a handful of draw commands at any hole, never a screen-sized picture.
TEST(TutorialMaskDrawing, IsFourRectanglesAndOneSmallPicture) {
    auto texture = TutorialMask::HoleTexture(100);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 200);
    EXPECT_EQ(texture->Height(), 200);
    EXPECT_EQ(texture->GetPixel(100, 100).a, 0.0f);      // the hole's centre is clear
    EXPECT_EQ(texture->GetPixel(0, 0).a, 1.0f);          // its corners are dark
    EXPECT_EQ(texture->GetPixel(100, 5).a, 0.0f);        // 95 px from the centre: clear
    EXPECT_EQ(TutorialMask::HoleTexture(100), texture);  // made once
}

}  // namespace
}  // namespace pigmora::test
