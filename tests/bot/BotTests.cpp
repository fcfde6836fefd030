// The bot and the balance report: the bot wins a level that an untouched field loses, pressing
// only at the suckers' screen points; a seed gives one play; the report's figures follow from
// the plays.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/io/Clock.h"
#include "engine/io/Files.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "game/core/MyEventSystem.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/PlayField.h"
#include "game/gameplay/SuckerScript.h"
#include "game/progress/DailyChallenge.h"
#include "game/progress/DailyChallengeManager.h"
#include "game/progress/DailyReward.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "tools/pigmora-sim/Report.h"
#include "tools/pigmora-sim/SimPlay.h"

using namespace pigmora;
using namespace pigmora::sim;

namespace {

namespace fs = std::filesystem;

PlayRequest Request(int32_t level, uint64_t seed, bool idle = false) {
    PlayRequest request;
    request.storyLevel = level;
    request.seed = seed;
    request.maxSeconds = 200;
    request.idle = idle;
    return request;
}

class BotTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = fs::temp_directory_path() / ("pigmora-bot-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        ASSERT_EQ(PrepareProcess({folder / "data", {}, {}}), "");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    static inline fs::path folder;
};

// Level 0: one marked blue block in the bottom right corner, blue blocks falling in the middle.
// Left alone they stack in the middle until the time runs out; the bot steers them over.
TEST_F(BotTest, TheBotWinsWhereAnUntouchedFieldLosesThroughTouchesOnSuckers) {
    PlayRequest idle = Request(0, 4, true);
    const PlayResult untouched = Play(idle);
    EXPECT_FALSE(untouched.won);
    EXPECT_EQ(untouched.cause, "time");

    int touchedFrames = 0;
    int offSucker = 0;
    PlayRequest bot = Request(0, 4);
    bot.inputObserver = [&](const engine::InputFrame& frame) {
        if (frame.touches.empty()) {
            return;
        }
        ++touchedFrames;
        GameControlScript* controller = PlayField::FindController();
        engine::Camera* camera = engine::Camera::Main();
        ASSERT_TRUE(controller != nullptr && camera != nullptr);
        for (const engine::Touch& t : frame.touches) {
            bool onSucker = false;
            for (SuckerScript* s : controller->Suckers()) {
                engine::Vector3 p = camera->WorldToScreenPoint(s->Owner()->Position());
                onSucker = onSucker || (std::abs(p.x - t.position.x) < 0.5f &&
                                        std::abs(p.y - t.position.y) < 0.5f);
            }
            offSucker += onSucker ? 0 : 1;
        }
    };
    const PlayResult played = Play(bot);
    EXPECT_TRUE(played.won) << played.cause;
    EXPECT_EQ(played.cause, "win");
    EXPECT_GT(touchedFrames, 0);
    EXPECT_EQ(offSucker, 0);

    bot.inputObserver = nullptr;
    const PlayResult again = Play(bot);
    EXPECT_EQ(again.timeUsed, played.timeUsed);
    EXPECT_EQ(again.score, played.score);
    EXPECT_EQ(again.shots, played.shots);
}

// A play's saves go to a folder emptied before the next play: they skip the flushes to disk,
// and hold exactly the bytes the game's own durable saves would.
TEST_F(BotTest, APlaysSavesSkipTheFlushesAndHoldTheBytesOfDurableSaves) {
    engine::Clock::SetFixed(engine::Clock::UtcNow());
    auto play = [](int& flushes) {
        flushes = 0;
        engine::FileOps ops = engine::FileOps::System();
        ops.fsync = [&flushes](int fd) {
            ++flushes;
            return ::fsync(fd);
        };
        engine::SetFileOps(ops);
        const PlayResult result = Play(Request(0, 4, true));
        engine::ResetFileOps();
        EXPECT_TRUE(result.ended) << result.error;
        std::map<std::string, std::string> saves;
        for (const auto& entry : fs::directory_iterator(folder / "data")) {
            saves[entry.path().filename().string()] = *engine::ReadFile(entry.path());
        }
        return saves;
    };
    int scratchFlushes = -1;
    const auto scratch = play(scratchFlushes);
    engine::SetNonDurableFolder({});
    int durableFlushes = -1;
    const auto durable = play(durableFlushes);
    engine::SetNonDurableFolder(folder / "data");
    engine::Clock::SetSource({});

    EXPECT_EQ(scratchFlushes, 0);
    EXPECT_GT(durableFlushes, 0);
    ASSERT_TRUE(durable.contains("gameState.gd"));
    ASSERT_TRUE(durable.contains("playereconomy.gd"));
    EXPECT_EQ(scratch, durable);
}

// Points awarded in a run, whatever they count for.
struct Tally {
    void Add(int points) { total += points; }
    int64_t total = 0;
};

// A Time Challenge is won when its points reach 500, often by one powered block of a group
// whose other powered blocks still score after the win in the same clearing. The result holds
// the score the level was decided at; the day's score challenge counts every award, those later
// ones too, as the player did score them. Which seeds score on after their win depends on how
// the bot plays, so the test takes the first few that do.
TEST_F(BotTest, TheDaysScoreChallengeCountsEveryAwardOfATimeChallengeAlsoAfterItsResult) {
    int scoredAfterTheWin = 0;
    for (uint64_t seed = 1; seed <= 40 && scoredAfterTheWin < 2; ++seed) {
        Tally tally;
        std::shared_ptr<ScoreChallenge> challenge;
        PlayRequest request;
        request.modeType = "TimeChallenge";
        request.modeLayout = "SIX";
        request.seed = seed;
        request.maxSeconds = 300;
        request.inputObserver = [&](const engine::InputFrame&) {
            if (challenge) {
                return;
            }
            challenge = std::make_shared<ScoreChallenge>(DailyChallenge::Difficulty::HARD, 100000,
                                                         std::make_shared<GoldReward>(25));
            Globals::GameState()->dailyChallengeManager->dailychallenges =
                DailyChallengeManager::ChallengeList{challenge};
            MyEventSystem::OnIncrementalPoints.Subscribe(
                IncrementalPointsAction::Of<&Tally::Add>(&tally));
        };
        const PlayResult result = Play(request);
        MyEventSystem::OnIncrementalPoints.Unsubscribe(
            IncrementalPointsAction::Of<&Tally::Add>(&tally));
        ASSERT_TRUE(result.error.empty()) << result.error;
        ASSERT_TRUE(challenge);
        if (!result.won) {
            continue;
        }
        EXPECT_GE(result.score, 500) << "seed " << seed;
        EXPECT_EQ(challenge->Progress(), tally.total) << "seed " << seed;
        scoredAfterTheWin += tally.total > result.score ? 1 : 0;
    }
    // Plays that score on after their win are common; without them the test shows nothing.
    EXPECT_EQ(scoredAfterTheWin, 2);
}

TEST_F(BotTest, AnUnknownLevelIsAnErrorNotAPlay) {
    const PlayResult r = Play(Request(500, 1));
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(r.ended);
}

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(BotTest, TheReportSumsThePlaysPerLevelAndGroup) {
    auto record = [](std::string key, std::string group, int play, bool won, int stars, double time,
                     int64_t score, std::string cause) {
        PlayRecord r;
        r.levelKey = std::move(key);
        r.group = std::move(group);
        r.play = play;
        r.result.ended = cause != "timeout";
        r.result.won = won;
        r.result.stars = stars;
        r.result.timeUsed = time;
        r.result.score = score;
        r.result.cause = std::move(cause);
        return r;
    };
    std::vector<PlayRecord> records = {
        record("Story0", "First", 0, true, 3, 20, 50, "win"),
        record("Story0", "First", 1, true, 1, 100, 70, "win"),
        record("Story0", "First", 2, false, 0, 120, 10, "time"),
        record("Story0", "First", 3, false, 0, 40, 30, "height"),
        record("Story1", "First", 0, false, 0, 600, 0, "timeout"),
    };
    const fs::path out = folder / "report";
    const std::string error = WriteReport(records, {7, 4, out});
    EXPECT_EQ(error, "");

    std::istringstream csv(Read(out / "levels.csv"));
    std::string header, story0, story1;
    std::getline(csv, header);
    std::getline(csv, story0);
    std::getline(csv, story1);
    // plays, win rate, star shares, time median/p25/p75, score median/p25/p75, losses.
    EXPECT_EQ(story0, "Story0,First,4,0.5,0.5,0.25,0,0.25,70,35,105,40,25,55,1,1,0,0");
    EXPECT_EQ(story1, "Story1,First,1,0,1,0,0,0,600,600,600,0,0,0,0,0,1,0");

    auto summary = nlohmann::json::parse(Read(out / "summary.json"));
    EXPECT_EQ(summary["levelsWonOnce"], 1);
    EXPECT_EQ(summary["levelsThreeStarsOnce"], 1);
    EXPECT_EQ(summary["groups"][0]["levelsWonOnce"], 1);
    EXPECT_EQ(summary["groups"][0]["winRate"], 0.4);
    EXPECT_TRUE(fs::exists(out / "win-rate.png"));
    EXPECT_TRUE(fs::exists(out / "time-used.png"));
    EXPECT_NE(Read(out / "report.html").find("<img src=\"win-rate.png\""), std::string::npos);
}

#ifdef PIGMORA_SIM
int RunSim(const std::string& args) {
    const std::string cmd = std::string(PIGMORA_SIM) + " " + args + " > /dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST_F(BotTest, TheSameSeedGivesTheSameReportWhateverTheWorkers) {
    const fs::path a = folder / "sim-a";
    const fs::path b = folder / "sim-b";
    ASSERT_EQ(RunSim("--levels 2,5 --plays 2 --seed 3 --jobs 1 --out " + a.string()), 0);
    ASSERT_EQ(RunSim("--levels 2,5 --plays 2 --seed 3 --jobs 3 --out " + b.string()), 0);
    EXPECT_EQ(Read(a / "summary.json"), Read(b / "summary.json"));
    EXPECT_EQ(Read(a / "levels.csv"), Read(b / "levels.csv"));
    EXPECT_EQ(RunSim("--levels 9-3 --out " + a.string()), 2);
    EXPECT_EQ(RunSim("--plays 0 --out " + a.string()), 2);
}
#endif

}  // namespace
