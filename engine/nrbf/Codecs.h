#pragma once
// How each C++ member type maps onto the stream's forms. Included by Record.h; game code does
// not use these directly. Every Codec<T> has:
//   Name(lib)      the stream type name (without library), e.g. "System.Int32", "GameState"
//   Library(lib)   the full library name used in qualified generic arguments
//   Declared(lib)  the member type declaration
//   Allow(list)    adds the game and system types T needs to a reader's allow-list
//   Read(cx, v, out) / Write(cx, in)
// and, for writing straight to bytes (RecordStream.h):
//   SHAPE          how its values sit in a slot: a primitive, a string, a value type written
//                  inline, an object referred to and written later, or a wrapper (optional,
//                  shared_ptr) of another codec's values
//   Depth(walk)    how deeply its values can nest (see TypeDepth)
//   IsNull(in)     whether it holds null (arrays write runs of nulls)
//   Put(s, in)     writes it into a member or element slot
//   Target(in)     (objects) the object a slot refers to and how its record is written
//
// Sections (each opens with "// ---- NAME"):
//   read and write contexts
//   primitives
//   enums: declared as their class, written as a boxed record with `value__`
//   nullable and shared
//   arrays and lists
//   maps and sets

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "engine/nrbf/Document.h"
#include "engine/nrbf/OrderedMap.h"
#include "engine/nrbf/Reader.h"
#include "engine/nrbf/RecordStream.h"
#include "engine/nrbf/Records.h"
#include "engine/nrbf/TypeNames.h"

namespace engine::nrbf {

// Specialise to describe a record type (see Record.h).
template <typename T>
struct RecordTraits;
// Specialise for a std::variant of records to name their common base class, which the stream
// uses for members and list elements declared with the base type:
//   `static constexpr std::string_view NAME = "DailyReward";`
template <typename T>
struct VariantTraits;
// Specialise to name an enum type: `static constexpr std::string_view NAME = "Outer+Inner";`
template <typename T>
struct EnumTraits;

// System.Guid, in the order of its 16-byte form (_a, _b, _c little-endian, then _d to _k).
struct Guid {
    std::array<uint8_t, 16> bytes{};
    bool operator==(const Guid&) const = default;
    std::string ToString() const;  // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"
};

// System.Decimal, kept as the text the file stores ("-12.50").
struct Decimal {
    std::string text = "0";
    bool operator==(const Decimal&) const = default;
};

// A C# array `T[]` (as opposed to List<T>, which std::vector maps to).
template <typename T>
class Array : public std::vector<T> {
  public:
    using std::vector<T>::vector;
};

inline std::string BackingField(std::string_view property) {
    return "<" + std::string(property) + ">k__BackingField";
}

namespace detail {

// ---- read and write contexts ----------------------------------------------------------------

// A number never handed out before, for tables keyed by C++ type.
uint32_t NextLayoutId();

inline const std::string GENERIC = "System.Collections.Generic.";

inline bool IsGeneric(const std::string& name, std::string_view base) {
    return name.size() > GENERIC.size() + base.size() && name.starts_with(GENERIC) &&
           std::string_view(name).substr(GENERIC.size(), base.size()) == base &&
           name[GENERIC.size() + base.size()] == '[';
}

// The member names ReadContext::Member finds once per class layout of a file.
enum MemberName : uint8_t {
    VALUE__,
    PAIR_KEY,
    PAIR_VALUE,
    LIST_ITEMS,
    LIST_SIZE,
    MAP_HASH_SIZE,
    MAP_PAIRS,
    SET_CAPACITY,
    SET_ELEMENTS,
    GUID_A,  // then _b to _k
    MEMBER_NAMES = GUID_A + 11,
};

struct AllowSeen {
    std::unordered_set<std::string> names;
};

// One step of reading a record of a declared type from objects of one class layout of a file,
// worked out once per pair (see Codec<R>::Read).
struct MemberOp {
    enum Kind : uint8_t {
        DEFAULT,  // a member the file lacks, or one read over its default: the default first
        PLAIN,    // a plain member: its value's bits go straight to the field
        ENUM,     // a boxed enum: its value__ goes straight to the field
        OTHER,    // read by the member's codec
    };
    Kind kind;
    PrimitiveType type;  // PLAIN: the stream type the field takes
    uint8_t size;        // PLAIN: the field's width
    uint32_t member;     // the member's index in the declared list
    uint32_t value;      // its value's index among the object's values
    uint32_t offset;     // PLAIN and ENUM: the field's place in the record
};

// The steps for one pair of class layout and declared type, for objects with at least
// `needCount` values (others, built by hand, take the step-by-step way).
struct ReadPlan {
    uint32_t needCount = 0;
    std::vector<MemberOp> ops;
    std::vector<int> index;  // per declared member: its value's index, or -1
};

class ReadContext {
  public:
    explicit ReadContext(const Document& d)
        : doc(d),
          visitBudget(1024 + 8 * (d.nodes.size() + d.values.size())),
          byClass(d.classes.size()) {}

    // Failures are rare: kept out of line, away from the reading code.
    [[gnu::cold, gnu::noinline]] bool Fail(std::string reason) {
        if (!error) {
            error = ReadError{offset, std::move(reason)};
        }
        return false;
    }
    // Names the member a failure happened in, as the failure returns through it; the path is
    // only built when something failed.
    [[gnu::cold]] bool FailedIn(std::string_view member) {
        failedPath.push_back(member);
        return false;
    }
    // The error with its path, "stats.value.stars: expected Int32".
    ReadError Error() const {
        std::string where;
        for (auto it = failedPath.rbegin(); it != failedPath.rend(); ++it) {
            where += (where.empty() ? "" : ".") + std::string(*it);
        }
        return ReadError{error->offset, (where.empty() ? "" : where + ": ") + error->reason};
    }

    // The class object `v` points at, or a failure naming what was expected.
    [[gnu::always_inline]] const ClassObject* Class(const Value& v, std::string_view expected) {
        if (!v.IsNode() || v.GetNode() >= doc.nodes.size()) [[unlikely]] {
            return NotANode(v, expected);
        }
        const Node& node = doc.nodes[v.GetNode()];
        offset = node.offset;
        const ClassObject* c = node.AsClass();
        if (c == nullptr) [[unlikely]] {
            return NotAClass(expected);
        }
        return c;
    }
    const ArrayObject* Array(const Value& v) {
        if (!v.IsNode() || v.GetNode() >= doc.nodes.size() ||
            doc.nodes[v.GetNode()].AsArray() == nullptr) {
            Fail("expected an array");
            return nullptr;
        }
        offset = doc.nodes[v.GetNode()].offset;
        return doc.nodes[v.GetNode()].AsArray();
    }
    const std::string& NameOf(const ClassObject& c) const { return doc.classes[c.classInfo].name; }

    // Whether `c` has the stream type `name`; `tag` is unique to the C++ type asking, so that each
    // class layout of the file is compared by name only once.
    [[gnu::always_inline]] bool IsType(const ClassObject& c, const void* tag,
                                       std::string_view name) {
        if (c.classInfo >= byClass.size()) [[unlikely]] {
            byClass.resize(doc.classes.size());
        }
        PerClass& known = byClass[c.classInfo];
        if (known.matched == tag) {
            return true;
        }
        if (NameOf(c) != name) {
            return false;
        }
        known.matched = tag;
        return true;
    }

