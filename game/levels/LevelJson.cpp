/*
 * Turns level text into a LevelImpl, and a level back into JSON. Parse builds the JSON tree, lets
 * one Reader walk it from Level down through Conditions, Group and Block to the single-value
 * readers, and then has the level validate itself. A reader returns false on a problem and its
 * callers pass that straight up, so the first error, kept in Reader::error, is the one reported.
 * An optional member that is absent leaves the target's starting value alone. The ToJson pair
 * writes the member names that the Reader accepts, so a name changed on one side must change on
 * the other.
 */
#include "game/levels/LevelJson.h"

#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "engine/io/Files.h"
#include "game/levels/BlockGenerator.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/LevelLimits.h"
#include "game/levels/WinLoseConditions.h"

namespace pigmora {
namespace {

using Json = nlohmann::ordered_json;

// Reading stops at the first problem; `error` holds it with the member's path.
struct Reader {
    // Set by Fail alone. Parse dereferences it as soon as Level answers false, so a new reader
    // must return false only through Fail or through another reader that used it.
    std::optional<std::string> error;
    // Blocks of the conditions object being read, against LevelLimits::MAX_BLOCKS; its bands
    // count only when it has no starting blocks (they are used only then).
    size_t blocks = 0;
    // Set in Conditions after the starting blocks and before the generator, because Group consults
    // it for each band.
    bool countBands = true;

    // Answers false so that a check can end in "return Fail(...)". A later call doesn't replace
    // the first message. An empty path means the root, which gives "level: must be an object".
    bool Fail(const std::string& path, const std::string& why) {
        if (!error) {
            error = (path.empty() ? std::string("level") : path) + ": " + why;
        }
        return false;
    }

    // Checks the kind and the member names before the caller reads a value. A misspelt "levelTyp"
    // is therefore reported, where it would otherwise be skipped and the level would keep its
    // starting type. A new member has to be added to the caller's `known` list as well as read.
    bool Object(const Json& j, const std::string& path, std::set<std::string> known) {
        if (!j.is_object()) {
            return Fail(path, "must be an object");
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!known.contains(it.key())) {
                return Fail(Join(path, it.key()), "unknown member");
            }
        }
        return true;
    }

    // Members of the root have no leading dot: "" and "startText" give "startText", while
    // "winLoseConditions" and "score" give "winLoseConditions.score".
    static std::string Join(const std::string& path, const std::string& key) {
        return path.empty() ? key : path + "." + key;
    }

