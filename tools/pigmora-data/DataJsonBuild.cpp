/*
 * Turns the JSON form back into a binary object document, checking shapes, names and ranges on the
 * way. Builder works in two passes: the first gives each listed object an empty node and records
 * its id, the second fills those nodes, so references can point forwards or form cycles. Filling
 * goes down from Fill through ClassBody or ArrayBody to SlotValue, which may come back to
 * ClassBody for a record written inline. The passes share one growing document, the id and string
 * maps and a first-error latch that stops the work.
 */
#include "tools/pigmora-data/DataJson.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "engine/nrbf/Records.h"
#include "tools/pigmora-data/DataJsonShared.h"

namespace pigmora::data {

namespace nrbf = engine::nrbf;
using detail::ARRAY_KINDS;
using detail::ARRAY_TYPES;
using detail::KIND_NAMES;
using detail::ParseDate;
using nrbf::BinaryType;
using nrbf::PrimitiveType;
using nrbf::Value;

namespace {

// SlotValue and ClassBody call each other for inline records, so this bounds how deep the input
// can drive the call stack. References don't count, as they are looked up and not followed.
constexpr int MAX_INLINE_DEPTH = 200;

// Good for one Run: the document is moved out at the end, and the maps and the error latch are
// never reset.
class Builder {
  public:
    // Returns either the finished document or the first error, never a partly filled document.
    engine::Result<nrbf::Document, std::string> Run(const Json& json) {
        if (!json.is_object() || json.value("format", "") != "pigmora-data 1") {
            return std::string("not a pigmora-data document (\"format\": \"pigmora-data 1\")");
        }
        const Json* objects = Field(json, "objects", "");
        const Json* root = Field(json, "root", "");
        // Both pointers can be followed even when a key is missing, since Field then returns a
        // null JSON value. In that case the more exact "missing" message is already kept, and the
        // general one below is dropped.
        if (!ok_ || !objects->is_array() || !root->is_number_integer()) {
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
            // The node index is taken before the push below, so listed object i gets node i, which
            // the second pass relies on. A repeated id makes emplace fail and ends the build. Zero
            // is refused too.
            if (!id->is_number_integer() || id->get<int64_t>() == 0 ||
                !ids_.emplace(id->get<int64_t>(), static_cast<nrbf::NodeId>(doc_.nodes.size()))
                     .second) {
                Error(path + ".id", "ids must be unique non-zero integers");
                break;
            }
            doc_.nodes.push_back(nrbf::Node{});
        }
        // Nodes for inline records are added behind the listed ones during this pass, so the
        // indices given out above stay right.
        for (size_t i = 0; i < objects->size() && ok_; ++i) {
            std::string path = "objects[" + std::to_string(i) + "]";
            Fill(static_cast<nrbf::NodeId>(i), (*objects)[i], path, 0);
        }
        if (ok_) {
            // The root has to be a listed object: inline records have no entry in ids_.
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
    // Keeps the first error only, since later ones are often just its consequences. The result is
    // always false, so a bool method can report and fail with one return statement.
    bool Error(const std::string& path, const std::string& reason) {
        if (ok_) {
            ok_ = false;
            error_ = (path.empty() ? "" : path + ": ") + reason;
        }
        return false;
    }

    // Never returns a null pointer: a missing key records the error and yields a shared null JSON
    // value. Callers can therefore pass *Field(...) straight to Text or ParseType, whose own
    // complaint about the null is then ignored.
    const Json* Field(const Json& o, const char* name, const std::string& path) {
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

    // Reads a type written either as an object, for classes, or as a plain name, for the rest. The
    // result counts only when this returns true; a failed systemClass still overwrites out.
    bool ParseType(const Json& j, nrbf::TypeInfo& out, const std::string& path) {
        if (j.is_object()) {
            // "systemClass" is looked for first and needs no library; otherwise both "class" and
            // "library" are required.
            if (j.contains("systemClass")) {
                auto name = Text(j["systemClass"], path + ".systemClass");
                out = nrbf::TypeInfo::SystemClass(name.value_or(""));
                return ok_;
            }
            auto name = Text(*Field(j, "class", path), path + ".class");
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
            // SlotValue looks at the primitive field only when binaryType is PRIMITIVE, so INT32
            // merely fills the place here.
            out = nrbf::TypeInfo{BinaryType::OBJECT_ARRAY, PrimitiveType::INT32, {}, {}};
        } else if (t == "String[]") {
            // The two named array types are tested before this general rule, which cuts off the
            // brackets and looks up the rest: "Int32[]" is looked up as "Int32". The size test
            // leaves at least one character for the name.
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

    // Fills a node the first pass made. The keys are tried in the order string, class, array, and
    // the first one present decides what the node becomes.
    void Fill(nrbf::NodeId n, const Json& o, const std::string& path, int depth) {
        if (!o.is_object()) {
            Error(path, "expected an object");
            return;
        }
        if (o.contains("string")) {
            auto text = Text(o["string"], path + ".string");
            if (text) {
                // A listed string isn't entered in strings_, so the same text written inline
                // elsewhere gets a node of its own and the two remain distinct objects.
                doc_.nodes[n].data = nrbf::StringObject{*text};
            }
        } else if (o.contains("class")) {
            // Built in a local and stored by index afterwards, because ClassBody can append nodes
            // to the document while it runs.
            nrbf::ClassObject c;
            if (ClassBody(o, c, path, depth)) {
                // Listed records are reference types unless the JSON says otherwise; inline ones
                // are marked as value types in SlotValue.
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

    // Reads the class description and its member values together, keeping both in the same order
    // so that value i belongs to member i.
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
        // Values are collected here first because an inline record among the members appends its
        // own values to doc_.values. The record needs one unbroken run: with two members, the
        // second an inline record of three, the inner values take slots 0 to 2 and the outer ones
        // 3 and 4.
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
        // Taken after the members are read, when nested records have already added theirs, so
        // first marks where this record's run starts.
        c.first = static_cast<uint32_t>(doc_.values.size());
        c.count = static_cast<uint32_t>(values.size());
        doc_.values.insert(doc_.values.end(), values.begin(), values.end());
        return true;
    }

    // The kind decides which other keys are read. Elements form one flat list whatever the array's
    // rank.
    bool ArrayBody(const Json& o, nrbf::ArrayObject& a, const std::string& path, int depth) {
        auto kind = Text(o["array"], path + ".array");
        if (!kind) {
            return false;
        }
        // A search by position: the index found is cast to the enum below, and 4 means that no
        // name matched.
        int k = 0;
        while (k < 4 && *kind != ARRAY_KINDS[k]) {
            ++k;
        }
        if (k == 4) {
            return Error(path + ".array", "unknown array kind '" + *kind + "'");
        }
        a.kind = static_cast<nrbf::ArrayKind>(k);
        // These two kinds fix the item type by themselves, so an "itemType" key is not read for
        // them. The other two kinds must have one.
        if (a.kind == nrbf::ArrayKind::SINGLE_OBJECT) {
            a.itemType = nrbf::TypeInfo::Object();
        } else if (a.kind == nrbf::ArrayKind::SINGLE_STRING) {
            a.itemType = nrbf::TypeInfo::String();
        } else if (!ParseType(*Field(o, "itemType", path), a.itemType, path + ".itemType")) {
            return false;
        }
        // The item type was parsed in its general form, which also allows classes and strings, so
        // this kind needs the narrower test.
        if (a.kind == nrbf::ArrayKind::SINGLE_PRIMITIVE &&
            a.itemType.binaryType != BinaryType::PRIMITIVE) {
            return Error(path + ".itemType", "must be a primitive type");
        }
        const Json* elements = Field(o, "elements", path);
        if (!ok_ || !elements->is_array()) {
            return Error(path + ".elements", "expected an array");
        }
        // Only this kind has a shape of its own. On other kinds "arrayType", "lengths" and
        // "lowerBounds" are ignored.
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

    // Appends to out as it goes, so after a failure out may hold the numbers before the bad one. A
    // number written with a fraction, such as 3.0, is refused because it isn't stored as an
    // integer.
    bool Ints(const Json& o, const char* name, std::vector<int32_t>& out, const std::string& path) {
        const Json& list = o[name];
        if (!list.is_array()) {
            return Error(path + "." + name, "expected an array of integers");
        }
        for (const Json& j : list) {
            if (!j.is_number_integer() || j.get<int64_t>() < INT32_MIN ||
                j.get<int64_t>() > INT32_MAX) {
                return Error(path + "." + name, "expected 32-bit integers");
            }
            out.push_back(static_cast<int32_t>(j.get<int64_t>()));
        }
        return true;
    }

    // Reads one member or element. Primitive slots take a bare JSON value; other slots take null,
    // a string, or an object whose key says what it is: "ref", "primitive" or "class", tried in
    // that order.
    bool SlotValue(const nrbf::TypeInfo& type, const Json& j, Value& out, const std::string& path,
                   int depth) {
        // Comes before the null test, so null is refused in a primitive slot.
        if (type.binaryType == BinaryType::PRIMITIVE) {
            return PrimitiveValue(type.primitive, j, out, path);
        }
        if (j.is_null()) {
            out = Value();
            return true;
        }
        if (j.is_string()) {
            std::string text = j.get<std::string>();
            // Equal inline texts share one node. The 0 is a placeholder, replaced at once when the
            // text is new, which saves a second lookup.
            auto [it, fresh] = strings_.try_emplace(text, 0);
            if (fresh) {
                it->second = doc_.AddString(text);
            }
            out = Value::Node(it->second);
            return true;
        }
        // A bare number or boolean isn't enough here, as the slot doesn't say which primitive it
        // is: 5 could be a Byte or an Int64. Such values need the "primitive" form.
        if (!j.is_object()) {
            return Error(path, "expected null, a string or an object");
        }
        if (j.contains("ref")) {
            const Json& ref = j["ref"];
            // The first pass has already recorded the listed ids, so the target may come later in
            // the list or be the very object being filled.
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
            // A listed object starts at depth 0 and each inline level adds one, so 200 nested
            // levels pass and the next is refused.
            if (depth >= MAX_INLINE_DEPTH) {
                return Error(path, "inline records nested too deeply");
            }
            nrbf::ClassObject c;
            if (!ClassBody(j, c, path, depth + 1)) {
                return false;
            }
            c.valueType = true;
            // Added only after its members are read, so records nested inside it have lower node
            // indices, and the last index is its own.
            doc_.nodes.emplace_back().data = std::move(c);
            out = Value::Node(static_cast<nrbf::NodeId>(doc_.nodes.size() - 1));
            return true;
        }
        return Error(path,
                     "expected {\"ref\": id}, {\"primitive\": ...} or an inline {\"class\": ...}");
    }

    // Checks the range before the cast, so nothing is cut to size: for int8_t, -128 passes and 200
    // is an error, and for uint8_t -1 is an error.
    template <typename T>
    bool Integer(const Json& j, Value& out, const std::string& path) {
        bool fits = false;
        // Tested first because is_number_integer also holds for unsigned numbers, and those above
        // the int64_t maximum can be compared only as uint64_t.
        if (j.is_number_unsigned()) {
            fits = j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
        } else if (j.is_number_integer()) {
            int64_t v = j.get<int64_t>();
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

    // JSON has no literals for NaN and the infinities, so they are written as strings. Whole
    // numbers are accepted too, and any other string is an error.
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

    // Checks a bare JSON value against the primitive type and stores it. On failure out may
    // already have been overwritten, so callers must go by the result.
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
                // Integer has stored a plain 64-bit integer; its bits are read back and wrapped so
                // that the value carries the TimeSpan type instead.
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
                // Empty text is caught before decoding. The decoded length must equal the whole
                // text, so anything after the first character is an error.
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
                // Taken as a string because a JSON fraction would pass through a double, which
                // can't hold a value such as 0.1 exactly.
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
                // An integer "ticks" wins over "date", whose text is then not even parsed. Either
                // way the count must lie between 0 and MAX_TICKS.
                if (j.contains("ticks") && j["ticks"].is_number_integer()) {
                    ticks = j["ticks"].get<int64_t>();
                } else if (j.contains("date") && j["date"].is_string()) {
                    ticks = ParseDate(j["date"].get<std::string>());
                }
                if (!ticks || *ticks < 0 || *ticks > nrbf::DateTime::MAX_TICKS) {
                    return Error(path, "bad or missing \"date\"");
                }
                // Without a "kind" the date counts as Unspecified.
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
    // Ids from the JSON to nodes, complete before the second pass begins. Listed objects only.
    std::unordered_map<int64_t, nrbf::NodeId> ids_;
    // Text of strings written inline, to the one node that holds each.
    std::unordered_map<std::string, nrbf::NodeId> strings_;
    // Once false it stays false; the loops in Run test it to stop at the first error.
    bool ok_ = true;
    std::string error_;
};

}  // namespace

// Each call uses a fresh Builder, so ids and strings from one document can't reach the next.
engine::Result<nrbf::Document, std::string> BuildDocument(const Json& json) {
    return Builder().Run(json);
}

}  // namespace pigmora::data