    // Whether `c` is the generic collection `base` ("List`1"), a literal: checked by name once
    // per class layout of the file.
    bool IsGenericOf(const ClassObject& c, std::string_view base) {
        if (c.classInfo >= byClass.size()) [[unlikely]] {
            byClass.resize(doc.classes.size());
        }
        PerClass& known = byClass[c.classInfo];
        if (known.generic == base.data()) {
            return true;
        }
        if (!IsGeneric(NameOf(c), base)) {
            return false;
        }
        known.generic = base.data();
        return true;
    }

    // A member by name, its index looked up once per class layout of the file and `which`.
    [[gnu::always_inline]] const Value* Member(const ClassObject& c, std::string_view name,
                                               int which) {
        if (c.classInfo >= byClass.size()) [[unlikely]] {
            byClass.resize(doc.classes.size());
        }
        int& index = byClass[c.classInfo].memberIndex[which];
        if (index == -2) [[unlikely]] {
            index = doc.InfoOf(c).FindMember(name);
        }
        if (index < 0 || static_cast<uint32_t>(index) >= c.count) {
            return nullptr;
        }
        return &doc.values[c.first + static_cast<uint32_t>(index)];
    }

    // Reads a boxed enum's value the way Codec<Enum>::Read does, with the same effects on the
    // context, when it can; false leaves the value (and its fault) to Codec<Enum>::Read.
    [[gnu::always_inline]] bool PlainEnum(const Value& v, const void* tag, std::string_view name,
                                          int32_t& out) {
        if (!v.IsNode() || v.GetNode() >= doc.nodes.size()) {
            return false;
        }
        const Node& node = doc.nodes[v.GetNode()];
        const ClassObject* c = node.AsClass();
        if (c == nullptr) {
            return false;
        }
        offset = node.offset;
        if (!IsType(*c, tag, name)) {
            return false;
        }
        const Value* raw = Member(*c, "value__", VALUE__);
        if (raw == nullptr || !raw->IsPrimitive() || raw->Type() != PrimitiveType::INT32) {
            return false;
        }
        out = static_cast<int32_t>(raw->Bits());
        return true;
    }

    // Guards documents built in memory (documents from Read are already depth-checked), and
    // bounds the work: a record held by value is read once per reference, so a graph sharing
    // objects at every level could otherwise take exponential time.
    bool Enter() {
        if (++depth > 256) [[unlikely]] {
            return Fail("records nested too deeply");
        }
        return Spend(1);
    }
    // Counts elements walked against the same budget.
    bool Spend(size_t n) {
        visits += n;
        if (visits > visitBudget) [[unlikely]] {
            return Fail("shared objects referenced too often");
        }
        return true;
    }
    void Leave() { --depth; }

    // The read plan from a file's class layout to a declared layout, built once per pair.
    // The first declared layout to read a class layout keeps its map beside it; another one
    // (two C++ types of one stream name) looks its map up by the pair.
    [[gnu::always_inline]] ReadPlan& MemberMap(uint32_t classInfo, uint32_t layoutId, bool& fresh) {
        fresh = false;
        if (classInfo < byClass.size()) [[likely]] {
            PerClass& known = byClass[classInfo];
            if (known.layout == layoutId) {
                return known.map;
            }
            if (known.layout == NO_LAYOUT) {
                known.layout = layoutId;
                fresh = true;
                return known.map;
            }
        }
        uint64_t key = (uint64_t{classInfo} << 32) | layoutId;
        auto [it, inserted] = memberMaps.try_emplace(key);
        fresh = inserted;
        return it->second;
    }

    const Document& doc;
    std::optional<ReadError> error;
    std::vector<std::string_view> failedPath;  // innermost first
    size_t offset = 0;
    int depth = 0;
    size_t visits = 0;
    size_t visitBudget;
    // Objects read through a shared_ptr, by node and C++ type (see SharedKey): one open table
    // rather than a tree node per object, the bulk of a level-data file's lookups.
    OrderedMap<uint64_t, std::shared_ptr<void>> shared;
    template <typename T>
    static uint64_t SharedKey(NodeId node) {
        static const uint32_t type = NextLayoutId();
        return (uint64_t{type} << 32) | node;  // the node in the low bits, which the table hashes
    }

  private:
    static constexpr uint32_t NO_LAYOUT = ~uint32_t{0};
    // What has been worked out about one class layout of the document.
    struct PerClass {
        const void* matched = nullptr;  // the type it last matched (IsType)
        const void* generic = nullptr;  // the generic base it last matched (IsGenericOf)
        std::array<int, MEMBER_NAMES> memberIndex = Unknown();  // per MemberName; -2 unknown
        uint32_t layout = NO_LAYOUT;                            // the declared layout `map` is for
        ReadPlan map;                                           // (MemberMap)
    };

    static std::array<int, MEMBER_NAMES> Unknown() {
        std::array<int, MEMBER_NAMES> all;
        all.fill(-2);
        return all;
    }

    [[gnu::cold, gnu::noinline]] const ClassObject* NotANode(const Value& v,
                                                             std::string_view expected) {
        Fail(std::string(v.IsNull() ? "null" : "a primitive") + " where " + std::string(expected) +
             " was expected");
        return nullptr;
    }
    [[gnu::cold, gnu::noinline]] const ClassObject* NotAClass(std::string_view expected) {
        Fail("not a class object where " + std::string(expected) + " was expected");
        return nullptr;
    }

    std::vector<PerClass> byClass;
    std::unordered_map<uint64_t, ReadPlan> memberMaps;
};

// The class layouts built into a document, by what they were built for. WriteRecord keeps one
// with its document from one save to the next (see Record.h), so that a save builds none of its
// layouts again; a layout the record does not use is never written.
struct ClassTable {
    std::unordered_map<std::string, uint32_t> byKey;
    std::vector<uint32_t> bySlot;
    StreamScratch stream;  // what writing straight to bytes keeps of these layouts
};

class WriteContext {
  public:
    // `gameLib` must outlive the context.
    WriteContext(Document& d, const std::string& gameLib) : WriteContext(d, gameLib, ownTable_) {}
    WriteContext(Document& d, const std::string& gameLib, ClassTable& table)
        : doc(d), lib(gameLib), classes_(table) {}

    // A class layout built once per document for each distinct key.
    template <typename Build>
    uint32_t Intern(const std::string& key, Build&& build) {
        auto it = classes_.byKey.find(key);
        if (it != classes_.byKey.end()) {
            return it->second;
        }
        uint32_t index = doc.AddClassInfo(build());
        classes_.byKey.emplace(key, index);
        return index;
    }
    // A layout known by name and also by `slot`, under which later writes find it without
    // hashing the name.
    template <typename Build>
    uint32_t InternNamed(uint32_t slot, const std::string& key, Build&& build) {
        std::vector<uint32_t>& bySlot = classes_.bySlot;
        if (slot >= bySlot.size()) [[unlikely]] {
            bySlot.resize(slot + 1, UNSET);
        }
        if (bySlot[slot] == UNSET) [[unlikely]] {
            bySlot[slot] = Intern(key, build);
        }
        return bySlot[slot];
    }
    // The same for a layout known by a number unique to its C++ type (see TypeSlot).
    template <typename Build>
    uint32_t InternSlot(uint32_t slot, Build&& build) {
        std::vector<uint32_t>& bySlot = classes_.bySlot;
        if (slot >= bySlot.size()) [[unlikely]] {
            bySlot.resize(slot + 1, UNSET);
        }
        if (bySlot[slot] == UNSET) [[unlikely]] {
            bySlot[slot] = doc.AddClassInfo(build());
        }
        return bySlot[slot];
    }
    Value String(const std::string& s) { return Value::Node(doc.AddString(s)); }