    // Both bounds are inclusive, and without them the whole int32_t range is accepted. `out` is
    // written only on success.
    bool Int(const Json& j, const std::string& path, int32_t& out,
             int32_t min = std::numeric_limits<int32_t>::min(),
             int32_t max = std::numeric_limits<int32_t>::max()) {
        // 3.0 is refused too, since the parser stores a number with a fraction part as floating
        // point.
        if (!j.is_number_integer()) {
            return Fail(path, "must be a whole number");
        }
        // An unsigned number is read as such: as a signed one, 2^64 - 1 would be -1.
        const bool inRange =
            j.is_number_unsigned()
                ? j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) &&
                      j.get<int64_t>() >= min && j.get<int64_t>() <= max
                : j.get<int64_t>() >= min && j.get<int64_t>() <= max;
        if (!inRange) {
            return Fail(path,
                        "is out of range " + std::to_string(min) + ".." + std::to_string(max));
        }
        // The value lies within min..max here, so narrowing it to 32 bits loses nothing.
        out = static_cast<int32_t>(j.get<int64_t>());
        return true;
    }
    // Callers run this before they go through the entries, so an overlong list is refused without
    // reading it. Exactly `max` entries still pass.
    bool Count(const Json& list, const std::string& path, size_t max) {
        if (list.size() > max) {
            return Fail(path, "holds " + std::to_string(list.size()) + " entries, more than " +
                                  std::to_string(max));
        }
        return true;
    }
    // Adds to the running total of the current conditions object, so several bands that are each
    // small enough can still fail together. The path named is that of the list or band that
    // crossed the limit.
    bool AddBlocks(size_t n, const std::string& path) {
        blocks += n;
        if (blocks > LevelLimits::MAX_BLOCKS) {
            return Fail(path, "more than " + std::to_string(LevelLimits::MAX_BLOCKS) +
                                  " blocks in one conditions object");
        }
        return true;
    }
    bool Float(const Json& j, const std::string& path, float& out) {
        if (!j.is_number()) {
            return Fail(path, "must be a number");
        }
        double v = j.get<double>();
        // The bound of 1e30 is well below the largest float, about 3.4e38, so the narrowing below
        // can't leave the float range.
        if (!std::isfinite(v) || std::fabs(v) > 1e30) {
            return Fail(path, "is out of range");
        }
        out = static_cast<float>(v);
        return true;
    }
    bool Bool(const Json& j, const std::string& path, bool& out) {
        if (!j.is_boolean()) {
            return Fail(path, "must be true or false");
        }
        out = j.get<bool>();
        return true;
    }
    // `fromName` must answer an optional that is empty for an unknown name. `what` is used only in
    // the messages, as in "unknown spawn location 'UP'".
    template <typename E, typename FromName>
    bool Enum(const Json& j, const std::string& path, E& out, FromName fromName, const char* what) {
        if (!j.is_string()) {
            return Fail(path, std::string("must be a ") + what + " name");
        }
        auto v = fromName(j.get<std::string>());
        if (!v) {
            return Fail(path, std::string("unknown ") + what + " '" + j.get<std::string>() + "'");
        }
        out = *v;
        return true;
    }
    bool Color(const Json& j, const std::string& path, CubeColor& out) {
        return Enum(j, path, out, ColorFromEnumName, "colour");
    }
    // Replaces the content of `out`, keeping the order and any repeated colours of the list. On
    // failure `out` may hold the entries read so far, so callers must drop it.
    bool Colors(const Json& j, const std::string& path, ColorArray& out) {
        if (!j.is_array()) {
            return Fail(path, "must be a list of colour names");
        }
        if (!Count(j, path, LevelLimits::MAX_COLORS_IN_LIST)) {
            return false;
        }
        out.clear();
        for (size_t i = 0; i < j.size(); ++i) {
            CubeColor c{};
            if (!Color(j[i], path + "[" + std::to_string(i) + "]", c)) {
                return false;
            }
            out.push_back(c);
        }
        return true;
    }
    // Reads colour names as keys and whole numbers within min..max as values.
    bool Map(const Json& j, const std::string& path, ColorMap& out, int32_t min, int32_t max) {
        if (!j.is_object()) {
            return Fail(path, "must be an object of colour names to numbers");
        }
        if (!Count(j, path, LevelLimits::MAX_MAP_ENTRIES)) {
            return false;
        }
        // The member replaces the map as a whole: a colour that the file leaves out doesn't keep
        // an entry the map held before.
        out.clear();
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto color = ColorFromEnumName(it.key());
            if (!color) {
                return Fail(path, "unknown colour '" + it.key() + "'");
            }
            int32_t v = 0;
            if (!Int(it.value(), Join(path, it.key()), v, min, max)) {
                return false;
            }
            out.emplace(*color, v);
        }
        return true;
    }

    // Fills one starting block. Position and colour are required; the GUID and the win flag may be
    // left out, and then `b` keeps its own.
    bool Block(const Json& j, const std::string& path, StartingBlock& b) {
        if (!Object(j, path, {"guid", "x", "y", "color", "requiredForLevelWin"})) {
            return false;
        }
        if (j.contains("guid")) {
            // A value that isn't a string becomes an empty optional, so it gets the same message
            // as a string that doesn't parse.
            auto guid = j["guid"].is_string() ? engine::Guid::Parse(j["guid"].get<std::string>())
                                              : std::nullopt;
            if (!guid) {
                return Fail(Join(path, "guid"), "must be a GUID (8-4-4-4-12 hex digits)");
            }
            b.guid = *guid;
        }
        // Reading a missing key of a const JSON object with [] isn't allowed, so presence has to
        // be settled before the reads below.
        if (!j.contains("x") || !j.contains("y") || !j.contains("color")) {
            return Fail(path, "needs x, y and color");
        }
        // x is read without bounds here, so that the column check below can give its own message;
        // y is held to the rows 0..ROWS - 1 at once.
        if (!Int(j["x"], Join(path, "x"), b.x) ||
            !Int(j["y"], Join(path, "y"), b.y, 0, LevelLimits::ROWS - 1) ||
            !Color(j["color"], Join(path, "color"), b.color)) {
            return false;
        }
        // Outside the nine columns a block would stand inside a wall.
        if (b.x < 0 || b.x >= LevelLimits::COLUMNS) {
            return Fail(Join(path, "x"), "must be a column 0..8");
        }
        if (j.contains("requiredForLevelWin") &&
            !Bool(j["requiredForLevelWin"], Join(path, "requiredForLevelWin"),
                  b.requiredForLevelWin)) {
            return false;
        }
        return true;
    }

    // Reads one band of generated rows. startHeight has to come before height, because the room
    // left above the start row limits the height.
    bool Group(const Json& j, const std::string& path, BlockGenerationGroup& g) {
        if (!Object(j, path,
                    {"startHeight", "height", "blockColors", "pattern", "requiredPattern"})) {
            return false;
        }
        if (j.contains("startHeight") && !Int(j["startHeight"], Join(path, "startHeight"),
                                              g.startHeight, 0, LevelLimits::ROWS - 1)) {
            return false;
        }
        // A startHeight from the file is already 0 or more, so this covers the value the group
        // starts with when the member is absent. The height limit below relies on it.
        if (g.startHeight < 0) {
            return Fail(Join(path, "startHeight"), "must be a row 0 or higher");
        }
        // A height of 0 or less generates nothing.
        if (j.contains("height") &&
            !Int(j["height"], Join(path, "height"), g.height, std::numeric_limits<int32_t>::min(),
                 LevelLimits::ROWS - g.startHeight)) {
            return false;
        }
        if (j.contains("blockColors") &&
            !Colors(j["blockColors"], Join(path, "blockColors"), g.blockColors)) {
            return false;
        }
        if (j.contains("pattern") && !Enum(j["pattern"], Join(path, "pattern"), g.pattern,
                                           BlockPatternFromName, "block pattern")) {
            return false;
        }
        if (j.contains("requiredPattern") &&
            !Enum(j["requiredPattern"], Join(path, "requiredPattern"), g.requiredPattern,
                  RequiredPatternFromName, "required pattern")) {
            return false;
        }
        // Runs after the members are read, because the check concerns the group as a whole,
        // including the values it kept from its own defaults.
        if (auto st = g.Validate(); !st) {
            return Fail(path, st.GetError().message);
        }
        // Heights of 0 or less are let through before the cast, which would turn -1 into a huge
        // count. A band of height 3 counts as 3 * 9 = 27 blocks, one for each cell of its rows.
        return g.height <= 0 || !countBands ||
               AddBlocks(static_cast<size_t>(g.height) * LevelLimits::COLUMNS, path);
    }

    // Expects a new `c`, as starting blocks are appended to the list it has. The order matters in
    // one place: the starting blocks are read before the generator, since they decide whether its
    // bands count.
    bool Conditions(const Json& j, const std::string& path, WinLoseConditions& c) {
        if (!Object(
                j, path,
                {"score", "numMatches", "numPoweredMatches", "numMatchesToLose", "timeLimitSeconds",
                 "timeUsedLimit", "clearLevel", "startingBlocks", "blockGenerator"})) {
            return false;
        }
        auto member = [&](const char* key) { return Join(path, key); };
        // The limit applies to one conditions object, so the win and star conditions of a level
        // don't share it.
        blocks = 0;
        if (j.contains("score") &&
            !Int(j["score"], member("score"), c.score, 0, LevelLimits::MAX_SCORE)) {
            return false;
        }
        // Pairs each key with the address of the shared pointer in `c`. The double dereference
        // reaches the map itself, so the maps that `c` already holds are filled and must exist.
        for (auto [key, map] : {std::pair{"numMatches", &c.numMatches},
                                {"numPoweredMatches", &c.numPoweredMatches},
                                {"numMatchesToLose", &c.numMatchesToLose}}) {
            if (j.contains(key) && !Map(j[key], member(key), **map, 0, LevelLimits::MAX_MATCHES)) {
                return false;
            }
        }
        // Unlike the score, the two time members may be negative, down to -MAX_SECONDS.
        if (j.contains("timeLimitSeconds") &&
            !Int(j["timeLimitSeconds"], member("timeLimitSeconds"), c.timeLimitSeconds,
                 -LevelLimits::MAX_SECONDS, LevelLimits::MAX_SECONDS)) {
            return false;
        }
        if (j.contains("timeUsedLimit") &&
            !Int(j["timeUsedLimit"], member("timeUsedLimit"), c.timeUsedLimit,
                 -LevelLimits::MAX_SECONDS, LevelLimits::MAX_SECONDS)) {
            return false;
        }
        if (j.contains("clearLevel") &&
            !Bool(j["clearLevel"], member("clearLevel"), c.clearLevel)) {
            return false;
        }
        if (j.contains("startingBlocks")) {
            const Json& list = j["startingBlocks"];
            if (!list.is_array()) {
                return Fail(member("startingBlocks"), "must be a list of blocks");
            }
            // The whole list is counted before the first block is read, so a list over the limit
            // stops here.
            if (!AddBlocks(list.size(), member("startingBlocks"))) {
                return false;
            }
            for (size_t i = 0; i < list.size(); ++i) {
                StartingBlock b;
                if (!Block(list[i], member("startingBlocks") + "[" + std::to_string(i) + "]", b)) {
                    return false;
                }
                c.startingBlocks.push_back(b);
            }
        }
        // An empty or absent list counts as no starting blocks, and then the total is still 0 when
        // the bands begin to add to it.
        countBands = c.startingBlocks.empty();
        if (j.contains("blockGenerator")) {
            const Json& g = j["blockGenerator"];
            std::string gpath = member("blockGenerator");
            if (!Object(g, gpath, {"blockGroups"})) {
                return false;
            }
            // Created even when blockGroups is absent: an empty blockGenerator object gives a
            // generator without groups, while leaving the member out sets none.
            auto generator = std::make_shared<BlockGenerator>();
            if (g.contains("blockGroups")) {
                if (!g["blockGroups"].is_array()) {
                    return Fail(gpath + ".blockGroups", "must be a list of groups");
                }
                if (!Count(g["blockGroups"], gpath + ".blockGroups", LevelLimits::MAX_BANDS)) {
                    return false;
                }
                for (size_t i = 0; i < g["blockGroups"].size(); ++i) {
                    BlockGenerationGroup group;
                    if (!Group(g["blockGroups"][i],
                               gpath + ".blockGroups[" + std::to_string(i) + "]", group)) {
                        return false;
                    }
                    generator->blockGroups.push_back(std::move(group));
                }
            }
            // Handed over only after the last group has been read, so `c` never gets a generator
            // with part of its bands.
            c.SetBlockGenerator(std::move(generator));
        }
        return true;
    }

    // Reads the root object, whose members therefore have paths without a prefix. Some members are
    // written straight into `level`, so after a failure it may be partly filled; Parse then
    // returns the error and drops it.
    bool Level(const Json& j, LevelImpl& level) {
        if (!Object(j, "",
                    {"validSpawnColors", "startText", "winLoseConditions", "twoStarConditions",
                     "threeStarConditions", "spawnLocation", "spawnFrequency", "spawnInOrder",
                     "suckerLayout", "levelType", "increaseBlockSpawnFrequencyOverTime",
                     "cubeColorToValueMap", "tutorialEntries", "LevelId"})) {
            return false;
        }
        if (j.contains("validSpawnColors")) {
            // A new array is filled first, and the level receives it only when the whole list was
            // readable.
            auto colors = std::make_shared<ColorArray>();
            if (!Colors(j["validSpawnColors"], "validSpawnColors", *colors)) {
                return false;
            }
            level.SetValidSpawnColors(std::move(colors));
        }
        if (j.contains("startText")) {
            const Json& t = j["startText"];
            // null is accepted and means no text of its own, which is also how ToJson writes a
            // level without one. An empty string is kept as a text.
            if (t.is_null()) {
                level.SetStartText(std::nullopt);
            } else if (t.is_string()) {
                // The limit is in bytes, not characters: "é" in UTF-8 counts as 2. get_ref looks
                // at the stored string without copying it.
                if (t.get_ref<const std::string&>().size() > LevelLimits::MAX_START_TEXT) {
                    return Fail(
                        "startText",
                        "is longer than " + std::to_string(LevelLimits::MAX_START_TEXT) + " bytes");
                }
                level.SetStartText(t.get<std::string>());
            } else {
                return Fail("startText", "must be a string or null");
            }
        }
        // Reads one of the three conditions members. Absent and null both count as success and
        // leave the level's pointer as it was, so ToJson's null for unset conditions can be read
        // back. `set` is called only for an object that was read completely.
        auto conditions = [&](const char* key, auto set) {
            if (!j.contains(key) || j[key].is_null()) {
                return true;
            }
            auto c = std::make_shared<WinLoseConditions>();
            if (!Conditions(j[key], key, *c)) {
                return false;
            }
            set(std::move(c));
            return true;
        };
        // The || chain stops at the first member that fails, so a later one can't run after an
        // error.
        if (!conditions("winLoseConditions",
                        [&](auto c) { level.SetWinLoseConditions(std::move(c)); }) ||
            !conditions("twoStarConditions",
                        [&](auto c) { level.SetTwoStarConditions(std::move(c)); }) ||
            !conditions("threeStarConditions",
                        [&](auto c) { level.SetThreeStarConditions(std::move(c)); })) {
            return false;
        }
        if (j.contains("spawnLocation") &&
            !Enum(j["spawnLocation"], "spawnLocation", level.spawnLocation, SpawnLocationFromName,
                  "spawn location")) {
            return false;
        }
        if (j.contains("spawnFrequency")) {
            if (!Float(j["spawnFrequency"], "spawnFrequency", level.spawnFrequency)) {
                return false;
            }
            // Tested after the narrowing to float, so a tiny number such as 1e-50, which becomes
            // 0, is caught as well. 0 and -1 get this message; a positive value outside the limits
            // gets the next one, which names the range.
            if (!(level.spawnFrequency > 0.0f)) {
                return Fail("spawnFrequency", "must be more than 0 seconds");
            }
            if (level.spawnFrequency < LevelLimits::MIN_SPAWN_FREQUENCY ||
                level.spawnFrequency > LevelLimits::MAX_SPAWN_FREQUENCY) {
                return Fail("spawnFrequency", "must be 0.01..1000000 seconds");
            }
        }
        if (j.contains("spawnInOrder") &&
            !Bool(j["spawnInOrder"], "spawnInOrder", level.spawnInOrder)) {
            return false;
        }
        if (j.contains("suckerLayout") &&
            !Enum(j["suckerLayout"], "suckerLayout", level.suckerLayout, SuckerLayoutFromName,
                  "sucker layout")) {
            return false;
        }
        if (j.contains("levelType") &&
            !Enum(j["levelType"], "levelType", level.levelType, LevelTypeFromName, "level type")) {
            return false;
        }
        if (j.contains("increaseBlockSpawnFrequencyOverTime") &&
            !Bool(j["increaseBlockSpawnFrequencyOverTime"], "increaseBlockSpawnFrequencyOverTime",
                  level.increaseBlockSpawnFrequencyOverTime)) {
            return false;
        }
        // A new map is made, so a map object that the level may share with others isn't altered.
        // Points can't be negative.
        if (j.contains("cubeColorToValueMap")) {
            auto map = MakeColorMap();
            if (!Map(j["cubeColorToValueMap"], "cubeColorToValueMap", *map, 0,
                     LevelLimits::MAX_POINTS)) {
                return false;
            }
            level.SetCubeColorToValueMap(std::move(map));
        }
        if (j.contains("tutorialEntries")) {
            const Json& list = j["tutorialEntries"];
            if (!list.is_array()) {
                return Fail("tutorialEntries", "must be a list of tutorial names");
            }
            if (!Count(list, "tutorialEntries", LevelLimits::MAX_TUTORIALS)) {
                return false;
            }
            // The tutorials are appended in file order, and a name given twice is entered twice.
            for (size_t i = 0; i < list.size(); ++i) {
                TutorialFactory::Tutorial t{};
                if (!Enum(list[i], "tutorialEntries[" + std::to_string(i) + "]", t,
                          TutorialFactory::TutorialFromName, "tutorial")) {
                    return false;
                }
                level.AddTutorial(t);
            }
        }
        // The id is private in LevelImpl, so it goes through a local and the setter. Negative ids
        // are accepted, as no bounds are passed.
        if (j.contains("LevelId")) {
            int32_t id = 0;
            if (!Int(j["LevelId"], "LevelId", id)) {
                return false;
            }
            level.SetLevelId(id);
        }
        return true;
    }
};

