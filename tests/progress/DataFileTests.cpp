// The downloadable data files: the file named by remote configuration is used when it is on the
// device; otherwise the file in use (or the built-in data) stays while the named file is
// downloaded from the bucket (a folder or an HTTP server), checked as a whole, and only then
// put in place. Bad downloads and unusable names never replace what is in use.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/Log.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelLimits.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/DailyReward.h"
#include "game/progress/DataLimits.h"
#include "game/progress/FileSaveLoadHelper.h"
#include "game/progress/GameState.h"
#include "tests/progress/ProgressSamples.h"
#include "tests/progress/ServicesFixture.h"
#include "tests/support/LocalServer.h"

using namespace pigmora;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Reads the list LevelFactory currently serves, so a test can compare group names before and after
// a load to see whether the level data was exchanged.
std::vector<std::string> GroupNames() {
    std::vector<std::string> names;
    for (const auto& g : LevelFactory::GetLevelList()) {
        names.push_back(g->GroupName());
    }
    return names;
}

using LocalServer = testsupport::LocalServer;

// Each test starts with loaded globals and a snapshot of the group names in use, and then installs
// the services itself. That order leaves a test free to put files on the device or in the bucket
// before any configuration names them.
class DataFileTest : public test::ServicesTest {
  protected:
    void SetUp() override {
        test::ServicesTest::SetUp();
        Globals::Load();
        // Taken before the test loads any level file, so later comparisons can tell "nothing was
        // replaced" from "a downloaded list is in use".
        builtIn = GroupNames();
    }
    // The configuration names `levelDataName`; the services start and the values are active.
    void ConfigureLevelFile(const std::string& name) {
        fs::remove(dataFolder_.File("remoteConfig.json"));  // no copy of an earlier fetch
        // Building the JSON through the library escapes the name, which matters for entries such
        // as the one ending in a tab: a raw tab inside a JSON string would not parse.
        StartWithConfig(nlohmann::json{{"levelDataName", name}}.dump());
        ServicesManager::ActivateConfig();
    }
    // The files of the data folder, but for the services' own stores and logs.
    std::vector<std::string> DataFolderFiles() const {
        // Excluding these leaves the save and data files, so a leftover partial download or a file
        // that should have been deleted shows up as an extra entry in the comparisons.
        static const std::vector<std::string> services = {
            "push.json", "crashes.jsonl", "analytics.jsonl", "remoteConfig.json", "settings.json"};
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dataFolder_.Path())) {
            std::string name = e.path().filename().string();
            // The database is matched by prefix, not by full name, so files that add a suffix to
            // services.db are skipped as well.
            if (std::find(services.begin(), services.end(), name) == services.end() &&
                !name.starts_with("services.db")) {
                out.push_back(name);
            }
        }
        // Directory iteration has no defined order; sorting lets the tests compare against a fixed
        // list, for example gameState.gd before levels2.ld.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> builtIn;
};

// Follows one successful exchange from start to end: the old file is served at once, the new one
// arrives during later frames, the old one is deleted, and a reload of the globals uses the new
// file without the bucket.
TEST_F(DataFileTest, ANamedFileIsDownloadedCheckedAndThenReplacesTheOneInUse) {
    // The device holds an earlier level file, in use.
    test::WriteBytes(dataFolder_.File("levelData.ld"), test::LevelFile(test::SmallStory(4, "Old")));
    // The story sizes differ on purpose: four levels give two groups and seven give three, so the
    // group list alone shows which file is being served.
    test::WriteBytes(Bucket() / "levels2.ld", test::LevelFile(test::SmallStory(7, "New")));
    ConfigureLevelFile("levels2.ld");

    LevelFactory::LoadLevels();
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Old", "More"}));  // at once: the old file
    EXPECT_EQ(Globals::GameState()->savedLevelData, "levelData.ld");

    // The recorded name is the signal that the exchange is complete. The checks below depend on
    // it, so a timeout ends the test here.
    ASSERT_TRUE(RunUntil([] { return Globals::GameState()->savedLevelData == "levels2.ld"; }));
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"New", "More", "More"}));
    // Seven levels occupy positions 0 to 6, so 6 must exist and 7 must not.
    EXPECT_TRUE(LevelFactory::HasLevel(6));
    EXPECT_FALSE(LevelFactory::HasLevel(7));
    // The new file is in place under its name and the one it replaced is gone.
    EXPECT_EQ(DataFolderFiles(), (std::vector<std::string>{"gameState.gd", "levels2.ld"}));

    // The next start finds it on the device and downloads nothing.
    fs::remove(Bucket() / "levels2.ld");
    // Stands in for a restart: the name levels2.ld has to come back from the stored game state,
    // since the globals that held it are dropped. With the bucket copy gone, a fresh download
    // could not succeed.
    Globals::Reset();
    Globals::Load();
    // Capturing begins before the load so that a download message written during LoadLevels itself
    // is not missed.
    engine::LogCapture log;
    LevelFactory::LoadLevels();
    // Gives a wrongly started download a few frames to show itself before its absence is checked.
    Frames(3);
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"New", "More", "More"}));
    EXPECT_FALSE(log.Contains("Downloading"));
}

