/*
 * Turns small in-memory documents into streams with nrbf::Write and checks either the exact bytes
 * or the reason for refusal. Most documents come from Graph, which sets up a root class first;
 * child nodes are then added to the same document, and SetValues hooks them to the root before
 * writing. Expected bytes are spelled out with StreamBuilder, and several tests also pass the
 * output through nrbf::Read to compare ids, sharing and metadata. Documents that must be refused
 * sit in one table that drives a single parameterised test.
 */
#include "engine/nrbf/Writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/nrbf/Reader.h"
#include "tests/nrbf/StreamBuilder.h"

namespace {

namespace nrbf = engine::nrbf;
using nrbf::TypeInfo;
using nrbf::Value;
using pigtest::StreamBuilder;
using testing::HasSubstr;

// Library name shared by the game classes here, so a graph rooted at "R" needs one library record.
// That record takes id 2, straight after root id 1, and the ids expected in the tests below count
// on it.
const std::string GAME = "Pigmora, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
    // The needle has to appear as one unbroken run of bytes, so a match also proves the order of
    // the fields. An empty needle would match anything.
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

nrbf::ReadOptions Options() {
    nrbf::ReadOptions o;
    for (const char* t : {"R", "E", "S", "GameState+GraphicsQualityLevel"}) {
        // Covers the classes in the graphs that are read back: "R" from Graph, "S" from Object(),
        // the enum from Enum() and "E" from the metadata test.
        o.allowList.AllowGameType(t);
    }
    return o;
}

// A root "R" whose members are `types`, holding `values`.
struct Graph {
    nrbf::Document doc;
    uint32_t rootInfo = 0;

    Graph(std::vector<nrbf::MemberInfo> members) {
        rootInfo = doc.AddClassInfo({"R", GAME, std::move(members)});
        // The root starts without values because the nodes it will hold must be added to this same
        // document first. SetValues fills it afterwards, with one value per member.
        doc.root = doc.AddClass(rootInfo, {});
    }
    void SetValues(std::vector<Value> values) { doc.SetValues(doc.root, values); }
    Value Enum(int32_t v) {
        static const nrbf::ClassInfo info{
            "GameState+GraphicsQualityLevel",
            GAME,
            {{"value__", TypeInfo::Primitive(nrbf::PrimitiveType::INT32)}}};
        // A class info index belongs to one document, so it is cached per Graph, while the static
        // layout is shared by all graphs. UINT32_MAX marks an enum class not yet added.
        if (enumInfo == UINT32_MAX) {
            enumInfo = doc.AddClassInfo(info);
        }
        // The final true makes the node a value type, which is written inline with a negative id
        // instead of through a reference.
        return Value::Node(doc.AddClass(enumInfo, {Value::Of(v)}, true));
    }
    Value Object() {
        // Two calls register "S" twice with the same layout, and give two distinct objects.
        uint32_t info = doc.AddClassInfo({"S", GAME, {}});
        return Value::Node(doc.AddClass(info, {}));
    }
    uint32_t enumInfo = UINT32_MAX;
};

TEST(Writer, BoxedEnumIsTheRecordBinaryFormatterWrites) {
    Graph g({{"q", TypeInfo::Class("GameState+GraphicsQualityLevel", GAME)}});
    // 300 does not fit in one byte: as a little-endian Int32 it is 2C 01 00 00, so a truncated
    // value would not match.
    g.SetValues({g.Enum(300)});
    auto bytes = nrbf::Write(g.doc);
    ASSERT_TRUE(bytes.Ok()) << bytes.GetError().reason;
    // id -3 (root 1, library 2), one Int32 member value__ in library 2, value 300.
    std::vector<uint8_t> expected = StreamBuilder()
                                        .U8(5)
                                        .I32(-3)
                                        .Str("GameState+GraphicsQualityLevel")
                                        .I32(1)
                                        .Str("value__")
                                        .U8(0)
                                        .U8(8)
                                        .I32(2)
                                        .I32(300)
                                        .bytes;
    EXPECT_TRUE(Contains(*bytes, expected));
    // The header is 17 bytes: one record type byte and four Int32 fields.
    EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->begin() + 17),
              StreamBuilder().Header().bytes);
    EXPECT_EQ(bytes->back(), 11);
}

