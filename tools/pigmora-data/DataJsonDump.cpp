/*
 * Turns a parsed nrbf document into its JSON form: a format tag, the root's id and a flat list of
 * objects. Dumper::Run walks the graph from the root, decides which nodes get an entry of their
 * own, numbers them in ids_, and then writes them through Object. Object hands its member or
 * element values to Slot, which writes a null, a primitive, a string, a nested value type or a
 * reference by id. The numbering has to be complete before the first Object call, because a slot
 * may refer to a node that comes later in the list.
 */
#include "tools/pigmora-data/DataJson.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/nrbf/Records.h"
#include "tools/pigmora-data/DataJsonShared.h"

namespace pigmora::data {

namespace nrbf = engine::nrbf;
using detail::ARRAY_KINDS;
using detail::ARRAY_TYPES;
using detail::DateText;
using detail::KIND_NAMES;
using nrbf::BinaryType;
using nrbf::PrimitiveType;
using nrbf::Value;

namespace {

// Names the types that need no class name. TypeJson takes SYSTEM_CLASS and CLASS out beforehand,
// so the empty default stands for neither of them.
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

// A type is a plain string unless it names a class; then it is an object, so that a class called
// "String" can't be mistaken for the built-in type.
Json TypeJson(const nrbf::TypeInfo& t) {
    if (t.binaryType == BinaryType::SYSTEM_CLASS) {
        return Json{{"systemClass", t.className}};
    }
    if (t.binaryType == BinaryType::CLASS) {
        return Json{{"class", t.className}, {"library", t.library}};
    }
    return TypeText(t);
}

class Dumper {
  public:
    // Keeps a reference, so the document must outlive the Dumper.
    explicit Dumper(const nrbf::Document& doc) : doc_(doc) {}

    Json Run() {
        // Objects listed at top level: the root and every reachable non-inline class or array,
        // in the order the stream defined them.
        std::vector<bool> listed(doc_.nodes.size(), false);
        // An explicit stack, so a long chain of references doesn't deepen the call stack during
        // this walk.
        std::vector<nrbf::NodeId> stack{doc_.root};
        std::vector<bool> seen(doc_.nodes.size(), false);
        seen[doc_.root] = true;
        while (!stack.empty()) {
            nrbf::NodeId n = stack.back();
            stack.pop_back();
            const nrbf::Node& node = doc_.nodes[n];
            // The root gets an entry even when it is a string or value type, since the "root"
            // member needs an id to point at.
            listed[n] = n == doc_.root || !IsInline(n);
            // Stays empty for a string node, which has nothing to follow.
            std::span<const Value> span;
            if (const auto* c = node.AsClass()) {
                span = doc_.ValuesOf(*c);
            } else if (const auto* a = node.AsArray()) {
                span = a->elements;
            }
            {
                for (const Value& v : span) {
                    if (v.IsNode() && !seen[v.GetNode()]) {
                        // Marked when pushed, not when popped, so a node shared by several slots
                        // enters the stack once and cycles end.
                        seen[v.GetNode()] = true;
                        stack.push_back(v.GetNode());
                    }
                }
            }
        }
        // One listed node without a stream id (0) makes all ids fresh. Mixing the two could give
        // an id twice: stream ids 2, 0, 5 become 1, 2, 3, while 2, 5, 9 are kept as they are.
        bool renumber = false;
        for (size_t i = 0; i < doc_.nodes.size(); ++i) {
            renumber = renumber || (listed[i] && doc_.nodes[i].streamId == 0);
        }
        int32_t next = 1;
        for (size_t i = 0; i < doc_.nodes.size(); ++i) {
            // A listed string can only be the root; it gets its id further down.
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
        // A string root has no children, so it is the sole entry and objects[0] is that entry.
        // Object writes no id for strings, hence the id is put in here.
        if (doc_.nodes[doc_.root].AsString() != nullptr) {
            ids_[doc_.root] = 1;
            objects[0]["id"] = 1;
        }
        return Json{
            {"format", "pigmora-data 1"}, {"root", ids_.at(doc_.root)}, {"objects", objects}};
    }

  private:
    // Strings and value-type instances are written where they are used; arrays and other class
    // instances are written once and referred to by id.
    bool IsInline(nrbf::NodeId n) const {
        const auto* c = doc_.nodes[n].AsClass();
        return doc_.nodes[n].AsString() != nullptr || (c != nullptr && c->valueType);
    }

    // Writes one node. With topLevel false it is a value type nested in its owner, which nothing
    // refers to, so it carries neither an id nor the valueType mark.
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
            if (topLevel && c->valueType) {
                out["valueType"] = true;
            }
            Json members = Json::array();
            // Members and values are paired by position, so both lists must have the same length
            // and order.
            for (size_t i = 0; i < info.members.size(); ++i) {
                members.push_back(
                    Json{{"name", info.members[i].name},
                         {"type", TypeJson(info.members[i].type)},
                         {"value", Slot(info.members[i].type, doc_.ValuesOf(*c)[i])}});
            }
            out["members"] = std::move(members);
        } else {
            const nrbf::ArrayObject& a = *node.AsArray();
            // The enum's number is the index into the name table, so table and enum must keep the
            // same order.
            out["array"] = ARRAY_KINDS[static_cast<int>(a.kind)];
            if (a.kind == nrbf::ArrayKind::BINARY) {
                out["arrayType"] = ARRAY_TYPES[static_cast<int>(a.arrayType)];
                out["lengths"] = a.lengths;
                if (!a.lowerBounds.empty()) {
                    out["lowerBounds"] = a.lowerBounds;
                }
            }
            if (a.kind == nrbf::ArrayKind::BINARY || a.kind == nrbf::ArrayKind::SINGLE_PRIMITIVE) {
                out["itemType"] = TypeJson(a.itemType);
            }
            // A flat list even for an array of several dimensions; "lengths" gives the shape.
            Json elements = Json::array();
            for (const Value& v : a.elements) {
                elements.push_back(Slot(a.itemType, v));
            }
            out["elements"] = std::move(elements);
        }
        return out;
    }

