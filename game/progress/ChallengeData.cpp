/*
 * Holds the challenge lists in one static table and fills it on demand: a getter that finds no
 * list for its difficulty runs the load, which hands the file helper two callbacks, one building
 * the built-in lists and one taking over a loaded table. The built-in lists are written as compact
 * entries that Make turns into challenge objects, each with a reward drawn for it. The getters
 * return references into the table, so a caller must not keep one across a load or Reset.
 */
#include "game/progress/ChallengeData.h"

#include "game/core/ListHelpers.h"
#include "game/progress/DailyReward.h"
#include "game/progress/FileSaveLoadHelper.h"
#include "game/progress/GameState.h"
#include "game/progress/Globals.h"
#include "game/progress/RewardData.h"
#include "game/progress/SaveFormat.h"

namespace pigmora {

ChallengeData::Table ChallengeData::CHALLENGE_DATA;
std::shared_ptr<FileSaveLoadHelper<ChallengeData::Table>> ChallengeData::FileHelper;

namespace {

using Difficulty = DailyChallenge::Difficulty;

struct Entry {
    bool score;  // a score challenge; else a block challenge of `color`
    CubeColor color;
    bool isPowered;
    int32_t number;
};

// The colour only fills the field: Make never reads it when score is set.
constexpr Entry Score(int32_t n) {
    return {true, CubeColor::BLUE, false, n};
}
constexpr Entry Blocks(CubeColor c, int32_t n) {
    return {false, c, false, n};
}
constexpr Entry Powered(CubeColor c, int32_t n) {
    return {false, c, true, n};
}

constexpr CubeColor B = CubeColor::BLUE, R = CubeColor::RED, Y = CubeColor::YELLOW,
                    P = CubeColor::PURPLE, G = CubeColor::GREEN, O = CubeColor::ORANGE,
                    W = CubeColor::WHITE, Gy = CubeColor::GREY, Bk = CubeColor::BLACK;

// Each entry gets its own draw, so two challenges of one list may share a reward object. When the
// draw yields nothing the reward is null, which claiming and the event descriptions accept. With
// EASY, Powered(B, 25) becomes a BlockChallenge for 25 powered blue blocks.
ChallengeData::ChallengeList Make(Difficulty difficulty, std::initializer_list<Entry> entries,
                                  const RewardData::RewardList& rewards) {
    ChallengeData::ChallengeList list;
    for (const Entry& e : entries) {
        std::shared_ptr<DailyReward> reward =
            ListHelpers::GetRandomFromList(rewards).value_or(nullptr);
        if (e.score) {
            list.push_back(std::make_shared<ScoreChallenge>(difficulty, e.number, reward));
        } else {
            list.push_back(std::make_shared<BlockChallenge>(difficulty, e.color, e.isPowered,
                                                            e.number, reward));
        }
    }
    return list;
}

}  // namespace

void ChallengeData::LoadLists() {
    const GameState* gameState = Globals::GameState();
    FileHelper = std::make_shared<FileSaveLoadHelper<Table>>(
        gameState != nullptr ? gameState->challengeData : GameState().challengeData);
    FileHelper->LoadDataFile("challengeDataName", &ChallengeData::PopulateChallenges,
                             &ChallengeData::OnLoadComplete);
}

void ChallengeData::OnLoadComplete(const Table& table, const std::string& fileName) {
    CHALLENGE_DATA = table;
    // Without a game state the table is still replaced; only the file name goes unrecorded.
    if (GameState* gameState = Globals::GameState()) {
        gameState->challengeData = fileName;
    }
}

void ChallengeData::PopulateChallenges() {
    // Assigning by key replaces a whole list, so a second run draws new rewards and adds no
    // duplicates.
    CHALLENGE_DATA[Difficulty::EASY] =
        Make(Difficulty::EASY,
             {Score(500), Blocks(B, 100), Blocks(R, 100), Blocks(Y, 100), Powered(B, 25),
              Powered(R, 25), Powered(Y, 25)},
             RewardData::GetLowRewards());
    CHALLENGE_DATA[Difficulty::MEDIUM] =
        Make(Difficulty::MEDIUM,
             {Score(2000), Blocks(B, 400), Blocks(R, 400), Blocks(Y, 400), Powered(B, 100),
              Powered(R, 100), Powered(Y, 100), Blocks(G, 100), Blocks(P, 100), Blocks(O, 100),
              Blocks(Gy, 100), Powered(G, 25), Powered(P, 25), Powered(O, 25)},
             RewardData::GetMediumRewards());
    CHALLENGE_DATA[Difficulty::HARD] =
        Make(Difficulty::HARD,
             {Score(10000), Blocks(G, 400), Blocks(P, 400), Blocks(O, 400), Blocks(Gy, 400),
              Powered(G, 100), Powered(P, 100), Powered(O, 100), Blocks(Bk, 100), Blocks(W, 100),
              Powered(W, 25)},
             RewardData::GetHighRewards());
}

const ChallengeData::ChallengeList& ChallengeData::Get(Difficulty difficulty) {
    auto it = CHALLENGE_DATA.find(difficulty);
    // Only a missing key starts a load; a stored empty list is returned as it is. The search runs
    // again afterwards because the load may have replaced the table's contents.
    if (it == CHALLENGE_DATA.end()) {
        LoadLists();
        it = CHALLENGE_DATA.find(difficulty);
    }
    // Static, so that the returned reference stays valid.
    static const ChallengeList none;
    return it == CHALLENGE_DATA.end() ? none : it->second;
}

const ChallengeData::ChallengeList& ChallengeData::GetEasyChallenges() {
    return Get(Difficulty::EASY);
}
const ChallengeData::ChallengeList& ChallengeData::GetMediumChallenges() {
    return Get(Difficulty::MEDIUM);
}
const ChallengeData::ChallengeList& ChallengeData::GetHardChallenges() {
    return Get(Difficulty::HARD);
}

void ChallengeData::Reset() {
    CHALLENGE_DATA.clear();
    FileHelper.reset();
}

}  // namespace pigmora
