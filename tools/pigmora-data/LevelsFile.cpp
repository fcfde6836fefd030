/*
 * Converts level groups to and from the designers' JSON and looks for faults in them. ExportLevels
 * writes groups out and ImportLevels reads them back, giving up at the first error. CheckLevels
 * instead goes on after a fault and gathers findings: a level that parses goes through LoaderCheck
 * and then Checker, and CheckDuplicates compares the ids at the end. Groups already in memory are
 * exported first and then take the same route, so findings carry the same kind of path, such as
 * groups[0].levels[2].
 */
#include "tools/pigmora-data/LevelsFile.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "game/catalogue/LevelDataFormat.h"
#include "game/catalogue/LevelGroup.h"
#include "game/gameplay/GameControlScript.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelJson.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/SaveFormat.h"
#include "game/services/RemoteConfigDefaults.h"

namespace pigmora::data {
namespace {

using Json = LevelsJson;

// Builds one step of a path as findings and errors show it: "groups" and 2 give "groups[2]".
std::string Index(const std::string& path, size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// A float member prints as the shortest text that reads back to the same float, so that
// designers see 1.2 rather than 1.2000000476837158 and a round trip changes nothing.
Json ShortFloat(float value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc()) {
        return static_cast<double>(value);
    }
    // Parsing the short text gives a JSON number that prints the same way: 1.2f becomes "1.2" and
    // then the double 1.2. A whole value such as 2.0f has the shortest text "2" and so becomes an
    // integer.
    return Json::parse(std::string(text, end), nullptr, false);
}

Json LevelToJson(const LevelImpl& level) {
    Json out = LevelJson::ToJson(level);
    // Replaces the value that ToJson put there, so the call has to come first.
    out["spawnFrequency"] = ShortFloat(level.spawnFrequency);
    return out;
}

// Looks up what a group costs, for the reader of an export. The first group gets null, and so does
// one whose "<groupId>Cost" entry is absent or not an integer. The kind is tested before std::get,
// which would throw on another type.
Json UnlockPrice(const std::string& groupId, size_t index) {
    if (index == 0) {
        return nullptr;
    }
    const RemoteConfigDefaults::Entry* entry = RemoteConfigDefaults::Find(groupId + "Cost");
    if (entry == nullptr || entry->GetKind() != RemoteConfigDefaults::Kind::INTEGER) {
        return nullptr;
    }
    return std::get<int64_t>(entry->value);
}

int SuckerCount(LevelInterface::SuckerLayout layout) {
    switch (layout) {
        case LevelInterface::SuckerLayout::EIGHT:
            return 8;
        case LevelInterface::SuckerLayout::SIX:
            return 6;
        case LevelInterface::SuckerLayout::FOUR:
            return 4;
        case LevelInterface::SuckerLayout::THREE_L:
        case LevelInterface::SuckerLayout::THREE_R:
            return 3;
        case LevelInterface::SuckerLayout::TWO:
            return 2;
    }
    // Reached only by a value outside the enumeration; with 0 suckers, any watched index is then
    // reported as lacking.
    return 0;
}

// The highest sucker index an in-level tutorial's rule looks at: the grab and shoot entries
// watch the right-hand sucker at height 4 (index 3), the first grab and first shot the
// left-hand one (index 2); band rules need no sucker.
std::optional<int> SuckerWatched(TutorialId t) {
    using T = TutorialId;
    switch (t) {
        case T::GREEN_GRAB_BLUE:
        case T::GREEN_SHOOT_YELLOW:
        case T::ORANGE_GRAB_RED:
        case T::ORANGE_SHOOT_YELLOW:
        case T::PURPLE_GRAB_BLUE:
        case T::PURPLE_SHOOT_RED:
        case T::WHITE_GRAB_RED:
        case T::WHITE_SHOOT_GREEN:
            return 3;
        case T::INITIAL_GRAB:
        case T::INITIAL_POWERUP:
            return 2;
        default:
            // No sucker to look for, so Level skips the entry.
            return std::nullopt;
    }
}

// Row of a starting block whose centre stands on the lose line: row y sits at field height
// y - 6 (CubeSpawner), and a settled block above the line loses the level.
constexpr int32_t LOSE_ROW = static_cast<int32_t>(GameControlScript::LOSE_HEIGHT) + 6;

// Judges one parsed level and appends what it finds to the caller's list. It is made afresh for
// each level: `level` is the name put on its findings, and their paths are relative to that level.
// CheckLevels fills the two fields by position, so their order matters.
struct Checker {
    std::vector<LevelFinding>& findings;
    std::string level;

