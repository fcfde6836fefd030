// Writing a Document as .NET's BinaryFormatter lays it out, as Writer.h says. Sections (each
// opens with "// ---- NAME"):
//   running a write
//   bytes and primitives
//   libraries and types
//   class records
//   members, nulls and object ids
//   arrays
//   entry point

#include "engine/nrbf/Writer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/nrbf/ByteOutput.h"
#include "engine/nrbf/OrderedMap.h"
#include "engine/nrbf/Records.h"

namespace engine::nrbf {
namespace {

using namespace detail;

// How one member of a class layout is written, kept compactly per layout (see ClassRecord).
struct MemberPlan {
    BinaryType binaryType;
    PrimitiveType primitive;
    uint8_t plainWidth = 0;  // for a primitive any bits of which are a value: its width
};

// Widths of the primitives written as their raw bits, by type code; 0 for those with rules of
// their own (Boolean, Char, Decimal, DateTime) and for codes that are no type.
constexpr uint8_t PLAIN_WIDTH[17] = {0, 0, 1, 0, 0, 0, 8, 2, 4, 8, 1, 4, 8, 0, 2, 4, 8};

class StreamWriter : private detail::ByteOutput {
  public:
    StreamWriter(const Document& doc, const WriteOptions& options)
        : doc_(doc),
          options_(options),
          ids_(doc.nodes.size(), 0),
          classState_(doc.classes.size(), 0),
          planOf_(doc.classes.size(), NO_PLAN),
          memberCount_(doc.classes.size(), 0),
          valueCount_(doc.values.size()) {
        // About what a file of small records takes, so that it seldom grows.
        Reserve(64 + doc.nodes.size() * 16 + doc.values.size() * 4);
        // Names are hashed once each, not again as the tables grow.
        firstOfType_.reserve(std::min<size_t>(doc.classes.size(), 1 << 12));
        libraries_.reserve(4);
    }

    // ---- running a write ---------------------------------------------------------------------

    Result<std::vector<uint8_t>, WriteError> Run() {
        if (doc_.root >= doc_.nodes.size()) {
            return WriteError{"the root is not a node of the document"};
        }
        Byte(SERIALIZED_STREAM_HEADER);
        Int32(1);
        Int32(-1);
        Int32(1);
        Int32(0);
        Lookup(doc_.root);
        queue_.push_back(doc_.root);
        for (size_t head = 0; head < queue_.size() && ok_; ++head) {
            NodeId node = queue_[head];
            TopLevel(node);
        }
        Byte(MESSAGE_END);
        if (!ok_) {
            return error_;
        }
        return TakeOutput();
    }

  private:
    // Failures are rare, and their messages are built out of the way of the writing code.
    [[gnu::cold, gnu::noinline]] bool Fail(std::string reason) {
        if (ok_) {
            ok_ = false;
            error_ = WriteError{std::move(reason)};
        }
        return false;
    }

    // ---- bytes and primitives ----------------------------------------------------------------

    void String(std::string_view s) {
        if (!LengthPrefixed(s)) {
            Fail("a string or name is not valid UTF-8");
        }
    }

    // Most values are plain numbers: one check and one store.
    [[gnu::always_inline]] bool Primitive(PrimitiveType type, const Value& v) {
        if (!v.IsPrimitive() || v.Type() != type) [[unlikely]] {
            return Mistyped(type);
        }
        uint64_t bits = v.Bits();
        switch (type) {
            case PrimitiveType::INT32:
            case PrimitiveType::UINT32:
            case PrimitiveType::SINGLE:
                std::memcpy(Room(4), &bits, 4);
                cursor_ += 4;
                return true;
            case PrimitiveType::INT64:
            case PrimitiveType::UINT64:
            case PrimitiveType::DOUBLE:
            case PrimitiveType::TIMESPAN:
                std::memcpy(Room(8), &bits, 8);
                cursor_ += 8;
                return true;
            default:
                return OtherPrimitive(type, bits);
        }
    }
    [[gnu::cold, gnu::noinline]] bool Mistyped(PrimitiveType type) {
        return Fail("a " + std::string(PrimitiveTypeName(type)) + " slot holds something else");
    }

