/*
 * Feeds byte streams to nrbf::Read and nrbf::ReadInto and checks the document or the error that
 * comes back, with a last test on parsing type names. Bad streams are put together record by
 * record with StreamBuilder, or made by cutting or altering a file from WriteRecord. The table
 * cases and the truncated files must fail with an offset inside the input. Good streams are
 * checked through the Document: members and array elements are Values holding either a primitive
 * or an index into doc.nodes, so the checks go from the root to its values and then to the nodes
 * they name.
 */
#include "engine/nrbf/Reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/nrbf/Record.h"
#include "engine/nrbf/Writer.h"
#include "tests/nrbf/StreamBuilder.h"
#include "tests/nrbf/TestCases.h"

namespace {

namespace nrbf = engine::nrbf;
using pigtest::StreamBuilder;
using testing::HasSubstr;

constexpr std::string_view GAME = "Pigmora, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Adds just the game types "A" and "B" to a new allow list and leaves the limits at their
// defaults. Cases about a refused type use another name, such as "Evil"; cases about something
// else keep to these two, so the allow list is not what stops them.
nrbf::ReadOptions Options() {
    nrbf::ReadOptions o;
    o.allowList.AllowGameType("A").AllowGameType("B");
    return o;
}

// Root "A" with one Object member whose value record is appended by `value`.
std::vector<uint8_t> WithValue(const std::function<void(StreamBuilder&)>& value) {
    // The root takes id 1 and the library id 2, so a member that refers to 2 names a library and
    // one that refers to 7 names nothing. What `value` appends is the only part that varies.
    StreamBuilder s;
    s.Header().Library(2, GAME).ObjectClass(1, "A", 2);
    value(s);
    s.End();
    return s.bytes;
}

// A chain of `n` objects, each holding a reference to the next, the last null.
std::vector<uint8_t> Chain(int n, bool inlineRecords) {
    StreamBuilder s;
    // Far above the object ids 1 to n, so the library id cannot clash with one of them.
    s.Header().Library(1000000, GAME);
    for (int i = 1; i <= n; ++i) {
        // Object 1 carries the full layout in both forms. Inline, a later object is written as the
        // member value of the one before it and borrows the layout of object 1, so Chain(3, true)
        // is record 1 holding 2 holding 3. Otherwise every object is a top-level record with its
        // own layout.
        if (i == 1 || !inlineRecords) {
            s.ObjectClass(i, "A", 1000000);
        } else {
            s.U8(1).I32(i).I32(1);  // ClassWithId, inline
        }
        if (i == n) {
            s.U8(10);
        } else if (!inlineRecords) {
            // Refers forward to an object that has not been read yet. The records stay flat and
            // only the graph they form is deep, so this form reaches the graph limit without
            // touching the nesting limit. Inline chains write nothing here, since the next turn of
            // the loop supplies the value.
            s.Ref(i + 1);
        }
    }
    return s.End().bytes;
}

// `bytes` is a function, so a stream is built when its test runs and not while the table is
// initialized. `reason` needs to be only a part of the message, long enough to tell this failure
// from the others.
struct BadCase {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    const char* reason;
};

class HostileInput : public testing::TestWithParam<BadCase> {};

// An offset equal to the size is accepted, because a stream that stops too early fails at its very
// end; for the empty input 0 is the only offset that passes.
TEST_P(HostileInput, IsAnErrorWithOffsetAndReason) {
    std::vector<uint8_t> bytes = GetParam().bytes();
    auto doc = nrbf::Read(bytes, Options());
    ASSERT_FALSE(doc.Ok());
    EXPECT_THAT(doc.GetError().reason, HasSubstr(GetParam().reason));
    EXPECT_LE(doc.GetError().offset, bytes.size());
}

// Gives the table's lambda a return type, which a bare brace list in a return statement could not
// supply.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) {
    return b;
}

