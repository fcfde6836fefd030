/*
 * Converts a record document, a graph of class, array and string nodes, to a JSON tree and back.
 * Dumper walks the graph from the root, lists shared objects under ids and writes strings and
 * value types in the slots that hold them. Builder makes one empty node per listed object first
 * and fills them in a second pass, so ids can be resolved in any order. Both directions use the
 * same name tables and the same date arithmetic, so a change to one side has to be matched on the
 * other. Builder stops at its first error and returns it with the path of the JSON element at
 * fault.
 */
#include "tools/pigmora-data/DataJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "engine/nrbf/Records.h"

namespace pigmora::data {

namespace nrbf = engine::nrbf;
using nrbf::BinaryType;
using nrbf::PrimitiveType;
using nrbf::Value;

namespace {

// Bounds the recursion between SlotValue and ClassBody. A listed object can hold 200 levels of
// inline records, and the next level is an error rather than a stack overflow.
constexpr int MAX_INLINE_DEPTH = 200;
// A tick is 100 ns: 86400 seconds times 10000000.
constexpr int64_t TICKS_PER_DAY = 864000000000;
constexpr int64_t DAYS_TO_1970 = 719162;  // from 0001-01-01

// The index is the DateTimeKind value. Dumper indexes this table and PrimitiveValue searches it
// and casts the index back, so the order must follow the enum.
const char* KIND_NAMES[] = {"Unspecified", "Utc", "Local", "LocalAmbiguous"};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March here, which puts the leap day at the very end of a year.
    // January and February belong to the year before.
    y -= m <= 2;
    // C++ division rounds towards zero, so a negative year is shifted by 399 first to round down.
    // Each era of 400 years has 146097 days.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // Gives the day in the year from 1 March = 0 without a month table. 1 January is month 10, so
    // (153 * 10 + 2) / 5 + 1 - 1 = 306.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 the era is 4 and
    // doe is 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. For doe = 135080 that is (135080 - 92 + 3 -
    // 0) / 365 = 369, the year 1969 within era 4.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Months 0 to 9 are March to December. Months 10 and 11 are January and February, for which
    // the next line adds back the year that counting from March took off.
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

std::string DateText(int64_t ticks) {
    // Splits the ticks into whole days since 0001-01-01 and the time within the day, which holds
    // for ticks from zero up. Zero gives 0001-01-01T00:00:00.0000000.
    int64_t days = ticks / TICKS_PER_DAY;
    int64_t rest = ticks % TICKS_PER_DAY;
    int64_t y, m, d;
    CivilFromDays(days - DAYS_TO_1970, y, m, d);
    char text[40];
    std::snprintf(
        text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%07lld",
        static_cast<long long>(y), static_cast<long long>(m), static_cast<long long>(d),
        static_cast<long long>(rest / 36000000000), static_cast<long long>(rest / 600000000 % 60),
        static_cast<long long>(rest / 10000000 % 60), static_cast<long long>(rest % 10000000));
    return text;
}

// "YYYY-MM-DDTHH:MM:SS[.fffffff]" to ticks.
std::optional<int64_t> ParseDate(const std::string& s) {
    int y, mo, d, h, mi, sec, used = 0;
    // %n stores how many characters were read and does not count towards the 6. Asking for exactly
    // 19 refuses short fields such as "2024-1-5T...".
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &used) !=
            6 ||
        used != 19) {
        return std::nullopt;
    }
    int64_t fraction = 0;
    if (s.size() > 19) {
        // A fraction is a dot with one to seven digits, so the whole text has 21 to 27 characters.
        // A dot with nothing after it is refused.
        if (s[19] != '.' || s.size() > 27 || s.size() == 20) {
            return std::nullopt;
        }
        std::string digits = s.substr(20);
        // Padding on the right turns the digits into ticks: ".5" becomes 5000000, half a second.
        digits.resize(7, '0');
        for (char c : digits) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            fraction = fraction * 10 + (c - '0');
        }
    }
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59 || h < 0 ||
        mi < 0 || sec < 0) {
        return std::nullopt;
    }
    int64_t days = DaysFromCivil(y, mo, d) + DAYS_TO_1970;
    int64_t y2, m2, d2;
    // The day was only checked against 31, so the date is converted back to find days that the
    // month doesn't have. 31 February 2023 comes back as 3 March. Such a date runs over by three
    // days at most, so comparing the day alone is enough.
    CivilFromDays(days - DAYS_TO_1970, y2, m2, d2);
    if (d2 != d) {
        return std::nullopt;  // 31 February and the like
    }
    // 1970-01-01T00:00:01.5 gives 719162 * 864000000000 + 10000000 + 5000000 = 621355968015000000.
    return days * TICKS_PER_DAY + h * 36000000000LL + mi * 600000000LL + sec * 10000000LL +
           fraction;
}