    Json Slot(const nrbf::TypeInfo& type, const Value& v) {
        if (v.IsNull()) {
            return nullptr;
        }
        if (v.IsPrimitive()) {
            Json p = Primitive(v);
            // The slot's declared type already tells how to read the number. In an Object slot a
            // bare 5 could be an INT32 or an INT64, so there the primitive's type is written
            // beside it.
            if (type.binaryType == BinaryType::PRIMITIVE) {
                return p;
            }
            return Json{{"primitive", nrbf::PrimitiveTypeName(v.Type())}, {"value", p}};
        }
        nrbf::NodeId n = v.GetNode();
        if (const auto* s = doc_.nodes[n].AsString()) {
            return s->text;
        }
        // A value-type root already has a top-level entry and an id, so a slot that points back to
        // it gets a reference; nesting it would write the root inside itself.
        if (IsInline(n) && n != doc_.root) {
            return Object(n, false);
        }
        return Json{{"ref", ids_.at(n)}};
    }

    // Bits holds the raw value, and the cast to the exact width restores sign and range: low byte
    // 0xFF gives 255 as BYTE and -1 as SBYTE.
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
                // Here the bits are an index into the document's decimals, not the number itself;
                // at() throws if it is out of range.
                return doc_.decimals.at(v.Bits());
            case PrimitiveType::DATETIME: {
                nrbf::DateTime dt{v.Bits()};
                return Json{{"date", DateText(dt.Ticks())},
                            {"kind", KIND_NAMES[static_cast<int>(dt.Kind())]}};
            }
            case PrimitiveType::SINGLE: {
                float f = *v.Get<float>();
                // JSON has no number for NaN or the infinities, so they are written as strings.
                if (!std::isfinite(f)) {
                    return std::isnan(f) ? "NaN" : f > 0 ? "Infinity" : "-Infinity";
                }
                // The shortest text that reads back as the same float, held as a double.
                char text[32];
                auto r = std::to_chars(text, text + sizeof text, f);
                // Widening 1.2f directly would print 1.2000000476837158; going through the text
                // "1.2" gives the double that prints as 1.2. The copy into a string adds the end
                // mark that strtod needs and to_chars doesn't write.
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
    // Node index to the id written in JSON. Run fills it for the listed nodes, and Slot's at()
    // relies on that.
    std::unordered_map<nrbf::NodeId, int32_t> ids_;
};
}  // namespace

Json DumpJson(const nrbf::Document& doc) {
    return Dumper(doc).Run();
}

}  // namespace pigmora::data