    // An object of already computed values, stored one by one: copying them through a
    // temporary list costs a stalled load per object. Inlined for the same reason: a Value
    // passed by reference is stored from registers in two halves and would be read back whole,
    // which the processor cannot forward and waits for.
    template <typename... V>
    [[gnu::always_inline]] Value Object(uint32_t info, bool valueType, const V&... values) {
        uint32_t first = doc.ReserveValues(sizeof...(V));
        uint32_t i = first;
        ((doc.values[i++] = values), ...);
        return Value::Node(doc.AddClassOver(info, first, sizeof...(V), valueType));
    }

    bool Enter() {
        if (++depth > 256) [[unlikely]] {
            tooDeep = true;
        }
        return !tooDeep;
    }
    void Leave() { --depth; }

    Document& doc;
    const std::string& lib;
    int depth = 0;
    bool tooDeep = false;
    static constexpr uint32_t UNSET = ~uint32_t{0};
    std::unordered_map<std::string, NodeId> comparers;
    std::unordered_map<const void*, Value> shared;

  private:
    ClassTable ownTable_;
    ClassTable& classes_;
};

// What `make(lib)` gives, worked out once per thread and call site for the game library in
// use: the names of generic collections are long, and built from the names of their parts.
// `make` is a lambda, whose type is unique to its call site (and to the template instance it is
// in), and so is the cache.
template <typename Make>
const auto& PerLibrary(const std::string& lib, Make make) {
    static_assert(std::is_class_v<Make>, "a lambda: the cache is per lambda type");
    struct Cache {
        bool made = false;
        std::string lib;
        decltype(make(lib)) value;
    };
    thread_local Cache cache;
    if (!cache.made || cache.lib != lib) [[unlikely]] {
        cache.value = make(lib);
        cache.lib = lib;
        cache.made = true;
    }
    return cache.value;
}

uint32_t NextLayoutId();

// A number per C++ type (and variant of its layout), for WriteContext::InternSlot.
template <typename T, int VARIANT = 0>
uint32_t TypeSlot() {
    static const uint32_t slot = NextLayoutId();
    return slot;
}

inline std::string Qualified(const std::string& name, const std::string& library) {
    return name + ", " + library;
}

template <typename T>
struct Codec;

enum class Shape : uint8_t { PRIMITIVE, STRING, INLINE, OBJECT, WRAPPER };

// How deeply the values of a type can nest: each record, pair, boxed enum and GUID on the way
// counts one. WriteRecord writes straight to bytes only when that bound keeps within the
// document writer's nesting limits; a record that can hold itself is UNBOUNDED and takes the
// document path, which stops at the limit.
struct TypeDepth {
    static constexpr int UNBOUNDED = 1 << 20;
    std::vector<const void*> open;  // the records being walked
};

// Whether a null in a slot of T's codec is no value the stream can hold there (a primitive's).
template <typename T>
constexpr bool PrimitiveSlot() {
    if constexpr (Codec<T>::SHAPE == Shape::WRAPPER) {
        return PrimitiveSlot<typename Codec<T>::Inner>();
    } else {
        return Codec<T>::SHAPE == Shape::PRIMITIVE;
    }
}

template <typename T>
void PutNull(RecordStream& s) {
    if constexpr (PrimitiveSlot<T>()) {
        s.Fail();
    } else {
        s.Null();
    }
}

// The elements of an array, nulls in runs as the document writer writes them.
template <typename T, typename It>
void PutElements(RecordStream& s, It it, It end) {
    while (it != end) {
        if (Codec<T>::IsNull(*it)) {
            size_t run = 0;
            for (; it != end && Codec<T>::IsNull(*it); ++it) {
                ++run;
            }
            s.NullRun(run);
            continue;
        }
        Codec<T>::Put(s, *it);
        ++it;
    }
}

// The record an object slot refers to: the object and how it is written (write is null for a
// variant whose alternative is a value type, which is written inline).
struct Target {
    const void* object;
    WriteFn write;
};

template <typename T>
concept Record = requires {
    RecordTraits<T>::NAME;
};
template <typename T>
concept Enum = std::is_enum_v<T> && requires {
    EnumTraits<T>::NAME;
};
template <typename T>
concept MapLike = requires(T& m, typename T::key_type k, typename T::mapped_type v) {
    m.emplace(std::move(k), std::move(v));
    m.size();
};
template <typename T>
concept SetLike = !MapLike<T> && requires(T & s, typename T::key_type k) {
    s.insert(k);
    s.size();
};
template <typename T>
concept PrimitiveLike = requires {
    PrimitiveOf<T>::TYPE;
};

// ---- primitives ---------------------------------------------------------------------------

template <PrimitiveLike T>
struct Codec<T> {
    static std::string Name(const std::string&) {
        return std::string(PrimitiveSystemName(PrimitiveOf<T>::TYPE));
    }
    static std::string Library(const std::string&) { return std::string(MSCORLIB); }
    static TypeInfo Declared(const std::string&) {
        return TypeInfo::Primitive(PrimitiveOf<T>::TYPE);
    }
    static void Allow(TypeAllowList&, AllowSeen&) {}
    static bool Read(ReadContext& cx, const Value& v, T& out) {
        std::optional<T> got = v.Get<T>();
        if (!got) {
            return cx.Fail("expected " + std::string(PrimitiveTypeName(PrimitiveOf<T>::TYPE)));
        }
        out = *got;
        return true;
    }
    static Value Write(WriteContext&, const T& in) { return Value::Of(in); }

    static constexpr Shape SHAPE = Shape::PRIMITIVE;
    static int Depth(TypeDepth&) { return 0; }
    static bool IsNull(const T&) { return false; }
    static void Put(RecordStream& s, const T& in) {
        if constexpr (std::is_same_v<T, bool>) {
            s.Byte(in ? 1 : 0);
        } else if constexpr (std::is_same_v<T, char16_t>) {
            if (in >= 0xD800 && in <= 0xDFFF) {
                s.Fail();  // a lone surrogate
                return;
            }
            std::string utf8;
            AppendUtf8(utf8, in);
            s.Raw(utf8.data(), utf8.size());
        } else if constexpr (std::is_same_v<T, DateTime>) {
            if (in.Ticks() > DateTime::MAX_TICKS) {
                s.Fail();
                return;
            }
            s.Raw(&in.raw, 8);
        } else if constexpr (std::is_same_v<T, TimeSpan>) {
            s.Raw(&in.ticks, 8);
        } else {
            s.Raw(&in, sizeof(T));  // little-endian, as the stream
        }
    }
};

template <>
struct Codec<std::string> {
    static std::string Name(const std::string&) { return "System.String"; }
    static std::string Library(const std::string&) { return std::string(MSCORLIB); }
    static TypeInfo Declared(const std::string&) { return TypeInfo::String(); }
    static void Allow(TypeAllowList&, AllowSeen&) {}
    static bool Read(ReadContext& cx, const Value& v, std::string& out) {
        const StringObject* s = v.IsNode() && v.GetNode() < cx.doc.nodes.size()
                                    ? cx.doc.nodes[v.GetNode()].AsString()
                                    : nullptr;
        if (s == nullptr) {
            return cx.Fail(v.IsNull() ? "null where a string was expected" : "expected a string");
        }
        out = s->text;
        return true;
    }
    static Value Write(WriteContext& cx, const std::string& in) { return cx.String(in); }