TEST_F(DataFileTest, UntilConfigurationIsActiveTheFileInUseStays) {
    // A file downloaded in an earlier run is in use; this run has fetched nothing yet, so the
    // configured name is only the built-in default.
    test::WriteBytes(dataFolder_.File("levels2.ld"), test::LevelFile(test::SmallStory(4, "Kept")));
    // The bucket really offers a file under the default name. If the loader took the default for a
    // configured name, the download would succeed and the group would read "Default" instead of
    // "Kept".
    test::WriteBytes(Bucket() / "levelData.ld", test::LevelFile(test::SmallStory(2, "Default")));
    // Recording the name by hand imitates an earlier run that downloaded this file; LoadLevels
    // reads the file in use by this name.
    Globals::GameState()->savedLevelData = "levels2.ld";
    InstallServices("");
    engine::LogCapture log;
    LevelFactory::LoadLevels();
    Frames(4);
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Kept", "More"}));
    EXPECT_FALSE(log.Contains("Downloading"));
    EXPECT_EQ(Globals::GameState()->savedLevelData, "levels2.ld");
}

TEST_F(DataFileTest, LevelsKeepTheIdsStoredInTheFile) {
    // Writing and reading back a story gives the test its own level objects to change.
    auto groups = *LevelDataFormat::Read(test::LevelFile(test::SmallStory(3, "Ids")));
    // The second level sits at position 1 but now carries the id 40, so position and id disagree.
    groups[0]->GetLevels()[1]->SetLevelId(40);
    test::WriteBytes(Bucket() / "levels2.ld", test::LevelFile(groups));
    ConfigureLevelFile("levels2.ld");
    engine::LogCapture log;
    LevelFactory::LoadLevels();
    ASSERT_TRUE(RunUntil([] { return Globals::GameState()->savedLevelData == "levels2.ld"; }));
    // The lookup goes by position: asking for 1 returns the level whose stored id is 40, not a
    // renumbered one.
    EXPECT_EQ(LevelFactory::GetLevel(1)->LevelId(), 40);
    // The mismatch is reported as a warning and the file is still accepted, unlike the faults in
    // the bad download test, which are errors.
    EXPECT_TRUE(log.Contains("story level 1 has the id 40", engine::LogLevel::WARNING));
}

// The configured name equals the one the game state already records, and no such file is on the
// device. That combination means the built-in levels, not a missing file to fetch.
TEST_F(DataFileTest, TheConfiguredDefaultNameDownloadsNothing) {
    ConfigureLevelFile("levelData.ld");
    engine::LogCapture log;
    LevelFactory::LoadLevels();
    Frames(3);
    EXPECT_EQ(GroupNames(), builtIn);
    EXPECT_FALSE(log.Contains("Downloading"));
    EXPECT_EQ(DataFolderFiles(), std::vector<std::string>{"gameState.gd"});
}