// Writes the type names that ParseType reads. The empty result stands for the two class types,
// which TypeJson handles before it calls this.
std::string TypeText(const nrbf::TypeInfo& t) {
    switch (t.binaryType) {
        case BinaryType::PRIMITIVE:
            return std::string(nrbf::PrimitiveTypeName(t.primitive));
        case BinaryType::STRING:
            return "String";
        case BinaryType::OBJECT:
            return "Object";
        case BinaryType::OBJECT_ARRAY:
            return "Object[]";
        case BinaryType::STRING_ARRAY:
            return "String[]";
        case BinaryType::PRIMITIVE_ARRAY:
            return std::string(nrbf::PrimitiveTypeName(t.primitive)) + "[]";
        default:
            return {};
    }
}

// Class types become objects because they need a name, and a non-system class its library too.
// Other types are plain strings, and ParseType tells the two forms apart by that.
Json TypeJson(const nrbf::TypeInfo& t) {
    if (t.binaryType == BinaryType::SYSTEM_CLASS) {
        return Json{{"systemClass", t.className}};
    }
    if (t.binaryType == BinaryType::CLASS) {
        return Json{{"class", t.className}, {"library", t.library}};
    }
    return TypeText(t);
}

// Indexed by ArrayKind, as ARRAY_TYPES below is by BinaryArrayType. ArrayBody searches both with
// fixed bounds of 4 and 6, so a new entry needs a new bound there as well.
const char* ARRAY_KINDS[] = {"BinaryArray", "ArraySinglePrimitive", "ArraySingleObject",
                             "ArraySingleString"};
const char* ARRAY_TYPES[] = {"Single",       "Jagged",       "Rectangular",
                             "SingleOffset", "JaggedOffset", "RectangularOffset"};

// Writes one document. Run decides which nodes are listed and gives them ids before Object and
// Slot write anything, since a slot may refer to an object that comes later in the list.
class Dumper {
  public:
    explicit Dumper(const nrbf::Document& doc) : doc_(doc) {}

    Json Run() {
        // Objects listed at top level: the root and every reachable non-inline class or array,
        // in the order the stream defined them.
        std::vector<bool> listed(doc_.nodes.size(), false);
        std::vector<nrbf::NodeId> stack{doc_.root};
        std::vector<bool> seen(doc_.nodes.size(), false);
        seen[doc_.root] = true;
        while (!stack.empty()) {
            nrbf::NodeId n = stack.back();
            stack.pop_back();
            const nrbf::Node& node = doc_.nodes[n];
            // The root is listed even when it is a string or a value type, because the top-level
            // "root" field has to name an id.
            listed[n] = n == doc_.root || !IsInline(n);
            std::span<const Value> span;
            if (const auto* c = node.AsClass()) {
                span = doc_.ValuesOf(*c);
            } else if (const auto* a = node.AsArray()) {
                span = a->elements;
            }
            {
                for (const Value& v : span) {
                    // Nodes are marked when they are pushed, so each enters the stack once and
                    // cycles in the graph come to an end. The order of the walk doesn't matter, as
                    // the output loops go by node index.
                    if (v.IsNode() && !seen[v.GetNode()]) {
                        seen[v.GetNode()] = true;
                        stack.push_back(v.GetNode());
                    }
                }
            }
        }
        // Stream ids are kept only when every listed node has one. A single 0 makes all of them be
        // numbered 1, 2, 3 in node order, so new ids can't collide with old ones.
        bool renumber = false;
        for (size_t i = 0; i < doc_.nodes.size(); ++i) {
            renumber = renumber || (listed[i] && doc_.nodes[i].streamId == 0);
        }
        int32_t next = 1;
        for (size_t i = 0; i < doc_.nodes.size(); ++i) {
            if (listed[i] && doc_.nodes[i].AsString() == nullptr) {
                ids_[static_cast<nrbf::NodeId>(i)] = renumber ? next++ : doc_.nodes[i].streamId;
            }
        }
        Json objects = Json::array();
        for (size_t i = 0; i < doc_.nodes.size(); ++i) {
            if (listed[i]) {
                objects.push_back(Object(static_cast<nrbf::NodeId>(i), true));
            }
        }
        // A string root has no members to follow, so it is the sole listed object. The loop above
        // gives strings no id, hence the fixed 1 here.
        if (doc_.nodes[doc_.root].AsString() != nullptr) {
            ids_[doc_.root] = 1;
            objects[0]["id"] = 1;
        }
        return Json{
            {"format", "pigmora-data 1"}, {"root", ids_.at(doc_.root)}, {"objects", objects}};
    }

