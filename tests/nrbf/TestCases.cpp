/*
 * Fills the test records with fixed values that cover edge cases: shared and null pointers,
 * numeric limits, empty containers, gaps left at their defaults and non-ASCII text. Each Make
 * function builds a new graph and returns it by value, so a caller may change its copy freely.
 * Where one object must appear twice in a graph, the same shared_ptr is stored twice.
 * MakeBigProgress starts from MakeProgress and swaps only the stats.
 */
#include "tests/nrbf/TestCases.h"

#include <limits>

namespace pigtest {
namespace {

using nrbf::DateTime;
using nrbf::DateTimeKind;

// A tick is 100 ns, so the last seven digits are the fraction of a second. A time rounded to
// milliseconds or microseconds would lose the final digits.
constexpr int64_t SOME_TICKS = 638515717271234567;  // 2024-05-17 19:42:07.1234567
// The literal is split after \xAF because a hex escape takes in every hex digit that follows, and
// the c of "code" is one.
const std::string UNICODE_TEXT =
    "\xC3\x9Cn\xC3\xAF"
    "code \xE2\x9C\x93 \xE6\x96\xB0";  // Ünïcode ✓ 新

// Each call makes a new object, so two calls with the same amount give equal but unshared rewards.
// To share one, keep the pointer and store it twice.
std::shared_ptr<Reward> Gold(int32_t amount) {
    return std::make_shared<Reward>(GoldReward{amount});
}
std::shared_ptr<Reward> Item(Color c, int32_t count) {
    return std::make_shared<Reward>(ItemReward{c, count});
}

}  // namespace

// The first and third challenges hold the same gold pointer, which makes one reward object with
// two references to it. Progress equality looks at reward values only, so it cannot tell whether
// that sharing survived a round trip.
Progress MakeProgress() {
    Progress p;
    p.level = 42;
    p.music = 0.4f;
    for (int32_t i = 0; i < 5; ++i) {
        // The times are multiples of 10.5 up to 42, which a float holds exactly. The stars run 0,
        // 1, 2, 3, 0.
        p.stats.emplace(i, Stats{Mode::STORY, i, i % 4, 10.5f * static_cast<float>(i), i + 1});
    }
    p.modeStats.emplace("SurvivorEIGHT", Stats{Mode::SURVIVOR, 0, 3, 99.25f, 7});
    p.modeStats.emplace("TimeAttackTWO", Stats{Mode::TIME_ATTACK, 0, 1, 0.5f, 1});
    p.tutorials.emplace("tut_intro", Tutorial{TutorialStep::COMPLETED, 4});
    p.tutorials.emplace("tut_power", Tutorial{TutorialStep::ACTIVE, 1});
    p.quality = Quality::LOWEST;
    p.dataName = "levelData_v2.ld";
    p.declined = true;
    // The set sorts by bytes, so iteration gives "news-1", "news-3" and then the text starting
    // with 0xC3, not the order written here.
    p.seen = {"news-1", UNICODE_TEXT, "news-3"};
    Manager m;
    auto gold = Gold(25);
    m.challenges.push_back(ColorChallenge{Color::BLUE, 10, gold, 1, 0.5f});
    m.challenges.push_back(ScoreChallenge{5000, Item(Color::RED, 2), 2, 0});
    m.challenges.push_back(ColorChallenge{Color::PURPLE, 3, gold, 0, 1.0f});
    m.lastLogin = DateTime::FromTicks(SOME_TICKS, DateTimeKind::UTC);
    m.streak = 3;
    // Copying the manager copies its shared_ptrs, so the two gold challenges still point at one
    // object.
    p.manager = m;
    p.saveTimeStamp = DateTime::FromTicks(SOME_TICKS, DateTimeKind::LOCAL);
    p.gold = 1234;
    return p;
}

// A fresh save: the manager stays absent and the maps stay empty. dataName has a non-null default,
// so a null name needs the explicit reset.
Progress MakeNewProgress() {
    Progress p;
    p.dataName.reset();
    p.gold = 100;
    return p;
}

// Levels 0 and 1 go to the first group and level 2 to the second. Levels 0 and 2 use one map for
// both values and defaults, so four references across two groups lead to one object, while level 1
// has two maps of its own, the second empty. The text is shared by levels 0 and 1 and null in
// level 2.
Groups MakeLevels() {
    auto text = std::make_shared<std::string>("Match three!");
    auto shared = std::make_shared<ColorMap>();
    shared->emplace(Color::BLUE, 1);
    shared->emplace(Color::RED, 2);
    Groups groups(2);
    for (int32_t i = 0; i < 3; ++i) {
        Level l;
        l.levelId = i;
        if (i % 2 == 0) {
            l.colors = {Color::BLUE, Color::RED, Color::YELLOW};
            l.values = shared;
            l.defaults = shared;
        } else {
            l.values = std::make_shared<ColorMap>();
            l.values->emplace(Color::PURPLE, 5);
            l.defaults = std::make_shared<ColorMap>();
        }
        if (i == 0) {
            nrbf::Guid g{{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB,
                          0xCC, 0xDD, 0xEE, 0xFF}};
            l.blocks.push_back(Block{g, 1, 2, Color::WHITE, true});
            l.blocks.push_back(Block{nrbf::Guid{}, 8, 0, Color::BLUE, false});
            l.tutorials = {Color::WHITE};
        }
        if (i < 2) {
            l.text = text;
        }
        groups[i < 2 ? 0 : 1].levels.push_back(std::move(l));
    }
    groups[0].groupName = "First steps";
    groups[0].groupId = "levelGroup0";
    // The second group gets no groupId, so that member stays null.
    groups[1].groupName = UNICODE_TEXT;
    return groups;
}

Primitives MakeMaxPrimitives() {
    Primitives p;
    p.b = true;
    p.u8 = 255;
    p.i8 = 127;
    p.c = u'\x65B0';
    p.i16 = std::numeric_limits<int16_t>::max();
    p.u16 = std::numeric_limits<uint16_t>::max();
    p.i32 = std::numeric_limits<int32_t>::max();
    p.u32 = std::numeric_limits<uint32_t>::max();
    p.i64 = std::numeric_limits<int64_t>::max();
    p.u64 = std::numeric_limits<uint64_t>::max();
    p.f32 = std::numeric_limits<float>::max();
    p.f64 = std::numeric_limits<double>::max();
    // This is 2^96 - 1, the largest .NET decimal. It is kept as text since no built-in C++ number
    // type is sure to hold it exactly.
    p.dec.text = "79228162514264337593543950335";
    p.unspecified = DateTime::FromTicks(DateTime::MAX_TICKS, DateTimeKind::UNSPECIFIED);
    p.utc = DateTime::FromTicks(636000000000000000, DateTimeKind::UTC);
    p.local = DateTime::FromTicks(SOME_TICKS, DateTimeKind::LOCAL);
    p.span = nrbf::TimeSpan{std::numeric_limits<int64_t>::max()};
    // 17 bytes of UTF-8 plus 300 make 317, which is over 127, so the length prefix takes two
    // bytes: 0xBD, 0x02.
    p.text = UNICODE_TEXT + std::string(300, 'x');
    return p;
}

// The unsigned members and the bool are not set, as their defaults are already the lowest values.
Primitives MakeMinPrimitives() {
    Primitives p;
    p.i8 = -128;
    p.c = u'\0';
    p.i16 = std::numeric_limits<int16_t>::min();
    p.i32 = std::numeric_limits<int32_t>::min();
    p.i64 = std::numeric_limits<int64_t>::min();
    // For a floating type min() is the smallest positive normal number, so the most negative value
    // has to come from lowest(). The double below takes the other extreme, the smallest positive
    // subnormal.
    p.f32 = std::numeric_limits<float>::lowest();
    p.f64 = std::numeric_limits<double>::denorm_min();
    p.dec.text = "-12.50";
    p.utc = DateTime::FromTicks(0, DateTimeKind::UTC);
    p.local = DateTime::FromTicks(1, DateTimeKind::LOCAL);
    p.span = nrbf::TimeSpan{std::numeric_limits<int64_t>::min()};
    p.text = "";
    return p;
}

Collections MakeCollections() {
    Collections c;
    c.grid = {{1, 2, 3}, {}, {-7}};
    c.names = {"alpha", std::nullopt, UNICODE_TEXT, "alpha"};
    c.flags.emplace("sound", true);
    c.flags.emplace("music", false);
    auto gold = Gold(5);
    // One list holds the same reward twice, a different one and a null, so repeats and gaps are
    // both covered.
    c.rewards.emplace(Color::RED, std::vector<std::shared_ptr<Reward>>{gold, Item(Color::BLUE, 1),
                                                                       gold, nullptr});
    c.rewards.emplace(Color::YELLOW, std::vector<std::shared_ptr<Reward>>{});
    for (int32_t i = 0; i < 1000; ++i) {
        // 7919 and 1000 have no common factor, so the keys 0 to 999 each come up once, in
        // scattered order: 0, 919, 838, 757. The largest product, 999 * 7919, still fits an
        // int32_t.
        c.large.emplace((i * 7919) % 1000, i);
    }
    return c;
}

RewardTable MakeRewardTable() {
    RewardTable t;
    t.emplace(Color::BLUE, std::vector<std::shared_ptr<Reward>>{Gold(25), Item(Color::RED, 1)});
    t.emplace(Color::RED, std::vector<std::shared_ptr<Reward>>{Gold(100)});
    return t;
}

Progress MakeBigProgress(int levels) {
    Progress p = MakeProgress();
    p.stats.clear();
    for (int32_t i = 0; i < levels; ++i) {
        p.stats.emplace(i, Stats{Mode::STORY, i, i % 4, 3.25f * static_cast<float>(i), i % 9 + 1});
    }
    return p;
}

}  // namespace pigtest
