/*
 * Structs with default values hold the data, and trait specializations at the end attach the
 * stream's type names to them. Enum and variant traits carry a name only, while record traits also
 * declare a Describe function, defined in TestRecords.cpp, that lists the members. Records that
 * hold shared pointers, directly or in a list, declare their own == so that they compare by
 * content; the others default it and build on those. The specializations live in engine::nrbf and
 * must be declared before any code uses the traits of that type.
 */
#pragma once
// Small records of the same shapes as the game's save and data records, mirrored in C# by
// tests/interop/Records.cs. Used by the unit, interop, fuzz and benchmark programs.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/nrbf/Record.h"

namespace pigtest {

namespace nrbf = engine::nrbf;

// The numbers are what a stream holds, so they must not be renumbered. 5 and 6 have no name.
enum class Color : int32_t { NONE = 0, BLUE = 1, RED = 2, PURPLE = 3, YELLOW = 4, WHITE = 7 };
// 2 has no name here, so TIME_ATTACK must keep its explicit 3.
enum class Mode : int32_t { STORY = 0, SURVIVOR = 1, TIME_ATTACK = 3 };
// No enumerator is zero, so a zeroed Quality would match no name. Progress starts its field at
// HIGHEST for that reason or not, but it must start at a named value.
enum class Quality : int32_t { LOWEST = 100, HIGHEST = 500 };
enum class TutorialStep : int32_t { UNKNOWN = 0, ACTIVE = 3, COMPLETED = 5 };

// Attempts start at 1, not 0, and the Describe function in TestRecords.cpp repeats that number.
struct Stats {
    Mode mode = Mode::STORY;
    int32_t num = 0;
    int32_t stars = 0;
    float time = 0;
    int32_t attempts = 1;
    bool operator==(const Stats&) const = default;
};

struct Tutorial {
    TutorialStep state = TutorialStep::UNKNOWN;
    int32_t stage = 0;
    bool operator==(const Tutorial&) const = default;
};

struct GoldReward {
    int32_t amount = 0;
    bool operator==(const GoldReward&) const = default;
};

struct ItemReward {
    Color item = Color::NONE;
    int32_t count = 0;
    bool operator==(const ItemReward&) const = default;
};

using Reward = std::variant<GoldReward, ItemReward>;

// Derived records carry the base's fields after their own; the base's private field is named
// "Challenge+shown".
struct ColorChallenge {
    Color color = Color::NONE;
    int32_t number = 0;
    // A pointer, so that several challenges can refer to one reward object. It may be null.
    std::shared_ptr<Reward> reward;
    int32_t difficulty = 0;
    float shown = 0;
    // Declared here and defined in TestRecords.cpp, since a defaulted version would compare the
    // reward's address.
    bool operator==(const ColorChallenge& o) const;
};

struct ScoreChallenge {
    int32_t number = 0;
    std::shared_ptr<Reward> reward;
    int32_t difficulty = 0;
    float shown = 0;
    bool operator==(const ScoreChallenge& o) const;
};

using Challenge = std::variant<ColorChallenge, ScoreChallenge>;

// The defaulted == is enough here: the vector compares its variants, and those call the
// challenges' own content comparison.
struct Manager {
    std::vector<Challenge> challenges;
    nrbf::DateTime lastLogin;
    int32_t streak = 0;
    bool operator==(const Manager&) const = default;
};

struct Progress {
    int32_t level = 0;
    float music = 0;
    nrbf::OrderedMap<int32_t, Stats> stats;
    nrbf::OrderedMap<std::string, Stats> modeStats;
    nrbf::OrderedMap<std::string, Tutorial> tutorials;
    Quality quality = Quality::HIGHEST;
    // Starts with a name, so an absent one has to be set with reset(), as MakeNewProgress does.
    std::optional<std::string> dataName = "levels.ld";
    bool declined = false;
    // A sorted set without duplicates, so equality does not depend on the order in which entries
    // were added.
    std::set<std::string> seen;
    // Empty means that there is no manager at all, which differs from a manager whose fields are
    // at their defaults.
    std::optional<Manager> manager;
    nrbf::DateTime saveTimeStamp;
    int32_t gold = 0;
    bool operator==(const Progress&) const = default;
};

struct Block {
    nrbf::Guid guid;
    int32_t x = 0;
    int32_t y = 0;
    Color color = Color::NONE;
    bool required = false;
    bool operator==(const Block&) const = default;
};

using ColorMap = nrbf::OrderedMap<Color, int32_t>;

// Text, values and defaults are pointers because levels can share them, and one map can serve as
// both values and defaults. Each may be null. The containers below hold their elements by value.
struct Level {
    nrbf::Array<Color> colors;
    std::shared_ptr<std::string> text;
    std::shared_ptr<ColorMap> values;
    std::shared_ptr<ColorMap> defaults;
    std::vector<Block> blocks;
    std::vector<Color> tutorials;
    int32_t levelId = 0;
    bool operator==(const Level& o) const;
};

// Defaulting == works because Level compares its pointers by content.
struct Group {
    std::vector<Level> levels;
    std::optional<std::string> groupName;
    std::optional<std::string> groupId;
    bool operator==(const Group&) const = default;
};

using Groups = std::vector<Group>;

struct Primitives {
    bool b = false;
    uint8_t u8 = 0;
    int8_t i8 = 0;
    // Starts at a printable letter, so a zero character has to be set explicitly, as
    // MakeMinPrimitives does.
    char16_t c = u'a';
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f32 = 0;
    double f64 = 0;
    nrbf::Decimal dec;
    // The three DateTime members have the same type. Which kind each one holds is set by the value
    // stored in it, not by the field.
    nrbf::DateTime unspecified;
    nrbf::DateTime utc;
    nrbf::DateTime local;
    nrbf::TimeSpan span;
    std::optional<std::string> text;
    std::optional<std::string> nothing;
    bool operator==(const Primitives&) const = default;
};

struct Collections {
    std::vector<std::vector<int32_t>> grid;
    // Optional elements let a null string sit between real ones.
    std::vector<std::optional<std::string>> names;
    nrbf::OrderedMap<std::string, bool> flags;
    // A list may be empty, may hold the same pointer more than once and may hold nulls.
    nrbf::OrderedMap<Color, std::vector<std::shared_ptr<Reward>>> rewards;
    nrbf::OrderedMap<std::string, int32_t> neverFilled;
    nrbf::OrderedMap<std::string, int32_t> emptied;
    nrbf::OrderedMap<int32_t, int32_t> large;
    std::set<std::string> emptySet;
    bool operator==(const Collections&) const;
};

using RewardTable = nrbf::OrderedMap<Color, std::vector<std::shared_ptr<Reward>>>;

// RewardTable is only an alias and cannot have an == of its own, so code that compares such tables
// by content needs this for each list.
bool SameRewards(const std::vector<std::shared_ptr<Reward>>& a,
                 const std::vector<std::shared_ptr<Reward>>& b);

}  // namespace pigtest