// A null map and an empty one both come out as {}, so the difference between them isn't kept.
Json MapJson(const ColorMapRef& map) {
    Json out = Json::object();
    if (map) {
        for (const auto& [color, value] : *map) {
            out[std::string(ColorEnumName(color))] = value;
        }
    }
    return out;
}

// Keeps order and repeats, since the list may be read back by Colors.
Json ColorsJson(const ColorArray& colors) {
    Json out = Json::array();
    for (CubeColor c : colors) {
        out.push_back(std::string(ColorEnumName(c)));
    }
    return out;
}

}  // namespace

// Answers either a level that passed both the Reader and its own Validate, or one message that
// says where reading stopped.
engine::Result<std::shared_ptr<LevelImpl>> LevelJson::Parse(std::string_view text) {
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next line tests for.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        return engine::Error{"level: not valid JSON"};
    }
    auto level = std::make_shared<LevelImpl>();
    Reader reader;
    if (!reader.Level(j, *level)) {
        return engine::Error{*reader.error};
    }
    // Comes last because it judges the finished level, with the values from the text and the
    // defaults together. Its message concerns the level as a whole and so gets the "level" prefix.
    if (auto st = level->Validate(); !st) {
        return engine::Error{"level: " + st.GetError().message};
    }
    return level;
}