    static constexpr Shape SHAPE = Shape::STRING;
    static int Depth(TypeDepth&) { return 0; }
    static bool IsNull(const std::string&) { return false; }
    static void Put(RecordStream& s, const std::string& in) { s.String(in); }
};

template <>
struct Codec<Guid> {
    static std::string Name(const std::string&) { return "System.Guid"; }
    static std::string Library(const std::string&) { return std::string(MSCORLIB); }
    static TypeInfo Declared(const std::string&) { return TypeInfo::SystemClass("System.Guid"); }
    static void Allow(TypeAllowList&, AllowSeen&) {}
    static constexpr std::array<const char*, 11> MEMBERS{"_a", "_b", "_c", "_d", "_e", "_f",
                                                         "_g", "_h", "_i", "_j", "_k"};
    static bool Read(ReadContext& cx, const Value& v, Guid& out) {
        const ClassObject* c = cx.Class(v, "a Guid");
        if (c == nullptr) {
            return false;
        }
        if (cx.NameOf(*c) != "System.Guid") {
            return cx.Fail("expected System.Guid, found " + cx.NameOf(*c));
        }
        size_t at = 0;
        for (size_t i = 0; i < MEMBERS.size(); ++i) {
            const Value* m = cx.Member(*c, MEMBERS[i], static_cast<MemberName>(GUID_A + i));
            size_t width = i == 0 ? 4 : i < 3 ? 2 : 1;
            PrimitiveType want = i == 0  ? PrimitiveType::INT32
                                 : i < 3 ? PrimitiveType::INT16
                                         : PrimitiveType::BYTE;
            if (m == nullptr || !m->IsPrimitive() || m->Type() != want) {
                return cx.Fail(std::string("Guid member ") + MEMBERS[i] + " missing or mistyped");
            }
            for (size_t b = 0; b < width; ++b) {
                out.bytes[at++] = static_cast<uint8_t>(m->Bits() >> (8 * b));
            }
        }
        return true;
    }
    static Value Write(WriteContext& cx, const Guid& in) {
        uint32_t info = Layout(cx);
        const auto& b = in.bytes;
        std::vector<Value> values;
        values.push_back(Value::Of(
            static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t{b[3]} << 24))));
        values.push_back(Value::Of(static_cast<int16_t>(b[4] | (b[5] << 8))));
        values.push_back(Value::Of(static_cast<int16_t>(b[6] | (b[7] << 8))));
        for (size_t i = 8; i < 16; ++i) {
            values.push_back(Value::Of(b[i]));
        }
        return Value::Node(cx.doc.AddClass(info, std::move(values), true));
    }

    static constexpr Shape SHAPE = Shape::INLINE;
    static int Depth(TypeDepth&) { return 1; }
    static bool IsNull(const Guid&) { return false; }
    // _a, _b and _c are little-endian in the 16-byte form as in the stream: the bytes as they
    // are.
    static void Put(RecordStream& s, const Guid& in) {
        s.ClassHeader(Layout(s.Layouts()), s.InlineId());
        s.Raw(in.bytes.data(), 16);
    }

  private:
    static uint32_t Layout(WriteContext& cx) {
        return cx.InternSlot(TypeSlot<Guid>(), [] {
            ClassInfo ci{"System.Guid", {}, {}};
            for (size_t i = 0; i < MEMBERS.size(); ++i) {
                PrimitiveType p = i == 0  ? PrimitiveType::INT32
                                  : i < 3 ? PrimitiveType::INT16
                                          : PrimitiveType::BYTE;
                ci.members.push_back({MEMBERS[i], TypeInfo::Primitive(p)});
            }
            return ci;
        });
    }
};

template <>
struct Codec<Decimal> {
    static std::string Name(const std::string&) { return "System.Decimal"; }
    static std::string Library(const std::string&) { return std::string(MSCORLIB); }
    static TypeInfo Declared(const std::string&) {
        return TypeInfo::Primitive(PrimitiveType::DECIMAL);
    }
    static void Allow(TypeAllowList&, AllowSeen&) {}
    static bool Read(ReadContext& cx, const Value& v, Decimal& out) {
        if (!v.IsPrimitive() || v.Type() != PrimitiveType::DECIMAL ||
            v.Bits() >= cx.doc.decimals.size()) {
            return cx.Fail("expected Decimal");
        }
        out.text = cx.doc.decimals[v.Bits()];
        return true;
    }
    static Value Write(WriteContext& cx, const Decimal& in) { return cx.doc.AddDecimal(in.text); }

    static constexpr Shape SHAPE = Shape::PRIMITIVE;
    static int Depth(TypeDepth&) { return 0; }
    static bool IsNull(const Decimal&) { return false; }
    static void Put(RecordStream& s, const Decimal& in) {
        if (!IsValidDecimalText(in.text)) {
            s.Fail();
            return;
        }
        s.Text(in.text);
    }
};

// ---- enums: declared as their class, written as a boxed record with `value__` -------------

template <Enum T>
struct Codec<T> {
    static_assert(sizeof(T) == 4, "the game's enums are 32-bit");
    static constexpr char TAG = 0;  // its address is this type's tag for ReadContext::IsType
    static std::string Name(const std::string&) { return std::string(EnumTraits<T>::NAME); }
    static std::string Library(const std::string& lib) { return lib; }
    static TypeInfo Declared(const std::string& lib) { return TypeInfo::Class(Name(lib), lib); }
    static void Allow(TypeAllowList& list, AllowSeen&) { list.AllowGameType(Name({})); }
    static bool Read(ReadContext& cx, const Value& v, T& out) {
        if (v.IsPrimitive()) {  // an enum declared as its underlying Int32 reads the same
            if (v.Type() != PrimitiveType::INT32) {
                return cx.Fail("expected an Int32 enum value");
            }
            out = static_cast<T>(static_cast<int32_t>(v.Bits()));
            return true;
        }
        const ClassObject* c = cx.Class(v, EnumTraits<T>::NAME);
        if (c == nullptr) {
            return false;
        }
        if (!cx.IsType(*c, &TAG, EnumTraits<T>::NAME)) {
            return cx.Fail("expected " + Name({}) + ", found " + cx.NameOf(*c));
        }
        const Value* raw = cx.Member(*c, "value__", VALUE__);
        if (raw == nullptr || !raw->IsPrimitive() || raw->Type() != PrimitiveType::INT32) {
            return cx.Fail("enum without an Int32 value__");
        }
        out = static_cast<T>(static_cast<int32_t>(raw->Bits()));
        return true;
    }
    static Value Write(WriteContext& cx, const T& in) {
        return cx.Object(Layout(cx), true, Value::Of(static_cast<int32_t>(in)));
    }

    static constexpr Shape SHAPE = Shape::INLINE;
    static int Depth(TypeDepth&) { return 1; }
    static bool IsNull(const T&) { return false; }
    static void Put(RecordStream& s, const T& in) {
        s.ClassHeader(Layout(s.Layouts()), s.InlineId());
        s.Int32(static_cast<int32_t>(in));
    }

  private:
    static uint32_t Layout(WriteContext& cx) {
        return cx.InternSlot(TypeSlot<T>(), [&] {
            return ClassInfo{
                Name({}), cx.lib, {{"value__", TypeInfo::Primitive(PrimitiveType::INT32)}}};
        });
    }
};

// ---- nullable and shared ------------------------------------------------------------------