    void Add(const std::string& path, const std::string& message) {
        findings.push_back({level, path, message});
    }

    // Checks where the blocks of one conditions record start out; `path` is the member name of
    // that record. Column and row are tested apart, so one block can give two findings.
    void Blocks(const WinLoseConditions& c, const std::string& path) {
        for (size_t i = 0; i < c.startingBlocks.size(); ++i) {
            const StartingBlock& b = c.startingBlocks[i];
            const std::string at = Index(path + ".startingBlocks", i);
            if (b.x < 0 || b.x >= BlockGenerationGroup::COLUMNS) {
                // The range in the text is written by hand and has to follow COLUMNS if that
                // changes.
                Add(at + ".x", "column " + std::to_string(b.x) + " is outside the grid (0..8)");
            }
            if (b.y < 0) {
                Add(at + ".y", "row " + std::to_string(b.y) + " is below the floor");
            } else if (b.y >= LOSE_ROW) {
                Add(at + ".y", "row " + std::to_string(b.y) +
                                   " is at or above the lose height (row " +
                                   std::to_string(LOSE_ROW) + ")");
            }
        }
        // Generator bands are judged only when the record lists no starting blocks of its own.
        if (const auto& g = c.GetBlockGenerator(); g && c.startingBlocks.empty()) {
            for (size_t i = 0; i < g->blockGroups.size(); ++i) {
                const BlockGenerationGroup& band = g->blockGroups[i];
                const std::string at = Index(path + ".blockGenerator.blockGroups", i);
                if (auto st = band.Validate(); !st) {
                    Add(at + ".blockColors", st.GetError().message);
                }
                // The top row of a band is startHeight + height - 1, so the sum may equal LOSE_ROW
                // but not pass it. Start 8 and height 3 fill rows 8 to 10, which is a finding once
                // LOSE_ROW is 10 or less. A band of height 0 has no rows and can't reach the line.
                if (band.height > 0 && band.startHeight + band.height > LOSE_ROW) {
                    Add(at + ".height", "rows " + std::to_string(band.startHeight) + " to " +
                                            std::to_string(band.startHeight + band.height - 1) +
                                            " reach the lose height (row " +
                                            std::to_string(LOSE_ROW) + ")");
                }
            }
        }
    }

    static int32_t RequiredBlocks(const WinLoseConditions& c) {
        int32_t n = 0;
        for (const StartingBlock& b : c.startingBlocks) {
            n += b.requiredForLevelWin ? 1 : 0;
        }
        return n;
    }

    // True when meeting `stricter` also meets `looser`, colour by colour. A missing map or colour
    // counts as 0. With red 3 as the stricter side, red 2 is covered, but red 2 with blue 1 is
    // not, since nothing asks for blue. Colours found only in `stricter` don't matter.
    static bool CountsCovered(const ColorMapRef& stricter, const ColorMapRef& looser) {
        if (!looser) {
            return true;
        }
        for (const auto& [color, count] : *looser) {
            int32_t have = 0;
            if (stricter) {
                if (auto it = stricter->find(color); it != stricter->end()) {
                    have = it->second;
                }
            }
            if (count > have) {
                return false;
            }
        }
        return true;
    }