// Numbers passed to U8 at the start of a record are its type: 1 a class reusing an earlier layout,
// 4 a system class, 5 a class with a library, 6 a string, 7 a general array, 8 a boxed primitive,
// 13 and 14 runs of nulls, 15 to 17 arrays of primitives, objects and strings. A stream without
// End() has no closing record (type 11), so its fault has to be found before the reader misses
// that record; NoMessageEnd tests the missing record itself.
const BadCase BAD_CASES[] = {
    {"Empty", [] { return Bytes({}); }, "truncated header"},
    {"NoHeader", [] { return StreamBuilder().U8(5).I32(1).bytes; }, "does not start with a header"},
    {"Version", [] { return StreamBuilder().U8(0).I32(1).I32(-1).I32(2).I32(0).End().bytes; },
     "unsupported format version 2.0"},
    {"UnknownRecord", [] { return StreamBuilder().Header().U8(99).bytes; },
     "unexpected record type 99"},
    {"MethodCall", [] { return StreamBuilder().Header().U8(21).bytes; },
     "unexpected record type 21"},
    {"StringBeyondEnd", [] { return StreamBuilder().Header().U8(6).I32(1).U8(50).U8('a').bytes; },
     "beyond the end of the input"},
    {"OverlongUtf8",
     [] { return StreamBuilder().Header().U8(6).I32(1).Str("\xC0\x80").End().bytes; },
     "invalid UTF-8"},
    {"SurrogateUtf8",
     [] { return StreamBuilder().Header().U8(6).I32(1).Str("\xED\xA0\x80").End().bytes; },
     "invalid UTF-8"},
    {"LengthOfSixBytes",
     [] {
         // A length is stored seven bits to a byte, the top bit meaning that another byte follows.
         // The four 0xFF bytes give 28 bits and 0x7F would add seven more, which is past what a
         // 32-bit length can hold.
         return StreamBuilder()
             .Header()
             .U8(6)
             .I32(1)
             .U8(0xFF)
             .U8(0xFF)
             .U8(0xFF)
             .U8(0xFF)
             .U8(0x7F)
             .bytes;
     },
     "bad length"},
    {"NegativeMemberCount",
     [] { return StreamBuilder().Header().Library(2, GAME).U8(5).I32(1).Str("A").I32(-1).bytes; },
     "negative member count"},
    {"HugeMemberCount",
     [] {
         // No member names follow, so the count has to be compared with the bytes left before it
         // is used to reserve or loop.
         return StreamBuilder().Header().Library(2, GAME).U8(5).I32(1).Str("A").I32(1 << 30).bytes;
     },
     "member count beyond the end"},
    {"TooManyMembers",
     [] {
         // All 5000 names are really there, each taking at least its length byte. The count
         // therefore passes the check against the input's size, and the limit of 4096 is what
         // refuses it.
         StreamBuilder s;
         s.Header().Library(2, GAME).U8(5).I32(1).Str("A").I32(5000);
         for (int i = 0; i < 5000; ++i) {
             s.Str("");
         }
         return s.bytes;
     },
     "more than 4096 members"},
    {"UndefinedLibrary",
     [] { return StreamBuilder().Header().IntClass(1, "A", {"x"}, 9).I32(0).End().bytes; },
     "library id 9 is not defined"},
    {"LibraryTwice",
     [] { return StreamBuilder().Header().Library(2, GAME).Library(2, GAME).bytes; },
     "library id 2 defined twice"},
    {"ObjectIdTwice",
     [] {
         // The second record reuses id 1 for itself and also names 1 as the source of its layout.
         // That layout exists, so the object's own id is the only fault.
         return StreamBuilder()
             .Header()
             .Library(2, GAME)
             .IntClass(1, "A", {"x"}, 2)
             .I32(0)
             .U8(1)
             .I32(1)
             .I32(1)
             .I32(0)
             .End()
             .bytes;
     },
     "object id 1 defined twice"},
    {"ObjectIdZero", [] { return StreamBuilder().Header().U8(6).I32(0).Str("s").End().bytes; },
     "object id 0"},
    {"DanglingReference", [] { return WithValue([](StreamBuilder& s) { s.Ref(7); }); },
     "reference to undefined object 7"},
    {"ReferenceToLibrary", [] { return WithValue([](StreamBuilder& s) { s.Ref(2); }); },
     "reference to undefined object 2"},
    {"MissingRoot", [] { return StreamBuilder().Header(5).U8(6).I32(1).Str("s").End().bytes; },
     "root id 5 names no object"},
    {"Cycle",
     [] {
         // Both records are well formed and both references resolve, the first forward to 2 and
         // the second back to 1. The fault lies in the graph as a whole and not in a single
         // record.
         return StreamBuilder()
             .Header()
             .Library(9, GAME)
             .ObjectClass(1, "A", 9)
             .Ref(2)
             .ObjectClass(2, "A", 9)
             .Ref(1)
             .End()
             .bytes;
     },
     "reference cycle"},
    {"NestingTooDeep", [] { return Chain(202, true); }, "nesting deeper than 200"},
    {"GraphTooDeep", [] { return Chain(250, false); }, "object graph deeper than 200"},
    {"TypeNotAllowed",
     [] {
         return StreamBuilder()
             .Header()
             .Library(2, GAME)
             .IntClass(1, "Evil", {"x"}, 2)
             .I32(0)
             .End()
             .bytes;
     },
     "type 'Evil' is not allowed"},
    {"SystemTypeNotAllowed",
     [] {
         // Type 4 records carry no library id. A name from the System namespace still has to be on
         // the allow list.
         return StreamBuilder().Header().U8(4).I32(1).Str("System.IO.FileInfo").I32(0).End().bytes;
     },
     "type 'System.IO.FileInfo' is not allowed"},
    {"GenericArgumentNotAllowed",
     [] {
         // The reason names 'Evil' and not the list around it, so the arguments of a generic type
         // are checked as well as its outer name.
         return StreamBuilder()
             .Header()
             .U8(4)
             .I32(1)
             .Str("System.Collections.Generic.List`1[[Evil, X]]")
             .I32(0)
             .End()
             .bytes;
     },
     "type 'Evil' is not allowed"},
    {"MalformedTypeName",
     [] {
         return StreamBuilder()
             .Header()
             .U8(4)
             .I32(1)
             .Str("System.Collections.Generic.List`1[[")
             .I32(0)
             .End()
             .bytes;
     },
     "malformed type name"},
    {"TwoGameLibraries",
     [] {
         // Both libraries are defined and both types are allowed. B stands inline as the member of
         // A, and the fault is that A came from library 2 while B comes from library 3.
         return StreamBuilder()
             .Header()
             .Library(2, GAME)
             .Library(3, "Other")
             .ObjectClass(1, "A", 2)
             .IntClass(4, "B", {"x"}, 3)
             .I32(0)
             .End()
             .bytes;
     },
     "game types from two libraries"},
    {"UndefinedMetadata", [] { return StreamBuilder().Header().U8(1).I32(1).I32(3).End().bytes; },
     "metadata id 3 is not defined"},
    {"NullRunInMember", [] { return WithValue([](StreamBuilder& s) { s.U8(13).U8(2); }); },
     "a run of nulls in a member"},
    {"EmptyNullRun",
     [] { return StreamBuilder().Header().U8(16).I32(1).I32(2).U8(13).U8(0).End().bytes; },
     "empty run of nulls"},
    {"NullRunBeyondArray",
     [] { return StreamBuilder().Header().U8(16).I32(1).I32(2).U8(13).U8(3).End().bytes; },
     "run of nulls beyond the end of the array"},
    {"MessageEndInMember", [] { return WithValue([](StreamBuilder& s) { s.End(); }); },
     "unexpected record type 11"},
    {"BooleanTwo",
     [] { return StreamBuilder().Header().U8(15).I32(1).I32(1).U8(1).U8(2).End().bytes; },
     "neither 0 nor 1"},
    {"DateTimeTooLate",
     [] {
         // One tick more than the last DateTime, 9999-12-31 23:59:59.9999999, so this pins the
         // upper bound exactly.
         return StreamBuilder()
             .Header()
             .U8(15)
             .I32(1)
             .I32(1)
             .U8(13)
             .I64(3155378976000000000)
             .End()
             .bytes;
     },
     "DateTime ticks out of range"},
    {"PrimitiveArrayBeyondInput",
     [] { return StreamBuilder().Header().U8(15).I32(1).I32(1 << 28).U8(8).bytes; },
     "array length beyond the end of the input"},
    {"ObjectArrayOverElementLimit",
     [] {
         // A single run of nulls fills the whole array, so a few bytes of valid input ask for 1 <<
         // 30 elements. The bytes left cannot bound such an array, which is why elements have a
         // limit of their own.
         return StreamBuilder().Header().U8(16).I32(1).I32(1 << 30).U8(14).I32(1 << 30).End().bytes;
     },
     "array elements"},
    {"RectangularOverflow",
     [] {
         // Three lengths of 2^20 multiply to 2^60. In 32 bits that product wraps to 0 and would
         // look like an empty array, so the size must be checked without wrapping.
         return StreamBuilder()
             .Header()
             .U8(7)
             .I32(1)
             .U8(2)
             .I32(3)
             .I32(1 << 20)
             .I32(1 << 20)
             .I32(1 << 20)
             .U8(2)
             .bytes;
     },
     "larger than the element limit"},
    {"BoxedPrimitiveInClassMember",
     [] {
         // The member is declared with binary type 3, a system class named System.Guid, but its
         // value is a type 8 record holding an Int32. The declared type and the record disagree.
         return StreamBuilder()
             .Header()
             .Library(2, GAME)
             .U8(5)
             .I32(1)
             .Str("A")
             .I32(1)
             .Str("m")
             .U8(3)
             .Str("System.Guid")
             .I32(2)
             .U8(8)
             .U8(8)
             .I32(1)
             .End()
             .bytes;
     },
     "boxed primitive"},
    {"ClassInStringSlot",
     [] {
         // Type 17 is an array of strings. Its one slot is given a class record, which would be
         // acceptable in an array of objects.
         return StreamBuilder()
             .Header()
             .U8(17)
             .I32(1)
             .I32(1)
             .U8(4)
             .I32(2)
             .Str("System.Guid")
             .I32(0)
             .End()
             .bytes;
     },
     "non-string record in a string slot"},
    {"PrimitiveTypeFour",
     [] { return StreamBuilder().Header().U8(15).I32(1).I32(0).U8(4).End().bytes; },
     "unknown primitive type 4"},
    {"BinaryTypeNine",
     [] {
         return StreamBuilder()
             .Header()
             .Library(2, GAME)
             .U8(5)
             .I32(1)
             .Str("A")
             .I32(1)
             .Str("m")
             .U8(9)
             .bytes;
     },
     "unknown binary type 9"},
    {"MemberDeclaredTwice",
     [] {
         return StreamBuilder()
             .Header()
             .Library(2, GAME)
             .IntClass(1, "A", {"x", "x"}, 2)
             .I32(0)
             .I32(0)
             .End()
             .bytes;
     },
     "member 'x' declared twice"},
    {"ReferenceToValueType",
     [] {
         // The reference is met before the object it names, so whether -3 is a value type is known
         // only once the later record has been read.
         return StreamBuilder()
             .Header()
             .Library(2, GAME)
             .ObjectClass(1, "A", 2)
             .Ref(-3)
             .IntClass(-3, "B", {"value__"}, 2)
             .I32(1)
             .End()
             .bytes;
     },
     "reference to value type object -3"},
    {"NoMessageEnd", [] { return StreamBuilder().Header().U8(6).I32(1).Str("s").bytes; },
     "truncated record"},
};