// Adds the file's path to errors from reading and from parsing, as in "a.json: startText: must be
// a string or null".
engine::Result<std::shared_ptr<LevelImpl>> LevelJson::Load(const std::string& path) {
    // MAX_FILE_BYTES goes to the read itself, so the size limit is applied before Parse gets the
    // text.
    auto text = engine::ReadFile(path, MAX_FILE_BYTES);
    if (!text) {
        return engine::Error{"couldn't read the level file '" + path +
                             "': " + text.GetError().message};
    }
    auto level = Parse(*text);
    if (!level) {
        return engine::Error{path + ": " + level.GetError().message};
    }
    return level;
}

// Writes the members in the order of these statements, because ordered_json keeps insertion order.
// Default values are written too, so the output doesn't depend on what the defaults are when it is
// read.
nlohmann::ordered_json LevelJson::ToJson(const WinLoseConditions& c) {
    Json out;
    out["score"] = c.score;
    out["numMatches"] = MapJson(c.numMatches);
    out["numPoweredMatches"] = MapJson(c.numPoweredMatches);
    out["numMatchesToLose"] = MapJson(c.numMatchesToLose);
    out["timeLimitSeconds"] = c.timeLimitSeconds;
    out["timeUsedLimit"] = c.timeUsedLimit;
    out["clearLevel"] = c.clearLevel;
    Json blocks = Json::array();
    for (const StartingBlock& b : c.startingBlocks) {
        // The nested braces make one object: the library treats a list whose entries are all pairs
        // starting with a string as members and values.
        blocks.push_back({{"guid", b.guid.ToString()},
                          {"x", b.x},
                          {"y", b.y},
                          {"color", std::string(ColorEnumName(b.color))},
                          {"requiredForLevelWin", b.requiredForLevelWin}});
    }
    out["startingBlocks"] = blocks;
    // Without a generator the member is left out. It isn't written as null, because Conditions
    // accepts only an object there.
    if (const auto& g = c.GetBlockGenerator()) {
        Json groups = Json::array();
        for (const auto& group : g->blockGroups) {
            groups.push_back(
                {{"startHeight", group.startHeight},
                 {"height", group.height},
                 {"blockColors", ColorsJson(group.blockColors)},
                 {"pattern", std::string(BlockPatternName(group.pattern))},
                 {"requiredPattern", std::string(RequiredPatternName(group.requiredPattern))}});
        }
        out["blockGenerator"] = {{"blockGroups", groups}};
    }
    return out;
}