// Runs each bad file through the whole path of configuration, bucket, check and exchange, and
// expects the same outcome every time: one telling error in the log and no change to levels,
// recorded name or folder.
TEST_F(DataFileTest, ABadDownloadIsRejectedAndThePlayGoesOnWithWhatWasInUse) {
    // Applies one fault to a valid three-level story and serialises the result, so the file is
    // well formed apart from that fault and the refusal can be tied to it.
    auto story = [](const std::function<void(LevelFactory::GroupList&)>& spoil) {
        // Fresh copies: the built-in levels must stay as they are.
        auto groups = *LevelDataFormat::Read(test::LevelFile(test::SmallStory(3, "Bad")));
        spoil(groups);
        return test::LevelFile(groups);
    };
    // Picks the second level of the first group. The reference points into the list being spoiled,
    // so changes through it end up in the written file.
    auto level = [](LevelFactory::GroupList& g) -> LevelImpl& { return *g[0]->GetLevels()[1]; };
    // Each row pairs a bucket file with a piece of the error text it must cause. Checking the text
    // shows that the file was refused for the intended reason and not for some other one.
    const struct {
        const char* what;
        std::optional<Bytes> file;  // none: the bucket lacks it
        const char* logged;
    } cases[] = {
        {"a file the bucket lacks", std::nullopt, "Download of data file 'levels2.ld' failed"},
        {"garbage", Bytes(3000, 0x5A), "rejected"},
        {"a cut-off file",
         [] {
             // Cutting at half length keeps a genuine beginning, so the reader has to notice the
             // missing end rather than a wrong start.
             auto b = test::LevelFile(test::SmallStory(3, "Cut"));
             b.resize(b.size() / 2);
             return b;
         }(),
         "rejected"},
        {"a progress file", *SaveFormat::Write(*test::FullGameState()), "rejected"},
        {"an empty list", test::LevelFile({}), "holds no level group"},
        {"a level without requirements",
         story([&](auto& g) { level(g).winLoseConditions = nullptr; }), "no win/lose conditions"},
        {"a spawn colour out of range",
         story([&](auto& g) { level(g).validSpawnColors->push_back(static_cast<CubeColor>(12)); }),
         "unknown spawn colour 12"},
        {"a block outside the nine columns", story([&](auto& g) {
             // Columns run from 0 to 8, which makes 9 the first value outside.
             StartingBlock b;
             b.x = 9;
             level(g).winLoseConditions->startingBlocks.push_back(b);
         }),
         "outside the grid"},
        {"a two-colour pattern with one colour", story([&](auto& g) {
             // The band itself is valid, starting at row 0 with a height of 1, so the single
             // colour is the fault under test.
             level(g).winLoseConditions->SetBlockGenerator(std::make_shared<BlockGenerator>(
                 0, 1, ColorArray{CubeColor::RED},
                 BlockGenerationGroup::BlockPattern::HALF_FIRST_COLOR_ALTERNATING,
                 BlockGenerationGroup::RequiredPattern::NONE));
         }),
         "needs at least two colours"},
        {"a band of a million rows", story([&](auto& g) {
             // A million rows of nine cells would break the block limit too, but the row expects
             // the grid message: the height itself has to be refused.
             level(g).winLoseConditions->SetBlockGenerator(std::make_shared<BlockGenerator>(
                 0, 1000000, ColorArray{CubeColor::RED}, BlockGenerationGroup::BlockPattern::RANDOM,
                 BlockGenerationGroup::RequiredPattern::NONE));
         }),
         "outside the grid"},
        {"a layout out of range", story([&](auto& g) {
             level(g).suckerLayout = static_cast<LevelInterface::SuckerLayout>(6);
         }),
         "unknown spawn location, layout or level type"},
        {"a level of 20,000 starting blocks", story([&](auto& g) {
             // The conditions are copied before the change, so a level that shares the same object
             // would not be altered along with this one.
             auto c = std::make_shared<WinLoseConditions>(*level(g).winLoseConditions);
             // Ten times the limit of 2000. Each block is a default one, so the count is what is
             // wrong, not a position.
             c->startingBlocks.assign(20'000, StartingBlock());
             level(g).winLoseConditions = c;
         }),
         "more than 2000 blocks in one conditions object"},
        {"an unsigned-looking score", story([&](auto& g) {
             auto c = std::make_shared<WinLoseConditions>(*level(g).winLoseConditions);
             // The expected message prints -1, so the value must be read back as signed and not as
             // a huge positive number.
             c->score = -1;
             level(g).winLoseConditions = c;
         }),
         "winLoseConditions.score: -1 is out of range"},
        {"ten levels in a group", story([&](auto& g) {
             // Fills the group by repeating its first level until it holds ten, which keeps each
             // entry valid on its own and leaves the count as the fault.
             while (g[0]->GetLevels().size() < 10) {
                 g[0]->levels.push_back(g[0]->GetLevels()[0]);
             }
         }),
         "holds 10 levels"},
    };
    // Configured once for all cases. A refused file does not change the recorded name, so each
    // LoadLevels in the loop asks for levels2.ld again.
    ConfigureLevelFile("levels2.ld");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's file; without this, the case that has no file would find the
        // one left by its predecessor.
        fs::remove(Bucket() / "levels2.ld");
        if (c.file) {
            test::WriteBytes(Bucket() / "levels2.ld", *c.file);
        }
        // A new capture for each case keeps a message logged by an earlier one from satisfying
        // this check.
        engine::LogCapture log;
        LevelFactory::LoadLevels();
        // A refusal changes no state that could be waited for, so the test runs a fixed number of
        // frames instead of using RunUntil.
        Frames(4);
        EXPECT_TRUE(log.Contains(c.logged, engine::LogLevel::ERROR)) << c.logged;
        EXPECT_EQ(GroupNames(), builtIn);
        EXPECT_EQ(Globals::GameState()->savedLevelData, "levelData.ld");
        // Neither the refused file nor a partial copy of it may remain beside the save.
        EXPECT_EQ(DataFolderFiles(), std::vector<std::string>{"gameState.gd"});
        // Position 81 exists in the built-in levels but not in these small stories, so this
        // confirms that the full list is still served and not just its group names.
        EXPECT_TRUE(LevelFactory::HasLevel(81));
    }

    // A good file is taken by the next load: a bad one never stops later downloads.
    test::WriteBytes(Bucket() / "levels2.ld", test::LevelFile(test::SmallStory(2, "Good")));
    LevelFactory::LoadLevels();
    ASSERT_TRUE(RunUntil([] { return Globals::GameState()->savedLevelData == "levels2.ld"; }));
    EXPECT_EQ(GroupNames(), std::vector<std::string>{"Good"});
}