template <typename T>
struct Codec<std::optional<T>> {
    static std::string Name(const std::string& lib) { return Codec<T>::Name(lib); }
    static std::string Library(const std::string& lib) { return Codec<T>::Library(lib); }
    static TypeInfo Declared(const std::string& lib) { return Codec<T>::Declared(lib); }
    static void Allow(TypeAllowList& list, AllowSeen& seen) { Codec<T>::Allow(list, seen); }
    static bool Read(ReadContext& cx, const Value& v, std::optional<T>& out) {
        if (v.IsNull()) {
            out.reset();
            return true;
        }
        out.emplace();
        return Codec<T>::Read(cx, v, *out);
    }
    static Value Write(WriteContext& cx, const std::optional<T>& in) {
        return in ? Codec<T>::Write(cx, *in) : Value();
    }

    using Inner = T;
    static constexpr Shape SHAPE = Shape::WRAPPER;
    static int Depth(TypeDepth& walk) { return Codec<T>::Depth(walk); }
    static bool IsNull(const std::optional<T>& in) { return !in; }
    static void Put(RecordStream& s, const std::optional<T>& in) {
        if (in) {
            Codec<T>::Put(s, *in);
        } else {
            PutNull<T>(s);
        }
    }
};

// Objects held through one shared_ptr are one object in the file, and come back shared.
template <typename T>
struct Codec<std::shared_ptr<T>> {
    static std::string Name(const std::string& lib) { return Codec<T>::Name(lib); }
    static std::string Library(const std::string& lib) { return Codec<T>::Library(lib); }
    static TypeInfo Declared(const std::string& lib) { return Codec<T>::Declared(lib); }
    static void Allow(TypeAllowList& list, AllowSeen& seen) { Codec<T>::Allow(list, seen); }
    static bool Read(ReadContext& cx, const Value& v, std::shared_ptr<T>& out) {
        if (v.IsNull()) {
            out.reset();
            return true;
        }
        uint64_t key = ReadContext::SharedKey<T>(v.IsNode() ? v.GetNode() : ~NodeId{0});
        if (v.IsNode()) {
            auto it = cx.shared.find(key);
            if (it != cx.shared.end()) {
                out = std::static_pointer_cast<T>(it->second);
                return true;
            }
        }
        auto made = std::make_shared<T>();
        if (!Codec<T>::Read(cx, v, *made)) {
            return false;
        }
        if (v.IsNode()) {
            cx.shared.emplace(key, made);
        }
        out = std::move(made);
        return true;
    }
    static Value Write(WriteContext& cx, const std::shared_ptr<T>& in) {
        if (!in) {
            return Value();
        }
        auto it = cx.shared.find(in.get());
        if (it != cx.shared.end()) {
            return it->second;
        }
        Value v = Codec<T>::Write(cx, *in);
        cx.shared.emplace(in.get(), v);
        return v;
    }

    using Inner = T;
    static constexpr Shape SHAPE = Shape::WRAPPER;
    // A shared optional or pointer is left to the document path.
    static int Depth(TypeDepth& walk) {
        return Codec<T>::SHAPE == Shape::WRAPPER ? TypeDepth::UNBOUNDED : Codec<T>::Depth(walk);
    }
    static bool IsNull(const std::shared_ptr<T>& in) { return !in; }
    // One object however many slots hold it; value types and primitives are copied into each.
    static void Put(RecordStream& s, const std::shared_ptr<T>& in) {
        if (!in) {
            PutNull<T>(s);
            return;
        }
        // Held by this pointer alone, the object can be in no other slot: no need to look it
        // up, which keeps the table of shared objects to those that are.
        bool alone = in.use_count() == 1;
        if constexpr (Codec<T>::SHAPE == Shape::OBJECT) {
            if (Target t = Codec<T>::Target(*in); t.write != nullptr) {
                if (alone) {
                    s.Refer(t.object, t.write);
                } else {
                    s.ReferShared(in.get(), t.object, t.write);
                }
                return;
            }
            Codec<T>::Put(s, *in);
        } else if constexpr (Codec<T>::SHAPE == Shape::STRING) {
            if (alone) {
                s.String(*in);
            } else {
                s.SharedString(in.get(), *in);
            }
        } else if constexpr (Codec<T>::SHAPE == Shape::WRAPPER) {
            s.Fail();
        } else {
            Codec<T>::Put(s, *in);
        }
    }
};

// One of several record types, chosen by the type name in the file (derived records held
// through a base-class member, such as the rewards). With VariantTraits the members are
// declared with the base class's name; without, with the first alternative's.
template <Record... Ts>
struct Codec<std::variant<Ts...>> {
    using Self = std::variant<Ts...>;
    using First = std::variant_alternative_t<0, Self>;
    static std::string Name(const std::string& lib) {
        if constexpr (requires { VariantTraits<Self>::NAME; }) {
            return std::string(VariantTraits<Self>::NAME);
        } else {
            return Codec<First>::Name(lib);
        }
    }
    static std::string Library(const std::string& lib) { return lib; }
    static TypeInfo Declared(const std::string& lib) { return TypeInfo::Class(Name(lib), lib); }
    static void Allow(TypeAllowList& list, AllowSeen& seen) {
        list.AllowGameType(Name({}));
        (Codec<Ts>::Allow(list, seen), ...);
    }
    static bool Read(ReadContext& cx, const Value& v, Self& out) {
        const ClassObject* c = cx.Class(v, "a record");
        if (c == nullptr) {
            return false;
        }
        const std::string& name = cx.NameOf(*c);
        bool matched = false;
        bool ok = false;
        auto tryOne = [&]<typename A>() {
            if (!matched && name == RecordTraits<A>::NAME) {
                matched = true;
                ok = Codec<A>::Read(cx, v, out.template emplace<A>());
            }
        };
        (tryOne.template operator()<Ts>(), ...);
        if (!matched) {
            return cx.Fail("unexpected record type " + name);
        }
        return ok;
    }
    static Value Write(WriteContext& cx, const Self& in) {
        return std::visit(
            [&](const auto& alt) { return Codec<std::decay_t<decltype(alt)>>::Write(cx, alt); },
            in);
    }

    static constexpr Shape SHAPE = Shape::OBJECT;
    static int Depth(TypeDepth& walk) { return std::max({Codec<Ts>::Depth(walk)...}); }
    static bool IsNull(const Self&) { return false; }
    static void Put(RecordStream& s, const Self& in) {
        std::visit([&](const auto& alt) { Codec<std::decay_t<decltype(alt)>>::Put(s, alt); }, in);
    }
    static detail::Target Target(const Self& in) {
        return std::visit(
            [](const auto& alt) -> detail::Target {
                using A = std::decay_t<decltype(alt)>;
                if constexpr (Codec<A>::SHAPE == Shape::OBJECT) {
                    return Codec<A>::Target(alt);
                } else {
                    return {nullptr, nullptr};
                }
            },
            in);
    }
};

// ---- arrays and lists ---------------------------------------------------------------------

template <typename T>
struct ArrayItems {
    static TypeInfo Declared(const std::string& lib) {
        TypeInfo item = Codec<T>::Declared(lib);
        switch (item.binaryType) {
            case BinaryType::PRIMITIVE:
                return TypeInfo::PrimitiveArray(item.primitive);
            case BinaryType::STRING:
                return TypeInfo::StringArray();
            case BinaryType::CLASS:
                return TypeInfo::Class(item.className + "[]", item.library);
            case BinaryType::SYSTEM_CLASS:
                return TypeInfo::SystemClass(item.className + "[]");
            default:
                return TypeInfo{BinaryType::OBJECT_ARRAY, PrimitiveType::INT32, {}, {}};
        }
    }

