#pragma once
// The catalogue of possible daily challenges by difficulty. It comes from the challenge-data
// file when one is on the device, else from the built-in catalogue, and is replaced whole by
// a newly downloaded file. Main thread only.

#include <cstddef>  // before OrderedMap.h, which uses size_t without it
#include <memory>
#include <string>
#include <vector>

#include "engine/nrbf/OrderedMap.h"
#include "game/progress/DailyChallenge.h"

namespace pigmora {

template <typename T>
class FileSaveLoadHelper;

class ChallengeData {
  public:
    using ChallengeList = std::vector<std::shared_ptr<DailyChallenge>>;
    using Table = engine::nrbf::OrderedMap<DailyChallenge::Difficulty, ChallengeList>;

    static Table CHALLENGE_DATA;
    static std::shared_ptr<FileSaveLoadHelper<Table>> FileHelper;

    // Loads the catalogue: the file named by "challengeDataName", else the built-in one.
    static void LoadLists();
    static bool HasData() { return !CHALLENGE_DATA.empty(); }
    // A difficulty's list; loads the catalogue first when it has none (a checked file has all
    // three, none empty).
    static const ChallengeList& GetEasyChallenges();
    static const ChallengeList& GetMediumChallenges();
    static const ChallengeList& GetHardChallenges();
    static const ChallengeList& Get(DailyChallenge::Difficulty difficulty);

    // Back to the start of the process (tests).
    static void Reset();

  private:
    static void OnLoadComplete(const Table& table, const std::string& fileName);
    // Each entry's reward is drawn at random from the reward pool of its difficulty.
    static void PopulateChallenges();
};

}  // namespace pigmora
