// Fuzz targets for the game's own files, read the way the game reads them: the record mapping
// of the save files and, for the data files, the whole-file checks a download must pass; the
// level file through its JSON loader. One source, one target per build (GAME_FILE_KIND). Besides
// "no crash, no leak, no undefined behaviour", what every accepted file must satisfy:
//   - written again it reads back, and the checks pass again;
//   - a level within the limits never starts with more blocks than the limit, however its
//     generator bands unfold.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "game/levels/LevelGroup.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelJson.h"
#include "game/levels/LevelLimits.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/GameState.h"
#include "game/progress/PlayerEconomyState.h"
#include "game/progress/SaveFormat.h"

namespace {

using namespace pigmora;

enum class Kind { PROGRESS, ECONOMY, LEVEL_DATA, REWARD_DATA, CHALLENGE_DATA, LEVEL_JSON };
constexpr Kind KIND = Kind::GAME_FILE_KIND;

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Prepares a copy of the level as a start would and counts the blocks it starts with.
[[maybe_unused]] void CheckPreparedLevel(const LevelImpl& level) {
    auto copy = std::make_shared<LevelImpl>(level);
    if (const auto& c = level.WinLoseConditions()) {
        copy->SetWinLoseConditions(std::make_shared<WinLoseConditions>(*c));
    }
    copy->InitializeForGame();
    if (const auto& c = copy->WinLoseConditions()) {
        Check(c->startingBlocks.size() <= LevelLimits::MAX_BLOCKS);
    }
}

template <typename Table>
void CheckDataFile(std::span<const uint8_t> bytes) {
    auto table = DataFileFormat<Table>::Read(bytes);
    if (!table) {
        return;
    }
    auto written = SaveFormat::Write(*table);
    Check(written.Ok());
    Check(DataFileFormat<Table>::Read(*written).Ok());
    if constexpr (std::is_same_v<Table, LevelFactory::GroupList>) {
        for (const auto& group : *table) {
            for (const auto& level : group->GetLevels()) {
                CheckPreparedLevel(*level);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Generated bands draw colours from the engine's random source.
    static engine::Engine* const engine = [] {
        engine::Debug::SetMuted(true);
        static engine::Engine instance;
        return &instance;
    }();
    (void)engine;
    const std::span<const uint8_t> bytes(data, size);
    if constexpr (KIND == Kind::PROGRESS) {
        auto state = SaveFormat::ReadGameState(bytes);
        if (state) {
            auto written = SaveFormat::Write(**state);
            Check(written.Ok());
            auto again = SaveFormat::ReadGameState(*written);
            Check(again.Ok());
            auto second = SaveFormat::Write(**again);
            Check(second.Ok() && *second == *written);
        }
    } else if constexpr (KIND == Kind::ECONOMY) {
        auto state = SaveFormat::ReadEconomyState(bytes);
        if (state) {
            auto written = SaveFormat::Write(**state);
            Check(written.Ok());
            auto again = SaveFormat::ReadEconomyState(*written);
            Check(again.Ok());
            auto second = SaveFormat::Write(**again);
            Check(second.Ok() && *second == *written);
        }
    } else if constexpr (KIND == Kind::LEVEL_DATA) {
        CheckDataFile<LevelFactory::GroupList>(bytes);
    } else if constexpr (KIND == Kind::REWARD_DATA) {
        CheckDataFile<RewardData::Table>(bytes);
    } else if constexpr (KIND == Kind::CHALLENGE_DATA) {
        CheckDataFile<ChallengeData::Table>(bytes);
    } else {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        auto level = LevelJson::Parse(text);
        if (level) {
            auto again = LevelJson::Parse(LevelJson::ToJson(**level).dump());
            Check(again.Ok());
            CheckPreparedLevel(**level);
        }
    }
    return 0;
}
