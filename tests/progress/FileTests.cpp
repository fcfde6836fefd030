// The save and data files: every record written in BinaryFormatter's form and read back, what a
// file that lacks members or holds nulls reads as, and the progress and economy files as the
// game loads and saves them (a new game, an unreadable file set aside, a failed write).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/nrbf/Reader.h"
#include "engine/scene/Engine.h"
#include "game/catalogue/LevelDataFormat.h"
#include "game/catalogue/LevelFactory.h"
#include "game/catalogue/LevelGroup.h"
#include "game/core/MyEventSystem.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/ChallengeData.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/Globals.h"
#include "game/progress/LocalBackend.h"
#include "game/progress/RewardData.h"
#include "game/progress/SaveFormat.h"
#include "game/progress/SaveState.h"
#include "game/ui/GameStatics.h"
#include "tests/progress/ProgressSamples.h"
#include "tests/support/TestDataFolder.h"

// A progress record as an old version of the game wrote it: the story level and one level
// record without its attempts.
namespace pigmora::test {
// Holds two members of a level record and leaves out the rest, so a file written from it has no
// attempts, score or seconds for the reader to find.
struct OldStats {
    int32_t levelNum = 0;
    int32_t stars = 0;
};
// The root that goes with OldStats. Its map holds OldStats values, so the missing members are
// missing inside the nested records as well as at the top of the file.
struct OldGameState {
    int32_t storyLevel = 0;
    engine::nrbf::OrderedMap<int32_t, OldStats> levelStats;
};
}  // namespace pigmora::test

namespace engine::nrbf {
// The traits give the old struct the same record name that today's level stats carry in the file,
// so the reader takes the stream for a normal progress file with members missing, not for a
// foreign type. The member names must match the current ones too, since that is how the values are
// found again.
template <>
struct RecordTraits<pigmora::test::OldStats> {
    static constexpr std::string_view NAME = "GameState+LevelStats";
    static constexpr bool VALUE_TYPE = true;
    static void Describe(Members<pigmora::test::OldStats>& m) {
        m.Add("levelNum", &pigmora::test::OldStats::levelNum)
            .Add("stars", &pigmora::test::OldStats::stars);
    }
};
// Writes OldGameState under the name GameState. Just these two members are described, so
// everything else the current record has is absent from the stream, which differs from being
// present with a null value.
template <>
struct RecordTraits<pigmora::test::OldGameState> {
    static constexpr std::string_view NAME = "GameState";
    static void Describe(Members<pigmora::test::OldGameState>& m) {
        m.Add("storyLevel", &pigmora::test::OldGameState::storyLevel)
            .Add("levelStats", &pigmora::test::OldGameState::levelStats);
    }
};
}  // namespace engine::nrbf

using namespace pigmora;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Unwraps a write that is expected to work. A failure is recorded with its message and empty bytes
// are returned, so the test runs on to its later checks. It uses EXPECT because gtest's ASSERT
// macros need a function that returns void.
Bytes Must(engine::Result<Bytes> bytes) {
    EXPECT_TRUE(bytes.Ok()) << (bytes ? "" : bytes.GetError().message);
    return bytes ? *bytes : Bytes();
}

// Reads through a plain stream, apart from the game's own file code. A file that can't be opened
// gives an empty vector, so a missing save shows up as a failed parse or comparison in the caller.
Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Puts exact bytes on disk without going through the game's save path, replacing what a regular
// file of that name held. Tests use it to plant files before Globals::Load sees the folder.
void WriteAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The names of a file's root type and members, in stream order.
std::vector<std::string> RootLayout(const Bytes& bytes) {
    // The allow list names the types that can occur in the two records this helper is used on,
    // progress and economy, nested types and enums included. A new type inside either record needs
    // its name here as well.
    engine::nrbf::ReadOptions options;
    for (const char* t :
         {"GameState", "GameState+LevelStats", "GameState+TutorialState",
          "GameState+TutorialState+State", "GameState+GraphicsQualityLevel", "LevelInterface+Type",
          "LevelInterface+SuckerLayout", "DailyChallengeManager", "DailyChallenge",
          "BlockChallenge", "ScoreChallenge", "DailyChallenge+Difficulty", "DailyChallenge+State",
          "DailyReward", "GoldReward", "PowerupReward", "PowerUps+ID", "CubeScript+CubeColor",
          "PlayerEconomyState"}) {
        options.allowList.AllowGameType(t);
    }
    auto doc = engine::nrbf::Read(bytes, options);
    EXPECT_TRUE(doc.Ok()) << (doc ? "" : doc.GetError().Describe());
    // After the failure is recorded an empty list goes back, so the caller's comparison fails too
    // and the code below doesn't touch a document that isn't there.
    if (!doc) {
        return {};
    }
    const auto& info = doc->InfoOf(*doc->nodes[doc->root].AsClass());
    // Type name and library are joined into the first entry, and the members follow in stream
    // order. One vector comparison then checks name, library, member names and order together.
    std::vector<std::string> names{info.name + " / " + info.library};
    for (const auto& m : info.members) {
        names.push_back(m.name);
    }
    return names;
}

