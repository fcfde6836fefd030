// The data tool's JSON form: what dump prints builds the same file again.
#include "tools/pigmora-data/DataJson.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/nrbf/TestCases.h"

namespace {

namespace nrbf = engine::nrbf;
using pigmora::data::Json;
using testing::HasSubstr;

// Takes the whole path of the tool: bytes to document, document to JSON text, text back to a
// document, document to bytes. Callers compare the result with the input, so anything lost at one
// stage shows up as a difference. A failed write gives an empty vector, which cannot equal a
// written record.
std::vector<uint8_t> Rebuilt(const std::vector<uint8_t>& bytes, const nrbf::ReadOptions& options) {
    auto doc = nrbf::Read(bytes, options);
    EXPECT_TRUE(doc.Ok()) << doc.GetError().Describe();
    // Through text, as the tool does.
    Json json = Json::parse(pigmora::data::DumpJson(*doc).dump(1));
    auto built = pigmora::data::BuildDocument(json);
    EXPECT_TRUE(built.Ok()) << built.GetError();
    auto again = nrbf::Write(*built);
    EXPECT_TRUE(again.Ok());
    return again.Ok() ? *again : std::vector<uint8_t>{};
}

// Every primitive at its limits, the date-time kinds included, and floats JSON cannot hold.
TEST(DataJson, PrimitivesSurviveDumpAndBuildBitForBit) {
    nrbf::ReadOptions options{nrbf::AllowListFor<pigtest::Primitives>(), {}};
    for (pigtest::Primitives p : {pigtest::MakeMaxPrimitives(), pigtest::MakeMinPrimitives()}) {
        // The C++ writer supplies the reference bytes, so equality also covers class layouts and
        // object order, not just the values.
        auto bytes = nrbf::WriteRecord(p);
        ASSERT_TRUE(bytes.Ok());
        EXPECT_EQ(Rebuilt(*bytes, options), *bytes);
    }
    pigtest::Primitives odd;
    odd.f32 = std::numeric_limits<float>::infinity();
    odd.f64 = -std::numeric_limits<double>::infinity();
    // A tick is 100 ns, so 5 ticks is 500 ns past the earliest date. The date text needs all seven
    // fraction digits to keep it.
    odd.local = nrbf::DateTime::FromTicks(5, nrbf::DateTimeKind::LOCAL_AMBIGUOUS);
    odd.c = u'\x00e9';
    // Twenty-eight decimal places is the finest scale a .NET decimal has; a detour through a
    // double would not keep this text.
    odd.dec.text = "0.0000000000000000000000000001";
    auto bytes = nrbf::WriteRecord(odd);
    ASSERT_TRUE(bytes.Ok());
    EXPECT_EQ(Rebuilt(*bytes, options), *bytes);
    // NaN is unequal even to itself, so this case reads the record back and asks isnan instead of
    // comparing values.
    odd.f64 = std::numeric_limits<double>::quiet_NaN();
    auto nan = nrbf::WriteRecord(odd);
    auto back = nrbf::ReadRecord<pigtest::Primitives>(Rebuilt(*nan, options), options);
    ASSERT_TRUE(back.Ok());
    EXPECT_TRUE(std::isnan(back->f64));
}

TEST(DataJson, DatesReadAsCalendarText) {
    nrbf::Document doc;
    uint32_t info = doc.AddClassInfo(
        {"D", "L", {{"when", nrbf::TypeInfo::Primitive(nrbf::PrimitiveType::DATETIME)}}});
    // A second has 10,000,000 ticks, so the last seven digits of the count, 1234567, are the
    // fraction of the second expected in the text below.
    doc.root = doc.AddClass(info, {nrbf::Value::Of(nrbf::DateTime::FromTicks(
                                      638515717271234567, nrbf::DateTimeKind::LOCAL))});
    Json json = pigmora::data::DumpJson(doc);
    Json when = json["objects"][0]["members"][0]["value"];
    EXPECT_EQ(when["date"], "2024-05-17T19:42:07.1234567");
    EXPECT_EQ(when["kind"], "Local");
}

// Pairs a JSON document with part of the error it must give. Several cases sit just past a limit:
// 256 is one above the largest Byte, 2023 has no 30 February, and 1e39 exceeds the largest Single,
// about 3.4e38.
TEST(DataJson, BuildRefusesWhatItCannotWriteFaithfully) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"format": "other"})", "not a pigmora-data document"},
        {R"({"format": "pigmora-data 1", "root": 2, "objects": [{"id": 1, "string": "s"}]})",
         "root: names no object"},
        {R"({"format": "pigmora-data 1", "root": 1, "objects": [{"id": 1, "string": "s"}, {"id": 1, "string": "t"}]})",
         "objects[1].id: ids must be unique"},
        {R"({"format": "pigmora-data 1", "root": 1, "objects": [{"id": 1, "class": "A", "members": [
            {"name": "b", "type": "Byte", "value": 256}]}]})",
         "objects[0].members[0].value: expected an integer that fits"},
        {R"({"format": "pigmora-data 1", "root": 1, "objects": [{"id": 1, "class": "A", "members": [
            {"name": "d", "type": "DateTime", "value": {"date": "2023-02-30T00:00:00", "kind": "Utc"}}]}]})",
         "bad or missing \"date\""},
        {R"({"format": "pigmora-data 1", "root": 1, "objects": [{"id": 1, "class": "A", "members": [
            {"name": "f", "type": "Single", "value": 1e39}]}]})",
         "out of range for Single"},
        {R"({"format": "pigmora-data 1", "root": 1, "objects": [{"id": 1, "class": "A", "members": [
            {"name": "r", "type": "Object", "value": {"ref": 9}}]}]})",
         "members[0].value.ref: names no object"},
        {R"({"format": "pigmora-data 1", "root": 1, "objects": [{"id": 1, "class": "A", "members": [
            {"name": "x", "type": "Int33", "value": 1}]}]})",
         "unknown type 'Int33'"},
    };
    for (auto [text, reason] : cases) {
        // Each text is well-formed JSON, so parse succeeds and the refusal has to come from
        // BuildDocument.
        auto built = pigmora::data::BuildDocument(Json::parse(text));
        ASSERT_FALSE(built.Ok()) << text;
        // A substring match lets a case give only the telling part of the message, such as the
        // tail of the path to the bad value.
        EXPECT_THAT(built.GetError(), HasSubstr(reason));
    }
}

}  // namespace
