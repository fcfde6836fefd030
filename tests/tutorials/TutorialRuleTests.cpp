// The in-level tutorial catalogue on hand-built fields: which entry each id makes, and every
// rule's answer at the edges of its bands, with held blocks and with too few suckers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "game/tutorials/TutorialCatalogue.h"
#include "game/tutorials/TutorialEntry.h"
#include "game/tutorials/TutorialFactory.h"

namespace pigmora::test {
namespace {

using Tutorial = TutorialFactory::Tutorial;
using C = CubeColor;

// A field written down in the test: blocks in registry order, suckers by holding.
class ListField : public TutorialField {
  public:
    // The order is part of a case: the shoot rules answer differently when a free orange comes
    // before the yellow and when it comes after.
    std::vector<TutorialBlock> blocks;
    // Six empty suckers by default, so a case that says nothing about holding still has suckers 2
    // and 3, which the grab and shoot rules look at.
    std::vector<bool> holding = std::vector<bool>(6, false);

    size_t BlockCount() const override { return blocks.size(); }
    // Unchecked, as is IsSuckerHolding: a rule must keep its index below the matching count. The
    // test with two or three suckers depends on the rule asking SuckerCount first, since reading
    // past the end of the vector is undefined.
    TutorialBlock Block(size_t i) const override { return blocks[i]; }
    size_t SuckerCount() const override { return holding.size(); }
    bool IsSuckerHolding(size_t i) const override { return holding[i]; }
};

// The flags keep TutorialBlock's defaults. The three builders below start from this one and change
// a single flag each, so a new default there shifts what these cases mean.
TutorialBlock At(C color, float y) {
    TutorialBlock b;
    b.color = color;
    b.y = y;
    return b;
}
// A held block is one with `active` off. The cases expect the rules to pass over it even at the
// right height and colour.
TutorialBlock Held(C color, float y) {
    TutorialBlock b = At(color, y);
    b.active = false;
    return b;
}
// Not resting on anything. The shoot rules take a free block of the mixed colour as a sign that
// the mix has already been made.
TutorialBlock Free(C color, float y) {
    TutorialBlock b = At(color, y);
    b.blockedBelow = false;
    return b;
}
TutorialBlock Powered(C color, float y) {
    TutorialBlock b = At(color, y);
    b.powered = true;
    return b;
}

TEST(TutorialCatalogue, EveryIdMakesItsEntry) {
    // Only x and y of `highlight` are compared with the entry; z is checked against -1 for all of
    // them.
    struct Case {
        Tutorial id;
        engine::Vector3 highlight;
        const char* text;
    };
    const engine::Vector3 R = TutorialEntry::RIGHT_MIDDLE, L = TutorialEntry::LEFT_MIDDLE,
                          D = TutorialEntry::LOWER_LEFT;
    // The texts are compared whole, punctuation included, so a change of wording in the catalogue
    // has to be made here as well. A new id needs its own row: nothing here walks the enum.
    const Case cases[] = {
        {Tutorial::BLACK_BLOCKS, D, "Clear black blocks using power ups or other special blocks."},
        {Tutorial::GREEN_GRAB_BLUE, R,
         "You can make green blocks by colliding blue and yellow blocks. Grab a block."},
        {Tutorial::GREEN_SHOOT_YELLOW, R, "Collide blue and yellow blocks to make green."},
        {Tutorial::GREY_BLOCKS, D, "Clear grey blocks by matching next to them."},
        {Tutorial::INITIAL_GRAB, L,
         "When a block is next to a sucker, activate that sucker to grab the block."},
        {Tutorial::INITIAL_POWERUP, L,
         "When a sucker is holding a block, activate it to shoot that block out."},
        {Tutorial::INITIAL_SUCK, R, "Press a sucker to pull blocks towards it."},
        {Tutorial::ORANGE_GRAB_RED, R,
         "You can make orange blocks by colliding red and yellow blocks. Grab a block."},
        {Tutorial::ORANGE_SHOOT_YELLOW, R, "Collide red and yellow blocks to make orange."},
        {Tutorial::PURPLE_GRAB_BLUE, R,
         "You can make purple blocks by colliding blue and red blocks. Grab a block."},
        {Tutorial::PURPLE_SHOOT_RED, R, "Collide blue and red blocks to make purple."},
        {Tutorial::REQUIRED_BLOCKS, D, "Blocks marked with stars must be cleared to win."},
        {Tutorial::SECOND_LEVEL, L, "Hold a sucker to move blocks further."},
        {Tutorial::WHITE_GRAB_RED, R,
         "Make white blocks by combining blocks containing red, yellow, and blue."},
        {Tutorial::WHITE_MATCH_ANY, D,
         "White blocks match with any adjacent block including black"},
        {Tutorial::WHITE_POWERED, D,
         "Powered white blocks power up blocks adjacent to them when they match."},
        {Tutorial::WHITE_SHOOT_GREEN, R, "Collide red and green blocks to make white."},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TutorialEntry> e = TutorialFactory::GetTutorial(c.id);
        // ASSERT rather than EXPECT, because the lines below dereference the entry. The id is
        // printed as a number to tell which row failed.
        ASSERT_NE(e, nullptr) << static_cast<int>(c.id);
        EXPECT_EQ(e->id, c.id);
        EXPECT_EQ(e->explanationText, c.text);
        EXPECT_EQ(e->highlightLocation.x, c.highlight.x) << c.text;
        EXPECT_EQ(e->highlightLocation.y, c.highlight.y) << c.text;
        EXPECT_EQ(e->highlightLocation.z, -1.0f);
        EXPECT_EQ(e->highlightSize, 5.0f);
        // Follows from the size of 5 above; the hole test at the end checks the same pair through
        // the static HoleRadius.
        EXPECT_FLOAT_EQ(e->HoleRadius(), 100.0f);
        EXPECT_FALSE(e->hasTriggered);
        EXPECT_EQ(e->completeRequirement, TutorialEntry::CompleteRequirement::TAP_HIGHLIGHT);
    }
    // A number with no entry must give null, not some default entry. 0 and 18 are near misses, so
    // an id added with the value 18 has to leave this list.
    for (int bad : {0, 18, -1, 1000}) {
        EXPECT_EQ(TutorialFactory::GetTutorial(static_cast<Tutorial>(bad)), nullptr) << bad;
    }
}

// One field, one entry, one answer; `disarmed` is whether the entry marked itself not needed.
struct RuleCase {
    const char* what;
    Tutorial id;
    std::vector<TutorialBlock> blocks;
    // Empty means "leave the field's six empty suckers", not "a field without suckers".
    std::vector<bool> holding;
    bool triggers;
    // ShouldTrigger can set `hasTriggered` itself, when it finds the lesson already learnt. A true
    // answer leaves the flag alone: each case that triggers expects false here.
    bool disarmed;
};

class Rules : public ::testing::TestWithParam<RuleCase> {};

// One body for the five groups of cases below. The entry is made afresh for each case, so a flag
// set by one cannot leak into the next.
TEST_P(Rules, AnswerAsTheCatalogueSays) {
    const RuleCase& c = GetParam();
    std::unique_ptr<TutorialEntry> entry = TutorialFactory::GetTutorial(c.id);
    ASSERT_NE(entry, nullptr);
    ListField field;
    field.blocks = c.blocks;
    if (!c.holding.empty()) {
        field.holding = c.holding;
    }
    // The question has to come before the flag is read, as asking is what may set it.
    EXPECT_EQ(entry->ShouldTrigger(field), c.triggers);
    EXPECT_EQ(entry->hasTriggered, c.disarmed);
    // An entry that has fired (or was found not needed) never answers true again.
    entry->hasTriggered = true;
    // Same field as before, so in the cases that triggered a moment ago only the flag can turn the
    // answer to false.
    EXPECT_FALSE(entry->ShouldTrigger(field));
}

const std::vector<bool> NONE(6, false);
// Index 2 is the left sucker, watched by INITIAL_GRAB and INITIAL_POWERUP. Index 3, in RIGHT, is
// the one the shoot rules and GREEN_GRAB_BLUE watch.
const std::vector<bool> LEFT{false, false, true, false, false, false};
const std::vector<bool> RIGHT{false, false, false, true, false, false};

// The band rule is shared by six ids; each is asked the same questions.
std::vector<RuleCase> BandCases() {
    std::vector<RuleCase> out;
    // Six ids by six questions gives 36 cases. No sucker holds anything in them.
    for (Tutorial id :
         {Tutorial::BLACK_BLOCKS, Tutorial::GREY_BLOCKS, Tutorial::INITIAL_SUCK,
          Tutorial::REQUIRED_BLOCKS, Tutorial::WHITE_MATCH_ANY, Tutorial::WHITE_POWERED}) {
        // The red at 0 is outside the band and the blue at 4 is inside: one fitting block is
        // enough, and it need not be the first.
        out.push_back({"in the band", id, {At(C::RED, 0.0f), At(C::BLUE, 4.0f)}, {}, true, false});
        out.push_back({"just inside the top", id, {At(C::RED, 4.19f)}, {}, true, false});
        // Both edges are outside: y must be above 3.8 and below 4.2. Compare y with the edges
        // directly. As a distance from 4 this case would slip in, because 4.2f is really about
        // 4.1999998 and the difference comes out just under 0.2f.
        out.push_back({"at 4.2", id, {At(C::RED, 4.2f)}, {}, false, false});
        out.push_back({"at 3.8", id, {At(C::RED, 3.8f)}, {}, false, false});
        // Nothing to point at is not the same as not needed: the entry stays armed and can be
        // asked again later.
        out.push_back({"empty field", id, {}, {}, false, false});
        out.push_back({"held in the band", id, {Held(C::BLUE, 4.0f)}, {}, false, false});
    }
    return out;
}
INSTANTIATE_TEST_SUITE_P(Band, Rules, ::testing::ValuesIn(BandCases()));

// The band here is 6.0 to 6.9, both edges outside. Yellow does not count even at 6.5, but it does
// not end the search either: with a yellow at 6.5 and then a green at 6.1 the answer is true.
INSTANTIATE_TEST_SUITE_P(
    HighBand, Rules,
    ::testing::Values(
        RuleCase{"red high", Tutorial::SECOND_LEVEL, {At(C::RED, 6.5f)}, {}, true, false},
        RuleCase{"yellow high", Tutorial::SECOND_LEVEL, {At(C::YELLOW, 6.5f)}, {}, false, false},
        RuleCase{"yellow then red",
                 Tutorial::SECOND_LEVEL,
                 {At(C::YELLOW, 6.5f), At(C::GREEN, 6.1f)},
                 {},
                 true,
                 false},
        RuleCase{"at 6.0", Tutorial::SECOND_LEVEL, {At(C::RED, 6.0f)}, {}, false, false},
        RuleCase{"at 6.9", Tutorial::SECOND_LEVEL, {At(C::RED, 6.9f)}, {}, false, false},
        RuleCase{"in the low band", Tutorial::SECOND_LEVEL, {At(C::RED, 4.0f)}, {}, false, false},
        RuleCase{"held high", Tutorial::SECOND_LEVEL, {Held(C::RED, 6.5f)}, {}, false, false}));

// A grab rule wants an active block between 3.8 and 4.2 and its own sucker empty. If that sucker
// already holds a block, the player has done the step, so the entry disarms instead of triggering.
// INITIAL_GRAB accepts a yellow, while GREEN_GRAB_BLUE turns it down and waits for a blue.
INSTANTIATE_TEST_SUITE_P(
    Grab, Rules,
    ::testing::Values(
        RuleCase{"any colour in the band",
                 Tutorial::INITIAL_GRAB,
                 {At(C::YELLOW, 4.1f)},
                 NONE,
                 true,
                 false},
        RuleCase{"just outside",
                 Tutorial::INITIAL_GRAB,
                 {At(C::YELLOW, 4.2f), At(C::RED, 3.8f)},
                 NONE,
                 false,
                 false},
        RuleCase{"left sucker holds already",
                 Tutorial::INITIAL_GRAB,
                 {At(C::YELLOW, 4.0f)},
                 LEFT,
                 false,
                 true},
        RuleCase{"the other sucker holding does not count",
                 Tutorial::INITIAL_GRAB,
                 {At(C::YELLOW, 4.0f)},
                 RIGHT,
                 true,
                 false},
        RuleCase{"held block in the band",
                 Tutorial::INITIAL_GRAB,
                 {Held(C::BLUE, 4.0f)},
                 NONE,
                 false,
                 false},
        RuleCase{
            "blue for green", Tutorial::GREEN_GRAB_BLUE, {At(C::BLUE, 4.0f)}, NONE, true, false},
        RuleCase{"yellow is not the colour",
                 Tutorial::GREEN_GRAB_BLUE,
                 {At(C::YELLOW, 4.0f)},
                 NONE,
                 false,
                 false},
        RuleCase{"right sucker holds already",
                 Tutorial::GREEN_GRAB_BLUE,
                 {At(C::BLUE, 4.0f)},
                 RIGHT,
                 false,
                 true},
        RuleCase{"blue for purple",
                 Tutorial::PURPLE_GRAB_BLUE,
                 {At(C::RED, 4.0f), At(C::BLUE, 3.9f)},
                 NONE,
                 true,
                 false},
        RuleCase{
            "red for orange", Tutorial::ORANGE_GRAB_RED, {At(C::RED, 4.0f)}, NONE, true, false},
        RuleCase{"red for white", Tutorial::WHITE_GRAB_RED, {At(C::RED, 4.0f)}, NONE, true, false},
        RuleCase{"held red for white",
                 Tutorial::WHITE_GRAB_RED,
                 {Held(C::RED, 4.0f)},
                 NONE,
                 false,
                 false}));

// The right sucker must hold a block; until then the entry stays armed. After that the blocks are
// taken in order and the first that decides wins: the wanted colour in the band triggers, a free
// block of the mixed colour disarms at any of the heights tried. So free orange then yellow gives
// false and disarmed, while yellow then free orange gives true. An orange at rest at -6 is passed
// over.
INSTANTIATE_TEST_SUITE_P(
    Shoot, Rules,
    ::testing::Values(
        RuleCase{"not holding",
                 Tutorial::ORANGE_SHOOT_YELLOW,
                 {At(C::YELLOW, 4.0f)},
                 NONE,
                 false,
                 false},
        RuleCase{"yellow level with it",
                 Tutorial::ORANGE_SHOOT_YELLOW,
                 {At(C::YELLOW, 4.0f)},
                 RIGHT,
                 true,
                 false},
        RuleCase{"free orange first",
                 Tutorial::ORANGE_SHOOT_YELLOW,
                 {Free(C::ORANGE, 1.0f), At(C::YELLOW, 4.0f)},
                 RIGHT,
                 false,
                 true},
        RuleCase{"yellow before the free orange",
                 Tutorial::ORANGE_SHOOT_YELLOW,
                 {At(C::YELLOW, 4.0f), Free(C::ORANGE, 1.0f)},
                 RIGHT,
                 true,
                 false},
        RuleCase{"a resting orange does not count",
                 Tutorial::ORANGE_SHOOT_YELLOW,
                 {At(C::ORANGE, -6.0f), At(C::YELLOW, 4.0f)},
                 RIGHT,
                 true,
                 false},
        RuleCase{"held yellow",
                 Tutorial::ORANGE_SHOOT_YELLOW,
                 {Held(C::YELLOW, 4.0f)},
                 RIGHT,
                 false,
                 false},
        RuleCase{"yellow at 4.2",
                 Tutorial::GREEN_SHOOT_YELLOW,
                 {At(C::YELLOW, 4.2f)},
                 RIGHT,
                 false,
                 false},
        RuleCase{"yellow for green",
                 Tutorial::GREEN_SHOOT_YELLOW,
                 {At(C::YELLOW, 3.81f)},
                 RIGHT,
                 true,
                 false},
        RuleCase{
            "free green", Tutorial::GREEN_SHOOT_YELLOW, {Free(C::GREEN, 0.0f)}, RIGHT, false, true},
        RuleCase{
            "red for purple", Tutorial::PURPLE_SHOOT_RED, {At(C::RED, 4.0f)}, RIGHT, true, false},
        RuleCase{"green for white",
                 Tutorial::WHITE_SHOOT_GREEN,
                 {At(C::GREEN, 4.0f)},
                 RIGHT,
                 true,
                 false},
        RuleCase{"the left sucker does not count",
                 Tutorial::WHITE_SHOOT_GREEN,
                 {At(C::GREEN, 4.0f)},
                 LEFT,
                 false,
                 false}));

// Like the shoot rules, but for the left sucker, and with a powered block as the sign that the
// lesson is not needed. The powered red lies at -5, far outside the band, and still disarms the
// entry because it comes before the blue.
INSTANTIATE_TEST_SUITE_P(
    FirstShot, Rules,
    ::testing::Values(
        RuleCase{"not holding", Tutorial::INITIAL_POWERUP, {At(C::BLUE, 4.0f)}, NONE, false, false},
        RuleCase{"a block level with it",
                 Tutorial::INITIAL_POWERUP,
                 {At(C::BLUE, 4.0f)},
                 LEFT,
                 true,
                 false},
        RuleCase{"a powered block first",
                 Tutorial::INITIAL_POWERUP,
                 {Powered(C::RED, -5.0f), At(C::BLUE, 4.0f)},
                 LEFT,
                 false,
                 true},
        RuleCase{"outside the band",
                 Tutorial::INITIAL_POWERUP,
                 {At(C::BLUE, 3.8f)},
                 LEFT,
                 false,
                 false}));

// A level file may list any tutorial on any layout: with only two or three suckers the rules
// of suckers 2 and 3 answer false, and say so once.
TEST(TutorialCatalogue, AMissingSuckerAnswersFalseLoggedOnce) {
    for (Tutorial id : {Tutorial::INITIAL_GRAB, Tutorial::GREEN_GRAB_BLUE,
                        Tutorial::GREEN_SHOOT_YELLOW, Tutorial::INITIAL_POWERUP}) {
        // Two suckers have indices 0 and 1, three add index 2, so index 3 is missing in both.
        for (size_t suckers : {size_t{2}, size_t{3}}) {
            // A new entry for each pair, and each must warn for itself: GREEN_GRAB_BLUE is made
            // twice and has to log both times.
            std::unique_ptr<TutorialEntry> entry = TutorialFactory::GetTutorial(id);
            ListField field;
            // Both colours lie in the band, so a false answer cannot come from the lack of a
            // fitting block.
            field.blocks = {At(C::BLUE, 4.0f), At(C::YELLOW, 4.0f)};
            field.holding = std::vector<bool>(suckers, true);
            // "Third" is the index, counted from 0: a field of three suckers still lacks it.
            const bool needsThird = id != Tutorial::INITIAL_GRAB && id != Tutorial::INITIAL_POWERUP;
            if (!needsThird && suckers == 3) {
                continue;  // sucker 2 is there
            }
            // Has to exist before the first question, which is the one expected to log.
            engine::LogCapture log;
            EXPECT_FALSE(entry->ShouldTrigger(field));
            EXPECT_FALSE(entry->ShouldTrigger(field));
            // A missing sucker must not look like a lesson already learnt, so the entry is not
            // disarmed.
            EXPECT_FALSE(entry->hasTriggered);
            EXPECT_EQ(log.CountLevel(engine::LogLevel::WARNING), 1u)
                << TutorialFactory::TutorialName(id) << " with " << suckers;
        }
    }
}

// The hole is strict and in logical pixels: 90 px from the centre is in, 100 and 110 are not.
TEST(TutorialHole, IsARoundHoleOfRadiusHundred) {
    const engine::Vector3 c{300.0f, 1200.0f, 0.0f};
    struct Case {
        float dx, dy;
        bool inside;
    };
    // The diagonal pairs tell a circle from a square: 63,63 is about 89.1 from the centre and
    // inside, while 71,71 is about 100.4 and outside, though neither offset reaches 100.
    const Case cases[] = {{0, 0, true},     {90, 0, true},   {0, -90, true},  {63, 63, true},
                          {99.9f, 0, true}, {100, 0, false}, {110, 0, false}, {0, 110, false},
                          {71, 71, false},  {-110, 0, false}};
    for (const Case& k : cases) {
        // The last argument is the highlight size, not the radius: 5 stands for 100 pixels, as the
        // check after the loop confirms.
        EXPECT_EQ(TutorialBase::IsInCircle(c.x + k.dx, c.y + k.dy, c, 5.0f), k.inside)
            << k.dx << "," << k.dy;
    }
    EXPECT_FLOAT_EQ(TutorialBase::HoleRadius(5.0f), 100.0f);
}

}  // namespace
}  // namespace pigmora::test