// Ids as in a progress file: references numbered when first met, value types inline with the
// negated next number, strings numbered where written, and referenced objects written in order.
TEST(Writer, NumbersObjectsInBinaryFormatterOrder) {
    Graph g({{"a", TypeInfo::Class("S", GAME)},
             {"b", TypeInfo::Class("S", GAME)},
             {"q", TypeInfo::Class("GameState+GraphicsQualityLevel", GAME)},
             {"s", TypeInfo::String()},
             {"t", TypeInfo::String()},
             {"a2", TypeInfo::Class("S", GAME)}});
    Value a = g.Object();
    Value s = Value::Node(g.doc.AddString("once"));
    g.SetValues({a, g.Object(), g.Enum(1), s, s, a});
    auto bytes = nrbf::Write(g.doc);
    ASSERT_TRUE(bytes.Ok()) << bytes.GetError().reason;
    auto back = nrbf::Read(*bytes, Options());
    ASSERT_TRUE(back.Ok()) << back.GetError().Describe();
    auto root = back->ValuesOf(*back->nodes[back->root].AsClass());
    auto id = [&](size_t i) { return back->nodes[root[i].GetNode()].streamId; };
    // Root is 1 and the library 2, so a gets 3 and b gets 4. The enum uses up 5 and carries it
    // negated, which leaves 6 for the string. Members t and a2 repeat earlier nodes and take no
    // new number.
    EXPECT_EQ(id(0), 3);
    EXPECT_EQ(id(1), 4);
    EXPECT_EQ(id(2), -5);
    EXPECT_EQ(id(3), 6);
    EXPECT_EQ(root[3], root[4]) << "one string object";
    EXPECT_EQ(root[0], root[5]) << "one shared object";
    const std::string once = "once";
    // The inner search finds the first copy; the outer one starts a byte later and must reach the
    // end without finding another.
    EXPECT_EQ(std::search(std::search(bytes->begin(), bytes->end(), once.begin(), once.end()) + 1,
                          bytes->end(), once.begin(), once.end()),
              bytes->end())
        << "the string is written once";
    // Objects follow the root in the order they were referenced.
    EXPECT_LT(back->nodes[root[0].GetNode()].offset, back->nodes[root[1].GetNode()].offset);
}

TEST(Writer, RunsOfNullsUseTheShortestRecord) {
    struct Run {
        size_t count;
        std::vector<uint8_t> record;
    };
    // Record 10 is a single null, 13 has a one-byte count and 14 an Int32 count. 255 is the last
    // count that fits record 13; 256 becomes 0, 1, 0, 0 in little-endian order.
    for (const Run& r :
         {Run{1, {10}}, Run{2, {13, 2}}, Run{255, {13, 255}}, Run{256, {14, 0, 1, 0, 0}}}) {
        nrbf::Document doc;
        nrbf::ArrayObject a;
        a.kind = nrbf::ArrayKind::SINGLE_STRING;
        a.itemType = TypeInfo::String();
        a.elements.assign(r.count, Value());
        // A string after the nulls closes the run, and makes the array length count + 1.
        a.elements.push_back(Value::Node(doc.AddString("x")));
        doc.root = doc.AddArray(std::move(a));
        auto bytes = nrbf::Write(doc);
        ASSERT_TRUE(bytes.Ok());
        std::vector<uint8_t> expected =
            StreamBuilder().U8(17).I32(1).I32(static_cast<int32_t>(r.count + 1)).bytes;
        // The null record must come directly after the array's length, so a run split into several
        // records would not match.
        expected.insert(expected.end(), r.record.begin(), r.record.end());
        EXPECT_TRUE(Contains(*bytes, expected)) << r.count;
        auto back = nrbf::Read(*bytes, Options());
        ASSERT_TRUE(back.Ok());
        EXPECT_EQ(back->nodes[back->root].AsArray()->elements.size(), r.count + 1);
    }
}

// Metadata is reused by type name while the layout matches the first record of that name.
TEST(Writer, ReusesClassMetadataOnlyForTheSameLayout) {
    Graph g({{"a", TypeInfo::Object()}, {"b", TypeInfo::Object()}, {"c", TypeInfo::Object()}});
    uint32_t three =
        g.doc.AddClassInfo({"E", GAME, {{"x", TypeInfo::Primitive(nrbf::PrimitiveType::INT32)}}});
    uint32_t other =
        g.doc.AddClassInfo({"E", GAME, {{"y", TypeInfo::Primitive(nrbf::PrimitiveType::INT32)}}});
    // Same name and layout as the first "E" but registered separately, so reuse has to rest on
    // comparing the two, not on the caller passing the same index.
    uint32_t again =
        g.doc.AddClassInfo({"E", GAME, {{"x", TypeInfo::Primitive(nrbf::PrimitiveType::INT32)}}});
    // With root 1 and library 2, these objects get ids 3, 4 and 5 in this order. The one with
    // member y cannot borrow the metadata of object 3.
    g.SetValues({Value::Node(g.doc.AddClass(three, {Value::Of(int32_t{1})})),
                 Value::Node(g.doc.AddClass(other, {Value::Of(int32_t{2})})),
                 Value::Node(g.doc.AddClass(again, {Value::Of(int32_t{3})}))});
    auto bytes = nrbf::Write(g.doc);
    ASSERT_TRUE(bytes.Ok());
    auto back = nrbf::Read(*bytes, Options());
    ASSERT_TRUE(back.Ok()) << back.GetError().Describe();
    auto root = back->ValuesOf(*back->nodes[back->root].AsClass());
    auto info = [&](size_t i) { return back->nodes[root[i].GetNode()].AsClass()->classInfo; };
    EXPECT_NE(info(0), info(1));
    EXPECT_EQ(info(0), info(2)) << "third object refers to the first record's metadata";
    // ClassWithId of object 5 with metadata 3.
    EXPECT_TRUE(Contains(*bytes, StreamBuilder().U8(1).I32(5).I32(3).I32(3).bytes));
}