  private:
    // Inline nodes are written in the slot that holds them. Strings and value types have no
    // identity worth a reference, while other classes and arrays may be shared or form cycles.
    bool IsInline(nrbf::NodeId n) const {
        const auto* c = doc_.nodes[n].AsClass();
        return doc_.nodes[n].AsString() != nullptr || (c != nullptr && c->valueType);
    }

    Json Object(nrbf::NodeId n, bool topLevel) {
        const nrbf::Node& node = doc_.nodes[n];
        Json out = Json::object();
        if (topLevel && node.AsString() == nullptr) {
            out["id"] = ids_.at(n);
        }
        if (const auto* s = node.AsString()) {
            out["string"] = s->text;
        } else if (const auto* c = node.AsClass()) {
            const nrbf::ClassInfo& info = doc_.InfoOf(*c);
            out["class"] = info.name;
            if (!info.library.empty()) {
                out["library"] = info.library;
            }
            // Marks a listed value type, which happens just for the root. Inline records don't
            // need the mark, because Builder sets valueType on every one it reads.
            if (topLevel && c->valueType) {
                out["valueType"] = true;
            }
            Json members = Json::array();
            for (size_t i = 0; i < info.members.size(); ++i) {
                members.push_back(
                    Json{{"name", info.members[i].name},
                         {"type", TypeJson(info.members[i].type)},
                         {"value", Slot(info.members[i].type, doc_.ValuesOf(*c)[i])}});
            }
            out["members"] = std::move(members);
        } else {
            const nrbf::ArrayObject& a = *node.AsArray();
            out["array"] = ARRAY_KINDS[static_cast<int>(a.kind)];
            if (a.kind == nrbf::ArrayKind::BINARY) {
                out["arrayType"] = ARRAY_TYPES[static_cast<int>(a.arrayType)];
                out["lengths"] = a.lengths;
                if (!a.lowerBounds.empty()) {
                    out["lowerBounds"] = a.lowerBounds;
                }
            }
            // The object and string array kinds imply their item type, and ArrayBody fills it in
            // without looking for this field.
            if (a.kind == nrbf::ArrayKind::BINARY || a.kind == nrbf::ArrayKind::SINGLE_PRIMITIVE) {
                out["itemType"] = TypeJson(a.itemType);
            }
            Json elements = Json::array();
            for (const Value& v : a.elements) {
                elements.push_back(Slot(a.itemType, v));
            }
            out["elements"] = std::move(elements);
        }
        return out;
    }

    // Writes one member or element in the form that SlotValue reads: null, a bare primitive, a
    // string, an inline record or a reference. The declared type decides whether a primitive needs
    // its type beside it.
    Json Slot(const nrbf::TypeInfo& type, const Value& v) {
        if (v.IsNull()) {
            return nullptr;
        }
        if (v.IsPrimitive()) {
            Json p = Primitive(v);
            if (type.binaryType == BinaryType::PRIMITIVE) {
                return p;
            }
            // The slot's own type, Object for instance, doesn't say which primitive it holds, so
            // the type name goes along with the value.
            return Json{{"primitive", nrbf::PrimitiveTypeName(v.Type())}, {"value", p}};
        }
        nrbf::NodeId n = v.GetNode();
        if (const auto* s = doc_.nodes[n].AsString()) {
            return s->text;
        }
        // A value-type root is listed, so a slot that holds it refers to it like any other listed
        // object.
        if (IsInline(n) && n != doc_.root) {
            return Object(n, false);
        }
        return Json{{"ref", ids_.at(n)}};
    }