// The case name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, testing::ValuesIn(BAD_CASES),
                         [](const testing::TestParamInfo<BadCase>& info) {
                             return info.param.name;
                         });

std::vector<uint8_t> ValidFile() {
    auto bytes = nrbf::WriteRecord(pigtest::MakeProgress());
    EXPECT_TRUE(bytes.Ok());
    return *bytes;
}

TEST(Reader, EveryTruncationOfAValidFileIsAnError) {
    std::vector<uint8_t> bytes = ValidFile();
    nrbf::ReadOptions options{nrbf::AllowListFor<pigtest::Progress>(), {}};
    // The whole file has to read first; otherwise each prefix could fail for a reason that has
    // nothing to do with its length.
    ASSERT_TRUE(nrbf::Read(bytes, options).Ok());
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto doc = nrbf::Read(std::span(bytes.data(), n), options);
        ASSERT_FALSE(doc.Ok()) << "prefix of " << n << " bytes read";
        EXPECT_LE(doc.GetError().offset, n);
    }
}

// Single-byte damage anywhere gives a document or an error; the sanitizer builds catch the rest.
TEST(Reader, DamagedBytesNeverCrash) {
    std::vector<uint8_t> bytes = ValidFile();
    nrbf::ReadOptions options{nrbf::AllowListFor<pigtest::Progress>(), {}};
    size_t failures = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // 0x01 changes the lowest bit, 0x80 the top bit and 0xFF all of them, so a byte 0x05
        // becomes 0x04, 0x85 and 0xFA. This gives off-by-one values, flipped signs or length
        // continuation bits, and wholly different values.
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> damaged = bytes;
            damaged[i] ^= flip;
            auto doc = nrbf::Read(damaged, options);
            failures += doc.Ok() ? 0 : 1;
        }
    }
    // Some damage still makes a valid document, for instance a changed number, so not every read
    // can be expected to fail. There are three reads per byte, and more than a third of them must
    // be errors.
    EXPECT_GT(failures, bytes.size());
}