// A name from configuration or from a save is checked before it becomes a path. Folders, hidden
// files, saves, service files and partial downloads are turned away, while surrounding white space
// is merely trimmed.
TEST_F(DataFileTest, UnusableNamesAreLoggedAndTheDefaultIsUsed) {
    const struct {
        const char* configured;
        const char* used;
    } cases[] = {
        {"../evil.ld", "levelData.ld"},
        {"sub/levels.ld", "levelData.ld"},
        {"/etc/passwd", "levelData.ld"},
        {"", "levelData.ld"},
        {"   ", "levelData.ld"},
        {"gameState.gd", "levelData.ld"},
        {"PlayerEconomy.gd", "levelData.ld"},
        {"gameState.gd.bad-20240101-000000", "levelData.ld"},
        {"settings.json", "levelData.ld"},
        {".hidden.ld", "levelData.ld"},
        {"levels2.ld.download", "levelData.ld"},
        {"  levels2.ld\t", "levels2.ld"},
    };
    std::string longName(150, 'a');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        // The engine goes first, then the fixture state, and then both are built anew, so a name
        // accepted or logged in one case cannot influence the next.
        engine_.reset();
        Reset();
        engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{.waitForWorkers = true});
        Globals::Load();
        ConfigureLevelFile(c.configured);
        // Starts after the configuration is active, so the count below covers what WantedName logs
        // and not the start of the services.
        engine::LogCapture log;
        EXPECT_EQ(DataFileLoader::WantedName("levelDataName"), c.used);
        // The comparison yields 1 or 0: a name that falls back to the default must log exactly one
        // error, and the trimmed levels2.ld must log none.
        EXPECT_EQ(log.CountLevel(engine::LogLevel::ERROR), std::string(c.used) == "levelData.ld");
    }
    // 150 characters is too long for a name; this asks the check directly instead of going through
    // a configuration.
    EXPECT_FALSE(DataFileLoader::IsUsableName(longName));

    // A stored name from a damaged save is not used either, for reading or for deleting.
    fs::create_directories(dataFolder_.Beside() / "keep");
    test::WriteText(dataFolder_.Beside() / "keep" / "precious", "x");
    // The stored name becomes "../keep/precious", which leads out of the data folder to an
    // existing file.
    Globals::GameState()->savedLevelData =
        "../" + (dataFolder_.Beside() / "keep").filename().string() + "/precious";
    test::WriteBytes(Bucket() / "levels2.ld", test::LevelFile(test::SmallStory(2, "Fresh")));
    engine::LogCapture log;
    // The last table row left levels2.ld configured, so this load fetches that file. A completed
    // exchange normally deletes the file it replaces, which is the moment the stored name could do
    // harm.
    LevelFactory::LoadLevels();
    ASSERT_TRUE(RunUntil([] { return Globals::GameState()->savedLevelData == "levels2.ld"; }));
    EXPECT_TRUE(log.Contains("Stored data file name", engine::LogLevel::ERROR));
    EXPECT_TRUE(fs::exists(dataFolder_.Beside() / "keep" / "precious"));
}