    Json Primitive(const Value& v) {
        switch (v.Type()) {
            case PrimitiveType::BOOLEAN:
                return v.Bits() != 0;
            case PrimitiveType::BYTE:
                return static_cast<uint8_t>(v.Bits());
            case PrimitiveType::SBYTE:
                return static_cast<int8_t>(v.Bits());
            case PrimitiveType::INT16:
                return static_cast<int16_t>(v.Bits());
            case PrimitiveType::UINT16:
                return static_cast<uint16_t>(v.Bits());
            case PrimitiveType::INT32:
                return static_cast<int32_t>(v.Bits());
            case PrimitiveType::UINT32:
                return static_cast<uint32_t>(v.Bits());
            case PrimitiveType::INT64:
            // A time span is written as its bare tick count. The declared type, or the name in the
            // wrapper, tells it from an Int64 on the way back.
            case PrimitiveType::TIMESPAN:
                return static_cast<int64_t>(v.Bits());
            case PrimitiveType::UINT64:
                return v.Bits();
            case PrimitiveType::CHAR: {
                std::string s;
                nrbf::detail::AppendUtf8(s, static_cast<char16_t>(v.Bits()));
                return s;
            }
            case PrimitiveType::DECIMAL:
                // The bits of a decimal are an index into the document's table of decimal texts.
                return doc_.decimals.at(v.Bits());
            case PrimitiveType::DATETIME: {
                nrbf::DateTime dt{v.Bits()};
                return Json{{"date", DateText(dt.Ticks())},
                            {"kind", KIND_NAMES[static_cast<int>(dt.Kind())]}};
            }
            case PrimitiveType::SINGLE: {
                float f = *v.Get<float>();
                // JSON numbers can't express these values, so they become the three strings that
                // Real accepts.
                if (!std::isfinite(f)) {
                    return std::isnan(f) ? "NaN" : f > 0 ? "Infinity" : "-Infinity";
                }
                // The shortest text that reads back as the same float, held as a double.
                char text[32];
                // Casting the float straight to double would show its rounding error: 0.1f would
                // print as 0.10000000149011612. Going through the shortest text gives 0.1, which
                // still converts to the same float.
                auto r = std::to_chars(text, text + sizeof text, f);
                return std::strtod(std::string(text, r.ptr).c_str(), nullptr);
            }
            case PrimitiveType::DOUBLE: {
                double d = *v.Get<double>();
                if (!std::isfinite(d)) {
                    return std::isnan(d) ? "NaN" : d > 0 ? "Infinity" : "-Infinity";
                }
                return d;
            }
        }
        return nullptr;
    }

    const nrbf::Document& doc_;
    // Ids of the listed nodes. Lookups use at(), so a reference to a node that Run did not list
    // throws instead of writing a wrong id.
    std::unordered_map<nrbf::NodeId, int32_t> ids_;
};

// ---- build --------------------------------------------------------------------------------

class Builder {
  public:
    // Returns the document or the first error. It moves the document out at the end, so a Builder
    // serves for one call.
    engine::Result<nrbf::Document, std::string> Run(const Json& json) {
        if (!json.is_object() || json.value("format", "") != "pigmora-data 1") {
            return std::string("not a pigmora-data document (\"format\": \"pigmora-data 1\")");
        }
        const Json* objects = Field(json, "objects", "");
        const Json* root = Field(json, "root", "");
        if (!ok_ || !objects->is_array() || !root->is_number_integer()) {
            // If a field was missing, Error already holds that message and this one is dropped.
            Error("", "needs \"root\" (an id) and \"objects\" (an array)");
            return error_;
        }
        // First pass: a node per listed object, so references may point forwards.
        for (size_t i = 0; i < objects->size() && ok_; ++i) {
            const Json& o = (*objects)[i];
            std::string path = "objects[" + std::to_string(i) + "]";
            const Json* id = Field(o, "id", path);
            if (!ok_) {
                break;
            }
            // The emplace does the work inside the condition: it records the id and fails on a
            // duplicate. The node index equals the position in "objects", which the second pass
            // relies on.
            if (!id->is_number_integer() || id->get<int64_t>() == 0 ||
                !ids_.emplace(id->get<int64_t>(), static_cast<nrbf::NodeId>(doc_.nodes.size()))
                     .second) {
                Error(path + ".id", "ids must be unique non-zero integers");
                break;
            }
            doc_.nodes.push_back(nrbf::Node{});
        }
        // Strings and inline records add nodes behind the listed ones during this pass, so indexes
        // 0 to objects->size() - 1 stay those of the listed objects.
        for (size_t i = 0; i < objects->size() && ok_; ++i) {
            std::string path = "objects[" + std::to_string(i) + "]";
            Fill(static_cast<nrbf::NodeId>(i), (*objects)[i], path, 0);
        }
        if (ok_) {
            auto it = ids_.find(root->get<int64_t>());
            if (it == ids_.end()) {
                Error("root", "names no object");
            } else {
                doc_.root = it->second;
            }
        }
        if (!ok_) {
            return error_;
        }
        return std::move(doc_);
    }

  private:
    // Keeps the first error and ignores later ones, which are often just its consequences. It
    // returns false so that callers can report and leave in one statement.
    bool Error(const std::string& path, const std::string& reason) {
        if (ok_) {
            ok_ = false;
            error_ = (path.empty() ? "" : path + ": ") + reason;
        }
        return false;
    }

    const Json* Field(const Json& o, const char* name, const std::string& path) {
        // A missing field gives a shared null value rather than a null pointer, so callers may
        // dereference the result at once. The check on that value then fails, and the message
        // stored here remains.
        static const Json NONE;
        if (!o.is_object() || !o.contains(name)) {
            Error(path, std::string("missing \"") + name + "\"");
            return &NONE;
        }
        return &o[name];
    }

