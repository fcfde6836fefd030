// The designers' level files: the built-in catalogue exports, builds and exports again to the
// same document, and the check names every fault with its level and member.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "game/catalogue/LevelDataFormat.h"
#include "game/catalogue/LevelFactory.h"
#include "game/progress/SaveFormat.h"
#include "tools/pigmora-data/LevelsFile.h"

using namespace pigmora;
using pigmora::data::LevelsJson;

namespace {

// The loader's notes on ids that differ from story numbers are expected here.
const bool quiet = [] {
    // The initializer runs once, during the initialisation of this namespace's variables and not
    // inside a test; the level it sets is not put back afterwards.
    engine::Debug::SetPrintLevel(engine::LogLevel::ERROR);
    return true;
}();

// Members of `extra` replace whole top-level members and are not merged into them: an `extra`
// whose winLoseConditions holds just startingBlocks drops the score of 100, so a case that still
// needs a score has to give it again.
LevelsJson Level(int id, LevelsJson extra = LevelsJson::object()) {
    LevelsJson level = {{"LevelId", id},
                        {"validSpawnColors", {"BLUE", "RED"}},
                        {"suckerLayout", "SIX"},
                        {"winLoseConditions", {{"score", 100}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        level[it.key()] = it.value();
    }
    return level;
}

// The order of `levels` decides the index in a finding's path: the second one passed is reported
// as groups[0].levels[1].
LevelsJson Document(std::vector<LevelsJson> levels) {
    LevelsJson list = LevelsJson::array();
    for (auto& l : levels) {
        list.push_back(std::move(l));
    }
    // The additional pair of braces makes "groups" an array holding one object; without it the
    // JSON library would read the three pairs as the object itself.
    return {{"groups", {{{"groupId", "levelGroup0"}, {"groupName", "Trial"}, {"levels", list}}}}};
}

// Keeps the order of the findings, so element 0 is the first one the check reported, and gives
// plain strings that a failed comparison prints in full.
std::vector<std::string> Describe(const std::vector<data::LevelFinding>& findings) {
    std::vector<std::string> out;
    for (const auto& f : findings) {
        out.push_back(f.Describe());
    }
    return out;
}

TEST(LevelsFile, TheBuiltInCatalogueRoundTripsThroughTheDataFile) {
    engine::Engine engine;
    const LevelsJson first = data::ExportLevels(LevelFactory::BuiltInLevelGroups());
    ASSERT_EQ(first["groups"].size(), 10u);
    EXPECT_EQ(first["groups"][0]["groupId"], "levelGroup0");
    // `first` is const, so indexing cannot add a missing member: a group without a price has to
    // carry unlockPrice as an explicit null.
    EXPECT_TRUE(first["groups"][0]["unlockPrice"].is_null());
    EXPECT_EQ(first["groups"][1]["unlockPrice"], 50);

    // The way is document, groups, bytes, groups, document. Each step asserts its result because
    // the next one dereferences it.
    auto groups = data::ImportLevels(first);
    ASSERT_TRUE(groups) << groups.GetError().message;
    auto bytes = LevelDataFormat::Write(*groups);
    ASSERT_TRUE(bytes) << bytes.GetError().message;
    auto back = DataFileFormat<LevelFactory::GroupList>::Read(*bytes);
    ASSERT_TRUE(back) << back.GetError().message;
    EXPECT_EQ(data::ExportLevels(*back), first);
}

TEST(LevelsFile, TheBuiltInCatalogueHasNoFault) {
    engine::Engine engine;
    // Comparing with an empty list, instead of asking whether it is empty, makes a failure print
    // the findings themselves.
    EXPECT_EQ(Describe(data::CheckLevels(LevelFactory::BuiltInLevelGroups())),
              std::vector<std::string>{});
}

TEST(LevelsFile, EachFaultIsNamedWithItsLevelAndMember) {
    engine::Engine engine;
    // Each change sits at or just past a limit: column 9 where 8 is the last, row 12 where the
    // lose height is row 12. In the two-star case a win already takes 100 points within 120
    // seconds, so asking for 50 points within 120 adds nothing. An empty `finding` means that just
    // the start of the text is compared.
    struct Case {
        const char* change;  // members that replace those of a sound level
        std::string finding;
    } cases[] = {
        {R"({"validSpawnColors": ["BLUE", "PINK"]})", "validSpawnColors[1]: unknown colour 'PINK'"},
        {R"({"suckerLayout": "NINE"})", "suckerLayout: unknown sucker layout 'NINE'"},
        {R"({"validSpawnColors": []})", ""},
        {R"({"winLoseConditions": {"startingBlocks": [{"x": 9, "y": 0, "color": "RED"}]}})",
         "winLoseConditions.startingBlocks[0].x: must be a column 0..8"},
        {R"({"winLoseConditions": {"score": 5,
             "startingBlocks": [{"x": 2, "y": 12, "color": "RED"}]}})",
         "winLoseConditions.startingBlocks[0].y: row 12 is at or above the lose height (row 12)"},
        {R"({"winLoseConditions": {"blockGenerator": {"blockGroups": [
             {"height": 2, "blockColors": ["RED"], "pattern": "BAYER"}]}}})",
         "winLoseConditions.blockGenerator.blockGroups[0]: block pattern BAYER needs at "
         "least two colours"},
        {R"({"suckerLayout": "TWO", "tutorialEntries": ["INITIAL_SUCK", "GREEN_GRAB_BLUE"]})",
         "tutorialEntries[1]: GREEN_GRAB_BLUE watches sucker 3, which layout TWO lacks"},
        {R"({"suckerLayout": "TWO", "tutorialEntries": ["INITIAL_POWERUP"]})",
         "tutorialEntries[0]: INITIAL_POWERUP watches sucker 2, which layout TWO lacks"},
        {R"({"winLoseConditions": {"score": 100, "timeLimitSeconds": 120},
             "twoStarConditions": {"score": 50, "timeUsedLimit": 120}})",
         "twoStarConditions: every win earns the second star: no stricter than winLoseConditions"},
        {R"({"winLoseConditions": {"score": 100, "timeLimitSeconds": 120},
             "threeStarConditions": {"timeUsedLimit": 120}})",
         "threeStarConditions: every win earns the third star: no stricter than "
         "winLoseConditions"},
        {R"({"LevelId": 0})", ""},
    };
    for (const Case& c : cases) {
        LevelsJson second = Level(7, LevelsJson::parse(c.change));
        // Read after the change is applied, because the change may replace the id: with LevelId 0
        // the expected text starts "groups[0].levels[1] (LevelId 0): ", and that id repeats the
        // first level's.
        const int id = second["LevelId"].get<int>();
        auto findings = Describe(data::CheckLevels(Document({Level(0), second})));
        SCOPED_TRACE(c.change);
        // Guards findings[0] below; a failure here ends the whole test, so later cases do not run.
        ASSERT_FALSE(findings.empty());
        const std::string name = "groups[0].levels[1] (LevelId " + std::to_string(id) + "): ";
        if (!c.finding.empty()) {
            // Just the first finding is compared, so a change may cause further ones after it.
            EXPECT_EQ(findings[0], name + c.finding);
        } else {
            // Cases whose wording comes from elsewhere: the level and member are named.
            EXPECT_EQ(findings[0].rfind(name, 0), 0u) << findings[0];
        }
    }
    // The same two levels without a change give no finding, so the findings above come from the
    // changes.
    EXPECT_EQ(Describe(data::CheckLevels(Document({Level(0), Level(7)}))),
              std::vector<std::string>{});
}