    // Whether every state that meets `base` (with no limit on the time used beyond the level's
    // own clock) also meets `star`: then that star comes with every win and says nothing.
    static bool Implied(const WinLoseConditions& base, const WinLoseConditions& star,
                        int32_t timeLimitSeconds) {
        // A star that asks for more than the base isn't implied: a win at 400 points can miss a
        // star set at 500. Equal scores count as implied.
        if (star.score > base.score || (star.clearLevel && !base.clearLevel)) {
            return false;
        }
        if (!CountsCovered(base.numMatches, star.numMatches) ||
            !CountsCovered(base.numPoweredMatches, star.numPoweredMatches)) {
            return false;
        }
        // Required blocks count against the level's own list, whichever record holds them.
        if (RequiredBlocks(star) > RequiredBlocks(base)) {
            return false;
        }
        // The longest a won game can last: the level's clock, or the largest int32 when the limit
        // is below 1 and there is no clock. On a 60-second level a star limit of 60 excludes no
        // win, while 45 does. Without a clock, a limit below that largest value makes the star
        // stricter.
        const int64_t longestPlay =
            timeLimitSeconds >= 1 ? timeLimitSeconds : std::numeric_limits<int32_t>::max();
        return star.timeUsedLimit >= longestPlay;
    }

    // Reports stars that come for free. Without win conditions there is nothing to compare with;
    // Level has its own finding for a missing record.
    void Stars(LevelImpl& level) {
        const auto win = level.WinLoseConditions();
        if (!win) {
            return;
        }
        auto two = level.TwoStarConditions();
        auto three = level.ThreeStarConditions();
        if (Implied(*win, *two, win->timeLimitSeconds)) {
            Add("twoStarConditions",
                "every win earns the second star: no stricter than winLoseConditions");
        }
        if (Implied(*win, *three, win->timeLimitSeconds)) {
            Add("threeStarConditions",
                "every win earns the third star: no stricter than winLoseConditions");
        } else if (Implied(*two, *three, win->timeLimitSeconds)) {
            Add("threeStarConditions",
                "every two-star win earns the third star: no stricter than twoStarConditions");
        }
    }

