// Writes the seed corpus of the game-file fuzz targets into a folder: real files of every kind
// as the game writes them (a full progress record, a full economy, the built-in story, rewards
// and challenges, level files of built-in levels) and hostile ones made from them (cut short,
// huge counts, unsigned and out-of-range numbers, deep nesting, another file's root). Run by
// hand when the formats change: `game_fuzz_seeds tests/fuzz/game-corpus`.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "game/levels/LevelFactory.h"
#include "game/levels/LevelGroup.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelJson.h"
#include "game/levels/LevelLimits.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/ChallengeData.h"
#include "game/progress/Globals.h"
#include "game/progress/RewardData.h"
#include "game/progress/SaveFormat.h"
#include "tests/progress/ProgressSamples.h"

namespace {

namespace fs = std::filesystem;
using namespace pigmora;
using Bytes = std::vector<uint8_t>;

fs::path out;

void Save(const std::string& name, const std::string& bytes) {
    std::ofstream(out / name, std::ios::binary) << bytes;
}
void Save(const std::string& name, const Bytes& bytes) {
    Save(name, std::string(bytes.begin(), bytes.end()));
}
// The file and two cuts of it: the middle and the last byte gone.
void SaveWithCuts(const std::string& name, const Bytes& bytes) {
    Save(name, bytes);
    Save(name + ".half", Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
    Save(name + ".short", Bytes(bytes.begin(), bytes.end() - 1));
}

std::string Level(const std::string& conditions, const std::string& extra = "") {
    return R"({"validSpawnColors": ["BLUE", "RED"], "winLoseConditions": )" + conditions + extra +
           "}";
}

std::string Blocks(int count, int rows) {
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
        list += (i ? "," : "") + std::string(R"({"x": )") + std::to_string(i % 9) + R"(, "y": )" +
                std::to_string((i / 9) % rows) + R"(, "color": "BLUE"})";
    }
    return list + "]";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: game_fuzz_seeds FOLDER\n";
        return 2;
    }
    out = argv[1];
    fs::create_directories(out);
    const fs::path data = fs::temp_directory_path() / "pigmora-seeds-data";
    fs::remove_all(data);
    engine::DataFolder::SetPath(data);
    engine::Debug::SetMuted(true);
    engine::Engine engine;
    Globals::Reset();

    SaveWithCuts("progress-full.gd", *SaveFormat::Write(*test::FullGameState()));
    SaveWithCuts("progress-new.gd", *SaveFormat::Write(GameState()));
    SaveWithCuts("economy-full.gd", *SaveFormat::Write(*test::FullEconomyState()));

    LevelFactory::LoadLevels();
    for (int n = 0; n < 82; ++n) {
        LevelFactory::GetLevel(n)->InitializeForGame();
    }
    SaveWithCuts("story.ld", *SaveFormat::Write(LevelFactory::GetLevelList()));
    RewardData::LoadLists();
    SaveWithCuts("rewards.rd", *SaveFormat::Write(RewardData::REWARD_DATA));
    (void)ChallengeData::GetEasyChallenges();
    SaveWithCuts("challenges.cd", *SaveFormat::Write(ChallengeData::CHALLENGE_DATA));

    // Levels with a wide spread of members, as level files.
    for (int n : {0, 9, 27, 48, 63, 81}) {
        Save("level-" + std::to_string(n) + ".json",
             LevelJson::ToJson(*LevelFactory::GetLevel(n)).dump(1));
    }
    const auto specials = LevelFactory::GetSpecialModeLevels();
    if (!specials.empty() && !specials[0]->GetLevels().empty()) {
        Save("level-survivor.json", LevelJson::ToJson(*specials[0]->GetLevels()[0]).dump(1));
    }

    // One story level stacked with a block more than the limit, in both forms.
    auto crowded = std::make_shared<LevelImpl>(*LevelFactory::GetLevel(1));
    auto conditions = std::make_shared<WinLoseConditions>(*crowded->WinLoseConditions());
    conditions->startingBlocks.resize(
        LevelLimits::MAX_BLOCKS + 1,
        conditions->startingBlocks.empty() ? StartingBlock() : conditions->startingBlocks[0]);
    crowded->SetWinLoseConditions(conditions);
    auto groups = LevelFactory::GetLevelList();
    auto group = std::make_shared<LevelGroup>(*groups[0]);
    group->GetLevels()[1] = crowded;
    groups[0] = group;
    Save("hostile-crowded.ld", *SaveFormat::Write(groups));

    Save("hostile-blocks-2001.json", Level(R"({"startingBlocks": )" + Blocks(2'001, 223) + "}"));
    Save("limit-blocks-180.json", Level(R"({"startingBlocks": )" + Blocks(180, 20) + "}"));
    Save(
        "hostile-height.json",
        Level(
            R"({"blockGenerator": {"blockGroups": [{"height": 1000000, "blockColors": ["RED", "BLUE"]}]}})"));
    Save("hostile-unsigned-score.json", Level(R"({"score": 18446744073709551615})"));
    Save("hostile-negative-matches.json", Level(R"({"numMatches": {"RED": -3}})"));
    Save("hostile-deep.json", std::string(100'000, '[') + std::string(100'000, ']'));
    Save("hostile-root-array.json", "[" + Level("{}") + "]");
    Save("hostile-spawn.json", Level("{}", R"(, "spawnFrequency": 1e-30)"));
    Save("hostile-nul.json", std::string("{\0}", 3));

    fs::remove_all(data);
    std::cout << "seeds written to " << out << "\n";
    return 0;
}