    // The primitives with rules of their own, and the small ones.
    [[gnu::noinline]] bool OtherPrimitive(PrimitiveType type, uint64_t bits) {
        switch (type) {
            case PrimitiveType::BOOLEAN:
                Byte(bits != 0 ? 1 : 0);
                return true;
            case PrimitiveType::BYTE:
            case PrimitiveType::SBYTE:
                Raw(&bits, 1);
                return true;
            case PrimitiveType::INT16:
            case PrimitiveType::UINT16:
                Raw(&bits, 2);
                return true;
            case PrimitiveType::CHAR: {
                auto c = static_cast<char16_t>(bits);
                if (c >= 0xD800 && c <= 0xDFFF) {
                    return Fail("a Char holds a lone surrogate");
                }
                std::string utf8;
                AppendUtf8(utf8, c);
                Raw(utf8.data(), utf8.size());
                return true;
            }
            case PrimitiveType::DECIMAL:
                if (bits >= doc_.decimals.size() || !IsValidDecimalText(doc_.decimals[bits])) {
                    return Fail("invalid Decimal value");
                }
                String(doc_.decimals[bits]);
                return true;
            case PrimitiveType::DATETIME:
                if (DateTime{bits}.Ticks() > DateTime::MAX_TICKS) {
                    return Fail("DateTime ticks out of range");
                }
                Raw(&bits, 8);
                return true;
            default:
                Raw(&bits, 8);
                return true;
        }
    }

    // ---- libraries and types -----------------------------------------------------------------

    bool ValidNode(const Value& v) {
        if (v.GetNode() >= doc_.nodes.size()) {
            return Fail("a value points at no node");
        }
        return true;
    }

    // The id of a library already written. Records name the game library again and again.
    int32_t LibraryId(std::string_view library) {
        if (library != lastLibrary_) {
            lastLibrary_ = library;
            lastLibraryId_ = libraries_.find(library)->second;
        }
        return lastLibraryId_;
    }

    // Library ids come from the object id counter, the first time a library is needed.
    void EnsureLibrary(std::string_view library) {
        if (library.empty() || library == lastLibrary_ || libraries_.contains(library)) {
            return;
        }
        int32_t id = nextId_++;
        lastLookup_ = NO_NODE;
        libraries_.emplace(library, id);
        Byte(BINARY_LIBRARY);
        Int32(id);
        String(library);
    }

    void TypeLibraries(const TypeInfo& type) {
        if (type.binaryType == BinaryType::CLASS) {
            EnsureLibrary(type.library);
        }
    }

    void BinaryTypeExtra(const TypeInfo& type) {
        if (!TypeExtra(type, [this](std::string_view library) { return LibraryId(library); })) {
            Fail("a string or name is not valid UTF-8");
        }
    }

    bool ValidType(const TypeInfo& type) {
        if ((type.binaryType == BinaryType::PRIMITIVE ||
             type.binaryType == BinaryType::PRIMITIVE_ARRAY) &&
            !IsValidPrimitiveType(static_cast<uint8_t>(type.primitive))) {
            return Fail("invalid primitive type");
        }
        if (static_cast<uint8_t>(type.binaryType) > 7) {
            return Fail("invalid binary type");
        }
        if ((type.binaryType == BinaryType::CLASS && type.library.empty()) ||
            ((type.binaryType == BinaryType::CLASS ||
              type.binaryType == BinaryType::SYSTEM_CLASS) &&
             type.className.empty())) {
            return Fail("a class type without a name or library");
        }
        return true;
    }

    // ---- class records -----------------------------------------------------------------------

    void TopLevel(NodeId node) {
        const Node& n = doc_.nodes[node];
        if (n.AsClass() != nullptr) {
            ClassRecord(node, ids_[node], 1);
        } else if (n.AsArray() != nullptr) {
            ArrayRecord(node, ids_[node], 1);
        } else {
            // Only a string root is ever queued; other strings are written where first used.
            Byte(BINARY_OBJECT_STRING);
            Int32(ids_[node]);
            String(n.AsString()->text);
        }
    }

    [[gnu::cold, gnu::noinline]] bool WrongValueCount(const ClassInfo& info,
                                                      const ClassObject& object) {
        return Fail("object of '" + info.name + "' has " + std::to_string(object.count) +
                    " values for " + std::to_string(info.members.size()) + " members");
    }