    std::optional<std::string> Text(const Json& j, const std::string& path) {
        if (!j.is_string()) {
            Error(path, "expected a string");
            return std::nullopt;
        }
        return j.get<std::string>();
    }

    bool ParseType(const Json& j, nrbf::TypeInfo& out, const std::string& path) {
        if (j.is_object()) {
            if (j.contains("systemClass")) {
                auto name = Text(j["systemClass"], path + ".systemClass");
                out = nrbf::TypeInfo::SystemClass(name.value_or(""));
                return ok_;
            }
            auto name = Text(*Field(j, "class", path), path + ".class");
            // ok_ is still true only if both texts were read, which is what makes the two
            // dereferences below valid.
            auto lib = ok_ ? Text(*Field(j, "library", path), path + ".library") : std::nullopt;
            if (ok_) {
                out = nrbf::TypeInfo::Class(*name, *lib);
            }
            return ok_;
        }
        auto text = Text(j, path);
        if (!text) {
            return false;
        }
        std::string t = *text;
        if (t == "String") {
            out = nrbf::TypeInfo::String();
        } else if (t == "Object") {
            out = nrbf::TypeInfo::Object();
        } else if (t == "Object[]") {
            out = nrbf::TypeInfo{BinaryType::OBJECT_ARRAY, PrimitiveType::INT32, {}, {}};
        } else if (t == "String[]") {
            out = nrbf::TypeInfo::StringArray();
        } else if (t.size() > 2 && t.ends_with("[]") &&
                   nrbf::PrimitiveTypeFromName(t.substr(0, t.size() - 2))) {
            out = nrbf::TypeInfo::PrimitiveArray(
                *nrbf::PrimitiveTypeFromName(t.substr(0, t.size() - 2)));
        } else if (auto p = nrbf::PrimitiveTypeFromName(t)) {
            out = nrbf::TypeInfo::Primitive(*p);
        } else {
            return Error(path, "unknown type '" + t + "'");
        }
        return true;
    }

    // Fills a node that the first pass made. The object is built in a local and stored through the
    // index afterwards, because inline records can grow doc_.nodes and would leave an earlier
    // reference dangling.
    void Fill(nrbf::NodeId n, const Json& o, const std::string& path, int depth) {
        if (!o.is_object()) {
            Error(path, "expected an object");
            return;
        }
        if (o.contains("string")) {
            auto text = Text(o["string"], path + ".string");
            if (text) {
                doc_.nodes[n].data = nrbf::StringObject{*text};
            }
        } else if (o.contains("class")) {
            nrbf::ClassObject c;
            if (ClassBody(o, c, path, depth)) {
                c.valueType = o.value("valueType", false);
                doc_.nodes[n].data = std::move(c);
            }
        } else if (o.contains("array")) {
            nrbf::ArrayObject a;
            if (ArrayBody(o, a, path, depth)) {
                doc_.nodes[n].SetArray(std::move(a));
            }
        } else {
            Error(path, "an object needs \"class\", \"array\" or \"string\"");
        }
    }

    // Reads the class name, library and members into c. Each member adds one entry to the class
    // info and one value, so the two lists match by index.
    bool ClassBody(const Json& o, nrbf::ClassObject& c, const std::string& path, int depth) {
        nrbf::ClassInfo info;
        auto name = Text(o["class"], path + ".class");
        if (!name) {
            return false;
        }
        info.name = *name;
        if (o.contains("library")) {
            auto lib = Text(o["library"], path + ".library");
            if (!lib) {
                return false;
            }
            info.library = *lib;
        }
        const Json* members = Field(o, "members", path);
        if (!ok_ || !members->is_array()) {
            return Error(path + ".members", "expected an array");
        }
        // Collected apart from doc_.values, because an inline record among the members appends its
        // own values there while this loop runs. Writing directly would mix the two runs.
        std::vector<Value> values;
        for (size_t i = 0; i < members->size(); ++i) {
            const Json& m = (*members)[i];
            std::string mpath = path + ".members[" + std::to_string(i) + "]";
            nrbf::MemberInfo member;
            auto mname = Text(*Field(m, "name", mpath), mpath + ".name");
            if (!mname || !ParseType(*Field(m, "type", mpath), member.type, mpath + ".type")) {
                return false;
            }
            member.name = *mname;
            Value v;
            if (!SlotValue(member.type, *Field(m, "value", mpath), v, mpath + ".value", depth)) {
                return false;
            }
            values.push_back(v);
            info.members.push_back(std::move(member));
        }
        c.classInfo = doc_.AddClassInfo(std::move(info));
        // A class object owns one contiguous run of doc_.values. With 5 values already there and 3
        // members, first is 5 and count is 3.
        c.first = static_cast<uint32_t>(doc_.values.size());
        c.count = static_cast<uint32_t>(values.size());
        doc_.values.insert(doc_.values.end(), values.begin(), values.end());
        return true;
    }