    static Value Write(WriteContext& cx, const std::vector<T>& in) {
        ArrayObject a;
        const TypeInfo& item =
            PerLibrary(cx.lib, [](const std::string& lib) { return Codec<T>::Declared(lib); });
        if (item.binaryType == BinaryType::PRIMITIVE) {
            a.kind = ArrayKind::SINGLE_PRIMITIVE;
        } else if (item.binaryType == BinaryType::STRING) {
            a.kind = ArrayKind::SINGLE_STRING;
        } else {
            a.kind = ArrayKind::BINARY;
            a.lengths = {static_cast<int32_t>(in.size())};
        }
        a.itemType = item;
        // Sized first and assigned, so that each value goes from registers to its place (see
        // WriteContext::Object).
        a.elements.resize(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            a.elements[i] = Codec<T>::Write(cx, in[i]);
        }
        return Value::Node(cx.doc.AddArray(std::move(a)));
    }

    // The array's record with the `count` elements from `it` to `end`, in the record kind
    // Write gives it.
    template <typename It>
    static void Items(RecordStream& s, It it, It end, size_t count, int32_t id) {
        if (count > static_cast<size_t>(INT32_MAX)) {
            s.Fail();
            return;
        }
        const TypeInfo& item = PerLibrary(
            s.Layouts().lib, [](const std::string& lib) { return Codec<T>::Declared(lib); });
        auto length = static_cast<int32_t>(count);
        if (item.binaryType == BinaryType::PRIMITIVE) {
            uint8_t* p = s.Room(10);
            p[0] = ARRAY_SINGLE_PRIMITIVE;
            std::memcpy(p + 1, &id, 4);
            std::memcpy(p + 5, &length, 4);
            p[9] = static_cast<uint8_t>(item.primitive);
            s.Advance(10);
            for (; it != end; ++it) {
                Codec<T>::Put(s, *it);  // a null here fails, as in the document writer
            }
            return;
        }
        if (item.binaryType == BinaryType::STRING) {
            uint8_t* p = s.Room(9);
            p[0] = ARRAY_SINGLE_STRING;
            std::memcpy(p + 1, &id, 4);
            std::memcpy(p + 5, &length, 4);
            s.Advance(9);
        } else {
            s.BinaryArrayHeader(id, length, item);
        }
        PutElements<T>(s, it, end);
    }
    static void QueuedVector(RecordStream& s, const void* object, int32_t id) {
        const auto& in = *static_cast<const std::vector<T>*>(object);
        Items(s, in.begin(), in.end(), in.size(), id);
    }

    // Reads the first `count` elements (all when count is negative).
    static bool Read(ReadContext& cx, const Value& v, std::vector<T>& out, int64_t count = -1) {
        const ArrayObject* a = cx.Array(v);
        if (a == nullptr) {
            return false;
        }
        if (a->kind == ArrayKind::BINARY && a->lengths.size() != 1) {
            return cx.Fail("expected a one-dimensional array");
        }
        size_t n = count < 0 ? a->elements.size() : static_cast<size_t>(count);
        if (n > a->elements.size()) {
            return cx.Fail("list size beyond its array");
        }
        if (!cx.Spend(n + 1)) {
            return false;
        }
        out.clear();
        out.resize(n);
        for (size_t i = 0; i < n; ++i) {
            if (!Codec<T>::Read(cx, a->elements[i], out[i])) {
                return false;
            }
        }
        return true;
    }
};

template <typename T>
struct Codec<Array<T>> {
    static std::string Name(const std::string& lib) { return Codec<T>::Name(lib) + "[]"; }
    static std::string Library(const std::string& lib) { return Codec<T>::Library(lib); }
    static TypeInfo Declared(const std::string& lib) { return ArrayItems<T>::Declared(lib); }
    static void Allow(TypeAllowList& list, AllowSeen& seen) { Codec<T>::Allow(list, seen); }
    static bool Read(ReadContext& cx, const Value& v, Array<T>& out) {
        return ArrayItems<T>::Read(cx, v, out);
    }
    static Value Write(WriteContext& cx, const Array<T>& in) {
        return ArrayItems<T>::Write(cx, in);
    }

    static constexpr Shape SHAPE = Shape::OBJECT;
    static int Depth(TypeDepth& walk) { return Codec<T>::Depth(walk); }
    static bool IsNull(const Array<T>&) { return false; }
    static detail::Target Target(const Array<T>& in) {
        return {static_cast<const std::vector<T>*>(&in), &ArrayItems<T>::QueuedVector};
    }
    static void Put(RecordStream& s, const Array<T>& in) {
        detail::Target t = Target(in);
        s.Refer(t.object, t.write);
    }
};

// Reads an Int32 member that must be present.
inline bool IntMember(ReadContext& cx, const ClassObject& c, std::string_view name,
                      MemberName which, int32_t& out) {
    const Value* m = cx.Member(c, name, which);
    if (m == nullptr || !m->IsPrimitive() || m->Type() != PrimitiveType::INT32) {
        return cx.Fail("member " + std::string(name) + " missing or not an Int32");
    }
    out = static_cast<int32_t>(m->Bits());
    return true;
}

template <typename T>
struct Codec<std::vector<T>> {
    static std::string Name(const std::string& lib) {
        return GENERIC + "List`1[[" + Qualified(Codec<T>::Name(lib), Codec<T>::Library(lib)) + "]]";
    }
    static std::string Library(const std::string&) { return std::string(MSCORLIB); }
    static TypeInfo Declared(const std::string& lib) { return TypeInfo::SystemClass(Name(lib)); }
    static void Allow(TypeAllowList& list, AllowSeen& seen) { Codec<T>::Allow(list, seen); }

    static bool Read(ReadContext& cx, const Value& v, std::vector<T>& out) {
        const ClassObject* c = cx.Class(v, "a list");
        if (c == nullptr) {
            return false;
        }
        if (!cx.IsGenericOf(*c, "List`1")) {
            return cx.Fail("expected a List, found " + cx.NameOf(*c));
        }
        int32_t size = 0;
        const Value* items = cx.Member(*c, "_items", LIST_ITEMS);
        if (!IntMember(cx, *c, "_size", LIST_SIZE, size)) {
            return false;
        }
        if (items == nullptr || items->IsNull()) {
            return cx.Fail("list without _items");
        }
        if (size < 0) {
            return cx.Fail("negative list size");
        }
        return ArrayItems<T>::Read(cx, *items, out, size);
    }

    static Value Write(WriteContext& cx, const std::vector<T>& in) {
        uint32_t info = Layout(cx);
        Value items = ArrayItems<T>::Write(cx, in);
        auto size = static_cast<int32_t>(in.size());
        return cx.Object(info, false, items, Value::Of(size), Value::Of(size));
    }

    static constexpr Shape SHAPE = Shape::OBJECT;
    static int Depth(TypeDepth& walk) { return Codec<T>::Depth(walk); }
    static bool IsNull(const std::vector<T>&) { return false; }
    static detail::Target Target(const std::vector<T>& in) { return {&in, &Queued}; }
    static void Put(RecordStream& s, const std::vector<T>& in) { s.Refer(&in, &Queued); }
    static void Queued(RecordStream& s, const void* object, int32_t id) {
        const auto& in = *static_cast<const std::vector<T>*>(object);
        s.ClassHeader(Layout(s.Layouts()), id);
        s.Refer(&in, &ArrayItems<T>::QueuedVector);
        auto size = static_cast<int32_t>(in.size());
        s.Int32(size);
        s.Int32(size);
    }