    bool ClassRecord(NodeId node, int32_t id, int depth) {
        if (depth > options_.maxDepth) [[unlikely]] {
            return Fail("value types nested deeper than " + std::to_string(options_.maxDepth));
        }
        const ClassObject& object = *doc_.nodes[node].AsClass();
        if (object.classInfo >= classState_.size()) [[unlikely]] {
            return Fail("an object with no class");
        }
        const ClassInfo& info = doc_.classes[object.classInfo];
        int32_t& state = classState_[object.classInfo];
        // The member count of a layout met before is kept with its plan.
        size_t members = state != 0 ? memberCount_[object.classInfo] : info.members.size();
        if (object.count != members || uint64_t{object.first} + object.count > valueCount_)
            [[unlikely]] {
            return WrongValueCount(info, object);
        }
        if (state == 0 && !FirstUseOf(object.classInfo, id, state)) {
            return false;
        }
        if (state != ALWAYS_FULL && state != id) {
            uint8_t* p = Room(9);
            p[0] = CLASS_WITH_ID;
            std::memcpy(p + 1, &id, 4);
            std::memcpy(p + 5, &state, 4);
            cursor_ += 9;
        } else {
            Byte(info.library.empty() ? SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES
                                      : CLASS_WITH_MEMBERS_AND_TYPES);
            Int32(id);
            String(info.name);
            Int32(static_cast<int32_t>(info.members.size()));
            for (const MemberInfo& m : info.members) {
                String(m.name);
            }
            for (const MemberInfo& m : info.members) {
                Byte(static_cast<uint8_t>(m.type.binaryType));
            }
            for (const MemberInfo& m : info.members) {
                BinaryTypeExtra(m.type);
            }
            if (!info.library.empty()) {
                Int32(LibraryId(info.library));
            }
        }
        // Kept in locals: the bytes written could be anything to the compiler, which would
        // otherwise load the tables again after each. A nested record met for the first time
        // adds to plans_, which may move it.
        uint32_t planAt = planOf_[object.classInfo];
        const MemberPlan* plan = plans_.data() + planAt;
        const Value* values = doc_.values.data() + object.first;
        const uint32_t count = object.count;
        for (uint32_t i = 0; i < count && ok_; ++i) {
            MemberPlan member = plan[i];
            const Value& v = values[i];
            if (member.binaryType == BinaryType::PRIMITIVE) {
                if (member.plainWidth != 0 && v.IsPrimitive() && v.Type() == member.primitive) {
                    // The raw bits, little-endian: eight bytes stored (the buffer has room), the
                    // width kept.
                    uint64_t bits = v.Bits();
                    std::memcpy(Room(8), &bits, 8);
                    cursor_ += member.plainWidth;
                } else {
                    Primitive(member.primitive, v);
                }
            } else if (NodeId child = NestedValueType(member, v); child != NO_NODE) {
                // The usual nested record (a struct or boxed enum): straight here, as in Slot.
                lastLookup_ = NO_NODE;
                ClassRecord(child, -(nextId_++), depth + 1);
                plan = plans_.data() + planAt;
            } else {
                Slot(member, v, depth);
                plan = plans_.data() + planAt;
            }
        }
        return ok_;
    }

    // The first time a class layout is written: checks it, writes the libraries it needs, and
    // decides how its objects are written from now on. .NET reuses the metadata of the first
    // record of a type name for every later object whose layout matches it; objects of the same
    // name with another layout get full records every time.
    bool FirstUseOf(uint32_t classInfo, int32_t id, int32_t& state) {
        const ClassInfo& info = doc_.classes[classInfo];
        if (info.name.empty()) {
            return Fail("a class without a name");
        }
        for (const MemberInfo& m : info.members) {
            if (!ValidType(m.type)) {
                return false;
            }
        }
        EnsureLibrary(info.library);
        for (const MemberInfo& m : info.members) {
            TypeLibraries(m.type);
        }
        planOf_[classInfo] = static_cast<uint32_t>(plans_.size());
        memberCount_[classInfo] = static_cast<uint32_t>(info.members.size());
        for (const MemberInfo& m : info.members) {
            bool primitive = m.type.binaryType == BinaryType::PRIMITIVE;
            plans_.push_back(
                {m.type.binaryType, m.type.primitive,
                 primitive ? PLAIN_WIDTH[static_cast<uint8_t>(m.type.primitive)] : uint8_t{0}});
        }
        auto [first, inserted] =
            firstOfType_.emplace(std::string_view(info.name), FirstRecord{id, classInfo});
        if (inserted) {
            state = id;
        } else if (doc_.classes[first->second.classInfo] == info) {
            state = first->second.id;
        } else {
            state = ALWAYS_FULL;
        }
        return true;
    }