    bool ArrayBody(const Json& o, nrbf::ArrayObject& a, const std::string& path, int depth) {
        auto kind = Text(o["array"], path + ".array");
        if (!kind) {
            return false;
        }
        int k = 0;
        while (k < 4 && *kind != ARRAY_KINDS[k]) {
            ++k;
        }
        if (k == 4) {
            return Error(path + ".array", "unknown array kind '" + *kind + "'");
        }
        a.kind = static_cast<nrbf::ArrayKind>(k);
        // These two kinds fix their item type, so an "itemType" in the JSON is not read for them.
        if (a.kind == nrbf::ArrayKind::SINGLE_OBJECT) {
            a.itemType = nrbf::TypeInfo::Object();
        } else if (a.kind == nrbf::ArrayKind::SINGLE_STRING) {
            a.itemType = nrbf::TypeInfo::String();
        } else if (!ParseType(*Field(o, "itemType", path), a.itemType, path + ".itemType")) {
            return false;
        }
        if (a.kind == nrbf::ArrayKind::SINGLE_PRIMITIVE &&
            a.itemType.binaryType != BinaryType::PRIMITIVE) {
            return Error(path + ".itemType", "must be a primitive type");
        }
        const Json* elements = Field(o, "elements", path);
        if (!ok_ || !elements->is_array()) {
            return Error(path + ".elements", "expected an array");
        }
        if (a.kind == nrbf::ArrayKind::BINARY) {
            auto type = Text(*Field(o, "arrayType", path), path + ".arrayType");
            if (!type) {
                return false;
            }
            int t = 0;
            while (t < 6 && *type != ARRAY_TYPES[t]) {
                ++t;
            }
            if (t == 6) {
                return Error(path + ".arrayType", "unknown array type '" + *type + "'");
            }
            a.arrayType = static_cast<nrbf::BinaryArrayType>(t);
            // Lower bounds may be left out, as Dumper does when the array has none.
            if (!Ints(o, "lengths", a.lengths, path) ||
                (o.contains("lowerBounds") && !Ints(o, "lowerBounds", a.lowerBounds, path))) {
                return false;
            }
        }
        for (size_t i = 0; i < elements->size(); ++i) {
            Value v;
            if (!SlotValue(a.itemType, (*elements)[i], v,
                           path + ".elements[" + std::to_string(i) + "]", depth)) {
                return false;
            }
            a.elements.push_back(v);
        }
        return true;
    }

    bool Ints(const Json& o, const char* name, std::vector<int32_t>& out, const std::string& path) {
        const Json& list = o[name];
        if (!list.is_array()) {
            return Error(path + "." + name, "expected an array of integers");
        }
        for (const Json& j : list) {
            // The range is tested on the 64-bit value, so 3000000000 is refused instead of
            // wrapping to a negative length.
            if (!j.is_number_integer() || j.get<int64_t>() < INT32_MIN ||
                j.get<int64_t>() > INT32_MAX) {
                return Error(path + "." + name, "expected 32-bit integers");
            }
            out.push_back(static_cast<int32_t>(j.get<int64_t>()));
        }
        return true;
    }

    // Turns the JSON of one slot into a Value, guided by the declared type. A primitive slot is
    // settled first, so null is an error there, while in other slots it is a valid empty value.
    bool SlotValue(const nrbf::TypeInfo& type, const Json& j, Value& out, const std::string& path,
                   int depth) {
        if (type.binaryType == BinaryType::PRIMITIVE) {
            return PrimitiveValue(type.primitive, j, out, path);
        }
        if (j.is_null()) {
            out = Value();
            return true;
        }
        if (j.is_string()) {
            std::string text = j.get<std::string>();
            // Equal texts share one string node. try_emplace puts in a 0 that is replaced at once
            // when the text is new, which saves a second lookup.
            auto [it, fresh] = strings_.try_emplace(text, 0);
            if (fresh) {
                it->second = doc_.AddString(text);
            }
            out = Value::Node(it->second);
            return true;
        }
        if (!j.is_object()) {
            return Error(path, "expected null, a string or an object");
        }
        if (j.contains("ref")) {
            const Json& ref = j["ref"];
            // ids_ was completed in the first pass, so a reference may point forwards, backwards
            // or to the object being filled.
            auto it = ref.is_number_integer() ? ids_.find(ref.get<int64_t>()) : ids_.end();
            if (it == ids_.end()) {
                return Error(path + ".ref", "names no object");
            }
            out = Value::Node(it->second);
            return true;
        }
        if (j.contains("primitive")) {
            auto name = Text(j["primitive"], path + ".primitive");
            if (!name) {
                return false;
            }
            auto p = nrbf::PrimitiveTypeFromName(*name);
            if (!p) {
                return Error(path + ".primitive", "unknown primitive type");
            }
            return PrimitiveValue(*p, *Field(j, "value", path), out, path + ".value");
        }
        if (j.contains("class")) {
            if (depth >= MAX_INLINE_DEPTH) {
                return Error(path, "inline records nested too deeply");
            }
            // Built in a local and appended after ClassBody returns, so records nested inside it
            // get their nodes first and this one is the last node when its index is taken.
            nrbf::ClassObject c;
            if (!ClassBody(j, c, path, depth + 1)) {
                return false;
            }
            c.valueType = true;
            doc_.nodes.emplace_back().data = std::move(c);
            out = Value::Node(static_cast<nrbf::NodeId>(doc_.nodes.size() - 1));
            return true;
        }
        return Error(path,
                     "expected {\"ref\": id}, {\"primitive\": ...} or an inline {\"class\": ...}");
    }