// Reads the stored star pointers directly. TwoStarConditions and ThreeStarConditions aren't const
// and would create the defaults, so they can't serve here.
nlohmann::ordered_json LevelJson::ToJson(const LevelImpl& level) {
    Json out;
    // Both arms of the conditional need one type, hence the explicit Json(nullptr) here and below.
    out["validSpawnColors"] =
        level.validSpawnColors ? ColorsJson(*level.validSpawnColors) : Json(nullptr);
    out["startText"] = level.startText ? Json(*level.startText) : Json(nullptr);
    out["winLoseConditions"] =
        level.winLoseConditions ? ToJson(*level.winLoseConditions) : Json(nullptr);
    // Unset star conditions stay unset: they take their defaults when first read.
    out["twoStarConditions"] =
        level.twoStarConditions ? ToJson(*level.twoStarConditions) : Json(nullptr);
    out["threeStarConditions"] =
        level.threeStarConditions ? ToJson(*level.threeStarConditions) : Json(nullptr);
    out["spawnLocation"] = std::string(SpawnLocationName(level.spawnLocation));
    // Stored as a double, so 0.1f is written as 0.10000000149011612; Float narrows that back to
    // the same value.
    out["spawnFrequency"] = level.spawnFrequency;
    out["spawnInOrder"] = level.spawnInOrder;
    out["suckerLayout"] = std::string(SuckerLayoutName(level.suckerLayout));
    out["levelType"] = std::string(LevelTypeName(level.levelType));
    out["increaseBlockSpawnFrequencyOverTime"] = level.increaseBlockSpawnFrequencyOverTime;
    out["cubeColorToValueMap"] = MapJson(level.cubeColorToValueMap);
    // Starts as an array so that a level without tutorials writes [], which Level accepts, and not
    // null, which it refuses.
    Json tutorials = Json::array();
    for (auto t : level.tutorialEntries) {
        tutorials.push_back(std::string(TutorialFactory::TutorialName(t)));
    }
    out["tutorialEntries"] = tutorials;
    out["LevelId"] = level.LevelId();
    return out;
}

}  // namespace pigmora