// The same exchange as with a folder bucket, now over HTTP, followed by a name the server has no
// route for.
TEST_F(DataFileTest, AnHttpBucketServesTheFile) {
    LocalServer http;
    const Bytes file = test::LevelFile(test::SmallStory(5, "Served"));
    http.server.Get("/data/levels3.ld", [&](const httplib::Request&, httplib::Response& res) {
        // Building the string from an iterator range keeps zero bytes, which binary level data may
        // contain.
        res.set_content(std::string(file.begin(), file.end()), "application/octet-stream");
    });
    test::WriteText(ConfigFile(), R"({"levelDataName": "levels3.ld"})");
    InstallServices(ConfigFile().string(), http.Url("/data"));
    ServicesManager::CheckInit();
    // The fetch runs during later frames, so activation has to wait until its values have arrived.
    ASSERT_TRUE(RunUntil([] { return ServicesManager::HasSeverConfig(); }));
    ServicesManager::ActivateConfig();
    LevelFactory::LoadLevels();
    ASSERT_TRUE(RunUntil([] { return Globals::GameState()->savedLevelData == "levels3.ld"; }));
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Served", "More"}));

    // A name the server does not know fails the download and changes nothing.
    engine_.reset();
    Reset();
    engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{.waitForWorkers = true});
    Globals::Load();
    test::WriteText(ConfigFile(), R"({"levelDataName": "missing.ld"})");
    // A stored copy of the first fetch still names levels3.ld; removing it makes the new
    // configuration the one source of the name.
    fs::remove(dataFolder_.File("remoteConfig.json"));
    InstallServices(ConfigFile().string(), http.Url("/data"));
    ServicesManager::CheckInit();
    ASSERT_TRUE(RunUntil([] { return ServicesManager::HasSeverConfig(); }));
    ServicesManager::ActivateConfig();
    engine::LogCapture log;
    LevelFactory::LoadLevels();
    Frames(5);
    EXPECT_TRUE(log.Contains("Download of data file 'missing.ld' failed", engine::LogLevel::ERROR));
    // The name comes from the save of the first half, and its file is still on the device, so the
    // failed download leaves the served levels in use.
    EXPECT_EQ(Globals::GameState()->savedLevelData, "levels3.ld");
    EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Served", "More"}));
}