    // Runs all the tests on one level. None of them stops the others, so a designer sees the
    // faults together.
    void Level(LevelImpl& level) {
        if (!level.validSpawnColors || level.validSpawnColors->empty()) {
            Add("validSpawnColors", "no spawn colour");
        }
        if (!level.winLoseConditions) {
            Add("winLoseConditions", "missing");
        }
        for (const char* key : {"winLoseConditions", "twoStarConditions", "threeStarConditions"}) {
            // Tells the keys apart by letter: only "winLoseConditions" begins with w, and of the
            // other two only "twoStarConditions" has w as its second letter. A new key in the list
            // would need its own case here.
            const auto& c = key[0] == 'w'   ? level.winLoseConditions
                            : key[1] == 'w' ? level.twoStarConditions
                                            : level.threeStarConditions;
            // Absent records are passed over; only the missing win record is a finding, made
            // above.
            if (c) {
                Blocks(*c, key);
            }
        }
        const int suckers = SuckerCount(level.suckerLayout);
        for (size_t i = 0; i < level.tutorialEntries.size(); ++i) {
            auto watched = SuckerWatched(level.tutorialEntries[i]);
            // Indices start at 0, so a rule that watches sucker 3 needs at least four. THREE_L has
            // three, 3 >= 3 holds, and the entry is reported; with FOUR it passes.
            if (watched && *watched >= suckers) {
                Add(Index("tutorialEntries", i),
                    std::string(TutorialIdName(level.tutorialEntries[i])) + " watches sucker " +
                        std::to_string(*watched) + ", which layout " +
                        std::string(SuckerLayoutName(level.suckerLayout)) + " lacks");
            }
        }
        Stars(level);
    }
};

// Adds the id when it is known, as in "groups[0].levels[2] (LevelId 7)", so that a designer can
// search for either.
std::string LevelName(const std::string& where, std::optional<int32_t> id) {
    return id ? where + " (LevelId " + std::to_string(*id) + ")" : where;
}

// Expects the ids in document order, since the first place that uses an id is taken as its owner.
void CheckDuplicates(const std::vector<std::pair<std::string, int32_t>>& ids,
                     std::vector<LevelFinding>& findings) {
    std::map<int32_t, std::string> first;
    for (const auto& [where, id] : ids) {
        // emplace leaves an existing entry alone, so the map keeps the first holder. Three levels
        // with id 7 give two findings, and both name the first level.
        auto [it, fresh] = first.emplace(id, where);
        if (!fresh) {
            findings.push_back({LevelName(where, id), "LevelId",
                                "duplicate of " + it->second + "'s LevelId " + std::to_string(id)});
        }
    }
}

// The game's own whole-file check, level by level, so that each refusal names its level.
void LoaderCheck(const std::shared_ptr<LevelImpl>& level, const std::string& name,
                 std::vector<LevelFinding>& findings) {
    // A list with a single level can't show a clash between levels; repeated ids are left to
    // CheckDuplicates.
    auto group = std::make_shared<LevelGroup>();
    group->levels.push_back(level);
    if (auto st = CheckLevelData({group}); !st) {
        findings.push_back({name, "", "the game's loader refuses it: " + st.GetError().message});
    }
}

}  // namespace

std::string LevelFinding::Describe() const {
    // An empty path, as for a refusal by the loader, is left out together with its colon.
    return level + ": " + (path.empty() ? "" : path + ": ") + message;
}

// The list must not hold a null group, as each one is dereferenced. The group's position is passed
// to UnlockPrice because the first group has no price.
LevelsJson ExportLevels(const LevelFactory::GroupList& groups) {
    Json list = Json::array();
    for (size_t g = 0; g < groups.size(); ++g) {
        const LevelGroup& group = *groups[g];
        Json levels = Json::array();
        for (const auto& level : group.GetLevels()) {
            // A null level is written as null rather than dropped, so that the levels after it
            // keep their index.
            levels.push_back(level ? LevelToJson(*level) : Json(nullptr));
        }
        list.push_back({{"groupId", group.GroupId()},
                        {"groupName", group.GroupName()},
                        {"unlockPrice", UnlockPrice(group.GroupId(), g)},
                        {"levels", std::move(levels)}});
    }
    return Json{{"groups", std::move(list)}};
}

// Builds groups from the document or answers the first error, with the path of the member at
// fault. It covers the form of the document and what LevelJson::Parse refuses; Build applies the
// game's own rules afterwards.
engine::Result<LevelFactory::GroupList> ImportLevels(const LevelsJson& document) {
    if (!document.is_object() || !document.contains("groups") || !document["groups"].is_array()) {
        return engine::Error{"groups: the document needs a list of groups"};
    }
    LevelFactory::GroupList groups;
    const Json& list = document["groups"];
    for (size_t g = 0; g < list.size(); ++g) {
        const std::string at = Index("groups", g);
        const Json& entry = list[g];
        if (!entry.is_object()) {
            return engine::Error{at + ": must be an object"};
        }
        // Unknown members are refused, so a misspelt key doesn't pass unnoticed. unlockPrice is
        // let through because ExportLevels writes it, but its value isn't read: editing it changes
        // nothing.
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (it.key() != "groupId" && it.key() != "groupName" && it.key() != "unlockPrice" &&
                it.key() != "levels") {
                return engine::Error{at + "." + it.key() + ": unknown member"};
            }
        }
        for (const char* key : {"groupId", "groupName"}) {
            // The type is tested first because get<std::string>() below throws on any other type.
            if (!entry.contains(key) || !entry[key].is_string()) {
                return engine::Error{at + "." + key + ": must be a string"};
            }
        }
        if (!entry.contains("levels") || !entry["levels"].is_array()) {
            return engine::Error{at + ".levels: must be a list of levels"};
        }
        auto group = std::make_shared<LevelGroup>();
        group->SetGroupId(entry["groupId"].get<std::string>());
        group->SetGroupName(entry["groupName"].get<std::string>());
        const Json& levels = entry["levels"];
        for (size_t l = 0; l < levels.size(); ++l) {
            auto level = LevelJson::Parse(levels[l].dump());
            if (!level) {
                // The parser's message starts with the member's own path, so joining with a dot
                // gives one full path, such as "groups[0].levels[2].spawnFrequency: ...".
                return engine::Error{Index(at + ".levels", l) + "." + level.GetError().message};
            }
            group->levels.push_back(std::move(*level));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

// Gathers findings across the whole document. Only a document without a list of groups ends it
// early; a bad group or level is reported and the next one is looked at.
std::vector<LevelFinding> CheckLevels(const LevelsJson& document) {
    std::vector<LevelFinding> findings;
    if (!document.is_object() || !document.contains("groups") || !document["groups"].is_array()) {
        findings.push_back({"document", "groups", "the document needs a list of groups"});
        return findings;
    }
    // Place and id of the levels that give an integer LevelId, including those that fail to parse
    // later, so their duplicates are found too.
    std::vector<std::pair<std::string, int32_t>> ids;
    const Json& list = document["groups"];
    if (list.empty()) {
        findings.push_back({"document", "groups", "no group: the game keeps its own levels"});
    }
    for (size_t g = 0; g < list.size(); ++g) {
        const std::string at = Index("groups", g);
        const Json& entry = list[g];
        if (!entry.is_object() || !entry.contains("levels") || !entry["levels"].is_array()) {
            findings.push_back({at, "levels", "the group needs a list of levels"});
            continue;
        }
        const Json& levels = entry["levels"];
        // A wrong number of levels is reported, and the levels that are there are still checked.
        if (levels.empty() || levels.size() > LevelGroup::MAX_LEVELS) {
            findings.push_back({at, "levels",
                                "a group holds 1 to " + std::to_string(LevelGroup::MAX_LEVELS) +
                                    " levels, not " + std::to_string(levels.size())});
        }
        for (size_t l = 0; l < levels.size(); ++l) {
            const std::string where = Index(at + ".levels", l);
            std::optional<int32_t> id;
            // Read from the raw JSON before parsing, so that a level the parser refuses can still
            // be named by its id.
            if (levels[l].is_object() && levels[l].contains("LevelId") &&
                levels[l]["LevelId"].is_number_integer()) {
                id = levels[l]["LevelId"].get<int32_t>();
                ids.emplace_back(where, *id);
            }
            const std::string name = LevelName(where, id);
            auto level = LevelJson::Parse(levels[l].dump());
            if (!level) {
                // The parser names the member: "path: reason".
                const std::string& message = level.GetError().message;
                // Cuts at the first ": ", and + 2 steps over the colon and the space:
                // "spawnFrequency: too low" gives the path "spawnFrequency" and the message "too
                // low". Without that mark the whole text becomes the message and the path stays
                // empty.
                auto colon = message.find(": ");
                if (colon == std::string::npos) {
                    findings.push_back({name, "", message});
                } else {
                    findings.push_back({name, message.substr(0, colon), message.substr(colon + 2)});
                }
                // There is no level object to hand to the two checks below.
                continue;
            }
            LoaderCheck(*level, name, findings);
            // The first star opens the result, the second the shared pointer in it.
            Checker{findings, name}.Level(**level);
        }
    }
    // Runs after the loops because an id may be repeated in another group; its findings therefore
    // come last.
    CheckDuplicates(ids, findings);
    return findings;
}

std::vector<LevelFinding> CheckLevels(const LevelFactory::GroupList& groups) {
    // Through the same JSON form, so that a file and a document are judged alike.
    return CheckLevels(ExportLevels(groups));
}

}  // namespace pigmora::data