// Gives each test a data folder of its own and an engine with a fixed seed. The folder is declared
// first, so it is built before the engine and destroyed after it.
class FileTest : public ::testing::Test {
  protected:
    // Statics left by an earlier test are reset before the levels are loaded, so the test starts
    // from the level list loaded here.
    void SetUp() override {
        ResetGameStatics();
        LevelFactory::LoadLevels();
    }
    // The file operations are put back here as well as inside the test that replaces them, because
    // a failed ASSERT leaves a test early and the failing write would otherwise reach the tests
    // after it.
    void TearDown() override {
        engine::ResetFileOps();
        ResetGameStatics();
    }
    fs::path File(const char* name) const { return dataFolder.File(name); }
    // Returns bare file names, so expectations don't depend on where the folder lies, and sorts
    // them because a directory iterator gives no fixed order. Names that start with a dot are
    // listed too, which the checks for leftover temporary files rely on.
    std::vector<fs::path> FolderFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dataFolder.Path())) {
            out.push_back(e.path().filename());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    test::TestDataFolder dataFolder;
    engine::Engine engine{{.seed = 3}};
};

TEST_F(FileTest, EveryRecordReadsBackAsItWasWritten) {
    // Generated starting blocks and lazily made star conditions are part of what a level file
    // keeps.
    for (int n : {2, 18, 81}) {
        // Both calls are made for their effect on the level and the returned conditions are
        // dropped. Without them the story case below would be written without the generated blocks
        // and star conditions of these levels.
        LevelFactory::GetLevel(n)->InitializeForGame();
        LevelFactory::GetLevel(n)->TwoStarConditions();
    }
    RewardData::LoadLists();
    ChallengeData::LoadLists();
    // Starts with neither record and is given both, as the counterpart of progressOnly below,
    // which has no economy because Globals::Economy() has not been called yet.
    SaveState both;
    both.MergeGameState(test::FullGameState(), true);
    both.MergeEconomyState(test::FullEconomyState());
    Globals::Load();  // a new game, as the first start makes it
    // This is a reference to the live state, not a copy. Calling Globals::Economy() before the
    // cases are built would add an economy and spoil the case that needs a state without one.
    const SaveState& progressOnly = Globals::State();

    // Each record is written, read and written again: the second file must be the first, so
    // nothing the first held was lost on the way.
    struct Case {
        // The function reads the bytes and writes what it got. A read error is passed on as the
        // result, so the loop can tell a failed read from a file that merely differs.
        const char* what;
        Bytes bytes;
        std::function<engine::Result<Bytes>(const Bytes&)> again;
    };
    // The reader yields a Result around a shared pointer, hence two dereferences to reach the
    // record. SaveState and the lists further down need one. It has a name because two cases use
    // it.
    auto gameStateAgain = [](const Bytes& b) -> engine::Result<Bytes> {
        auto r = SaveFormat::ReadGameState(b);
        return r ? SaveFormat::Write(**r) : engine::Result<Bytes>(r.GetError());
    };
    // The order matters: the sharing checks after the loop take the full progress from index 0 and
    // the built-in story from index 5. A new case belongs at the end.
    const Case cases[] = {
        {"full progress", Must(SaveFormat::Write(*test::FullGameState())), gameStateAgain},
        {"new game", Must(SaveFormat::Write(*progressOnly.gameState)), gameStateAgain},
        {"economy", Must(SaveFormat::Write(*test::FullEconomyState())),
         [](const Bytes& b) -> engine::Result<Bytes> {
             auto r = SaveFormat::ReadEconomyState(b);
             return r ? SaveFormat::Write(**r) : engine::Result<Bytes>(r.GetError());
         }},
        {"save state", Must(SaveFormat::Write(both)),
         [](const Bytes& b) -> engine::Result<Bytes> {
             auto r = SaveFormat::ReadSaveState(b);
             return r ? SaveFormat::Write(*r) : engine::Result<Bytes>(r.GetError());
         }},
        {"save state without economy", Must(SaveFormat::Write(progressOnly)),
         [](const Bytes& b) -> engine::Result<Bytes> {
             auto r = SaveFormat::ReadSaveState(b);
             return r ? SaveFormat::Write(*r) : engine::Result<Bytes>(r.GetError());
         }},
        {"built-in story", Must(LevelDataFormat::Write(LevelFactory::GetLevelList())),
         [](const Bytes& b) -> engine::Result<Bytes> {
             auto r = LevelDataFormat::Read(b);
             return r ? LevelDataFormat::Write(*r) : engine::Result<Bytes>(r.GetError());
         }},
        {"built-in rewards", Must(SaveFormat::Write(RewardData::REWARD_DATA)),
         [](const Bytes& b) -> engine::Result<Bytes> {
             auto r = SaveFormat::ReadRewardData(b);
             return r ? SaveFormat::Write(*r) : engine::Result<Bytes>(r.GetError());
         }},
        {"built-in challenges", Must(SaveFormat::Write(ChallengeData::CHALLENGE_DATA)),
         [](const Bytes& b) -> engine::Result<Bytes> {
             auto r = SaveFormat::ReadChallengeData(b);
             return r ? SaveFormat::Write(*r) : engine::Result<Bytes>(r.GetError());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto again = c.again(c.bytes);
        // Stops the test on a failed read or write, since the next line dereferences the result. A
        // mere difference in bytes is an EXPECT, so the remaining cases still run.
        ASSERT_TRUE(again.Ok()) << again.GetError().message;
        EXPECT_EQ(*again, c.bytes);
    }

    // Objects shared in memory come back shared.
    auto progress = SaveFormat::ReadGameState(cases[0].bytes);
    const auto& list = *(*progress)->dailyChallengeManager->dailychallenges;
    // The pointers are compared, not the contents: in the sample the first and third challenge
    // hold one reward object and the second has another. Two equal but separate rewards would fail
    // here.
    EXPECT_EQ(list[0]->GetReward(), list[2]->GetReward());
    EXPECT_NE(list[0]->GetReward(), list[1]->GetReward());
    auto story = LevelDataFormat::Read(cases[5].bytes);
    const auto& level0 = (*story)[0]->GetLevels()[0];
    EXPECT_EQ(level0->cubeColorToValueMap, level0->defaultColorToValueMap);
    EXPECT_NE((*story)[0]->GetLevels()[2]->cubeColorToValueMap,
              (*story)[0]->GetLevels()[2]->defaultColorToValueMap);
    // The positions fit nine levels to a group: group 9 starts at level 9 x 9 = 81, and group 2 at
    // 2 x 9 = 18, the level that is compared below and whose blocks were generated above.
    EXPECT_EQ((*story)[9]->GetLevels()[0]->LevelId(), 81);
    EXPECT_EQ((*story)[2]->GetLevels()[0]->WinLoseConditions()->startingBlocks.size(),
              LevelFactory::GetLevel(18)->WinLoseConditions()->startingBlocks.size());
    // Starting blocks carry a guid, which must come from the file. A reader that made new blocks
    // of the same number would pass the size check above and fail this one.
    EXPECT_EQ((*story)[2]->GetLevels()[0]->WinLoseConditions()->startingBlocks[3].guid,
              LevelFactory::GetLevel(18)->WinLoseConditions()->startingBlocks[3].guid);
}

// Objects held in several places are one record in the file and one object again when read;
// objects held in one place stay apart, however alike.
TEST_F(FileTest, LevelObjectsAreSharedExactlyWhereTheyWere) {
    // Each call makes a new object with the same score. Objects from two calls are therefore equal
    // in content but distinct in memory, which is what the rows expecting no sharing need.
    auto conditions = [] {
        auto c = std::make_shared<WinLoseConditions>();
        c->score = 500;
        return c;
    };
    auto level = [&](int32_t id) {
        auto l = std::make_shared<LevelImpl>();
        l->SetLevelId(id);
        l->winLoseConditions = conditions();
        return l;
    };
    auto again = level(0);  // in two groups, and twice in the first
    auto twice = level(1);  // one conditions object for the level and its two stars
    // Copies the pointer, so both members of level 1 lead to one object. Level 3 below gets a
    // second object from conditions() and shares just the generator inside.
    twice->twoStarConditions = twice->winLoseConditions;
    auto lone = level(2);    // conditions equal to its neighbour's, but its own
    auto banded = level(3);  // one band generator for two conditions objects
    banded->twoStarConditions = conditions();
    auto bands = std::make_shared<BlockGenerator>(0, 2, ColorArray{CubeColor::RED, CubeColor::BLUE},
                                                  BlockGenerationGroup::BlockPattern::RANDOM,
                                                  BlockGenerationGroup::RequiredPattern::NONE);
    banded->winLoseConditions->SetBlockGenerator(bands);
    banded->twoStarConditions->SetBlockGenerator(bands);
    auto first = std::make_shared<LevelGroup>();
    // The table below depends on these positions: again is at 0 and 3, twice at 1, lone at 2 and
    // banded at 4.
    first->levels = {again, twice, lone, again, banded};
    auto second = std::make_shared<LevelGroup>();
    second->levels = {again};
    // Three entries but two group objects, since first stands at 0 and 2. The list that is read
    // must have three entries again, with the same object at both ends.
    const LevelFactory::GroupList story = {first, second, first};

    const Bytes bytes = Must(LevelDataFormat::Write(story));
    auto read = LevelDataFormat::Read(bytes);
    ASSERT_TRUE(read.Ok()) << read.GetError().message;
    const auto& groups = *read;
    ASSERT_EQ(groups.size(), 3u);
    const auto& levels = groups[0]->GetLevels();
    ASSERT_EQ(levels.size(), 5u);
    // The addresses are kept as void pointers so that groups, levels, conditions and generators
    // fit one table. They point into what was read, not into the story that was written.
    const struct {
        const char* what;
        const void* a;
        const void* b;
        bool same;
    } cases[] = {
        {"a group listed twice", groups[0].get(), groups[2].get(), true},
        {"two groups", groups[0].get(), groups[1].get(), false},
        {"a level listed twice in a group", levels[0].get(), levels[3].get(), true},
        {"a level in two groups", levels[0].get(), groups[1]->GetLevels()[0].get(), true},
        {"a level and its neighbour", levels[1].get(), levels[2].get(), false},
        {"one conditions object twice", levels[1]->winLoseConditions.get(),
         levels[1]->twoStarConditions.get(), true},
        {"conditions alike, apart", levels[1]->winLoseConditions.get(),
         levels[2]->winLoseConditions.get(), false},
        {"one band generator twice", levels[4]->winLoseConditions->GetBlockGenerator().get(),
         levels[4]->twoStarConditions->GetBlockGenerator().get(), true},
        {"the conditions sharing it", levels[4]->winLoseConditions.get(),
         levels[4]->twoStarConditions.get(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two null pointers would compare equal and let a row that expects sharing pass with
        // nothing read at all, so null is ruled out first.
        ASSERT_NE(c.a, nullptr);
        EXPECT_EQ(c.a == c.b, c.same);
    }
    EXPECT_EQ(levels[2]->winLoseConditions->score, 500);
    // Writing the list that was read must give the first bytes again, so the shared references
    // survive a second trip and not just the first read.
    EXPECT_EQ(Must(LevelDataFormat::Write(groups)), bytes);
}

// Saves are written straight to bytes; the document of the same records, written by the
// document writer, must give the very same bytes.
TEST_F(FileTest, SavesAreTheBytesOfTheirDocuments) {
    for (int n : {2, 18, 81}) {
        LevelFactory::GetLevel(n)->InitializeForGame();
        LevelFactory::GetLevel(n)->TwoStarConditions();
    }
    // Takes the stored form of a record the long way round: first into a document, then from the
    // document into bytes. It is generic because progress and story have different stored types.
    auto throughDocument = [](const auto& stored) {
        auto doc = engine::nrbf::ToDocument(stored);
        EXPECT_TRUE(doc.Ok());
        auto bytes = engine::nrbf::Write(*doc);
        EXPECT_TRUE(bytes.Ok());
        return bytes.Ok() ? *bytes : Bytes{};
    };
    Globals::Load();
    // One record with its members filled and the one a new game makes, so both rich and nearly
    // empty content go through the two writers. A change of form in one writer fails here until
    // the other follows.
    for (const auto& g : {test::FullGameState(), Globals::State().gameState}) {
        EXPECT_EQ(Must(SaveFormat::Write(*g)), throughDocument(SaveFormat::ToStored(*g)));
    }
    const auto& story = LevelFactory::GetLevelList();
    EXPECT_EQ(Must(LevelDataFormat::Write(story)),
              throughDocument(LevelDataFormat::ToStored(story)));
}

// The names and their order are part of the file's form, so renaming or moving a member in the
// code must not change what is listed here. Both records must also name the same library.
TEST_F(FileTest, RecordsAreWrittenUnderTheirNamesAndMembersInOrder) {
    const std::string lib = "Pigmora, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    EXPECT_EQ(RootLayout(Must(SaveFormat::Write(*test::FullGameState()))),
              (std::vector<std::string>{
                  "GameState / " + lib, "storyLevel", "curMusicVolume", "curGameVolume",
                  "levelStats", "nonStoryLevelStats", "tutorialState", "graphicsQualityLevel",
                  "savedLevelData", "rewardData", "challengeData", "declinedSignIn",
                  "announcementsSeen", "dailyChallengeManager", "SaveTimeStamp"}));
    // BinaryFormatter stores fields, and the field behind an automatic C# property goes by this
    // bracketed name. The gold amount is therefore looked up under it and not under Gold.
    EXPECT_EQ(
        RootLayout(Must(SaveFormat::Write(*test::FullEconomyState()))),
        (std::vector<std::string>{"PlayerEconomyState / " + lib, "powerupStash", "unlocksAvailable",
                                  "SaveTimeStamp", "<Gold>k__BackingField"}));
}

// Covers two kinds of gap with one set of expectations: members that the stream doesn't mention,
// and members that are present but null. Both must end up as they are in a newly made record.
TEST_F(FileTest, MissingAndNullMembersReadAsANewRecordHasThem) {
    // An old file: only the story level and a level record without its attempts.
    test::OldGameState old;
    old.storyLevel = 9;
    old.levelStats.emplace(3, test::OldStats{3, 2});
    // WriteStored writes the struct as it stands. SaveFormat::Write takes a full record, which
    // would have a value for each member and leave no gap to test.
    auto fromOld = SaveFormat::ReadGameState(Must(SaveFormat::WriteStored(old)));
    ASSERT_TRUE(fromOld.Ok()) << fromOld.GetError().message;
    // Nulls where the record has containers, names and the manager.
    stored::GameState nulls;
    nulls.storyLevel = 9;
    // The first emplace gives the optional a map and the second adds the entry for level 3. The
    // containers and names that are not touched stay null. Attempts are written as 1 here to match
    // what the old file must read as.
    nulls.levelStats.emplace().emplace(
        3, GameState::LevelStats{.levelNum = 3, .stars = 2, .numAttempts = 1});
    auto fromNulls = SaveFormat::ReadGameState(Must(SaveFormat::WriteStored(nulls)));
    ASSERT_TRUE(fromNulls.Ok()) << fromNulls.GetError().message;

    // The list holds pointers to the shared pointers inside the two results, so one dereference
    // gives the shared pointer and the second the record.
    for (const auto* read : {&*fromOld, &*fromNulls}) {
        const GameState& g = **read;
        const GameState fresh;
        EXPECT_EQ(g.storyLevel, 9);
        ASSERT_TRUE(g.levelStats.contains(3));
        EXPECT_EQ(g.levelStats.find(3)->second.stars, 2);
        // For the old file, 1 is the value filled in for the missing member. For the file with
        // nulls it was written and comes back. An entry with 0 attempts would mean the missing
        // member had been zeroed instead.
        EXPECT_EQ(g.levelStats.find(3)->second.numAttempts, 1);
        EXPECT_TRUE(g.nonStoryLevelStats.empty());
        EXPECT_TRUE(g.tutorialState.empty());
        EXPECT_EQ(g.graphicsQualityLevel, GameState::GraphicsQualityLevel::HIGHEST);
        EXPECT_EQ(g.savedLevelData, fresh.savedLevelData);
        EXPECT_EQ(g.rewardData, fresh.rewardData);
        EXPECT_EQ(g.challengeData, fresh.challengeData);
        EXPECT_FALSE(g.declinedSignIn);
        EXPECT_TRUE(g.announcementsSeen.empty());
        // Neither file holds a manager, yet the record that is read must have one that already
        // listens to game events. Its list of challenges stays unset.
        ASSERT_TRUE(g.dailyChallengeManager);
        EXPECT_TRUE(g.dailyChallengeManager->IsListening());
        EXPECT_FALSE(g.dailyChallengeManager->dailychallenges);
    }

    // Only the gold is set, so the stash and the unlocks are written as nulls and must read as
    // empty containers.
    stored::PlayerEconomyState economy;
    economy.gold = 70;
    auto readEconomy = SaveFormat::ReadEconomyState(Must(SaveFormat::WriteStored(economy)));
    ASSERT_TRUE(readEconomy.Ok());
    EXPECT_EQ((*readEconomy)->Gold(), 70);
    EXPECT_TRUE((*readEconomy)->PowerupStash().empty());
    EXPECT_TRUE((*readEconomy)->UnlocksAvailable().empty());
}

TEST_F(FileTest, AFirstStartWritesANewGameAndNoDataFile) {
    Globals::Load();
    // Loading writes the progress file straight away, because setting the two starting volumes
    // saves. No economy file appears beside it.
    EXPECT_EQ(FolderFiles(), std::vector<fs::path>{"gameState.gd"});
    auto read = SaveFormat::ReadGameState(ReadAll(File("gameState.gd")));
    ASSERT_TRUE(read.Ok()) << read.GetError().message;
    const GameState& g = **read;
    EXPECT_FLOAT_EQ(g.curGameVolume, 0.4f);
    EXPECT_FLOAT_EQ(g.curMusicVolume, 0.4f);
    EXPECT_EQ(g.storyLevel, 0);
    EXPECT_EQ(g.savedLevelData, "levelData.ld");
    EXPECT_EQ(g.rewardData, "rewardData.rd");
    EXPECT_EQ(g.challengeData, "challengeData.cd");
    EXPECT_EQ(Globals::LocalSaveCount(), 2);  // once per volume

    // The tables come from built-in data; the economy is written at its first change only.
    LevelFactory::LoadLevels();
    RewardData::LoadLists();
    ChallengeData::LoadLists();
    EXPECT_EQ(LevelFactory::GetLevelList().size(), 10u);
    EXPECT_TRUE(RewardData::HasData());
    EXPECT_TRUE(ChallengeData::HasData());
    EXPECT_EQ(Globals::Economy().GetGold(), 100);
    // Asking for the gold has made an economy with its starting 100 in memory, but the folder
    // still holds just the progress file. Reading a balance must not write.
    EXPECT_EQ(FolderFiles(), std::vector<fs::path>{"gameState.gd"});
}

TEST_F(FileTest, ProgressAndEconomySurviveARestart) {
    Globals::Load();
    Globals::IncrementLevelAttempts(*LevelFactory::GetLevel(5));
    Globals::IncrementLevelAttempts(*LevelFactory::GetLevel(5));
    // The story is put at level 5 first, so that the result for level 5 below is one for the
    // current level and moves the story on to 6.
    Globals::GameState()->storyLevel = 5;
    // The result carries 0 attempts, and the stored record has 2 from the calls above. Folding
    // keeps the larger number, so 2 attempts and 2 stars are expected after the restart.
    Globals::IncrementStoryLevelAndSave(
        {LevelInterface::Type::Story, 5, 2, 300, 20, 100, LevelInterface::SuckerLayout::SIX, 0});
    Globals::SetCurMusicVolume(0.1f);
    // The gold runs 100 + 40 = 140, less 10 for the powerups is 130, less 30 for the unlock is
    // 100. The 10 is the price for both pieces together. As 100 is also what a new game has, the
    // powerup count and the unlock show that the economy was loaded.
    Globals::Economy().ModifyGold(40);
    Globals::Economy().BuyPowerup("powered25", 10, 2);
    Globals::Economy().UnlockForAccount("levelGroup1", 30);

    // Drops what is in memory and leaves the files, so everything checked below must come from
    // disk. The save count starts again from zero too.
    Globals::Reset();  // a new run on the same device
    Globals::Load();
    const GameState& g = *Globals::GameState();
    EXPECT_EQ(g.storyLevel, 6);
    EXPECT_EQ(g.levelStats.find(5)->second.numAttempts, 2);
    EXPECT_EQ(g.levelStats.find(5)->second.stars, 2);
    EXPECT_FLOAT_EQ(g.curMusicVolume, 0.1f);
    EXPECT_EQ(Globals::Economy().GetGold(), 100);
    EXPECT_EQ(Globals::Economy().GetPowerUpCount("powered25"), 2);
    EXPECT_TRUE(Globals::Economy().IsUnlockedForAccount("levelGroup1"));
    EXPECT_EQ(Globals::LocalSaveCount(), 0);  // loading writes nothing
}

// Each case plants one bad file and leaves the other save missing, so setting aside and starting
// new are tested for progress and economy separately.
TEST_F(FileTest, AnUnreadableSaveIsSetAsideNotOverwritten) {
    auto good = Must(SaveFormat::Write(*test::FullGameState()));
    // The bytes range from nothing at all to well-formed files with the wrong root record. The
    // last kind parses as a stream and must still be turned down because of what it holds.
    const struct {
        const char* what;
        const char* file;
        Bytes bytes;
    } cases[] = {
        {"an empty progress file", "gameState.gd", {}},
        {"a cut-off progress file", "gameState.gd", Bytes(good.begin(), good.begin() + 300)},
        {"a progress file of garbage", "gameState.gd", Bytes(5000, 0xA7)},
        {"an economy record as progress", "gameState.gd",
         Must(SaveFormat::Write(*test::FullEconomyState()))},
        {"progress as the economy", "playereconomy.gd", good},
        {"a cut-off economy file", "playereconomy.gd",
         [] {
             auto e = Must(SaveFormat::Write(*test::FullEconomyState()));
             e.resize(e.size() - 20);
             return e;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Files and statics of the previous case go first. Otherwise its set-aside file would be
        // counted below, or its records would still be in memory and the planted file never read.
        dataFolder.Clear();
        Globals::Reset();
        WriteAll(File(c.file), c.bytes);
        // The capture has to exist before Load, as the errors are logged while the files are read.
        engine::LogCapture log;
        Globals::Load();
        // The economy is read at its first use and not by Load, so without this call a bad economy
        // file would go unnoticed.
        Globals::Economy();
        EXPECT_GE(log.CountLevel(engine::LogLevel::ERROR), 1u);
        EXPECT_TRUE(log.Contains("set aside"));

        // The bad file keeps its bytes under a name of its own, and a new game starts.
        std::vector<fs::path> aside;
        for (const auto& f : FolderFiles()) {
            // Just the start of the name is compared, since what follows the dash is not fixed.
            if (f.string().starts_with(std::string(c.file) + ".bad-")) {
                aside.push_back(f);
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadAll(File(aside[0].c_str())), c.bytes);
        EXPECT_EQ(Globals::GameState()->storyLevel, 0);
        EXPECT_EQ(Globals::Economy().GetGold(), 100);
        // The change of gold makes the economy write its file. The progress file was already
        // written by Load for the new game, so both names must now hold readable saves.
        Globals::Economy().ModifyGold(1);
        EXPECT_TRUE(SaveFormat::ReadGameState(ReadAll(File("gameState.gd"))).Ok());
        EXPECT_TRUE(SaveFormat::ReadEconomyState(ReadAll(File("playereconomy.gd"))).Ok());
    }
}

TEST_F(FileTest, AFailedWriteIsLoggedAndLeavesTheOldFile) {
    Globals::Load();
    Globals::IncrementLevelAttempts(*LevelFactory::GetLevel(2));
    // Taken after a save that worked, so the file holds 1 attempt for level 2. This is the content
    // that must still be there after the failed save.
    const Bytes before = ReadAll(File("gameState.gd"));

    // Starts from the system's operations and replaces write alone. The other steps of a save
    // really happen, so what they leave in the folder can be checked.
    engine::FileOps ops = engine::FileOps::System();
    // Fails the way write does on a full disk, with -1 and errno set. The lambda captures nothing,
    // so it holds no state of the test.
    ops.write = [](int, const void*, size_t) -> long {
        errno = ENOSPC;
        return -1;
    };
    engine::SetFileOps(ops);
    engine::LogCapture log;
    Globals::IncrementLevelAttempts(*LevelFactory::GetLevel(2));
    Globals::Economy().ModifyGold(5);
    EXPECT_TRUE(log.Contains("Couldn't save 'gameState.gd'", engine::LogLevel::ERROR));
    EXPECT_TRUE(log.Contains("Couldn't save 'playereconomy.gd'", engine::LogLevel::ERROR));
    EXPECT_EQ(ReadAll(File("gameState.gd")), before);
    EXPECT_EQ(Globals::GameState()->levelStats.find(2)->second.numAttempts, 2);  // play goes on

    // Attempts go 1 on disk, then 2 in memory while the write fails, then 3 in memory and on disk.
    // The next good save therefore also carries what the failed one could not store.
    engine::ResetFileOps();
    Globals::IncrementLevelAttempts(*LevelFactory::GetLevel(2));
    auto read = SaveFormat::ReadGameState(ReadAll(File("gameState.gd")));
    EXPECT_EQ((*read)->levelStats.find(2)->second.numAttempts, 3);
    // The temporary files of a save start with a dot, so a name of that kind would mean the failed
    // save had not removed its own.
    for (const auto& f : FolderFiles()) {
        EXPECT_FALSE(f.string().starts_with(".")) << f << " left behind";
    }
}

TEST_F(FileTest, HalfWrittenFilesOfEndedRunsAreCleared) {
    // Another process's temporary file, left by a kill; and one of a process still running.
    const std::string dead = ".gameState.gd.tmp999999999-0";
    // Uses the test's own process id, which is certain to be running. Clearing by name alone would
    // delete this file too, and with it another running copy's save in progress.
    const std::string alive = ".gameState.gd.tmp" + std::to_string(::getpid()) + "-77";
    WriteAll(File(dead.c_str()), Bytes(10, 1));
    WriteAll(File(alive.c_str()), Bytes(10, 1));
    Globals::Load();
    EXPECT_FALSE(fs::exists(File(dead.c_str())));
    EXPECT_TRUE(fs::exists(File(alive.c_str())));
}

// A save's name taken by something that is not a regular file (a FIFO would block a plain
// read, a link could lead out of the data folder) is read like an unreadable save: logged, set
// aside as it is, and a new game starts and saves beside it.
TEST_F(FileTest, ASaveNameTakenByAnythingButARegularFileIsSetAside) {
    // The process id keeps two test runs on one machine from using the same file. It lies outside
    // the data folder on purpose, so it has to be removed by hand at the end.
    const fs::path outside =
        fs::temp_directory_path() / ("pigmora-outside-" + std::to_string(::getpid()) + ".gd");
    // The target is a valid save with story level 23. If the link were followed, loading would
    // work and show 23, so the check for 0 below tells the two apart.
    WriteAll(outside, Must(SaveFormat::Write(*test::FullGameState())));
    const struct {
        const char* what;
        const char* file;
        std::function<bool(const fs::path&)> make;
        const char* logged;
    } cases[] = {
        {"a FIFO as progress", "gameState.gd",
         [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, "is a FIFO"},
        {"a folder as the economy", "playereconomy.gd",
         [](const fs::path& p) { return fs::create_directory(p); }, "is a folder"},
        {"a link to a progress file outside the folder", "gameState.gd",
         [&](const fs::path& p) { return ::symlink(outside.c_str(), p.c_str()) == 0; },
         "is a symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dataFolder.Clear();
        Globals::Reset();
        // If the object can't be made there would be nothing at the name, and the case would only
        // test an ordinary first start. Hence the test stops here.
        ASSERT_TRUE(c.make(File(c.file)));
        engine::LogCapture log;
        Globals::Load();
        Globals::Economy();
        EXPECT_TRUE(log.Contains(c.logged, engine::LogLevel::ERROR)) << c.logged;
        EXPECT_TRUE(log.Contains("set aside"));
        EXPECT_EQ(Globals::GameState()->storyLevel, 0);  // not the linked file's 23
        // Both saves are now written to the names that were taken. They must come out as regular
        // files with readable content beside the object that was moved away.
        Globals::Economy().ModifyGold(1);
        Globals::Save();
        EXPECT_TRUE(SaveFormat::ReadGameState(ReadAll(File("gameState.gd"))).Ok());
        EXPECT_TRUE(SaveFormat::ReadEconomyState(ReadAll(File("playereconomy.gd"))).Ok());
    }
    EXPECT_TRUE(SaveFormat::ReadGameState(ReadAll(outside)).Ok());  // never written through
    fs::remove(outside);
}

}  // namespace