    // ---- members, nulls and object ids -------------------------------------------------------

    // The value-type object that Slot would write inline for `v` in a non-string slot, or
    // NO_NODE.
    NodeId NestedValueType(MemberPlan type, const Value& v) const {
        if (!v.IsNode() || v.GetNode() >= doc_.nodes.size() ||
            type.binaryType == BinaryType::STRING) {
            return NO_NODE;
        }
        const ClassObject* c = doc_.nodes[v.GetNode()].AsClass();
        return c != nullptr && c->valueType && v.GetNode() != doc_.root ? v.GetNode() : NO_NODE;
    }

    // A member or element of a declared type; nulls here are single (arrays handle runs).
    bool Slot(MemberPlan type, const Value& v, int depth) {
        if (type.binaryType == BinaryType::PRIMITIVE) {
            return Primitive(type.primitive, v);
        }
        if (v.IsNull()) {
            Byte(OBJECT_NULL);
            return true;
        }
        if (v.IsPrimitive()) {
            if (type.binaryType != BinaryType::OBJECT) {
                return Fail("a primitive where an object of a declared type belongs");
            }
            Byte(MEMBER_PRIMITIVE_TYPED);
            Byte(static_cast<uint8_t>(v.Type()));
            return Primitive(v.Type(), v);
        }
        if (!ValidNode(v)) {
            return false;
        }
        NodeId node = v.GetNode();
        const Node& n = doc_.nodes[node];
        if (type.binaryType == BinaryType::STRING && n.AsString() == nullptr) {
            return Fail("a string slot holds a non-string object");
        }
        if (const StringObject* s = n.AsString()) {
            if (Lookup(node)) {
                Byte(BINARY_OBJECT_STRING);
                Int32(ids_[node]);
                String(s->text);
            } else {
                Byte(MEMBER_REFERENCE);
                Int32(ids_[node]);
            }
            return true;
        }
        const ClassObject* c = n.AsClass();
        if (c != nullptr && c->valueType && node != doc_.root) {
            lastLookup_ = NO_NODE;  // every boxed value is a new object
            return ClassRecord(node, -(nextId_++), depth + 1);
        }
        if (Lookup(node)) {
            queue_.push_back(node);
        }
        Byte(MEMBER_REFERENCE);
        Int32(ids_[node]);
        return true;
    }

    // Numbers an object the way .NET's writer does: every lookup of an object other than the one
    // looked up just before takes the next number, used as the id when the object is new and
    // dropped when it already has one (which leaves the gaps seen in its files). True if new.
    bool Lookup(NodeId node) {
        if (node == lastLookup_) {
            return false;
        }
        lastLookup_ = node;
        int32_t number = nextId_++;
        if (ids_[node] != 0) {
            return false;
        }
        ids_[node] = number;
        return true;
    }

    // ---- arrays ------------------------------------------------------------------------------