  private:
    static uint32_t Layout(WriteContext& cx) {
        const std::string& name =
            PerLibrary(cx.lib, [](const std::string& lib) { return Name(lib); });
        return cx.InternNamed(TypeSlot<std::vector<T>, 1>(), name, [&] {
            return ClassInfo{name,
                             {},
                             {{"_items", ArrayItems<T>::Declared(cx.lib)},
                              {"_size", TypeInfo::Primitive(PrimitiveType::INT32)},
                              {"_version", TypeInfo::Primitive(PrimitiveType::INT32)}}};
        });
    }
};

// ---- maps and sets ------------------------------------------------------------------------

// The bucket count a .NET table reaches after `count` adds: 3, 7, 17, 37, 89, 197, 431, ...
int32_t HashSizeFor(size_t count);

template <typename K>
std::string ComparerName(const std::string& lib) {
    std::string arg = "[[" + Qualified(Codec<K>::Name(lib), Codec<K>::Library(lib)) + "]]";
    if constexpr (Enum<K>) {
        return GENERIC + "EnumEqualityComparer`1" + arg;
    } else {
        return GENERIC + "GenericEqualityComparer`1" + arg;
    }
}

// Every map and set of one key type shares one comparer object, as the default comparer is a
// singleton in .NET.
template <typename K>
Value Comparer(WriteContext& cx) {
    const std::string& name =
        PerLibrary(cx.lib, [](const std::string& lib) { return ComparerName<K>(lib); });
    auto it = cx.comparers.find(name);
    if (it != cx.comparers.end()) {
        return Value::Node(it->second);
    }
    uint32_t info = cx.Intern(name, [&] { return ClassInfo{name, {}, {}}; });
    NodeId node = cx.doc.AddClass(info, {});
    cx.comparers.emplace(name, node);
    return Value::Node(node);
}

// The same straight to bytes: the comparer is known by its name, which lives as long as the
// thread.
template <typename K>
void QueuedComparer(RecordStream& s, const void* object, int32_t id) {
    const std::string& name = *static_cast<const std::string*>(object);
    s.ClassHeader(s.Layouts().InternNamed(TypeSlot<K, 9>(), name,
                                          [&] {
                                              return ClassInfo{name, {}, {}};
                                          }),
                  id);
}
template <typename K>
void PutComparer(RecordStream& s) {
    const std::string& name =
        PerLibrary(s.Layouts().lib, [](const std::string& lib) { return ComparerName<K>(lib); });
    s.ReferShared(&name, &name, &QueuedComparer<K>);
}

template <MapLike M>
struct Codec<M> {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static_assert(PrimitiveLike<K> || Enum<K> || std::is_same_v<K, std::string>,
                  "map keys are primitives, strings or enums");

    static std::string Args(const std::string& lib) {
        return "[[" + Qualified(Codec<K>::Name(lib), Codec<K>::Library(lib)) + "],[" +
               Qualified(Codec<V>::Name(lib), Codec<V>::Library(lib)) + "]]";
    }
    static std::string Name(const std::string& lib) { return GENERIC + "Dictionary`2" + Args(lib); }
    static std::string Library(const std::string&) { return std::string(MSCORLIB); }
    static TypeInfo Declared(const std::string& lib) { return TypeInfo::SystemClass(Name(lib)); }
    static void Allow(TypeAllowList& list, AllowSeen& seen) {
        Codec<K>::Allow(list, seen);
        Codec<V>::Allow(list, seen);
    }

    static bool Read(ReadContext& cx, const Value& v, M& out) {
        const ClassObject* c = cx.Class(v, "a map");
        if (c == nullptr) {
            return false;
        }
        if (!cx.IsGenericOf(*c, "Dictionary`2")) {
            return cx.Fail("expected a Dictionary, found " + cx.NameOf(*c));
        }
        size_t mapOffset = cx.offset;
        int32_t hashSize = 0;
        if (!IntMember(cx, *c, "HashSize", MAP_HASH_SIZE, hashSize)) {
            return false;
        }
        if (hashSize < 0) {
            return cx.Fail("negative HashSize");
        }
        out.clear();
        const Value* pairs = cx.Member(*c, "KeyValuePairs", MAP_PAIRS);
        if (pairs == nullptr || pairs->IsNull()) {
            if (hashSize != 0) {
                return cx.Fail("map with buckets but no KeyValuePairs");
            }
            return true;
        }
        const ArrayObject* a = cx.Array(*pairs);
        if (a == nullptr) {
            return false;
        }
        if constexpr (requires { out.reserve(a->elements.size()); }) {
            out.reserve(a->elements.size());
        }
        // .NET drops every pair of a map whose HashSize is 0; refuse rather than disagree.
        if (hashSize == 0 && !a->elements.empty()) {
            cx.offset = mapOffset;
            return cx.Fail("map with HashSize 0 but pairs");
        }
        if (!cx.Spend(a->elements.size() + 1)) {
            return false;
        }
        for (const Value& e : a->elements) {
            const ClassObject* pair = cx.Class(e, "a key-value pair");
            if (pair == nullptr) {
                return false;
            }
            const Value* key = cx.Member(*pair, "key", PAIR_KEY);
            const Value* value = cx.Member(*pair, "value", PAIR_VALUE);
            if (key == nullptr || value == nullptr) {
                return cx.Fail("key-value pair without key or value");
            }
            if (key->IsNull()) {
                return cx.Fail("null map key");
            }
            K k{};
            if (!Codec<K>::Read(cx, *key, k)) {
                return cx.FailedIn("key");
            }
            // The value is read in place: a record read member by member and then copied whole
            // would wait on its own stores.
            auto [at, inserted] = out.emplace(std::move(k), V{});
            if (!inserted) [[unlikely]] {
                V val{};
                if (!Codec<V>::Read(cx, *value, val)) {
                    return cx.FailedIn("value");
                }
                return cx.Fail("repeated map key");
            }
            if (!Codec<V>::Read(cx, *value, at->second)) {
                return cx.FailedIn("value");
            }
        }
        return true;
    }

    // The names a map's records use.
    struct Names {
        std::string name;
        std::string comparer;
        std::string pair;
        std::string withPairs;  // the layout keys of maps with and without pairs
        std::string withoutPairs;
    };
    static Names NamesFor(const std::string& lib) {
        std::string name = Name(lib);
        return {name, ComparerName<K>(lib), GENERIC + "KeyValuePair`2" + Args(lib), name + "/4",
                name + "/3"};
    }

    static const Names& NamesIn(WriteContext& cx) {
        return PerLibrary(cx.lib, [](const std::string& lib) { return NamesFor(lib); });
    }
    static uint32_t Layout(WriteContext& cx, bool withPairs) {
        const Names& names = NamesIn(cx);
        auto build = [&] {
            ClassInfo ci{names.name,
                         {},
                         {{"Version", TypeInfo::Primitive(PrimitiveType::INT32)},
                          {"Comparer", TypeInfo::SystemClass(names.comparer)},
                          {"HashSize", TypeInfo::Primitive(PrimitiveType::INT32)}}};
            if (withPairs) {
                ci.members.push_back({"KeyValuePairs", TypeInfo::SystemClass(names.pair + "[]")});
            }
            return ci;
        };
        return withPairs ? cx.InternNamed(TypeSlot<M, 2>(), names.withPairs, build)
                         : cx.InternNamed(TypeSlot<M, 3>(), names.withoutPairs, build);
    }
    static uint32_t PairLayout(WriteContext& cx) {
        return cx.InternSlot(TypeSlot<M, 1>(), [&] {
            return ClassInfo{
                NamesIn(cx).pair,
                {},
                {{"key", Codec<K>::Declared(cx.lib)}, {"value", Codec<V>::Declared(cx.lib)}}};
        });
    }