// Rewards and challenges follow the same route as levels but have their own names in the
// configuration and in the game state. The second half checks that a refused table leaves the
// earlier download in use.
TEST_F(DataFileTest, RewardAndChallengeTablesComeFromTheirFiles) {
    RewardData::Table rewards;
    rewards[RewardData::RewardGroup::DAILY] = {std::make_shared<GoldReward>(7)};
    rewards[RewardData::RewardGroup::LOW] = {
        std::make_shared<PowerupReward>(PowerUps::ID::POWERED_50, 3)};
    // A reward file holds every pool the challenges draw from.
    rewards[RewardData::RewardGroup::MEDIUM] = {std::make_shared<GoldReward>(70)};
    rewards[RewardData::RewardGroup::HIGH] = {std::make_shared<GoldReward>(700)};
    test::WriteBytes(Bucket() / "rewards2.rd", *SaveFormat::Write(rewards));
    ChallengeData::Table challenges;
    // One reward object is given to several challenges, so the file has to express sharing and not
    // just equal values.
    auto shared = std::make_shared<GoldReward>(9);
    challenges[DailyChallenge::Difficulty::HARD] = {
        std::make_shared<ScoreChallenge>(DailyChallenge::Difficulty::HARD, 777, shared),
        std::make_shared<BlockChallenge>(DailyChallenge::Difficulty::HARD, CubeColor::BLACK, true,
                                         5, shared)};
    // And a challenge file every difficulty.
    challenges[DailyChallenge::Difficulty::EASY] = {
        std::make_shared<ScoreChallenge>(DailyChallenge::Difficulty::EASY, 50, shared)};
    challenges[DailyChallenge::Difficulty::MEDIUM] = {
        std::make_shared<ScoreChallenge>(DailyChallenge::Difficulty::MEDIUM, 250, shared)};
    test::WriteBytes(Bucket() / "challenges2.cd", *SaveFormat::Write(challenges));
    // A challenge file whose target is 0 would divide by zero in its progress: refused.
    ChallengeData::Table broken;
    // Copying the table copies pointers to the same challenges. Replacing the whole EASY list,
    // rather than editing an entry, leaves the valid table unchanged.
    broken = challenges;
    broken[DailyChallenge::Difficulty::EASY] = {
        std::make_shared<ScoreChallenge>(DailyChallenge::Difficulty::EASY, 0, shared)};
    test::WriteBytes(Bucket() / "challenges3.cd", *SaveFormat::Write(broken));

    StartWithConfig(R"({"rewardDataName": "rewards2.rd", "challengeDataName": "challenges2.cd"})");
    ServicesManager::ActivateConfig();
    RewardData::LoadLists();
    ChallengeData::LoadLists();
    EXPECT_EQ(RewardData::GetDailyStreakRewards().size(), 10u);  // built-in until it arrives
    // The two downloads are independent and may finish in either order, so the wait covers both
    // names.
    ASSERT_TRUE(RunUntil([] {
        return Globals::GameState()->rewardData == "rewards2.rd" &&
               Globals::GameState()->challengeData == "challenges2.cd";
    }));
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(RewardData::GetDailyStreakRewards().size(), 1u);
    EXPECT_EQ(RewardData::GetDailyStreakRewards()[0]->GetEventDescription(), "Gold7");
    EXPECT_EQ(RewardData::GetLowRewards()[0]->GetEventDescription(), "Poweruppowered50Count3");
    const auto& hard = ChallengeData::GetHardChallenges();
    ASSERT_EQ(hard.size(), 2u);
    EXPECT_EQ(hard[0]->Target(), 777);
    // Both challenges were written with the same reward object; the equality shows that the link
    // survives writing and reading.
    EXPECT_EQ(hard[0]->GetReward(), hard[1]->GetReward());

    engine_.reset();
    Reset();
    engine_ = std::make_unique<engine::Engine>(engine::EngineConfig{.waitForWorkers = true});
    Globals::Load();
    // Makes the table downloaded in the first half the one in use, so the refusal of
    // challenges3.cd has something other than built-in data to fall back on.
    Globals::GameState()->challengeData = "challenges2.cd";
    fs::remove(dataFolder_.File("remoteConfig.json"));
    engine::LogCapture log;
    StartWithConfig(R"({"challengeDataName": "challenges3.cd"})");
    ServicesManager::ActivateConfig();
    ChallengeData::LoadLists();
    Frames(4);
    EXPECT_TRUE(log.Contains("target 0", engine::LogLevel::ERROR));
    EXPECT_EQ(Globals::GameState()->challengeData, "challenges2.cd");
    // Two hard challenges are what challenges2.cd holds, so that table is still being served.
    EXPECT_EQ(ChallengeData::GetHardChallenges().size(), 2u);
}