namespace engine::nrbf {

// Names the variant as a whole. GoldReward and ItemReward each have their own name in RecordTraits
// below.
template <>
struct VariantTraits<pigtest::Reward> {
    static constexpr std::string_view NAME = "Reward";
};
template <>
struct VariantTraits<pigtest::Challenge> {
    static constexpr std::string_view NAME = "Challenge";
};
// .NET joins a nested type to its outer type with a plus sign, so this is Color inside Cube. The
// C++ enum stands alone, and only this string carries the nesting.
template <>
struct EnumTraits<pigtest::Color> {
    static constexpr std::string_view NAME = "Cube+Color";
};
template <>
struct EnumTraits<pigtest::Mode> {
    static constexpr std::string_view NAME = "LevelKind+Mode";
};
template <>
struct EnumTraits<pigtest::Quality> {
    static constexpr std::string_view NAME = "Progress+Quality";
};
// Two levels of nesting: State inside Tutorial inside Progress. The C++ name TutorialStep does not
// appear in the stream name.
template <>
struct EnumTraits<pigtest::TutorialStep> {
    static constexpr std::string_view NAME = "Progress+Tutorial+State";
};

// Only Stats and Tutorial set VALUE_TYPE; the other records leave it out. Value types are written
// inline with a negative id, while other objects are referred to by id, so the flag changes the
// layout of the bytes.
template <>
struct RecordTraits<pigtest::Stats> {
    static constexpr std::string_view NAME = "Progress+Stats";
    static constexpr bool VALUE_TYPE = true;
    static void Describe(Members<pigtest::Stats>& m);
};
template <>
struct RecordTraits<pigtest::Tutorial> {
    static constexpr std::string_view NAME = "Progress+Tutorial";
    static constexpr bool VALUE_TYPE = true;
    static void Describe(Members<pigtest::Tutorial>& m);
};
template <>
struct RecordTraits<pigtest::GoldReward> {
    static constexpr std::string_view NAME = "GoldReward";
    static void Describe(Members<pigtest::GoldReward>& m);
};
template <>
struct RecordTraits<pigtest::ItemReward> {
    static constexpr std::string_view NAME = "ItemReward";
    static void Describe(Members<pigtest::ItemReward>& m);
};
// The alternatives of a variant are told apart by these names, so ColorChallenge and
// ScoreChallenge must keep different ones.
template <>
struct RecordTraits<pigtest::ColorChallenge> {
    static constexpr std::string_view NAME = "ColorChallenge";
    static void Describe(Members<pigtest::ColorChallenge>& m);
};
template <>
struct RecordTraits<pigtest::ScoreChallenge> {
    static constexpr std::string_view NAME = "ScoreChallenge";
    static void Describe(Members<pigtest::ScoreChallenge>& m);
};
template <>
struct RecordTraits<pigtest::Manager> {
    static constexpr std::string_view NAME = "Manager";
    static void Describe(Members<pigtest::Manager>& m);
};
// The nested types above start with this name, so a rename has to reach the names of Quality,
// Stats, Tutorial and State too.
template <>
struct RecordTraits<pigtest::Progress> {
    static constexpr std::string_view NAME = "Progress";
    static void Describe(Members<pigtest::Progress>& m);
};
template <>
struct RecordTraits<pigtest::Block> {
    static constexpr std::string_view NAME = "Block";
    static void Describe(Members<pigtest::Block>& m);
};
template <>
struct RecordTraits<pigtest::Level> {
    static constexpr std::string_view NAME = "Level";
    static void Describe(Members<pigtest::Level>& m);
};
template <>
struct RecordTraits<pigtest::Group> {
    static constexpr std::string_view NAME = "Group";
    static void Describe(Members<pigtest::Group>& m);
};
template <>
struct RecordTraits<pigtest::Primitives> {
    static constexpr std::string_view NAME = "Primitives";
    static void Describe(Members<pigtest::Primitives>& m);
};
template <>
struct RecordTraits<pigtest::Collections> {
    static constexpr std::string_view NAME = "Collections";
    static void Describe(Members<pigtest::Collections>& m);
};

}  // namespace engine::nrbf
