#include "engine/nrbf/Record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/nrbf/TestCases.h"

namespace {

namespace nrbf = engine::nrbf;
using namespace pigtest;
using testing::HasSubstr;

// Uses EXPECT because gtest's ASSERT cannot return from a function that has a result. After a
// failed read the caller gets a default T, so its own checks still run.
template <typename T>
T RoundTrip(const T& value) {
    auto bytes = nrbf::WriteRecord(value);
    EXPECT_TRUE(bytes.Ok()) << bytes.GetError().reason;
    auto back = nrbf::ReadRecord<T>(*bytes);
    EXPECT_TRUE(back.Ok()) << back.GetError().Describe();
    return back.Ok() ? *back : T{};
}

TEST(Record, EveryShapeSurvivesARoundTrip) {
    EXPECT_TRUE(RoundTrip(MakeProgress()) == MakeProgress());
    EXPECT_TRUE(RoundTrip(MakeNewProgress()) == MakeNewProgress());
    EXPECT_TRUE(RoundTrip(MakeLevels()) == MakeLevels());
    EXPECT_TRUE(RoundTrip(MakeMaxPrimitives()) == MakeMaxPrimitives());
    EXPECT_TRUE(RoundTrip(MakeMinPrimitives()) == MakeMinPrimitives());
    EXPECT_TRUE(RoundTrip(MakeCollections()) == MakeCollections());
}

// Sharing must be neither lost nor made up: the values and defaults of the first level agree with
// each other and with a level of the next group, while those of the second level stay different
// from each other.
TEST(Record, SharedObjectsComeBackShared) {
    Groups levels = RoundTrip(MakeLevels());
    const Level& l0 = levels[0].levels[0];
    EXPECT_EQ(l0.values, l0.defaults);
    EXPECT_EQ(l0.values, levels[1].levels[0].values);
    EXPECT_NE(levels[0].levels[1].values, levels[0].levels[1].defaults);
    EXPECT_EQ(l0.text, levels[0].levels[1].text);
}

// Drops a member from a record type's layout and from every object of it, as an older or newer
// version of the game would have written the file.
void DropMember(nrbf::Document& doc, const std::string& type, const std::string& member) {
    // A document keeps the member list once per class and the values once per object. Both have to
    // lose the same position, or every later member would be paired with its neighbour's value.
    for (uint32_t i = 0; i < doc.classes.size(); ++i) {
        nrbf::ClassInfo& info = doc.classes[i];
        int at = info.name == type ? info.FindMember(member) : -1;
        if (at < 0) {
            continue;
        }
        info.members.erase(info.members.begin() + at);
        for (nrbf::Node& n : doc.nodes) {
            if (nrbf::ClassObject* c = n.AsClass(); c != nullptr && c->classInfo == i) {
                auto values = doc.ValuesOf(*c);
                // Closes the gap by moving the later values down one place. With five values and
                // at = 2, values 3 and 4 move to 2 and 3, and the count then drops to 4, which
                // leaves the old last slot out of the object.
                std::move(values.begin() + at + 1, values.end(), values.begin() + at);
                --c->count;
            }
        }
    }
}

TEST(Record, MissingMembersTakeTheirDefaultsAndUnknownOnesAreIgnored) {
    auto built = nrbf::ToDocument(MakeProgress());
    ASSERT_TRUE(built.Ok());
    nrbf::Document both = std::move(*built);
    DropMember(both, "Progress", "quality");
    DropMember(both, "Progress", "declined");
    DropMember(both, "Progress", "seen");
    DropMember(both, "Progress+Stats", "attempts");
    // Renaming the member covers two cases at once: the file has a name the record does not know,
    // and it lacks the "level" that the record asks for.
    for (nrbf::ClassInfo& info : both.classes) {
        if (info.name == "Progress") {
            info.members[static_cast<size_t>(info.FindMember("level"))].name =
                "levelFromAFutureVersion";
        }
    }
    auto bytes = nrbf::Write(both);
    ASSERT_TRUE(bytes.Ok());
    auto got = nrbf::ReadRecord<Progress>(*bytes);
    ASSERT_TRUE(got.Ok()) << got.GetError().Describe();
    Progress expected = MakeProgress();
    expected.quality = Quality::HIGHEST;  // declared default
    expected.declined = false;
    expected.seen.clear();
    expected.level = 0;  // the renamed member is unknown; level keeps the record's default
    // The layout of Progress+Stats lost "attempts", so every entry of both maps falls back to 1,
    // the value a new Stats starts with, and not to zero.
    for (auto& [key, stats] : expected.stats) {
        stats.attempts = 1;
    }
    for (auto& [key, stats] : expected.modeStats) {
        stats.attempts = 1;
    }
    EXPECT_TRUE(*got == expected);
}

// Structures .NET itself would read differently or not at all.
struct BadShape {
    const char* name;
    // Edits a document that was valid until then, so the one change it makes is the cause of the
    // refusal.
    std::function<void(nrbf::Document&)> damage;
    // A part of the expected message. Where it starts with a path such as stats.value.stars, the
    // test also fixes the place that the error names.
    const char* reason;
};

class RecordRefuses : public testing::TestWithParam<BadShape> {};

// Takes a prefix because the names of generic types go on with their arguments and libraries. The
// result is the first match in node order and refers into the document; if there is none the
// exception fails the test.
nrbf::ClassObject& FirstOf(nrbf::Document& doc, std::string_view prefix) {
    for (nrbf::Node& n : doc.nodes) {
        if (auto* c = n.AsClass(); c != nullptr && doc.InfoOf(*c).name.starts_with(prefix)) {
            return *c;
        }
    }
    throw std::logic_error("no such class");
}

// The name must exist in the object's layout: FindMember answers a missing one with a negative
// number, which the cast would turn into a huge index.
nrbf::Value& MemberOf(nrbf::Document& doc, nrbf::ClassObject& c, std::string_view name) {
    return doc.ValuesOf(c)[static_cast<size_t>(doc.InfoOf(c).FindMember(name))];
}

// Goes from document to record without passing through bytes, so the refusal has to come from
// FromDocument and not from the byte reader.
TEST_P(RecordRefuses, MalformedCollections) {
    auto doc = nrbf::ToDocument(MakeProgress());
    ASSERT_TRUE(doc.Ok());
    GetParam().damage(*doc);
    auto got = nrbf::FromDocument<Progress>(*doc);
    ASSERT_FALSE(got.Ok());
    EXPECT_THAT(got.GetError().reason, HasSubstr(GetParam().reason));
}

// Ends inside the first argument, so it matches maps with Int32 keys whatever their values are.
// The string-keyed maps do not match.
const std::string DICT = "System.Collections.Generic.Dictionary`2[[System.Int32";
const std::string LIST = "System.Collections.Generic.List`1";

const BadShape BAD_SHAPES[] = {
    {"ListSizeBeyondItems",
     [](nrbf::Document& d) {
         MemberOf(d, FirstOf(d, LIST), "_size") = nrbf::Value::Of(int32_t{4});
     },
     "manager.challenges: list size beyond its array"},
    {"NegativeListSize",
     [](nrbf::Document& d) {
         MemberOf(d, FirstOf(d, LIST), "_size") = nrbf::Value::Of(int32_t{-1});
     },
     "negative list size"},
    {"HashSizeZeroWithPairs",
     [](nrbf::Document& d) {
         // .NET takes a HashSize of 0 to mean an empty map and never looks at the pairs. Accepting
         // it here would give a map with entries that the game itself would not see.
         MemberOf(d, FirstOf(d, DICT), "HashSize") = nrbf::Value::Of(int32_t{0});
     },
     "stats: map with HashSize 0 but pairs"},
    {"NegativeHashSize",
     [](nrbf::Document& d) {
         MemberOf(d, FirstOf(d, DICT), "HashSize") = nrbf::Value::Of(int32_t{-3});
     },
     "negative HashSize"},
    {"RepeatedKey",
     [](nrbf::Document& d) {
         // Changes the first pair with an Int32 key to key 1, which another pair of the same map
         // already has.
         auto& pair = FirstOf(d, "System.Collections.Generic.KeyValuePair`2[[System.Int32");
         MemberOf(d, pair, "key") = nrbf::Value::Of(int32_t{1});
     },
     "repeated map key"},
    {"NullKey",
     [](nrbf::Document& d) {
         auto& pair = FirstOf(d, "System.Collections.Generic.KeyValuePair`2[[System.String");
         MemberOf(d, pair, "key") = nrbf::Value();
     },
     "null map key"},
    {"SetCapacityZeroWithElements",
     [](nrbf::Document& d) {
         // The same rule as for maps: .NET reads a set with Capacity 0 as empty, so elements
         // beside it contradict it.
         MemberOf(d, FirstOf(d, "System.Collections.Generic.HashSet"), "Capacity") =
             nrbf::Value::Of(int32_t{0});
     },
     "set with Capacity 0 but elements"},
    {"WrongEnumType",
     [](nrbf::Document& d) {
         // The name sits in the class table and not in the object, so this renames the type for
         // every object that shares the entry.
         d.classes[FirstOf(d, "Progress+Quality").classInfo].name = "Cube+Color";
     },
     "quality: expected Progress+Quality, found Cube+Color"},
    {"UnknownDerivedRecord",
     [](nrbf::Document& d) { d.classes[FirstOf(d, "GoldReward").classInfo].name = "SilverReward"; },
     "unexpected record type SilverReward"},
    {"PrimitiveOfAnotherType",
     [](nrbf::Document& d) {
         // The value 2 would fit an Int32, yet the stored type has to match exactly; nothing is
         // converted on the way in.
         MemberOf(d, FirstOf(d, "Progress+Stats"), "stars") = nrbf::Value::Of(int64_t{2});
     },
     "stats.value.stars: expected Int32"},
    {"NullForAStringKey",
     [](nrbf::Document& d) {
         auto& pair = FirstOf(d, "System.Collections.Generic.KeyValuePair`2[[System.String");
         MemberOf(d, pair, "key") = nrbf::Value::Of(int32_t{3});
     },
     "key: expected a string"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordRefuses, testing::ValuesIn(BAD_SHAPES),
                         [](const testing::TestParamInfo<BadShape>& info) {
                             return info.param.name;
                         });

// One inner list referenced from every slot of the outer one: reading by value would copy it
// each time, so the work has to be bounded by the document's size.
TEST(Record, HeavilySharedObjectsAreRefused) {
    // The grid starts as one inner list of 2000 numbers. Once 2000 outer slots name that list,
    // reading by value would produce 2000 x 2000 = 4,000,000 numbers from a document that holds
    // only a few thousand values.
    Collections c;
    c.grid = {std::vector<int32_t>(2000, 7)};
    auto doc = nrbf::ToDocument(c);
    ASSERT_TRUE(doc.Ok());
    auto& outer =
        FirstOf(*doc, "System.Collections.Generic.List`1[[System.Collections.Generic.List");
    nrbf::ArrayObject& items = *doc->nodes[MemberOf(*doc, outer, "_items").GetNode()].AsArray();
    items.elements.assign(2000, items.elements[0]);
    // The array's length and the list's _size have to follow the new number of elements. Otherwise
    // the list would be refused for its size, and the limit on sharing would not be reached.
    items.lengths = {2000};
    MemberOf(*doc, outer, "_size") = nrbf::Value::Of(int32_t{2000});
    auto got = nrbf::FromDocument<Collections>(*doc);
    ASSERT_FALSE(got.Ok());
    EXPECT_THAT(got.GetError().reason, HasSubstr("shared objects referenced too often"));
}

TEST(Record, EnumStoredAsItsRawValueReads) {
    auto doc = nrbf::ToDocument(MakeProgress());
    ASSERT_TRUE(doc.Ok());
    auto& root = *doc->nodes[doc->root].AsClass();
    // An enum normally stands in the document as an object of its own type. Here the member holds
    // a plain Int32 instead, and 100 must still come out as LOWEST.
    MemberOf(*doc, root, "quality") = nrbf::Value::Of(int32_t{100});
    auto got = nrbf::FromDocument<Progress>(*doc);
    ASSERT_TRUE(got.Ok()) << got.GetError().Describe();
    EXPECT_EQ(got->quality, Quality::LOWEST);
}

TEST(Record, ReadingNeedsTheRecordTypesOnTheAllowList) {
    auto bytes = nrbf::WriteRecord(MakeProgress());
    ASSERT_TRUE(bytes.Ok());
    // A new ReadOptions has none of the record's game types on its list, so the names that
    // Progress needs must be added by the caller.
    nrbf::ReadOptions standardOnly;
    auto refused = nrbf::ReadRecord<Progress>(*bytes, standardOnly);
    ASSERT_FALSE(refused.Ok());
    EXPECT_THAT(refused.GetError().reason, HasSubstr("is not allowed"));
    nrbf::TypeAllowList allowed = nrbf::AllowListFor<Progress>();
    const auto& names = allowed.GameTypes();
    // The list is built from Progress alone and has to include the types found through its
    // members, nested ones and enums as well. Level belongs to other records and must stay off it.
    for (const char* t : {"Progress", "Progress+Stats", "Progress+Tutorial+State", "Manager",
                          "Challenge", "ColorChallenge", "Reward", "ItemReward", "Cube+Color"}) {
        EXPECT_TRUE(names.contains(t)) << t;
    }
    EXPECT_FALSE(names.contains("Level"));
}

TEST(Record, WritesTheLayoutsBinaryFormatterUses) {
    auto doc = nrbf::ToDocument(MakeProgress());
    ASSERT_TRUE(doc.Ok());
    auto& root = *doc->nodes[doc->root].AsClass();
    const nrbf::ClassInfo& info = doc->InfoOf(root);
    // C# stores an automatic property in a field with this kind of name, and the serialized layout
    // holds fields, not properties.
    EXPECT_EQ(info.members.back().name, "<Gold>k__BackingField");
    const auto& stats = *doc->nodes[MemberOf(*doc, root, "stats").GetNode()].AsClass();
    const nrbf::ClassInfo& dict = doc->InfoOf(stats);
    EXPECT_EQ(dict.name,
              "System.Collections.Generic.Dictionary`2[[System.Int32, mscorlib, Version=4.0.0.0, "
              "Culture=neutral, "
              "PublicKeyToken=b77a5c561934e089],[Progress+Stats, Pigmora, Version=0.0.0.0, "
              "Culture=neutral, "
              "PublicKeyToken=null]]");
    // The fourth member is the array of pairs. Its type name is that of the pair with "[]" at the
    // end, which the next two checks test from both ends without spelling out all the arguments.
    ASSERT_EQ(dict.members.size(), 4u);
    EXPECT_EQ(dict.members[3].type.className.substr(0, 46),
              "System.Collections.Generic.KeyValuePair`2[[Sys");
    EXPECT_TRUE(dict.members[3].type.className.ends_with("]][]"));
    // Both string-keyed maps and the set share one comparer object.
    auto comparer = [&](const char* member) {
        // Returns the node index of the comparer, so equal results mean one shared object and not
        // two alike. The Int32-keyed map needs a comparer of another type and so has its own.
        const auto& c = *doc->nodes[MemberOf(*doc, root, member).GetNode()].AsClass();
        return doc->Member(c, "Comparer")->GetNode();
    };
    EXPECT_EQ(comparer("modeStats"), comparer("tutorials"));
    EXPECT_EQ(comparer("modeStats"), comparer("seen"));
    EXPECT_NE(comparer("modeStats"), comparer("stats"));
    const auto& set = *doc->nodes[MemberOf(*doc, root, "seen").GetNode()].AsClass();
    EXPECT_EQ(doc->InfoOf(set).library, nrbf::SYSTEM_CORE);
}

TEST(Record, HashSizesFollowTheDotNetGrowth) {
    // A full table grows to the first prime in .NET's list that is at least twice its size: 3
    // doubles to 6 and gives 7, 7 gives 17, 17 gives 37. A size is kept until it is exceeded, so 3
    // entries need 3 but 4 need 7, and 1000 is past 919 and needs 1931.
    const std::pair<size_t, int32_t> cases[] = {{1, 3},     {3, 3},     {4, 7},      {8, 17},
                                                {18, 37},   {38, 89},   {90, 197},   {198, 431},
                                                {300, 431}, {432, 919}, {1000, 1931}};
    for (auto [count, size] : cases) {
        EXPECT_EQ(nrbf::detail::HashSizeFor(count), size) << count;
    }
}

// WriteRecord writes records straight to bytes; the document writer, given the document the
// same records make, must agree byte for byte, and on every failure.
template <typename T>
void SameAsThroughTheDocument(const char* what, const T& record) {
    SCOPED_TRACE(what);
    auto direct = nrbf::WriteRecord(record);
    auto doc = nrbf::ToDocument(record);
    // Building the document has to succeed even for a record that cannot be written, such as one
    // with invalid UTF-8. The failure is then left to Write, whose reason is compared with that of
    // the direct path.
    ASSERT_TRUE(doc.Ok()) << doc.GetError().reason;
    auto viaDocument = nrbf::Write(*doc);
    // An ASSERT, because the branches below take the bytes or the error from both results and need
    // them to have ended the same way.
    ASSERT_EQ(direct.Ok(), viaDocument.Ok());
    if (direct.Ok()) {
        EXPECT_EQ(*direct, *viaDocument);
    } else {
        EXPECT_EQ(direct.GetError().reason, viaDocument.GetError().reason);
    }
}

// A record that can hold itself.
struct Chain {
    int32_t n = 0;
    std::shared_ptr<Chain> next;
};

}  // namespace

// A specialization must be declared in a namespace that encloses its template, so the unnamed
// namespace is closed before it and opened again after it. It also has to come before the first
// use of Chain as a record.
template <>
struct nrbf::RecordTraits<Chain> {
    static constexpr std::string_view NAME = "Chain";
    static void Describe(nrbf::Members<Chain>& m) {
        m.Add("n", &Chain::n).Add("next", &Chain::next);
    }
};

namespace {

TEST(Record, WritingStraightToBytesGivesTheDocumentWritersBytes) {
    SameAsThroughTheDocument("progress", MakeProgress());
    SameAsThroughTheDocument("new progress", MakeNewProgress());
    SameAsThroughTheDocument("levels", MakeLevels());
    SameAsThroughTheDocument("largest primitives", MakeMaxPrimitives());
    SameAsThroughTheDocument("smallest primitives", MakeMinPrimitives());
    SameAsThroughTheDocument("collections", MakeCollections());
    SameAsThroughTheDocument("reward table", MakeRewardTable());
    // Stats otherwise appears only as a map value in these tests; here it is the top object.
    SameAsThroughTheDocument("a struct as the root", Stats{Mode::SURVIVOR, 3, 2, 1.5f, 4});
    SameAsThroughTheDocument("an empty list", Groups{});

    // One shared map named twice in a row takes one id, named again later another.
    Groups shared = MakeLevels();
    shared[1].levels[0].values = shared[0].levels[0].values;
    shared[1].levels[0].defaults = shared[0].levels[0].values;
    SameAsThroughTheDocument("maps shared across levels", shared);

    // Long runs of nulls take the longer null records.
    Collections nulls;
    // 300 nulls are more than the 255 that a one-byte count can hold. The string ends that run,
    // and the two nulls after it begin another.
    nulls.names.assign(300, std::nullopt);
    nulls.names.push_back("last");
    nulls.names.insert(nulls.names.end(), 2, std::nullopt);
    SameAsThroughTheDocument("runs of nulls", nulls);

    Chain three{1, std::make_shared<Chain>(Chain{2, std::make_shared<Chain>(Chain{3, nullptr})})};
    SameAsThroughTheDocument("a record that can hold itself", three);
}

TEST(Record, WritingStraightToBytesFailsAsTheDocumentWriterDoes) {
    Primitives badText = MakeMinPrimitives();
    // 0xC3 opens a two-byte character, but 0x28 is not a continuation byte.
    badText.text = "\xC3\x28";
    SameAsThroughTheDocument("a string that is not UTF-8", badText);
    Primitives badTime = MakeMinPrimitives();
    badTime.utc = nrbf::DateTime::FromTicks(nrbf::DateTime::MAX_TICKS + 1, nrbf::DateTimeKind::UTC);
    SameAsThroughTheDocument("a DateTime past the last one", badTime);
    Primitives surrogate = MakeMinPrimitives();
    // Half of a surrogate pair. A single char16_t can hold it, but it has no UTF-8 form of its
    // own.
    surrogate.c = u'\xD800';
    SameAsThroughTheDocument("a lone surrogate", surrogate);
    Primitives badDecimal = MakeMinPrimitives();
    // An exponent is not part of the plain digits in which a Decimal is stored.
    badDecimal.dec.text = "1e5";
    SameAsThroughTheDocument("a Decimal that is no number", badDecimal);
    Progress badKey = MakeProgress();
    // Adds an entry to a valid record, so the bad text sits in a key inside a map and not in a
    // direct member.
    badKey.modeStats.emplace("\xFF", Stats{});
    SameAsThroughTheDocument("a map key that is not UTF-8", badKey);

    // Too deep to be written, and a cycle, which would nest without end.
    Chain deep;
    // Each turn moves the chain so far into a new shared object and puts a new head in front, so
    // the record ends up 301 objects deep.
    for (int i = 0; i < 300; ++i) {
        deep = Chain{i, std::make_shared<Chain>(std::move(deep))};
    }
    auto tooDeep = nrbf::WriteRecord(deep);
    ASSERT_FALSE(tooDeep.Ok());
    EXPECT_THAT(tooDeep.GetError().reason, HasSubstr("nested too deeply"));
    auto ring = std::make_shared<Chain>(Chain{1, std::make_shared<Chain>(Chain{2, nullptr})});
    // Closes the ring, 1 to 2 and back to 1. WriteRecord follows it until the depth limit stops
    // it, so the message is the same as for a chain that is merely too long.
    ring->next->next = ring;
    auto cycle = nrbf::WriteRecord(*ring);
    // Has to come before the ASSERT, which leaves the test at once on failure and would skip it.
    ring->next->next.reset();  // no leak of the ring
    ASSERT_FALSE(cycle.Ok());
    EXPECT_THAT(cycle.GetError().reason, HasSubstr("nested too deeply"));
}

// Fixes the text form: lower case hex digits in groups of 8, 4, 4, 4 and 12, with dashes and no
// braces.
TEST(Record, GuidText) {
    EXPECT_EQ(MakeLevels()[0].levels[0].blocks[0].guid.ToString(),
              "00112233-4455-6677-8899-aabbccddeeff");
}

}  // namespace