TEST(Reader, LimitsOnSizeAndRecordsAreErrors) {
    std::vector<uint8_t> bytes = ValidFile();
    nrbf::ReadOptions options{nrbf::AllowListFor<pigtest::Progress>(), {}};
    // One byte below the actual size is the smallest step over the limit.
    options.limits.maxBytes = bytes.size() - 1;
    EXPECT_THAT(nrbf::Read(bytes, options).GetError().reason, HasSubstr("input larger than"));
    // Puts the byte limit back to its default, so that the next error can come only from the
    // record count.
    options.limits = {};
    options.limits.maxRecords = 10;
    EXPECT_THAT(nrbf::Read(bytes, options).GetError().reason, HasSubstr("more than 10 records"));
}

// Record kinds that BinaryFormatter writes only for other types, all in one stream.
TEST(Reader, ReadsTheRarerRecordKinds) {
    StreamBuilder s;
    s.Header().Library(2, GAME);
    // Root: ClassWithMembers (no types): members are records.
    s.U8(3).I32(1).Str("A").I32(4).Str("boxed").Str("nulls").Str("grid").Str("same").I32(2);
    s.U8(8).U8(9).I64(-5);  // MemberPrimitiveTyped Int64
    // Values follow the order of the names: "nulls" is object 10, "grid" object 11 and "same"
    // object 10 again. Both objects come later in the stream, so these references are resolved
    // afterwards.
    s.Ref(10);
    s.Ref(11);
    s.Ref(10);
    // ArraySingleObject with a boxed value, a run of 300 nulls and a string.
    s.U8(16).I32(10).I32(302).U8(8).U8(8).I32(7).U8(14).I32(300).U8(6).I32(12).Str("z");
    // A 2x3 rectangular BinaryArray of Int16 with lower bounds.
    s.U8(7).I32(11).U8(5).I32(2).I32(2).I32(3).I32(1).I32(-1).U8(0).U8(7);
    // Two rows of three make six elements, written row by row, so the last one, elements[5], holds
    // 5.
    for (int16_t v = 0; v < 6; ++v) {
        s.Raw(&v, 2);
    }
    s.End().U8(0xEE);  // bytes after the end are ignored
    auto doc = nrbf::Read(s.bytes, Options());
    ASSERT_TRUE(doc.Ok()) << doc.GetError().Describe();
    auto root = doc->ValuesOf(*doc->nodes[doc->root].AsClass());
    EXPECT_EQ(root[0].Get<int64_t>(), -5);
    // A Value that names an object compares by node index, so equality here means one node and not
    // two equal copies.
    EXPECT_EQ(root[1], root[3]) << "shared object read twice";
    const nrbf::ArrayObject& objects = *doc->nodes[root[1].GetNode()].AsArray();
    // One boxed value, 300 nulls and one string: index 0 is the 7, indexes 1 to 300 are null and
    // index 301 is the "z".
    ASSERT_EQ(objects.elements.size(), 302u);
    EXPECT_EQ(objects.elements[0].Get<int32_t>(), 7);
    EXPECT_TRUE(objects.elements[301 - 1].IsNull());
    EXPECT_EQ(doc->nodes[objects.elements[301].GetNode()].AsString()->text, "z");
    const nrbf::ArrayObject& grid = *doc->nodes[root[2].GetNode()].AsArray();
    EXPECT_EQ(grid.arrayType, nrbf::BinaryArrayType::RECTANGULAR_OFFSET);
    EXPECT_EQ(grid.lengths, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(grid.lowerBounds, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(grid.elements[5].Get<int16_t>(), 5);
}

// A document read into again reuses the memory of what it held (its arrays among them): what
// it holds then must be what a new document reading the same bytes holds.
TEST(Reader, ADocumentReadIntoAgainHoldsWhatANewOneWould) {
    // One allow list covers all the files, as the same options serve each turn of the loop.
    nrbf::ReadOptions options{
        nrbf::AllowListFor<pigtest::Groups, pigtest::Collections, pigtest::Progress>(), {}};
    auto bytesOf = [](const auto& record) {
        auto bytes = nrbf::WriteRecord(record);
        EXPECT_TRUE(bytes.Ok());
        return bytes.Ok() ? *bytes : std::vector<uint8_t>{};
    };
    // The levels come first and last, so the document has to return to contents it held before,
    // after two files of other shapes.
    const std::vector<uint8_t> files[] = {
        bytesOf(pigtest::MakeLevels()), bytesOf(pigtest::MakeCollections()),
        bytesOf(pigtest::MakeProgress()), bytesOf(pigtest::MakeLevels())};
    nrbf::Document reused;
    for (const auto& file : files) {
        ASSERT_TRUE(nrbf::ReadInto(file, options, reused).Ok());
        auto fresh = nrbf::Read(file, options);
        ASSERT_TRUE(fresh.Ok());
        auto again = nrbf::Write(reused);
        ASSERT_TRUE(again.Ok()) << again.GetError().reason;
        // Comparing written bytes covers the whole document at once. The next check is stricter
        // still: writing must give back the very file that was read.
        EXPECT_EQ(*again, *nrbf::Write(*fresh));
        EXPECT_EQ(*again, file);
    }
}

TEST(Reader, LibraryMayStandBetweenAnArrayHeaderAndItsFirstElement) {
    StreamBuilder s;
    // The library record cannot wait until the array is complete, because the class in the first
    // element already refers to it. It must be taken in without being counted as an element.
    s.Header().U8(7).I32(1).U8(0).I32(1).I32(1).U8(2);  // BinaryArray of Object, length 1
    s.Library(2, GAME).IntClass(-3, "B", {"value__"}, 2).I32(4).End();
    auto doc = nrbf::Read(s.bytes, Options());
    ASSERT_TRUE(doc.Ok()) << doc.GetError().Describe();
    const nrbf::Value& e = doc->nodes[doc->root].AsArray()->elements[0];
    const nrbf::ClassObject& boxed = *doc->nodes[e.GetNode()].AsClass();
    EXPECT_TRUE(boxed.valueType);
    EXPECT_EQ(doc->InfoOf(boxed).library, GAME);
    EXPECT_EQ(doc->ValuesOf(boxed)[0].Get<int32_t>(), 4);
}

TEST(TypeNames, ParsesNestedGenericsAndArrays) {
    // The outer name has two arguments, the second generic itself, and a closing [] that makes the
    // whole an array. An argument's library is everything after its type name, version included.
    auto t = nrbf::ParseTypeName(
        "System.Collections.Generic.Dictionary`2[[RewardData+RewardGroup, P, Version=0.0.0.0],"
        "[System.Collections.Generic.List`1[[DailyReward, P]], mscorlib, Version=4.0.0.0]][]");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->name, "System.Collections.Generic.Dictionary`2");
    EXPECT_EQ(t->arrayRanks, 1);
    ASSERT_EQ(t->arguments.size(), 2u);
    EXPECT_EQ(t->arguments[0].type.name, "RewardData+RewardGroup");
    EXPECT_EQ(t->arguments[0].library, "P, Version=0.0.0.0");
    EXPECT_EQ(t->arguments[1].type.arguments[0].type.name, "DailyReward");
    // In order: an empty name, an argument without a library, a missing bracket, a stray bracket,
    // text after the arguments, and brackets holding neither arguments nor an array rank.
    for (const char* bad : {"", "A[[B]]", "A[[B, L]", "A]", "A[[B, L]]x", "A[x]"}) {
        EXPECT_FALSE(nrbf::ParseTypeName(bad).has_value()) << bad;
    }
    // Each turn wraps the name as the argument of another generic, so 40 turns nest 40 deep. The
    // syntax is correct and the depth alone must be refused, which bounds a recursive parse.
    std::string deep = "A";
    for (int i = 0; i < 40; ++i) {
        deep = "G`1[[" + deep + ", L]]";
    }
    EXPECT_FALSE(nrbf::ParseTypeName(deep).has_value());
}

}  // namespace