    static Value Write(WriteContext& cx, const M& in) {
        const Names& names = NamesIn(cx);
        bool withPairs = !in.empty();
        uint32_t info = Layout(cx, withPairs);
        auto count = static_cast<int32_t>(in.size());
        Value comparer = Comparer<K>(cx);
        Value hashSize = Value::Of(withPairs ? HashSizeFor(in.size()) : 0);
        if (!withPairs) {
            return cx.Object(info, false, Value::Of(count), comparer, hashSize);
        }
        uint32_t pairInfo = PairLayout(cx);
        ArrayObject a;
        a.itemType = TypeInfo::SystemClass(names.pair);
        a.lengths = {count};
        a.elements.resize(in.size());
        size_t i = 0;
        for (const auto& [k, val] : in) {
            Value kv = Codec<K>::Write(cx, k);
            Value vv = Codec<V>::Write(cx, val);
            a.elements[i++] = cx.Object(pairInfo, true, kv, vv);
        }
        Value pairs = Value::Node(cx.doc.AddArray(std::move(a)));
        return cx.Object(info, false, Value::Of(count), comparer, hashSize, pairs);
    }

    static constexpr Shape SHAPE = Shape::OBJECT;
    static int Depth(TypeDepth& walk) {
        return 1 + std::max(Codec<K>::Depth(walk), Codec<V>::Depth(walk));  // the pairs
    }
    static bool IsNull(const M&) { return false; }
    static detail::Target Target(const M& in) { return {&in, &Queued}; }
    static void Put(RecordStream& s, const M& in) { s.Refer(&in, &Queued); }
    static void Queued(RecordStream& s, const void* object, int32_t id) {
        const M& in = *static_cast<const M*>(object);
        bool withPairs = !in.empty();
        s.ClassHeader(Layout(s.Layouts(), withPairs), id);
        s.Int32(static_cast<int32_t>(in.size()));
        PutComparer<K>(s);
        s.Int32(withPairs ? HashSizeFor(in.size()) : 0);
        if (withPairs) {
            s.Refer(&in, &QueuedPairs);
        }
    }
    static void QueuedPairs(RecordStream& s, const void* object, int32_t id) {
        const M& in = *static_cast<const M*>(object);
        WriteContext& cx = s.Layouts();
        const TypeInfo& item = PerLibrary(cx.lib, [](const std::string& lib) {
            return TypeInfo::SystemClass(NamesFor(lib).pair);
        });
        uint32_t pairInfo = PairLayout(cx);
        s.BinaryArrayHeader(id, static_cast<int32_t>(in.size()), item);
        for (const auto& [k, v] : in) {
            s.ClassHeader(pairInfo, s.InlineId());
            Codec<K>::Put(s, k);
            Codec<V>::Put(s, v);
        }
    }
};

template <SetLike S>
struct Codec<S> {
    using T = typename S::key_type;
    static std::string Name(const std::string& lib) {
        return GENERIC + "HashSet`1[[" + Qualified(Codec<T>::Name(lib), Codec<T>::Library(lib)) +
               "]]";
    }
    static std::string Library(const std::string&) { return std::string(SYSTEM_CORE); }
    static TypeInfo Declared(const std::string& lib) {
        return TypeInfo::Class(Name(lib), std::string(SYSTEM_CORE));
    }
    static void Allow(TypeAllowList& list, AllowSeen& seen) { Codec<T>::Allow(list, seen); }

    static bool Read(ReadContext& cx, const Value& v, S& out) {
        const ClassObject* c = cx.Class(v, "a set");
        if (c == nullptr) {
            return false;
        }
        if (!cx.IsGenericOf(*c, "HashSet`1")) {
            return cx.Fail("expected a HashSet, found " + cx.NameOf(*c));
        }
        int32_t capacity = 0;
        if (!IntMember(cx, *c, "Capacity", SET_CAPACITY, capacity)) {
            return false;
        }
        if (capacity < 0) {
            return cx.Fail("negative set Capacity");
        }
        out.clear();
        const Value* elements = cx.Member(*c, "Elements", SET_ELEMENTS);
        if (elements == nullptr || elements->IsNull()) {
            return true;
        }
        std::vector<T> items;
        if (!ArrayItems<T>::Read(cx, *elements, items)) {
            return false;
        }
        // .NET reads a set with Capacity 0 as empty whatever it holds; refuse rather than disagree.
        if (capacity == 0 && !items.empty()) {
            return cx.Fail("set with Capacity 0 but elements");
        }
        for (T& item : items) {
            out.insert(std::move(item));
        }
        return true;
    }

    // The set's type name and the layout keys of sets with and without elements.
    static std::array<std::string, 3> NamesFor(const std::string& lib) {
        std::string name = Name(lib);
        return {name, name + "/4", name + "/3"};
    }

    static uint32_t Layout(WriteContext& cx, bool withElements) {
        const std::array<std::string, 3>& names =
            PerLibrary(cx.lib, [](const std::string& lib) { return NamesFor(lib); });
        const std::string& name = names[0];
        auto build = [&] {
            ClassInfo ci{name,
                         std::string(SYSTEM_CORE),
                         {{"Version", TypeInfo::Primitive(PrimitiveType::INT32)},
                          {"Comparer", TypeInfo::SystemClass(ComparerName<T>(cx.lib))},
                          {"Capacity", TypeInfo::Primitive(PrimitiveType::INT32)}}};
            if (withElements) {
                ci.members.push_back({"Elements", ArrayItems<T>::Declared(cx.lib)});
            }
            return ci;
        };
        return withElements ? cx.InternNamed(TypeSlot<S, 2>(), names[1], build)
                            : cx.InternNamed(TypeSlot<S, 3>(), names[2], build);
    }

    static Value Write(WriteContext& cx, const S& in) {
        bool withElements = !in.empty();
        uint32_t info = Layout(cx, withElements);
        auto count = static_cast<int32_t>(in.size());
        Value comparer = Comparer<T>(cx);
        Value capacity = Value::Of(withElements ? HashSizeFor(in.size()) : 0);
        if (!withElements) {
            return cx.Object(info, false, Value::Of(count), comparer, capacity);
        }
        std::vector<T> items(in.begin(), in.end());
        Value elements = ArrayItems<T>::Write(cx, items);
        return cx.Object(info, false, Value::Of(count), comparer, capacity, elements);
    }

    static constexpr Shape SHAPE = Shape::OBJECT;
    static int Depth(TypeDepth& walk) { return Codec<T>::Depth(walk); }
    static bool IsNull(const S&) { return false; }
    static detail::Target Target(const S& in) { return {&in, &Queued}; }
    static void Put(RecordStream& s, const S& in) { s.Refer(&in, &Queued); }
    static void Queued(RecordStream& s, const void* object, int32_t id) {
        const S& in = *static_cast<const S*>(object);
        bool withElements = !in.empty();
        s.ClassHeader(Layout(s.Layouts(), withElements), id);
        s.Int32(static_cast<int32_t>(in.size()));
        PutComparer<T>(s);
        s.Int32(withElements ? HashSizeFor(in.size()) : 0);
        if (withElements) {
            s.Refer(&in, &QueuedElements);
        }
    }
    static void QueuedElements(RecordStream& s, const void* object, int32_t id) {
        const S& in = *static_cast<const S*>(object);
        ArrayItems<T>::Items(s, in.begin(), in.end(), in.size(), id);
    }
};

}  // namespace detail
}  // namespace engine::nrbf