    // Stores the number as a T if it fits, and refuses it otherwise instead of cutting it: 300 for
    // a uint8_t fails the comparison with 255. A number with a fraction part, even 5.0, is not an
    // integer to the JSON library and is refused too.
    template <typename T>
    bool Integer(const Json& j, Value& out, const std::string& path) {
        bool fits = false;
        // Tested first because is_number_integer is also true for unsigned numbers. Parsed numbers
        // from zero up are unsigned, and a UInt64 above the Int64 maximum can be read only this
        // way.
        if (j.is_number_unsigned()) {
            fits = j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
        } else if (j.is_number_integer()) {
            int64_t v = j.get<int64_t>();
            // For an unsigned T the sign is tested before the cast, as -1 would otherwise turn
            // into the largest 64-bit value.
            fits = std::numeric_limits<T>::is_signed
                       ? v >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                             v <= static_cast<int64_t>(std::numeric_limits<T>::max())
                       : v >= 0 && static_cast<uint64_t>(v) <=
                                       static_cast<uint64_t>(std::numeric_limits<T>::max());
        }
        if (!fits) {
            return Error(path, "expected an integer that fits the member type");
        }
        out = j.is_number_unsigned() ? Value::Of(static_cast<T>(j.get<uint64_t>()))
                                     : Value::Of(static_cast<T>(j.get<int64_t>()));
        return true;
    }

    // Reads a number or one of the three strings that Dumper writes for values JSON has no number
    // for.
    std::optional<double> Real(const Json& j, const std::string& path) {
        if (j.is_number()) {
            return j.get<double>();
        }
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            if (s == "NaN") {
                return std::numeric_limits<double>::quiet_NaN();
            }
            if (s == "Infinity") {
                return std::numeric_limits<double>::infinity();
            }
            if (s == "-Infinity") {
                return -std::numeric_limits<double>::infinity();
            }
        }
        Error(path, "expected a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
        return std::nullopt;
    }