TEST(LevelsFile, DuplicateIdsAndBadGroupsAreFound) {
    engine::Engine engine;
    // A repeated id gives one finding, placed at the later level and pointing back to the earlier
    // one.
    auto findings = Describe(data::CheckLevels(Document({Level(3), Level(3)})));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0],
              "groups[0].levels[1] (LevelId 3): LevelId: duplicate of groups[0].levels[0]'s "
              "LevelId 3");

    // Ids 0 to 9 are all different, so the one fault left is the count, one above the limit of 9.
    std::vector<LevelsJson> ten;
    for (int i = 0; i < 10; ++i) {
        ten.push_back(Level(i));
    }
    findings = Describe(data::CheckLevels(Document(ten)));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0], "groups[0]: levels: a group holds 1 to 9 levels, not 10");
    // A document without "groups" has to come back as a finding, not as an empty result.
    EXPECT_FALSE(data::CheckLevels(LevelsJson{{"levels", 1}}).empty());
}

TEST(LevelsFile, ImportNamesTheFirstFault) {
    engine::Engine engine;
    // Level 0 is sound, so the error has to point at index 1. Its path runs straight on to the
    // member, without the LevelId part that the check's findings carry.
    auto groups = data::ImportLevels(Document({Level(0), Level(1, {{"spawnFrequency", -1}})}));
    ASSERT_FALSE(groups);
    EXPECT_EQ(groups.GetError().message,
              "groups[0].levels[1].spawnFrequency: must be more than 0 seconds");
    // A document that is an array at the top is refused through the result as well.
    EXPECT_FALSE(data::ImportLevels(LevelsJson::array()));
}

}  // namespace
