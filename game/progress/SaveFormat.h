#pragma once
// The save and data files' encoding: each file is one object graph in the [MS-NRBF] form that
// .NET's BinaryFormatter writes, with the records of StoredRecords.h. This turns the game's
// objects into those records and back.
//
// Reading is for untrusted input: any bytes give the records or an error naming where and why.
// A member a file lacks, or holds as null, reads as the value a new record has (containers
// empty, data-file names their defaults, a missing daily-challenge manager a new one).
// Objects shared in memory (a level's two point maps, a reward drawn by two challenges) are one
// object in the file and come back shared. The level-data file's groups are written and read
// by the catalogue (LevelDataFormat.h), through the level records of LevelRecords.h.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/io/Result.h"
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
    static engine::Result<Bytes> Write(const RewardData::Table& rewardData);
    static engine::Result<Bytes> Write(const ChallengeData::Table& challengeData);

    // A read progress record has a daily-challenge manager, listening (a new one if the file
    // had none).
    static engine::Result<std::shared_ptr<GameState>> ReadGameState(ByteSpan bytes);
    static engine::Result<std::shared_ptr<PlayerEconomyState>> ReadEconomyState(ByteSpan bytes);
    static engine::Result<SaveState> ReadSaveState(ByteSpan bytes);
    // Decoding only; a table read from a data file is checked by DataFileFormat below.
    static engine::Result<RewardData::Table> ReadRewardData(ByteSpan bytes);
    static engine::Result<ChallengeData::Table> ReadChallengeData(ByteSpan bytes);

    // The records themselves, for tests and tools that need files of unusual shape.
    static stored::GameState ToStored(const GameState& gameState);
    template <typename Record>
    static engine::Result<Bytes> WriteStored(const Record& record);
    // The record a file holds, or what is wrong with its bytes.
    template <typename Record>
    static engine::Result<Record> ReadStored(ByteSpan bytes);
    // The same within other bounds than those a downloaded file is held to (a tool reading a
    // file of its own making); the checks are the same.
    template <typename Record>
    static engine::Result<Record> ReadStored(ByteSpan bytes,
                                             const engine::nrbf::ReadLimits& limits);
};

// Data files are read and then checked as a whole before they replace a catalogue.
template <>
struct DataFileFormat<RewardData::Table> {
    static engine::Result<RewardData::Table> Read(std::span<const uint8_t> bytes);
};
template <>
struct DataFileFormat<ChallengeData::Table> {
    static engine::Result<ChallengeData::Table> Read(std::span<const uint8_t> bytes);
};

// Whether a challenge can be played and claimed: a known difficulty, state and colour, a target
// within the file limits and a reward of something. The challenge files and the day's list of a
// save are held to it alike. `where` leads the error's message.
engine::Status CheckDailyChallenge(const DailyChallenge& challenge, const std::string& where);

template <typename Record>
engine::Result<SaveFormat::Bytes> SaveFormat::WriteStored(const Record& record) {
    auto bytes = engine::nrbf::WriteRecord(record);
    if (!bytes) {
        return engine::MakeError(bytes.GetError().reason);
    }
    return std::move(*bytes);
}

template <typename Record>
engine::Result<Record> SaveFormat::ReadStored(ByteSpan bytes) {
    auto read = engine::nrbf::ReadRecord<Record>(bytes);
    if (!read) {
        return engine::MakeError(read.GetError().Describe());
    }
    return std::move(*read);
}

template <typename Record>
engine::Result<Record> SaveFormat::ReadStored(ByteSpan bytes,
                                              const engine::nrbf::ReadLimits& limits) {
    // A copy of one list keeps its version, and with it the reader's verdicts on its names.
    static const engine::nrbf::TypeAllowList allowList = engine::nrbf::AllowListFor<Record>();
    auto read =
        engine::nrbf::ReadRecord<Record>(bytes, engine::nrbf::ReadOptions{allowList, limits});
    if (!read) {
        return engine::MakeError(read.GetError().Describe());
    }
    return std::move(*read);
}

}  // namespace pigmora
