/*
 * Converts levels between the LevelImpl objects of the game and the stored records of the
 * level-data file. Writing starts at ToStoredLevel and reading at LevelRecordReader::Level; both
 * go down from the level to its conditions and from there to the block generator. These three
 * kinds of object pass through RecordSharing::Once, so one RecordSharing has to serve everything
 * that may share objects. Its table is keyed by address, so the source objects must stay alive
 * while it is in use. Reading goes on after a fault, and the caller has to look at `error`
 * afterwards.
 */
#include "game/progress/LevelRecords.h"

#include <string>
#include <utility>

#include "engine/io/Guid.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/StartingBlock.h"
#include "game/levels/WinLoseConditions.h"

namespace pigmora {
namespace {

namespace nrbf = engine::nrbf;

// The 16-byte form of a GUID in the file (.NET's: the first three fields little-endian) and
// in memory (the order of its text).
nrbf::Guid ToStoredGuid(const engine::Guid& g) {
    // Reverses the first field of four bytes and the next two of two bytes each. A GUID whose text
    // starts 00112233-4455-6677 is stored as 33 22 11 00 55 44 77 66; the last eight bytes keep
    // their order.
    nrbf::Guid out;
    const auto& b = g.bytes;
    out.bytes = {b[3], b[2], b[1],  b[0],  b[5],  b[4],  b[7],  b[6],
                 b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
    return out;
}
// The same reordering undoes itself: byte 0 goes to place 3 and from place 3 back to 0. The two
// index lists must therefore stay identical.
engine::Guid FromStoredGuid(const nrbf::Guid& g) {
    engine::Guid out;
    const auto& b = g.bytes;
    out.bytes = {b[3], b[2], b[1],  b[0],  b[5],  b[4],  b[7],  b[6],
                 b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
    return out;
}

template <typename T>
nrbf::Array<T> ToArray(const std::vector<T>& v) {
    return nrbf::Array<T>(v.begin(), v.end());
}

std::shared_ptr<stored::BlockGenerator> ToStored(const std::shared_ptr<BlockGenerator>& generator,
                                                 RecordSharing& sharing) {
    // Once answers a null pointer with null before it runs the lambda, so the lambda can use the
    // generator without a test.
    return sharing.Once<stored::BlockGenerator>(generator, [&] {
        auto out = std::make_shared<stored::BlockGenerator>();
        // Makes the list present even when there are no bands, so the record holds an empty list
        // rather than a missing one.
        out->blockGroups.emplace();
        for (const BlockGenerationGroup& g : generator->blockGroups) {
            out->blockGroups->push_back(stored::BlockGenerationGroup{
                g.startHeight, g.height, ToArray(g.blockColors), g.pattern, g.requiredPattern});
        }
        return out;
    });
}

std::shared_ptr<stored::WinLoseConditions> ToStored(const std::shared_ptr<WinLoseConditions>& c,
                                                    RecordSharing& sharing) {
    return sharing.Once<stored::WinLoseConditions>(c, [&] {
        auto out = std::make_shared<stored::WinLoseConditions>();
        out->score = c->score;
        out->numMatches = c->numMatches;
        out->numPoweredMatches = c->numPoweredMatches;
        out->numMatchesToLose = c->numMatchesToLose;
        out->timeLimitSeconds = c->timeLimitSeconds;
        out->timeUsedLimit = c->timeUsedLimit;
        out->clearLevel = c->clearLevel;
        out->startingBlocks.emplace();
        for (const StartingBlock& b : c->startingBlocks) {
            out->startingBlocks->push_back(stored::StartingBlock{ToStoredGuid(b.guid), b.x, b.y,
                                                                 b.color, b.requiredForLevelWin});
        }
        // Passing `sharing` on lets two conditions objects that use one generator refer to a
        // single record.
        out->blockGenerator = ToStored(c->GetBlockGenerator(), sharing);
        return out;
    });
}

}  // namespace

std::shared_ptr<stored::LevelImpl> ToStoredLevel(const std::shared_ptr<LevelImpl>& level,
                                                 RecordSharing& sharing) {
    return sharing.Once<stored::LevelImpl>(level, [&] {
        auto out = std::make_shared<stored::LevelImpl>();
        // Left unset when the level has no list of its own, since reading treats a missing list
        // and an empty one differently.
        if (level->validSpawnColors) {
            out->validSpawnColors = ToArray(*level->validSpawnColors);
        }
        out->startText = level->startText;
        out->winLoseConditions = ToStored(level->winLoseConditions, sharing);
        // The members themselves: reading the star properties would make their defaults.
        out->twoStarConditions = ToStored(level->twoStarConditions, sharing);
        out->threeStarConditions = ToStored(level->threeStarConditions, sharing);
        out->spawnLocation = level->spawnLocation;
        out->spawnFrequency = level->spawnFrequency;
        out->spawnInOrder = level->spawnInOrder;
        out->suckerLayout = level->suckerLayout;
        out->levelType = level->levelType;
        out->increaseBlockSpawnFrequencyOverTime = level->increaseBlockSpawnFrequencyOverTime;
        // The point maps are handed over without conversion, so a level with one map in both slots
        // has one in both slots of the record too.
        out->cubeColorToValueMap = level->cubeColorToValueMap;
        out->defaultColorToValueMap = level->defaultColorToValueMap;
        out->tutorialEntries = level->tutorialEntries;
        out->levelId = level->LevelId();
        return out;
    });
}

std::shared_ptr<BlockGenerator> LevelRecordReader::Generator(
    const std::shared_ptr<stored::BlockGenerator>& s) {
    return sharing.Once<BlockGenerator>(s, [&] {
        auto out = std::make_shared<BlockGenerator>();
        // A missing list adds no bands and is not an error, unlike an empty slot inside the list.
        if (s->blockGroups) {
            for (size_t i = 0; i < s->blockGroups->size(); ++i) {
                const auto& g = (*s->blockGroups)[i];
                // The slot is skipped and the later bands move up. With the middle one of three
                // bands empty, the error names band 1, as counting starts at 0, and the generator
                // gets two bands.
                if (!g) {
                    Fail("band " + std::to_string(i) + " of a block generator is missing");
                    continue;
                }
                // Missing colours reach the band as an empty palette, without an error at this
                // point.
                ColorArray colors;
                if (g->blockColors) {
                    colors.assign(g->blockColors->begin(), g->blockColors->end());
                }
                out->blockGroups.emplace_back(g->startHeight, g->height, std::move(colors),
                                              g->pattern, g->requiredPattern);
            }
        }
        return out;
    });
}

std::shared_ptr<WinLoseConditions> LevelRecordReader::Conditions(
    const std::shared_ptr<stored::WinLoseConditions>& s) {
    return sharing.Once<WinLoseConditions>(s, [&] {
        auto out = std::make_shared<WinLoseConditions>();
        out->score = s->score;
        // The three match members replace what a new WinLoseConditions holds only when the record
        // has them. The score and the time limits are copied in any case.
        if (s->numMatches) {
            out->numMatches = s->numMatches;
        }
        if (s->numPoweredMatches) {
            out->numPoweredMatches = s->numPoweredMatches;
        }
        if (s->numMatchesToLose) {
            out->numMatchesToLose = s->numMatchesToLose;
        }
        out->timeLimitSeconds = s->timeLimitSeconds;
        out->timeUsedLimit = s->timeUsedLimit;
        out->clearLevel = s->clearLevel;
        if (s->startingBlocks) {
            for (size_t i = 0; i < s->startingBlocks->size(); ++i) {
                const auto& b = (*s->startingBlocks)[i];
                // Handled like an empty band: the first such fault is kept and the other blocks
                // are still read.
                if (!b) {
                    Fail("starting block " + std::to_string(i) + " is missing");
                    continue;
                }
                StartingBlock block;
                block.guid = FromStoredGuid(b->guid);
                block.x = b->x;
                block.y = b->y;
                block.color = b->color;
                block.requiredForLevelWin = b->requiredForLevelWin;
                out->startingBlocks.push_back(block);
            }
        }
        // A record without a generator passes null to the setter.
        out->SetBlockGenerator(Generator(s->blockGenerator));
        return out;
    });
}

std::shared_ptr<LevelImpl> LevelRecordReader::Level(const std::shared_ptr<stored::LevelImpl>& s) {
    return sharing.Once<LevelImpl>(s, [&] {
        auto out = std::make_shared<LevelImpl>();
        if (s->validSpawnColors) {
            out->validSpawnColors = std::make_shared<ColorArray>(s->validSpawnColors->begin(),
                                                                 s->validSpawnColors->end());
        }
        out->startText = s->startText;
        // All three go through the same `sharing`. If the two-star and three-star slots refer to
        // one record, the first call builds the object and the second finds it in the table, so
        // the level again holds one object twice.
        out->winLoseConditions = Conditions(s->winLoseConditions);
        out->twoStarConditions = Conditions(s->twoStarConditions);
        out->threeStarConditions = Conditions(s->threeStarConditions);
        out->spawnLocation = s->spawnLocation;
        out->spawnFrequency = s->spawnFrequency;
        out->spawnInOrder = s->spawnInOrder;
        out->suckerLayout = s->suckerLayout;
        out->levelType = s->levelType;
        out->increaseBlockSpawnFrequencyOverTime = s->increaseBlockSpawnFrequencyOverTime;
        // The default map has to be settled before the level's own points, which fall back on it.
        // When the record has neither, both slots end with the default map of the new LevelImpl.
        if (s->defaultColorToValueMap) {
            out->defaultColorToValueMap = s->defaultColorToValueMap;
        }
        // Without points of its own a level counts the default points, as a new one does.
        out->cubeColorToValueMap =
            s->cubeColorToValueMap ? s->cubeColorToValueMap : out->defaultColorToValueMap;
        if (s->tutorialEntries) {
            out->tutorialEntries = *s->tutorialEntries;
        }
        out->SetLevelId(s->levelId);
        return out;
    });
}

// Keeps the first reason only: if band 2 is missing and then starting block 0, the message stays
// about band 2. Nothing here clears it, so a reader used for several levels still reports a fault
// from an earlier one.
void LevelRecordReader::Fail(std::string why) {
    if (error.empty()) {
        error = std::move(why);
    }
}

}  // namespace pigmora