struct BadDoc {
    const char* name;
    // A function rather than a finished document, so each one is built inside the test that uses
    // it.
    std::function<nrbf::Document()> make;
    // Matched as a substring, so the writer's message may say more around it.
    const char* reason;
};

class WriterRefuses : public testing::TestWithParam<BadDoc> {};

TEST_P(WriterRefuses, InvalidDocuments) {
    auto bytes = nrbf::Write(GetParam().make());
    ASSERT_FALSE(bytes.Ok());
    EXPECT_THAT(bytes.GetError().reason, HasSubstr(GetParam().reason));
}

const BadDoc BAD_DOCS[] = {
    {"NoRoot", [] { return nrbf::Document{}; }, "root"},
    {"ValueCount",
     [] {
         // SetValues is left out on purpose: the root keeps 0 values for its 1 member.
         Graph g({{"a", TypeInfo::Primitive(nrbf::PrimitiveType::INT32)}});
         // The document is a member of a local, so a plain return would copy it.
         return std::move(g.doc);
     },
     "0 values for 1 members"},
    {"PrimitiveMismatch",
     [] {
         Graph g({{"a", TypeInfo::Primitive(nrbf::PrimitiveType::INT32)}});
         // The value 1 would fit an Int32, but the slot's type must match exactly; nothing is
         // narrowed.
         g.SetValues({Value::Of(int64_t{1})});
         return std::move(g.doc);
     },
     "Int32 slot holds something else"},
    {"ObjectInStringSlot",
     [] {
         Graph g({{"a", TypeInfo::String()}});
         g.SetValues({g.Object()});
         return std::move(g.doc);
     },
     "string slot holds a non-string"},
    {"ValueTypeHoldingItself",
     [] {
         Graph g({{"a", TypeInfo::Object()}});
         uint32_t info = g.doc.AddClassInfo({"E", GAME, {{"self", TypeInfo::Object()}}});
         // The node must exist before it can hold itself, hence the empty start. Being a value
         // type matters too: it is written inline, so the nesting has no end, whereas a reference
         // object could be written as a reference to its id.
         nrbf::NodeId n = g.doc.AddClass(info, {}, true);
         g.doc.SetValues(n, std::vector<Value>{Value::Node(n)});
         g.SetValues({Value::Node(n)});
         return std::move(g.doc);
     },
     "nested deeper than"},
    {"InvalidUtf8",
     [] {
         Graph g({{"a", TypeInfo::String()}});
         // The byte FF cannot occur anywhere in UTF-8.
         g.SetValues({Value::Node(g.doc.AddString("\xFF"))});
         return std::move(g.doc);
     },
     "not valid UTF-8"},
    // The names in type information: a member's, and an array's item type.
    {"InvalidUtf8MemberType",
     [] {
         Graph g({{"a", TypeInfo::Class("Bad\xC0", GAME)}});
         // A null value keeps the type name as the only fault.
         g.SetValues({Value()});
         return std::move(g.doc);
     },
     "not valid UTF-8"},
    {"InvalidUtf8ItemType",
     [] {
         nrbf::Document doc;
         nrbf::ArrayObject a;
         // ED A0 80 has the shape of a three-byte sequence but encodes the surrogate U+D800, which
         // UTF-8 forbids.
         a.itemType = TypeInfo::SystemClass("Bad\xED\xA0\x80");
         a.lengths = {1};
         a.elements.resize(1);
         doc.root = doc.AddArray(std::move(a));
         return doc;
     },
     "not valid UTF-8"},
    {"DanglingNode",
     [] {
         Graph g({{"a", TypeInfo::Object()}});
         // The document holds just the root node, so index 999 is far out of range.
         g.SetValues({Value::Node(999)});
         return std::move(g.doc);
     },
     "points at no node"},
    {"ArrayShape",
     [] {
         nrbf::Document doc;
         nrbf::ArrayObject a;
         a.itemType = TypeInfo::Object();
         a.lengths = {3};
         // Two elements against a declared length of 3.
         a.elements.resize(2);
         doc.root = doc.AddArray(std::move(a));
         return doc;
     },
     "do not match its element count"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WriterRefuses, testing::ValuesIn(BAD_DOCS),
                         [](const testing::TestParamInfo<BadDoc>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and free of spaces and punctuation.
                             return info.param.name;
                         });

}  // namespace
