/*
 * Gives the test records their content-based equality and ties each field to its member name in
 * the stream. The comparisons follow shared pointers to the values behind them, through
 * SamePointee and, for lists, SameRewards. Each Describe function defines the one declared in the
 * record's RecordTraits and registers name and field pairs in the order the struct declares them.
 * A field added to a record needs an entry in Describe and, where the equality is written by hand,
 * a term there too.
 */
#include "tests/nrbf/TestRecords.h"

namespace pigtest {
namespace {

// Two nulls are equal and a null never equals an object. The middle test keeps the dereference
// from running on a null. For a Reward, the variant's == first requires the same alternative, so
// gold never equals an item.
template <typename T>
bool SamePointee(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    return (!a && !b) || (a && b && *a == *b);
}

}  // namespace

// A defaulted == would compare the reward's address, and a record read back from a stream would
// then differ from its source.
bool ColorChallenge::operator==(const ColorChallenge& o) const {
    return color == o.color && number == o.number && SamePointee(reward, o.reward) &&
           difficulty == o.difficulty && shown == o.shown;
}

bool ScoreChallenge::operator==(const ScoreChallenge& o) const {
    return number == o.number && SamePointee(reward, o.reward) && difficulty == o.difficulty &&
           shown == o.shown;
}

// Text, values and defaults are compared by content. A level whose values and defaults share one
// map therefore equals a level with two equal maps, and a test of sharing has to compare the
// pointers itself.
bool Level::operator==(const Level& o) const {
    return colors == o.colors && SamePointee(text, o.text) && SamePointee(values, o.values) &&
           SamePointee(defaults, o.defaults) && blocks == o.blocks && tutorials == o.tutorials &&
           levelId == o.levelId;
}

// Order counts, and nulls must stand at the same positions. The size check comes first because the
// loop indexes b by the length of a.
bool SameRewards(const std::vector<std::shared_ptr<Reward>>& a,
                 const std::vector<std::shared_ptr<Reward>>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!SamePointee(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

// Rewards are walked by hand because a vector of shared_ptr compares addresses. The other members
// hold plain values and use their own ==.
bool Collections::operator==(const Collections& o) const {
    if (rewards.size() != o.rewards.size()) {
        return false;
    }
    // Both iterators advance together and only the first is checked against its end, which relies
    // on the size check above. Equal entries in a different order make the maps unequal.
    for (auto it = rewards.begin(), ot = o.rewards.begin(); it != rewards.end(); ++it, ++ot) {
        if (it->first != ot->first || !SameRewards(it->second, ot->second)) {
            return false;
        }
    }
    return grid == o.grid && names == o.names && flags == o.flags && neverFilled == o.neverFilled &&
           emptied == o.emptied && large == o.large && emptySet == o.emptySet;
}

}  // namespace pigtest

namespace engine::nrbf {

using namespace pigtest;

// The 1 given with attempts matches the field's initial value in the struct. Change the two
// together.
void RecordTraits<Stats>::Describe(Members<Stats>& m) {
    m.Add("mode", &Stats::mode)
        .Add("num", &Stats::num)
        .Add("stars", &Stats::stars)
        .Add("time", &Stats::time)
        .Add("attempts", &Stats::attempts, 1);
}

void RecordTraits<Tutorial>::Describe(Members<Tutorial>& m) {
    m.Add("state", &Tutorial::state).Add("stage", &Tutorial::stage);
}

void RecordTraits<GoldReward>::Describe(Members<GoldReward>& m) {
    m.Add("amount", &GoldReward::amount);
}

void RecordTraits<ItemReward>::Describe(Members<ItemReward>& m) {
    m.Add("item", &ItemReward::item).Add("count", &ItemReward::count);
}

// .NET serialization puts the declaring class's name before an inherited private field, hence
// "Challenge+shown" and not "shown".
void RecordTraits<ColorChallenge>::Describe(Members<ColorChallenge>& m) {
    m.Add("color", &ColorChallenge::color)
        .Add("number", &ColorChallenge::number)
        .Add("reward", &ColorChallenge::reward)
        .Add("difficulty", &ColorChallenge::difficulty)
        .Add("Challenge+shown", &ColorChallenge::shown);
}

// The names match those of ColorChallenge except that there is no color, so the two kinds differ
// in their first member.
void RecordTraits<ScoreChallenge>::Describe(Members<ScoreChallenge>& m) {
    m.Add("number", &ScoreChallenge::number)
        .Add("reward", &ScoreChallenge::reward)
        .Add("difficulty", &ScoreChallenge::difficulty)
        .Add("Challenge+shown", &ScoreChallenge::shown);
}

void RecordTraits<Manager>::Describe(Members<Manager>& m) {
    m.Add("challenges", &Manager::challenges)
        .Add("lastLogin", &Manager::lastLogin)
        .Add("streak", &Manager::streak);
}

// The string is the name in the stream and need not match the C++ field, as SaveTimeStamp shows.
// The values given with quality and declined repeat the struct's initial values. Gold goes through
// AutoProperty because C# keeps an auto-property in a backing field whose name the compiler makes
// up, not in a field called Gold.
void RecordTraits<Progress>::Describe(Members<Progress>& m) {
    m.Add("level", &Progress::level)
        .Add("music", &Progress::music)
        .Add("stats", &Progress::stats)
        .Add("modeStats", &Progress::modeStats)
        .Add("tutorials", &Progress::tutorials)
        .Add("quality", &Progress::quality, Quality::HIGHEST)
        .Add("dataName", &Progress::dataName)
        .Add("declined", &Progress::declined, false)
        .Add("seen", &Progress::seen)
        .Add("manager", &Progress::manager)
        .Add("SaveTimeStamp", &Progress::saveTimeStamp)
        .AutoProperty("Gold", &Progress::gold);
}

void RecordTraits<Block>::Describe(Members<Block>& m) {
    m.Add("guid", &Block::guid)
        .Add("x", &Block::x)
        .Add("y", &Block::y)
        .Add("color", &Block::color)
        .Add("required", &Block::required);
}

// LevelId is declared last in the struct and registered last here, after the six plain fields.
void RecordTraits<Level>::Describe(Members<Level>& m) {
    m.Add("colors", &Level::colors)
        .Add("text", &Level::text)
        .Add("values", &Level::values)
        .Add("defaults", &Level::defaults)
        .Add("blocks", &Level::blocks)
        .Add("tutorials", &Level::tutorials)
        .AutoProperty("LevelId", &Level::levelId);
}

// Both names are optional strings, so null is a value of its own and differs from empty text.
void RecordTraits<Group>::Describe(Members<Group>& m) {
    m.Add("levels", &Group::levels)
        .AutoProperty("GroupName", &Group::groupName)
        .AutoProperty("GroupId", &Group::groupId);
}

// There is one member per primitive type, then the three DateTime members and two strings. The
// makers in TestCases.cpp leave "nothing" unset, so it stands for a null string there.
void RecordTraits<Primitives>::Describe(Members<Primitives>& m) {
    m.Add("b", &Primitives::b)
        .Add("u8", &Primitives::u8)
        .Add("i8", &Primitives::i8)
        .Add("c", &Primitives::c)
        .Add("i16", &Primitives::i16)
        .Add("u16", &Primitives::u16)
        .Add("i32", &Primitives::i32)
        .Add("u32", &Primitives::u32)
        .Add("i64", &Primitives::i64)
        .Add("u64", &Primitives::u64)
        .Add("f32", &Primitives::f32)
        .Add("f64", &Primitives::f64)
        .Add("dec", &Primitives::dec)
        .Add("unspecified", &Primitives::unspecified)
        .Add("utc", &Primitives::utc)
        .Add("local", &Primitives::local)
        .Add("span", &Primitives::span)
        .Add("text", &Primitives::text)
        .Add("nothing", &Primitives::nothing);
}

// MakeCollections leaves neverFilled, emptied and emptySet without entries, so on the C++ side the
// first two hold equal values and differ in name only.
void RecordTraits<Collections>::Describe(Members<Collections>& m) {
    m.Add("grid", &Collections::grid)
        .Add("names", &Collections::names)
        .Add("flags", &Collections::flags)
        .Add("rewards", &Collections::rewards)
        .Add("neverFilled", &Collections::neverFilled)
        .Add("emptied", &Collections::emptied)
        .Add("large", &Collections::large)
        .Add("emptySet", &Collections::emptySet);
}

}  // namespace engine::nrbf