// The limits of the binary data files, each just inside (read) and just outside (refused with
// the entry named), through the same read and checks a download goes through.
TEST_F(DataFileTest, DataFileLimitsHoldJustInsideAndRefuseJustOutside) {
    using Spoil = std::function<void(LevelImpl&, WinLoseConditions&)>;
    // Prepares one level with no generator and no starting blocks, so the blocks counted in a case
    // are exactly those the case adds. The callback gets the level and the same conditions object
    // the level now holds.
    auto levelFile = [](const Spoil& spoil) {
        auto groups = *LevelDataFormat::Read(test::LevelFile(test::SmallStory(3, "Limits")));
        LevelImpl& level = *groups[0]->GetLevels()[1];
        auto c = std::make_shared<WinLoseConditions>(*level.winLoseConditions);
        c->SetBlockGenerator(nullptr);
        c->startingBlocks.clear();
        level.winLoseConditions = c;
        spoil(level, *c);
        return test::LevelFile(groups);
    };
    // Spreads n blocks over columns 0 to 8 in a single row; block 9 lands in column 0 again. Large
    // counts therefore stack blocks in the same cell, which the limit cases rely on being
    // accepted.
    auto blocks = [](size_t n, int32_t y = 0) {
        std::vector<StartingBlock> list(n);
        for (size_t i = 0; i < n; ++i) {
            list[i].x = static_cast<int32_t>(i % 9);
            list[i].y = y;
        }
        return list;
    };
    // Two colours satisfy the alternating pattern, so a refusal can come from the number of rows
    // but not from the colours.
    auto band = [](int32_t start, int32_t height) {
        return BlockGenerationGroup(start, height, ColorArray{CubeColor::RED, CubeColor::BLUE},
                                    BlockGenerationGroup::BlockPattern::ALTERNATING,
                                    BlockGenerationGroup::RequiredPattern::NONE);
    };
    auto mapOf = [](CubeColor color, int32_t value) {
        ColorMapRef map = MakeColorMap();
        map->emplace(color, value);
        return map;
    };
    constexpr size_t MAX = LevelLimits::MAX_BLOCKS;
    // Cases mostly come in pairs around a limit. The expected text includes the path to the entry,
    // so a message that names the wrong level or field fails the test too.
    const struct {
        const char* what;
        Spoil spoil;
        const char* error;  // nullptr: read
    } cases[] = {
        {"blocks at the limit", [&](auto&, auto& c) { c.startingBlocks = blocks(MAX); }, nullptr},
        {"one more", [&](auto&, auto& c) { c.startingBlocks = blocks(MAX + 1); },
         "group 0 level 1.winLoseConditions.startingBlocks: more than 2000 blocks"},
        {"the top row", [&](auto&, auto& c) { c.startingBlocks = blocks(1, 19); }, nullptr},
        {"above it", [&](auto&, auto& c) { c.startingBlocks = blocks(1, 20); },
         "winLoseConditions.startingBlocks[0]: position (0, 20) outside the grid"},
        // Overlapping bands of twenty rows, then a short one: 222 rows of nine are the most
        // whole rows within the limit.
        {"bands up to the block limit",
         [&](auto&, auto& c) {
             // Eleven bands of 20 rows and one of 2 make 222 rows, or 1998 blocks at nine per row,
             // which is within 2000. Overlap does not matter: the rows are added up, not merged.
             auto g = std::make_shared<BlockGenerator>();
             g->blockGroups.assign(11, band(0, 20));
             g->blockGroups.push_back(band(0, 2));
             c.SetBlockGenerator(g);
         },
         nullptr},
        {"one row more",
         [&](auto&, auto& c) {
             // With a third row in the last band the sum is 223 rows, or 2007 blocks. The first
             // eleven bands reach 1980, so the total passes 2000 at index 11, the band the message
             // must name.
             auto g = std::make_shared<BlockGenerator>();
             g->blockGroups.assign(11, band(0, 20));
             g->blockGroups.push_back(band(0, 3));
             c.SetBlockGenerator(g);
         },
         "blockGenerator.blockGroups[11]: more than 2000 blocks in one conditions object"},
        {"a score at the limit", [](auto&, auto& c) { c.score = LevelLimits::MAX_SCORE; }, nullptr},
        {"a negative score", [](auto&, auto& c) { c.score = -1; },
         "winLoseConditions.score: -1 is out of range 0..2147483647"},
        {"negative matches", [&](auto&, auto& c) { c.numMatches = mapOf(CubeColor::RED, -1); },
         "winLoseConditions.numMatches.RED: -1 is out of range"},
        {"a time limit past a day", [](auto&, auto& c) { c.timeLimitSeconds = 86'401; },
         "winLoseConditions.timeLimitSeconds: 86401 is out of range"},
        {"64 spawn colours",
         [](auto& l, auto&) {
             l.SetValidSpawnColors(std::make_shared<ColorArray>(64, CubeColor::RED));
         },
         nullptr},
        {"65",
         [](auto& l, auto&) {
             l.SetValidSpawnColors(std::make_shared<ColorArray>(65, CubeColor::RED));
         },
         "validSpawnColors: holds 65 entries, more than 64"},
        {"17 tutorials",
         [](auto& l, auto&) { l.tutorialEntries.assign(17, TutorialId::INITIAL_SUCK); },
         "tutorialEntries: holds 17 entries, more than 16"},
        {"a spawn interval below 0.01 s", [](auto& l, auto&) { l.spawnFrequency = 0.001f; },
         "spawnFrequency: spawn interval"},
        {"negative points",
         [&](auto& l, auto&) { l.SetCubeColorToValueMap(mapOf(CubeColor::RED, -5)); },
         "cubeColorToValueMap.RED: -5 is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls the format's reader directly, without services or bucket, so each result depends
        // on the bytes alone.
        auto read = DataFileFormat<LevelFactory::GroupList>::Read(levelFile(c.spoil));
        if (c.error == nullptr) {
            // The streamed message is evaluated only when the expectation fails, so GetError is
            // not called on a successful read.
            EXPECT_TRUE(read.Ok()) << read.GetError().message;
        } else {
            ASSERT_FALSE(read.Ok());
            EXPECT_NE(read.GetError().message.find(c.error), std::string::npos)
                << read.GetError().message;
        }
    }

    // Rewards and challenges.
    auto gold = [](int32_t n) { return std::make_shared<GoldReward>(n); };
    // The first group or difficulty holds the case; the others, which a table must have, one
    // plain entry each.
    auto rewards = [&](std::vector<std::shared_ptr<DailyReward>> list) {
        RewardData::Table t;
        // LOW carries the case under test, which is why the expected messages speak of reward
        // group 0.
        t[RewardData::RewardGroup::LOW] = std::move(list);
        for (auto g : {RewardData::RewardGroup::MEDIUM, RewardData::RewardGroup::HIGH,
                       RewardData::RewardGroup::DAILY}) {
            t[g] = {gold(5)};
        }
        return *SaveFormat::Write(t);
    };
    // EASY gets count challenges with the given target, and the messages name it as difficulty 0.
    // The other two difficulties get a plain entry so the table is complete.
    auto challenges = [&](int32_t target, size_t count) {
        using Difficulty = DailyChallenge::Difficulty;
        ChallengeData::Table t;
        for (size_t i = 0; i < count; ++i) {
            t[Difficulty::EASY].push_back(
                std::make_shared<ScoreChallenge>(Difficulty::EASY, target, gold(5)));
        }
        for (auto d : {Difficulty::MEDIUM, Difficulty::HARD}) {
            t[d].push_back(std::make_shared<ScoreChallenge>(d, 10, gold(5)));
        }
        return *SaveFormat::Write(t);
    };
    using Powerup = PowerUps::ID;
    // The reward flag selects the reader, because the two kinds of table are separate formats with
    // separate result types.
    const struct {
        const char* what;
        Bytes file;
        bool reward;
        const char* error;
    } tables[] = {
        {"the most gold", rewards({gold(DataLimits::MAX_REWARD_GOLD)}), true, nullptr},
        {"more", rewards({gold(DataLimits::MAX_REWARD_GOLD + 1)}), true,
         "reward group 0 reward 0 gold: 1000001 is out of range"},
        {"the most power-ups",
         rewards({std::make_shared<PowerupReward>(Powerup::POWERED_25,
                                                  DataLimits::MAX_REWARD_POWERUPS)}),
         true, nullptr},
        {"more power-ups",
         rewards({std::make_shared<PowerupReward>(Powerup::POWERED_25,
                                                  DataLimits::MAX_REWARD_POWERUPS + 1)}),
         true, "reward group 0 reward 0: power-up"},
        {"101 rewards in a group", rewards(std::vector<std::shared_ptr<DailyReward>>(101, gold(1))),
         true, "reward group 0: holds 101 entries, more than 100"},
        {"the largest target", challenges(DataLimits::MAX_CHALLENGE_TARGET, 1), false, nullptr},
        {"a larger one", challenges(DataLimits::MAX_CHALLENGE_TARGET + 1, 1), false,
         "difficulty 0 challenge 0: target 10000001"},
        {"101 challenges", challenges(10, 101), false,
         "difficulty 0: holds 101 entries, more than 100"},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.what);
        // Collects the error from either reader, so both kinds of table share the checks below; an
        // empty value means the file was read.
        std::optional<engine::Error> error;
        if (t.reward) {
            auto read = DataFileFormat<RewardData::Table>::Read(t.file);
            if (!read) {
                error = read.GetError();
            }
        } else {
            auto read = DataFileFormat<ChallengeData::Table>::Read(t.file);
            if (!read) {
                error = read.GetError();
            }
        }
        if (t.error == nullptr) {
            // The message is dereferenced only on failure, which is exactly when an error is
            // present.
            EXPECT_FALSE(error.has_value()) << error->message;
        } else {
            ASSERT_TRUE(error.has_value());
            EXPECT_NE(error->message.find(t.error), std::string::npos) << error->message;
        }
    }
}

}  // namespace