    bool ArrayRecord(NodeId node, int32_t id, int depth) {
        const ArrayObject& a = *doc_.nodes[node].AsArray();
        if (a.elements.size() > static_cast<size_t>(INT32_MAX)) {
            return Fail("array too long");
        }
        auto length = static_cast<int32_t>(a.elements.size());
        switch (a.kind) {
            case ArrayKind::SINGLE_PRIMITIVE:
                if (a.itemType.binaryType != BinaryType::PRIMITIVE || !ValidType(a.itemType)) {
                    return Fail("a primitive array without a primitive item type");
                }
                Byte(ARRAY_SINGLE_PRIMITIVE);
                Int32(id);
                Int32(length);
                Byte(static_cast<uint8_t>(a.itemType.primitive));
                break;
            case ArrayKind::SINGLE_OBJECT:
                Byte(ARRAY_SINGLE_OBJECT);
                Int32(id);
                Int32(length);
                break;
            case ArrayKind::SINGLE_STRING:
                Byte(ARRAY_SINGLE_STRING);
                Int32(id);
                Int32(length);
                break;
            case ArrayKind::BINARY: {
                if (!BinaryArrayHeader(a, id)) {
                    return false;
                }
                break;
            }
        }
        MemberPlan item = a.kind == ArrayKind::SINGLE_OBJECT
                              ? MemberPlan{BinaryType::OBJECT, PrimitiveType::INT32}
                          : a.kind == ArrayKind::SINGLE_STRING
                              ? MemberPlan{BinaryType::STRING, PrimitiveType::INT32}
                              : MemberPlan{a.itemType.binaryType, a.itemType.primitive};
        for (size_t i = 0; i < a.elements.size() && ok_;) {
            if (a.elements[i].IsNull() && item.binaryType != BinaryType::PRIMITIVE) {
                size_t run = 1;
                while (i + run < a.elements.size() && a.elements[i + run].IsNull()) {
                    ++run;
                }
                NullRun(run);
                i += run;
                continue;
            }
            Slot(item, a.elements[i], depth);
            ++i;
        }
        return ok_;
    }

    bool BinaryArrayHeader(const ArrayObject& a, int32_t id) {
        bool multi = a.arrayType == BinaryArrayType::RECTANGULAR ||
                     a.arrayType == BinaryArrayType::RECTANGULAR_OFFSET;
        bool offset = a.arrayType >= BinaryArrayType::SINGLE_OFFSET;
        if (static_cast<uint8_t>(a.arrayType) > 5 || a.lengths.empty() || a.lengths.size() > 32 ||
            (!multi && a.lengths.size() != 1) ||
            (offset && a.lowerBounds.size() != a.lengths.size())) {
            return Fail("bad array shape");
        }
        uint64_t count = 1;
        for (int32_t l : a.lengths) {
            if (l < 0) {
                return Fail("negative array length");
            }
            count *= static_cast<uint64_t>(l);
            if (count > a.elements.size()) {
                break;
            }
        }
        if (count != a.elements.size()) {
            return Fail("array lengths do not match its element count");
        }
        if (!ValidType(a.itemType)) {
            return false;
        }
        TypeLibraries(a.itemType);
        Byte(BINARY_ARRAY);
        Int32(id);
        Byte(static_cast<uint8_t>(a.arrayType));
        Int32(static_cast<int32_t>(a.lengths.size()));
        for (int32_t l : a.lengths) {
            Int32(l);
        }
        if (offset) {
            for (int32_t b : a.lowerBounds) {
                Int32(b);
            }
        }
        Byte(static_cast<uint8_t>(a.itemType.binaryType));
        BinaryTypeExtra(a.itemType);
        return true;
    }

    struct FirstRecord {
        int32_t id;
        uint32_t classInfo;
    };

    const Document& doc_;
    const WriteOptions& options_;
    std::vector<int32_t> ids_;  // per node; 0 until the node is met
    std::vector<NodeId> queue_;
    static constexpr NodeId NO_NODE = ~NodeId{0};
    static constexpr int32_t ALWAYS_FULL = INT32_MIN;
    int32_t nextId_ = 1;
    NodeId lastLookup_ = NO_NODE;
    // Names are those of the document, which outlives the writer.
    OrderedMap<std::string_view, int32_t> libraries_;
    std::string_view lastLibrary_;  // "" until a library is looked up
    int32_t lastLibraryId_ = 0;
    OrderedMap<std::string_view, FirstRecord> firstOfType_;
    std::vector<int32_t> classState_;  // per class info: 0 unseen, else metadata id or ALWAYS_FULL
    static constexpr uint32_t NO_PLAN = ~uint32_t{0};
    std::vector<uint32_t> planOf_;       // per class info: its first entry in plans_, once written
    std::vector<uint32_t> memberCount_;  // per class info: its members, once written
    size_t valueCount_;                  // of the document, which stays as it is
    std::vector<MemberPlan> plans_;
    bool ok_ = true;
    WriteError error_;
};

}  // namespace

// ---- entry point -----------------------------------------------------------------------------

Result<std::vector<uint8_t>, WriteError> Write(const Document& document,
                                               const WriteOptions& options) {
    return StreamWriter(document, options).Run();
}

}  // namespace engine::nrbf
