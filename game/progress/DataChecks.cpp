// Whole-file checks of the downloadable data files, run before a file replaces a table, and
// the check of a level such a file holds.

#include <cmath>
#include <string>

#include "engine/io/Log.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelLimits.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/DailyReward.h"
#include "game/progress/DataLimits.h"
#include "game/progress/LevelRecords.h"
#include "game/progress/SaveFormat.h"

namespace pigmora {
namespace {

constexpr int32_t MAX_ROWS = LevelLimits::ROWS;

// Builds the common "path: reason" message. Callers extend the path as they go down, so a refusal
// names the exact field, such as one ending in ".winLoseConditions.score".
engine::Error Refuse(const std::string& where, const std::string& why) {
    return engine::MakeError(where + ": " + why);
}

// Takes a colour as known when it has an enum name. The message shows the number, as there is no
// name to print.
engine::Status CheckColor(CubeColor c, const std::string& where) {
    if (ColorEnumName(c).empty()) {
        return Refuse(where, "unknown colour " + std::to_string(static_cast<int32_t>(c)));
    }
    return {};
}

// Both bounds are allowed values. The 64-bit parameters take 32-bit fields without loss.
engine::Status CheckRange(int64_t value, int64_t min, int64_t max, const std::string& where) {
    if (value < min || value > max) {
        return Refuse(where, std::to_string(value) + " is out of range " + std::to_string(min) +
                                 ".." + std::to_string(max));
    }
    return {};
}

engine::Status CheckCount(size_t count, size_t max, const std::string& where) {
    if (count > max) {
        return Refuse(
            where, "holds " + std::to_string(count) + " entries, more than " + std::to_string(max));
    }
    return {};
}

// An absent map passes. The size is tested before the walk, so an oversized map is refused without
// visiting its entries.
engine::Status CheckColorMap(const ColorMapRef& map, int32_t max, const std::string& where) {
    if (!map) {
        return {};
    }
    if (auto st = CheckCount(map->size(), LevelLimits::MAX_MAP_ENTRIES, where); !st) {
        return st;
    }
    for (const auto& [color, count] : *map) {
        const std::string at = where + "." + std::string(ColorEnumName(color));
        // Reported at `where` and not at `at`, because `at` ends in an empty name when the colour
        // is unknown.
        if (auto st = CheckColor(color, where); !st) {
            return st;
        }
        if (auto st = CheckRange(count, 0, max, at); !st) {
            return st;
        }
    }
    return {};
}

// Absent conditions pass, so a level may leave out any of its three sets. The checks stop at the
// first problem and answer with that one alone.
engine::Status CheckConditions(const std::shared_ptr<WinLoseConditions>& c,
                               const std::string& where) {
    if (!c) {
        return {};
    }
    if (auto st = CheckRange(c->score, 0, LevelLimits::MAX_SCORE, where + ".score"); !st) {
        return st;
    }
    // The pairs hold pointers to the map members, so CheckColorMap still sees whether each map is
    // present, and the name completes the path in the message.
    for (auto [name, map] : {std::pair{"numMatches", &c->numMatches},
                             {"numPoweredMatches", &c->numPoweredMatches},
                             {"numMatchesToLose", &c->numMatchesToLose}}) {
        if (auto st = CheckColorMap(*map, LevelLimits::MAX_MATCHES, where + "." + name); !st) {
            return st;
        }
    }
    for (auto [name, seconds] : {std::pair{"timeLimitSeconds", c->timeLimitSeconds},
                                 {"timeUsedLimit", c->timeUsedLimit}}) {
        // The range reaches equally far below zero, so negative times are accepted here.
        if (auto st = CheckRange(seconds, -LevelLimits::MAX_SECONDS, LevelLimits::MAX_SECONDS,
                                 where + "." + name);
            !st) {
            return st;
        }
    }
    // The bands are used, and so count, only when there are no starting blocks.
    size_t blocks = 0;
    const bool countBands = c->startingBlocks.empty();
    // Adds to a running total shared by the starting blocks and the bands, and tests it after each
    // addition. Several bands that fit one by one can therefore still be refused together, and the
    // path names the one that crossed the limit.
    auto addBlocks = [&](size_t n, const std::string& at) -> engine::Status {
        blocks += n;
        if (blocks > LevelLimits::MAX_BLOCKS) {
            return Refuse(at, "more than " + std::to_string(LevelLimits::MAX_BLOCKS) +
                                  " blocks in one conditions object");
        }
        return {};
    };
    // Tests the number of starting blocks before the loop walks them, so the loop's length is
    // bounded.
    if (auto st = addBlocks(c->startingBlocks.size(), where + ".startingBlocks"); !st) {
        return st;
    }
    for (size_t i = 0; i < c->startingBlocks.size(); ++i) {
        const StartingBlock& b = c->startingBlocks[i];
        const std::string at = where + ".startingBlocks[" + std::to_string(i) + "]";
        // Columns and rows count from 0, so the column count and MAX_ROWS are themselves already
        // outside.
        if (b.x < 0 || b.x >= BlockGenerationGroup::COLUMNS || b.y < 0 || b.y >= MAX_ROWS) {
            return Refuse(at, "position (" + std::to_string(b.x) + ", " + std::to_string(b.y) +
                                  ") outside the grid");
        }
        if (auto st = CheckColor(b.color, at); !st) {
            return st;
        }
    }
    // The bands are checked even when starting blocks exist; only their share of the block total
    // is left out in that case.
    if (const auto& generator = c->GetBlockGenerator()) {
        if (auto st = CheckCount(generator->blockGroups.size(), LevelLimits::MAX_BANDS,
                                 where + ".blockGenerator.blockGroups");
            !st) {
            return st;
        }
        for (size_t i = 0; i < generator->blockGroups.size(); ++i) {
            const BlockGenerationGroup& g = generator->blockGroups[i];
            const std::string at = where + ".blockGenerator.blockGroups[" + std::to_string(i) + "]";
            if (BlockPatternName(g.pattern).empty() ||
                RequiredPatternName(g.requiredPattern).empty()) {
                return Refuse(at, "unknown pattern");
            }
            // The height is held to MAX_ROWS before it is added, so the sum cannot overflow. A
            // band starting two rows below MAX_ROWS may be 2 high but not 3. A height of zero or
            // less skips the sum.
            if (g.startHeight < 0 || g.startHeight >= MAX_ROWS || g.height > MAX_ROWS ||
                (g.height > 0 && g.startHeight + g.height > MAX_ROWS)) {
                return Refuse(at, "rows " + std::to_string(g.startHeight) + " + " +
                                      std::to_string(g.height) + " outside the grid");
            }
            if (auto st = CheckCount(g.blockColors.size(), LevelLimits::MAX_COLORS_IN_LIST,
                                     at + ".blockColors");
                !st) {
                return st;
            }
            for (CubeColor color : g.blockColors) {
                if (auto st = CheckColor(color, at); !st) {
                    return st;
                }
            }
            // Runs the band's own rules after the limits above and puts the path in front of its
            // message, which could not tell on its own which band failed.
            if (auto st = g.Validate(); !st) {
                return Refuse(at, st.GetError().message);
            }
            // The test for a positive height also protects the cast: a negative height would turn
            // into a huge unsigned count. A band counts as full rows, so 3 rows add three times
            // the column count, and overlapping bands are each counted whole.
            if (g.height > 0 && countBands) {
                const auto generated = static_cast<size_t>(g.height) * LevelLimits::COLUMNS;
                if (auto st = addBlocks(generated, at); !st) {
                    return st;
                }
            }
        }
    }
    return {};
}

// A reward must be present, unlike the optional maps and conditions of a level. Gold and power-ups
// have separate limits, so the concrete type is found first.
engine::Status CheckReward(const std::shared_ptr<DailyReward>& reward, const std::string& where) {
    if (!reward) {
        return Refuse(where, "the reward is missing");
    }
    if (const auto* gold = dynamic_cast<const GoldReward*>(reward.get())) {
        // Zero and negative amounts are refused here, so the range check after it really admits 1
        // up to MAX_REWARD_GOLD.
        if (gold->goldAmount <= 0) {
            return Refuse(where, "gold " + std::to_string(gold->goldAmount));
        }
        return CheckRange(gold->goldAmount, 0, DataLimits::MAX_REWARD_GOLD, where + " gold");
    }
    // Whatever is not gold is taken to be a PowerupReward, with no check at run time. A further
    // kind of reward would need its own branch above this line.
    const auto& p = static_cast<const PowerupReward&>(*reward);
    // NONE has an empty string id, so a power-up reward without a power-up is refused along with
    // ids outside the enum.
    if (PowerUpStringId(p.powerupId).empty() || p.count < 1 ||
        p.count > DataLimits::MAX_REWARD_POWERUPS) {
        return Refuse(where, "power-up " + std::to_string(static_cast<int32_t>(p.powerupId)) +
                                 " x " + std::to_string(p.count));
    }
    return {};
}

}  // namespace

// Starts with the level's own validation, then tests enum values, sizes and nested conditions. The
// first failure ends the check, and `where` starts the path of its message.
engine::Status CheckLevelRecord(const LevelImpl& level, const std::string& where) {
    if (auto st = level.Validate(); !st) {
        return Refuse(where, st.GetError().message);
    }
    if (SpawnLocationName(level.spawnLocation).empty() ||
        SuckerLayoutName(level.suckerLayout).empty() || LevelTypeName(level.levelType).empty()) {
        return Refuse(where, "unknown spawn location, layout or level type");
    }
    // The finite test is needed for NaN, which compares false with both bounds and would otherwise
    // pass.
    if (!std::isfinite(level.spawnFrequency) ||
        level.spawnFrequency < LevelLimits::MIN_SPAWN_FREQUENCY ||
        level.spawnFrequency > LevelLimits::MAX_SPAWN_FREQUENCY) {
        // The bounds in this message are typed out, so a change to MIN_SPAWN_FREQUENCY or
        // MAX_SPAWN_FREQUENCY has to be repeated here.
        return Refuse(where + ".spawnFrequency", "spawn interval " +
                                                     std::to_string(level.spawnFrequency) +
                                                     " is out of range 0.01..1000000 seconds");
    }
    if (level.validSpawnColors) {
        if (auto st = CheckCount(level.validSpawnColors->size(), LevelLimits::MAX_COLORS_IN_LIST,
                                 where + ".validSpawnColors");
            !st) {
            return st;
        }
    }
    // The limit is in bytes, so text with multi-byte characters reaches it with fewer characters.
    if (level.startText && level.startText->size() > LevelLimits::MAX_START_TEXT) {
        return Refuse(where + ".startText",
                      "longer than " + std::to_string(LevelLimits::MAX_START_TEXT) + " bytes");
    }
    if (auto st = CheckCount(level.tutorialEntries.size(), LevelLimits::MAX_TUTORIALS,
                             where + ".tutorialEntries");
        !st) {
        return st;
    }
    for (TutorialId t : level.tutorialEntries) {
        if (TutorialIdName(t).empty()) {
            return Refuse(where, "unknown tutorial " + std::to_string(static_cast<int32_t>(t)));
        }
    }
    for (auto [name, map] : {std::pair{"cubeColorToValueMap", &level.cubeColorToValueMap},
                             {"defaultColorToValueMap", &level.defaultColorToValueMap}}) {
        if (auto st = CheckColorMap(*map, LevelLimits::MAX_POINTS, where + "." + name); !st) {
            return st;
        }
    }
    // Each set of conditions is checked on its own and has its own block total, so the block limit
    // applies per set and not to the level as a whole.
    for (auto [name, c] : {std::pair{"winLoseConditions", &level.winLoseConditions},
                           {"twoStarConditions", &level.twoStarConditions},
                           {"threeStarConditions", &level.threeStarConditions}}) {
        if (auto st = CheckConditions(*c, where + "." + name); !st) {
            return st;
        }
    }
    return {};
}

// Takes a reference, so the caller must have ruled out a null entry. Difficulty and state are
// compared as numbers, since a value read from data may match no enumerator.
engine::Status CheckDailyChallenge(const DailyChallenge& c, const std::string& at) {
    const auto state = static_cast<int32_t>(c.state);
    if (static_cast<int32_t>(c.difficulty) < 0 || c.difficulty > DailyChallenge::Difficulty::HARD) {
        return engine::MakeError(at + ": difficulty " +
                                 std::to_string(static_cast<int32_t>(c.difficulty)));
    }
    // HARD above and LOCKED here serve as the last values of their enums; an enumerator added
    // after either would be refused until these bounds move.
    if (c.Target() < 1 || c.Target() > DataLimits::MAX_CHALLENGE_TARGET || state < 0 ||
        state > static_cast<int32_t>(DailyChallenge::State::LOCKED)) {
        return engine::MakeError(at + ": target " + std::to_string(c.Target()) + ", state " +
                                 std::to_string(state));
    }
    // The colour test applies to block challenges only; other kinds go straight on to the reward.
    if (const auto* b = dynamic_cast<const BlockChallenge*>(&c)) {
        if (auto st = CheckColor(b->color, at); !st) {
            return st;
        }
    }
    return CheckReward(c.GetReward(), at);
}

// Parses first, then looks for the groups that must exist, then checks what the file holds. The
// table is handed back only when everything has passed, so a caller never gets a partly checked
// one.
engine::Result<RewardData::Table> DataFileFormat<RewardData::Table>::Read(
    std::span<const uint8_t> bytes) {
    auto table = SaveFormat::ReadRewardData(bytes);
    if (!table) {
        return table;
    }
    if (table->empty()) {
        return engine::MakeError("the reward data holds no reward group");
    }
    // Every group must be there; the challenge pools must offer something, while an empty
    // login schedule only shows no days.
    for (auto group : {RewardData::RewardGroup::LOW, RewardData::RewardGroup::MEDIUM,
                       RewardData::RewardGroup::HIGH, RewardData::RewardGroup::DAILY}) {
        auto it = table->find(group);
        const std::string name = "reward group " + std::to_string(static_cast<int32_t>(group));
        if (it == table->end()) {
            return engine::MakeError(name + ": missing");
        }
        // DAILY may be empty because HasNewContent then reports no login reward to claim.
        if (it->second.empty() && group != RewardData::RewardGroup::DAILY) {
            return engine::MakeError(name + ": no rewards");
        }
    }
    // Walks the groups found in the file, not the required ones, which is how a group outside the
    // enum comes to light.
    for (const auto& [group, rewards] : *table) {
        const std::string where = "reward group " + std::to_string(static_cast<int32_t>(group));
        if (auto st = CheckCount(rewards.size(), DataLimits::MAX_REWARDS_PER_GROUP, where); !st) {
            return st.GetError();
        }
        if (static_cast<int32_t>(group) < 0 ||
            static_cast<int32_t>(group) > static_cast<int32_t>(RewardData::RewardGroup::DAILY)) {
            return engine::MakeError(where + ": unknown group");
        }
        for (size_t i = 0; i < rewards.size(); ++i) {
            // The index counts from 0, so "reward 2" in a message is the third one of its group.
            if (auto st = CheckReward(rewards[i], where + " reward " + std::to_string(i)); !st) {
                return st.GetError();
            }
        }
    }
    return table;
}

// Follows the same steps as the reward reader, but here each difficulty needs at least one entry.
// That does not promise a pick for every player, since SelectNFromList still drops colours the
// story has not reached.
engine::Result<ChallengeData::Table> DataFileFormat<ChallengeData::Table>::Read(
    std::span<const uint8_t> bytes) {
    auto table = SaveFormat::ReadChallengeData(bytes);
    if (!table) {
        return table;
    }
    if (table->empty()) {
        return engine::MakeError("the challenge data holds no difficulty");
    }
    for (auto difficulty : {DailyChallenge::Difficulty::EASY, DailyChallenge::Difficulty::MEDIUM,
                            DailyChallenge::Difficulty::HARD}) {
        auto it = table->find(difficulty);
        if (it == table->end() || it->second.empty()) {
            return engine::MakeError("difficulty " +
                                     std::to_string(static_cast<int32_t>(difficulty)) +
                                     ": no challenges");
        }
    }
    for (const auto& [difficulty, challenges] : *table) {
        const auto d = static_cast<int32_t>(difficulty);
        const std::string where = "difficulty " + std::to_string(d);
        if (d < 0 || d > static_cast<int32_t>(DailyChallenge::Difficulty::HARD)) {
            return engine::MakeError(where + ": unknown difficulty");
        }
        if (auto st =
                CheckCount(challenges.size(), DataLimits::MAX_CHALLENGES_PER_DIFFICULTY, where);
            !st) {
            return st.GetError();
        }
        for (size_t i = 0; i < challenges.size(); ++i) {
            const std::string at = where + " challenge " + std::to_string(i);
            // Has to come before the call below, which dereferences the entry.
            if (!challenges[i]) {
                return engine::MakeError(at + ": missing");
            }
            if (auto st = CheckDailyChallenge(*challenges[i], at); !st) {
                return st.GetError();
            }
        }
    }
    return table;
}

}  // namespace pigmora
