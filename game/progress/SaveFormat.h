#pragma once
// The save and data files' encoding: each file is one object graph in the [MS-NRBF] form that
// .NET's BinaryFormatter writes, with the records of StoredRecords.h. This turns the game's
// objects into those records and back.
//
// Reading is for untrusted input: any bytes give the records or an error naming where and why.
// A member a file lacks, or holds as null, reads as the value a new record has (containers
// empty, data-file names their defaults, a missing daily-challenge manager a new one).
// Objects shared in memory (a level's two point maps, a reward drawn by two challenges) are one
// object in the file and come back shared.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/io/Result.h"
#include "game/levels/LevelFactory.h"
#include "game/progress/ChallengeData.h"
#include "game/progress/FileSaveLoadHelper.h"
#include "game/progress/RewardData.h"
#include "game/progress/SaveState.h"
#include "game/progress/StoredRecords.h"

namespace pigmora {

class GameState;
class PlayerEconomyState;

class SaveFormat {
  public:
    using Bytes = std::vector<uint8_t>;
    using ByteSpan = std::span<const uint8_t>;

    static engine::Result<Bytes> Write(const GameState& gameState);
    static engine::Result<Bytes> Write(const PlayerEconomyState& economyState);
    static engine::Result<Bytes> Write(const SaveState& saveState);
    static engine::Result<Bytes> Write(const LevelFactory::GroupList& levelData);
    static engine::Result<Bytes> Write(const RewardData::Table& rewardData);
    static engine::Result<Bytes> Write(const ChallengeData::Table& challengeData);

    // A read progress record has a daily-challenge manager, listening (a new one if the file
    // had none).
    static engine::Result<std::shared_ptr<GameState>> ReadGameState(ByteSpan bytes);
    static engine::Result<std::shared_ptr<PlayerEconomyState>> ReadEconomyState(ByteSpan bytes);
    static engine::Result<SaveState> ReadSaveState(ByteSpan bytes);
    // Decoding only; a table read from a data file is checked by DataFileFormat below.
    static engine::Result<LevelFactory::GroupList> ReadLevelData(ByteSpan bytes);
    static engine::Result<RewardData::Table> ReadRewardData(ByteSpan bytes);
    static engine::Result<ChallengeData::Table> ReadChallengeData(ByteSpan bytes);

    // The records themselves, for tests and tools that need files of unusual shape.
    static stored::GameState ToStored(const GameState& gameState);
    static stored::LevelGroupList ToStored(const LevelFactory::GroupList& levelData);
    template <typename Record>
    static engine::Result<Bytes> WriteStored(const Record& record);
};

// Data files are read and then checked as a whole before they replace a catalogue.
template <>
struct DataFileFormat<LevelFactory::GroupList> {
    static engine::Result<LevelFactory::GroupList> Read(std::span<const uint8_t> bytes);
};
template <>
struct DataFileFormat<RewardData::Table> {
    static engine::Result<RewardData::Table> Read(std::span<const uint8_t> bytes);
};
template <>
struct DataFileFormat<ChallengeData::Table> {
    static engine::Result<ChallengeData::Table> Read(std::span<const uint8_t> bytes);
};

// Whether a level-data list can replace the story: at least one group, each with one to nine
// levels, every level with requirements and spawn colours, every colour, layout, type, spawn
// place, tutorial and pattern a known value, every starting block inside the grid, every
// pattern's palette usable, every number finite. Levels keep their stored ids; one that
// differs from its story number is logged, not refused.
engine::Status CheckLevelData(const LevelFactory::GroupList& levelData);

template <typename Record>
engine::Result<SaveFormat::Bytes> SaveFormat::WriteStored(const Record& record) {
    auto bytes = engine::nrbf::WriteRecord(record);
    if (!bytes) {
        return engine::MakeError(bytes.GetError().reason);
    }
    return std::move(*bytes);
}

}  // namespace pigmora