    // Checks the JSON against one primitive type and stores the value with that type. It serves
    // both slots declared as primitive and the {"primitive": ...} wrapper in other slots.
    bool PrimitiveValue(PrimitiveType p, const Json& j, Value& out, const std::string& path) {
        switch (p) {
            case PrimitiveType::BOOLEAN:
                if (!j.is_boolean()) {
                    return Error(path, "expected true or false");
                }
                out = Value::Of(j.get<bool>());
                return true;
            case PrimitiveType::BYTE:
                return Integer<uint8_t>(j, out, path);
            case PrimitiveType::SBYTE:
                return Integer<int8_t>(j, out, path);
            case PrimitiveType::INT16:
                return Integer<int16_t>(j, out, path);
            case PrimitiveType::UINT16:
                return Integer<uint16_t>(j, out, path);
            case PrimitiveType::INT32:
                return Integer<int32_t>(j, out, path);
            case PrimitiveType::UINT32:
                return Integer<uint32_t>(j, out, path);
            case PrimitiveType::INT64:
                return Integer<int64_t>(j, out, path);
            case PrimitiveType::UINT64:
                return Integer<uint64_t>(j, out, path);
            case PrimitiveType::TIMESPAN:
                if (!Integer<int64_t>(j, out, path)) {
                    return false;
                }
                // Integer has stored a plain Int64, so the same bits are wrapped again to give the
                // value the time span type.
                out = Value::Of(nrbf::TimeSpan{static_cast<int64_t>(out.Bits())});
                return true;
            case PrimitiveType::SINGLE: {
                auto d = Real(j, path);
                // Beyond the largest float plus half a step the value would not round to a float.
                if (d && std::isfinite(*d) && std::fabs(*d) >= 3.4028235677973366e+38) {
                    return Error(path, "out of range for Single");
                }
                out = Value::Of(static_cast<float>(d.value_or(0)));
                return d.has_value();
            }
            case PrimitiveType::DOUBLE: {
                auto d = Real(j, path);
                out = Value::Of(d.value_or(0));
                return d.has_value();
            }
            case PrimitiveType::CHAR: {
                auto text = Text(j, path);
                char16_t c;
                // The decoder has to use up the whole text, so a second character after the first
                // is an error. The empty test comes before it and keeps it from being called
                // without any bytes.
                if (!text || text->empty() ||
                    nrbf::detail::DecodeUtf8Char(reinterpret_cast<const uint8_t*>(text->data()),
                                                 text->size(), c) != text->size()) {
                    return Error(path, "expected a string of one character");
                }
                out = Value::Of(c);
                return true;
            }
            case PrimitiveType::DECIMAL: {
                auto text = Text(j, path);
                // Decimals stay text from end to end. As JSON numbers they would pass through a
                // double, which can lose digits and the trailing zero of "12.50".
                if (!text || !nrbf::detail::IsValidDecimalText(*text)) {
                    return Error(path, "expected a decimal number as a string, e.g. \"-12.50\"");
                }
                out = doc_.AddDecimal(*text);
                return true;
            }
            case PrimitiveType::DATETIME: {
                if (!j.is_object()) {
                    return Error(
                        path,
                        "expected {\"date\": \"YYYY-MM-DDTHH:MM:SS.fffffff\", \"kind\": ...}");
                }
                std::optional<int64_t> ticks;
                // A whole-number "ticks" wins over "date". Dumper writes just the date, so this
                // form is for JSON from elsewhere.
                if (j.contains("ticks") && j["ticks"].is_number_integer()) {
                    ticks = j["ticks"].get<int64_t>();
                } else if (j.contains("date") && j["date"].is_string()) {
                    ticks = ParseDate(j["date"].get<std::string>());
                }
                // One check covers both forms: a date that ParseDate refused leaves ticks empty,
                // and a tick count given directly still has to be in range.
                if (!ticks || *ticks < 0 || *ticks > nrbf::DateTime::MAX_TICKS) {
                    return Error(path, "bad or missing \"date\"");
                }
                std::string kind = j.value("kind", "Unspecified");
                int k = 0;
                while (k < 4 && kind != KIND_NAMES[k]) {
                    ++k;
                }
                if (k == 4) {
                    return Error(path + ".kind",
                                 "expected Unspecified, Utc, Local or LocalAmbiguous");
                }
                out = Value::Of(
                    nrbf::DateTime::FromTicks(*ticks, static_cast<nrbf::DateTimeKind>(k)));
                return true;
            }
        }
        return Error(path, "unknown primitive type");
    }

    nrbf::Document doc_;
    // Ids from the JSON to node indexes, used for looking up references and the root.
    std::unordered_map<int64_t, nrbf::NodeId> ids_;
    // Nodes of the strings met in slots so far, by text.
    std::unordered_map<std::string, nrbf::NodeId> strings_;
    // Turns false at the first error and stays so. The loops in Run test it to stop early.
    bool ok_ = true;
    std::string error_;
};

}  // namespace

// The Dumper keeps just a reference to the document, which is enough as it lives no longer than
// this call.
Json DumpJson(const nrbf::Document& doc) {
    return Dumper(doc).Run();
}

engine::Result<nrbf::Document, std::string> BuildDocument(const Json& json) {
    return Builder().Run(json);
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. A plus sign joins a nested type to its outer type, as .NET type names do.
const std::vector<std::string>& GameRecordTypes() {
    static const std::vector<std::string> names = {
        "GameState",
        "GameState+LevelStats",
        "GameState+TutorialState",
        "GameState+TutorialState+State",
        "GameState+GraphicsQualityLevel",
        "SaveState",
        "PlayerEconomyState",
        "DailyChallengeManager",
        "DailyChallenge",
        "BlockChallenge",
        "ScoreChallenge",
        "DailyChallenge+Difficulty",
        "DailyChallenge+State",
        "DailyReward",
        "GoldReward",
        "PowerupReward",
        "PowerUps+ID",
        "RewardData+RewardGroup",
        "LevelGroup",
        "LevelImpl",
        "LevelInterface+Type",
        "LevelInterface+SuckerLayout",
        "LevelInterface+SpawnLocation",
        "WinLoseConditions",
        "StartingBlock",
        "BlockGenerator",
        "BlockGenerationGroup",
        "BlockGenerationGroup+BlockPattern",
        "BlockGenerationGroup+RequiredPattern",
        "CubeScript+CubeColor",
        "TutorialFactory+Tutorial",
    };
    return names;
}

}  // namespace pigmora::data
