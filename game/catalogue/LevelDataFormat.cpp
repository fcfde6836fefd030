/*
 * Converts story groups to stored records and back, and decides whether a decoded list may become
 * the story. Writing runs through ToStored into SaveFormat; both LevelDataFormat::Read overloads
 * decode the bytes and hand the records to FromStored. Neither overload looks at group counts or
 * missing levels. That is left to CheckLevelData, which the DataFileFormat specialisation runs
 * after decoding.
 */
#include "game/catalogue/LevelDataFormat.h"

#include <memory>
#include <string>

#include "engine/io/Log.h"
#include "game/catalogue/LevelGroup.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelLimits.h"
#include "game/progress/LevelRecords.h"
#include "game/progress/SaveFormat.h"

namespace pigmora {

stored::LevelGroupList LevelDataFormat::ToStored(const LevelFactory::GroupList& levelData) {
    // One sharing object serves the whole list and is passed on to ToStoredLevel as well, so it
    // spans groups and levels alike instead of starting afresh for each group.
    RecordSharing sharing;
    stored::LevelGroupList out;
    for (const auto& group : levelData) {
        out.push_back(sharing.Once<stored::LevelGroup>(group, [&] {
            auto g = std::make_shared<stored::LevelGroup>();
            // The stored list is optional, so it must be given a value before the loop appends to
            // it; a group without levels is then written as an empty list, not an absent one.
            g->levels.emplace();
            for (const auto& level : group->GetLevels()) {
                g->levels->push_back(ToStoredLevel(level, sharing));
            }
            g->groupName = group->GroupName();
            g->groupId = group->GroupId();
            return g;
        }));
    }
    return out;
}

engine::Result<LevelDataFormat::Bytes> LevelDataFormat::Write(
    const LevelFactory::GroupList& levelData) {
    return SaveFormat::WriteStored(ToStored(levelData));
}

namespace {

engine::Result<LevelFactory::GroupList> FromStored(const stored::LevelGroupList& read) {
    LevelRecordReader reader;
    LevelFactory::GroupList out;
    for (const auto& s : read) {
        out.push_back(reader.sharing.Once<LevelGroup>(s, [&] {
            auto g = std::make_shared<LevelGroup>();
            if (s->levels) {
                for (const auto& level : *s->levels) {
                    // Appends to the list directly, not through AddLevel, so a group of ten levels
                    // arrives with all ten and CheckLevelData can refuse it by its true count.
                    g->levels.push_back(reader.Level(level));
                }
            }
            g->SetGroupName(s->groupName.value_or(""));
            g->SetGroupId(s->groupId.value_or(""));
            return g;
        }));
    }
    // The reader gathers its error while the loop runs on, so it is tested once at the end, and
    // the whole list is dropped if there is one.
    if (!reader.error.empty()) {
        return engine::MakeError(reader.error);
    }
    return out;
}

}  // namespace

engine::Result<LevelFactory::GroupList> LevelDataFormat::Read(ByteSpan bytes) {
    auto read = SaveFormat::ReadStored<stored::LevelGroupList>(bytes);
    if (!read) {
        return read.GetError();
    }
    return FromStored(*read);
}

engine::Result<LevelFactory::GroupList> LevelDataFormat::Read(
    ByteSpan bytes, const engine::nrbf::ReadLimits& limits) {
    auto read = SaveFormat::ReadStored<stored::LevelGroupList>(bytes, limits);
    if (!read) {
        return read.GetError();
    }
    return FromStored(*read);
}

engine::Status CheckLevelData(const LevelFactory::GroupList& levelData) {
    if (levelData.empty()) {
        return engine::MakeError("the level data holds no level group");
    }
    if (levelData.size() > LevelLimits::MAX_GROUPS) {
        return engine::MakeError("the level data holds " + std::to_string(levelData.size()) +
                                 " level groups, more than " +
                                 std::to_string(LevelLimits::MAX_GROUPS));
    }
    // Runs on across groups: after a first group of nine levels, level 0 of group 1 is story level
    // 9.
    int32_t storyNumber = 0;
    for (size_t g = 0; g < levelData.size(); ++g) {
        const std::string group = "group " + std::to_string(g);
        if (!levelData[g]) {
            return engine::MakeError(group + ": missing");
        }
        const auto& levels = levelData[g]->GetLevels();
        if (levels.empty() || levels.size() > LevelGroup::MAX_LEVELS) {
            return engine::MakeError(group + ": holds " + std::to_string(levels.size()) +
                                     " levels");
        }
        for (size_t l = 0; l < levels.size(); ++l, ++storyNumber) {
            const std::string where = group + " level " + std::to_string(l);
            if (!levels[l]) {
                return engine::MakeError(where + ": missing");
            }
            if (auto st = CheckLevelRecord(*levels[l], where); !st) {
                return st;
            }
            // LevelFactory finds levels by their position, so a level with another id can still be
            // reached under its story number.
            if (levels[l]->LevelId() != storyNumber) {
                engine::Debug::LogWarning("Level data: story level " + std::to_string(storyNumber) +
                                          " has the id " + std::to_string(levels[l]->LevelId()));
            }
        }
    }
    return {};
}

// A list returned from here has at least one group and no more than MAX_GROUPS, with one to nine
// levels in each and no null entries.
engine::Result<LevelFactory::GroupList> DataFileFormat<LevelFactory::GroupList>::Read(
    std::span<const uint8_t> bytes) {
    auto levels = LevelDataFormat::Read(bytes);
    if (!levels) {
        return levels;
    }
    if (auto st = CheckLevelData(*levels); !st) {
        return st.GetError();
    }
    return levels;
}

}  // namespace pigmora
