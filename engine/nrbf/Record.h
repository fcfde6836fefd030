#pragma once
// Record mapping: describe a record type once and read and write it as a binary object stream.
//
//   enum class LevelType : int32_t { Story, Survivor };
//   struct LevelStats { LevelType levelType{}; int32_t stars = 0; int32_t numAttempts = 1; };
//   struct Progress { nrbf::OrderedMap<int32_t, LevelStats> levelStats; int32_t gold = 0; };
//
//   template <> struct nrbf::EnumTraits<LevelType> {
//       static constexpr std::string_view NAME = "LevelInterface+Type";  // nested: Outer+Inner
//   };
//   template <> struct nrbf::RecordTraits<LevelStats> {
//       static constexpr std::string_view NAME = "GameState+LevelStats";
//       static constexpr bool VALUE_TYPE = true;  // a struct: written inline, never shared
//       static void Describe(nrbf::Members<LevelStats>& m) {
//           m.Add("levelType", &LevelStats::levelType);
//           m.Add("stars", &LevelStats::stars);
//           m.Add("numAttempts", &LevelStats::numAttempts, 1);  // taken when a file lacks it
//       }
//   };
//   template <> struct nrbf::RecordTraits<Progress> {
//       static constexpr std::string_view NAME = "Progress";
//       static void Describe(nrbf::Members<Progress>& m) {
//           m.Add("levelStats", &Progress::levelStats);
//           m.AutoProperty("Gold", &Progress::gold);  // stored as "<Gold>k__BackingField"
//       }
//   };
//
//   // Derived records held through a base-class member: a variant, named by its base.
//   using Reward = std::variant<GoldReward, PowerupReward>;
//   template <> struct nrbf::VariantTraits<Reward> {
//       static constexpr std::string_view NAME = "DailyReward";
//   };
//
//   // Result<std::vector<uint8_t>, WriteError> and Result<Progress, ReadError>:
//   auto bytes = nrbf::WriteRecord(progress);
//   auto back = nrbf::ReadRecord<Progress>(bytes.Value());
//
// Members are written in the order they are added. A member a file lacks keeps its default (the
// value given to Add, else the one a default-constructed record has); members a file has that
// the record does not declare are ignored. A private member is added under its plain name; an
// inherited private one under "Base+name".
//
// Member types: bool, the integer types, char16_t, float, double, DateTime, TimeSpan, Guid,
// std::string, enums with EnumTraits, records with RecordTraits, std::vector<T> (List`1),
// Array<T> (T[]), maps (OrderedMap, std::map, std::unordered_map: Dictionary`2, enum keys too),
// sets (std::set, std::unordered_set: HashSet`1), std::optional<T> and std::shared_ptr<T> for
// members that may be null (shared_ptr keeps sharing in both directions), and std::variant of
// records for a member whose record type varies.
//
// Reading accepts only the types the record can contain (AllowListFor<T>) unless given options.
// A map, set or list that .NET would read differently from what the file seems to say (pairs
// under HashSize 0, elements under Capacity 0, _size beyond _items) is an error, as are null or
// repeated map keys.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/Result.h"
#include "engine/nrbf/Codecs.h"
#include "engine/nrbf/Reader.h"
#include "engine/nrbf/Writer.h"

namespace engine::nrbf {

namespace detail {

template <typename R>
class MemberBase {
  public:
    explicit MemberBase(std::string n, bool withDefault = false)
        : name(std::move(n)), hasDefault(withDefault) {}
    virtual ~MemberBase() = default;
    virtual TypeInfo Declared(const std::string& lib) const = 0;
    virtual void Allow(TypeAllowList& list, AllowSeen& seen) const = 0;
    virtual void ApplyDefault(R& record) const = 0;
    virtual bool Read(ReadContext& cx, const Value& v, R& record) const = 0;
    virtual Value Write(WriteContext& cx, const R& record) const = 0;
    virtual void Put(RecordStream& s, const R& record) const = 0;
    virtual int Depth(TypeDepth& walk) const = 0;
    // Finds where a plain member (a number, Boolean, Char, DateTime or TimeSpan) lies in a
    // record, given one; other members stay as they are.
    virtual void Locate(const R& record) = 0;

    std::string name;
    bool hasDefault;  // ApplyDefault does something: reading skips the call otherwise
    // For a plain member, its stream type and place: reading copies its value straight into the
    // record, the bulk of a save file, without a call per member. PrimitiveType{} otherwise.
    PrimitiveType plainType{};
    uint8_t plainSize = 0;
    // For a plain member whose every bit pattern is a value (not a Boolean, Char or DateTime):
    // its width, as the stream holds it. Writing copies its bytes without a call.
    uint8_t rawWidth = 0;
    uint32_t plainOffset = 0;
    // For an enum member, its type's tag and stream name: read the same way, at plainOffset.
    const void* enumTag = nullptr;
    std::string_view enumName;
};

template <typename R, typename M>
class Member final : public MemberBase<R> {
  public:
    Member(std::string n, M R::*field, std::optional<M> def)
        : MemberBase<R>(std::move(n), def.has_value()), field_(field), default_(std::move(def)) {}
    TypeInfo Declared(const std::string& lib) const override { return Codec<M>::Declared(lib); }
    void Allow(TypeAllowList& list, AllowSeen& seen) const override { Codec<M>::Allow(list, seen); }
    void ApplyDefault(R& record) const override {
        if (default_) {
            record.*field_ = *default_;
        }
    }
    bool Read(ReadContext& cx, const Value& v, R& record) const override {
        return Codec<M>::Read(cx, v, record.*field_);
    }
    Value Write(WriteContext& cx, const R& record) const override {
        return Codec<M>::Write(cx, record.*field_);
    }
    void Put(RecordStream& s, const R& record) const override { Codec<M>::Put(s, record.*field_); }
    int Depth(TypeDepth& walk) const override { return Codec<M>::Depth(walk); }
    void Locate(const R& record) override {
        auto offset = static_cast<uint32_t>(reinterpret_cast<const char*>(&(record.*field_)) -
                                            reinterpret_cast<const char*>(&record));
        if constexpr (PrimitiveLike<M> && std::is_trivially_copyable_v<M> && sizeof(M) <= 8) {
            this->plainType = PrimitiveOf<M>::TYPE;
            this->plainSize = static_cast<uint8_t>(sizeof(M));
            this->plainOffset = offset;
            if constexpr (!std::is_same_v<M, bool> && !std::is_same_v<M, char16_t> &&
                          !std::is_same_v<M, DateTime>) {
                this->rawWidth = static_cast<uint8_t>(sizeof(M));
            }
        } else if constexpr (Enum<M>) {
            this->enumTag = &Codec<M>::TAG;
            this->enumName = EnumTraits<M>::NAME;
            this->plainOffset = offset;
        }
    }

  private:
    M R::*field_;
    std::optional<M> default_;
};

}  // namespace detail

// The member list a RecordTraits<T>::Describe fills.
template <typename R>
class Members {
  public:
    template <typename M>
    Members& Add(std::string name, M R::*field) {
        members_.push_back(
            std::make_unique<detail::Member<R, M>>(std::move(name), field, std::nullopt));
        return *this;
    }
    template <typename M, typename D>
    Members& Add(std::string name, M R::*field, D&& defaultValue) {
        members_.push_back(std::make_unique<detail::Member<R, M>>(
            std::move(name), field, std::optional<M>(M(std::forward<D>(defaultValue)))));
        return *this;
    }
    // An automatic property, whose storage .NET names "<Name>k__BackingField".
    template <typename M, typename... D>
    Members& AutoProperty(std::string_view property, M R::*field, D&&... defaultValue) {
        return Add(BackingField(property), field, std::forward<D>(defaultValue)...);
    }

    const std::vector<std::unique_ptr<detail::MemberBase<R>>>& List() const { return members_; }

  private:
    std::vector<std::unique_ptr<detail::MemberBase<R>>> members_;
};

namespace detail {

template <typename R>
struct Layout {
    Layout() : id(NextLayoutId()) {
        RecordTraits<R>::Describe(members);
        if constexpr (std::is_default_constructible_v<R>) {
            R probe{};
            for (const auto& m : members.List()) {
                m->Locate(probe);
            }
        }
    }
    static const Layout& Get() {
        static const Layout layout;
        return layout;
    }
    Members<R> members;
    uint32_t id;
};

template <typename R>
constexpr bool IsValueType() {
    if constexpr (requires { RecordTraits<R>::VALUE_TYPE; }) {
        return RecordTraits<R>::VALUE_TYPE;
    } else {
        return false;
    }
}

template <Record R>
struct Codec<R> {
    static std::string Name(const std::string&) { return std::string(RecordTraits<R>::NAME); }
    static std::string Library(const std::string& lib) { return lib; }
    static TypeInfo Declared(const std::string& lib) { return TypeInfo::Class(Name(lib), lib); }
    static void Allow(TypeAllowList& list, AllowSeen& seen) {
        std::string name = Name({});
        if (!seen.names.insert(name).second) {
            return;
        }
        list.AllowGameType(name);
        for (const auto& m : Layout<R>::Get().members.List()) {
            m->Allow(list, seen);
        }
    }

    // Plain members hold the value's bits, little-endian as the stream's: the low bytes of
    // the raw value are the field's bytes (a Boolean is 0 or 1).
    static void StorePlain(char* field, uint8_t size, PrimitiveType type, uint64_t bits) {
        switch (size) {
            case 8:
                std::memcpy(field, &bits, 8);
                return;
            case 4:
                std::memcpy(field, &bits, 4);
                return;
            case 2:
                std::memcpy(field, &bits, 2);
                return;
            default: {
                uint8_t byte = type == PrimitiveType::BOOLEAN ? bits != 0 : bits & 0xFF;
                std::memcpy(field, &byte, 1);
                return;
            }
        }
    }

    using MemberList = std::vector<std::unique_ptr<MemberBase<R>>>;

    // The steps that read R from objects of `info`, in the declared order: a member the file
    // lacks takes its default; a plain or enum member present goes straight to its field (its
    // default would be overwritten); any other takes its default, then its codec reads over it.
    static void Plan(const ClassInfo& info, const MemberList& members, ReadPlan& plan) {
        plan.ops.clear();
        plan.index.clear();
        plan.needCount = 0;
        for (uint32_t i = 0; i < members.size(); ++i) {
            const MemberBase<R>& m = *members[i];
            int at = info.FindMember(m.name);
            plan.index.push_back(at);
            if (at < 0) {
                if (m.hasDefault) {
                    plan.ops.push_back({MemberOp::DEFAULT, {}, 0, i, 0, 0});
                }
                continue;
            }
            auto value = static_cast<uint32_t>(at);
            plan.needCount = std::max(plan.needCount, value + 1);
            if (m.plainType != PrimitiveType{}) {
                plan.ops.push_back(
                    {MemberOp::PLAIN, m.plainType, m.plainSize, i, value, m.plainOffset});
            } else if (m.enumTag != nullptr) {
                plan.ops.push_back({MemberOp::ENUM, {}, 4, i, value, m.plainOffset});
            } else {
                if (m.hasDefault) {
                    plan.ops.push_back({MemberOp::DEFAULT, {}, 0, i, 0, 0});
                }
                plan.ops.push_back({MemberOp::OTHER, {}, 0, i, value, 0});
            }
        }
    }

    // Member by member, for an object with fewer values than its layout has members (only a
    // document built by hand has one): a member whose value it lacks takes its default.
    static bool ReadEachMember(ReadContext& cx, const ClassObject& c, const MemberList& members,
                               const ReadPlan& plan, size_t offset, R& out) {
        const Value* values = cx.doc.values.data() + c.first;
        for (size_t i = 0; i < members.size(); ++i) {
            const MemberBase<R>& m = *members[i];
            m.ApplyDefault(out);
            int at = plan.index[i];
            if (at < 0 || static_cast<uint32_t>(at) >= c.count) {
                continue;
            }
            cx.offset = offset;
            if (!m.Read(cx, values[at], out)) {
                return cx.FailedIn(m.name);
            }
        }
        return true;
    }

    // The raw value of a plain member, zero-extended as Value::Of makes it.
    static uint64_t LoadPlain(const char* field, uint8_t size) {
        switch (size) {
            case 8: {
                uint64_t bits;
                std::memcpy(&bits, field, 8);
                return bits;
            }
            case 4: {
                uint32_t bits;
                std::memcpy(&bits, field, 4);
                return bits;
            }
            case 2: {
                uint16_t bits;
                std::memcpy(&bits, field, 2);
                return bits;
            }
            default: {
                uint8_t bits;
                std::memcpy(&bits, field, 1);
                return bits;
            }
        }
    }

    static bool Read(ReadContext& cx, const Value& v, R& out) {
        const ClassObject* c = cx.Class(v, RecordTraits<R>::NAME);
        if (c == nullptr) {
            return false;
        }
        const Layout<R>& layout = Layout<R>::Get();
        if (!cx.IsType(*c, &layout, RecordTraits<R>::NAME)) [[unlikely]] {
            return cx.Fail("expected " + Name({}) + ", found " + cx.NameOf(*c));
        }
        if (!cx.Enter()) {
            return false;
        }
        const auto& members = layout.members.List();
        bool fresh;
        ReadPlan& plan = cx.MemberMap(c->classInfo, layout.id, fresh);
        if (fresh) [[unlikely]] {
            Plan(cx.doc.classes[c->classInfo], members, plan);
        }
        size_t offset = cx.offset;
        const Value* values = cx.doc.values.data() + c->first;
        if (c->count < plan.needCount) [[unlikely]] {
            if (!ReadEachMember(cx, *c, members, plan, offset, out)) {
                return false;
            }
            cx.Leave();
            return true;
        }
        char* record = reinterpret_cast<char*>(&out);
        for (const MemberOp& op : plan.ops) {
            switch (op.kind) {
                case MemberOp::DEFAULT:
                    members[op.member]->ApplyDefault(out);
                    continue;
                case MemberOp::PLAIN: {
                    const Value& value = values[op.value];
                    cx.offset = offset;
                    if (value.IsPrimitive() && value.Type() == op.type) [[likely]] {
                        StorePlain(record + op.offset, op.size, op.type, value.Bits());
                        continue;
                    }
                    break;
                }
                case MemberOp::ENUM: {
                    const MemberBase<R>& member = *members[op.member];
                    cx.offset = offset;
                    if (int32_t e; cx.PlainEnum(values[op.value], member.enumTag, member.enumName,
                                                e)) [[likely]] {
                        std::memcpy(record + op.offset, &e, 4);
                        continue;
                    }
                    break;
                }
                case MemberOp::OTHER:
                    cx.offset = offset;
                    break;
            }
            // The member's codec, which also reports what the quick ways found wrong.
            const MemberBase<R>& member = *members[op.member];
            if (!member.Read(cx, values[op.value], out)) [[unlikely]] {
                return cx.FailedIn(member.name);
            }
        }
        cx.Leave();
        return true;
    }

    static uint32_t LayoutIndex(WriteContext& cx) {
        const Layout<R>& layout = Layout<R>::Get();
        return cx.InternSlot(layout.id, [&] {
            ClassInfo ci{Name({}), cx.lib, {}};
            for (const auto& m : layout.members.List()) {
                ci.members.push_back({m->name, m->Declared(cx.lib)});
            }
            return ci;
        });
    }

    static Value Write(WriteContext& cx, const R& in) {
        if (!cx.Enter()) {
            return Value();
        }
        const Layout<R>& layout = Layout<R>::Get();
        const auto& members = layout.members.List();
        uint32_t info = LayoutIndex(cx);
        auto count = static_cast<uint32_t>(members.size());
        uint32_t first = cx.doc.ReserveValues(count);
        for (uint32_t i = 0; i < count; ++i) {
            const MemberBase<R>& member = *members[i];
            Value v =
                member.plainType != PrimitiveType{}
                    ? Value::Raw(member.plainType,
                                 LoadPlain(reinterpret_cast<const char*>(&in) + member.plainOffset,
                                           member.plainSize))
                    : member.Write(cx, in);  // may grow the value table
            cx.doc.values[first + i] = v;
        }
        cx.Leave();
        return Value::Node(cx.doc.AddClassOver(info, first, count, IsValueType<R>()));
    }

    static constexpr Shape SHAPE = IsValueType<R>() ? Shape::INLINE : Shape::OBJECT;
    static int Depth(TypeDepth& walk) {
        const void* tag = &Layout<R>::Get();
        if (std::find(walk.open.begin(), walk.open.end(), tag) != walk.open.end()) {
            return TypeDepth::UNBOUNDED;  // it can hold itself
        }
        walk.open.push_back(tag);
        int deepest = 0;
        for (const auto& m : Layout<R>::Get().members.List()) {
            deepest = std::max(deepest, m->Depth(walk));
        }
        walk.open.pop_back();
        return std::min(TypeDepth::UNBOUNDED, deepest + 1);
    }
    static bool IsNull(const R&) { return false; }
    static detail::Target Target(const R& in) { return {&in, &Queued}; }
    static void Put(RecordStream& s, const R& in) {
        if constexpr (IsValueType<R>()) {
            Body(s, in, s.InlineId());
        } else {
            s.Refer(&in, &Queued);
        }
    }
    static void Queued(RecordStream& s, const void* object, int32_t id) {
        Body(s, *static_cast<const R*>(object), id);
    }
    static void Body(RecordStream& s, const R& in, int32_t id) {
        s.ClassHeader(LayoutIndex(s.Layouts()), id);
        const char* record = reinterpret_cast<const char*>(&in);
        for (const auto& m : Layout<R>::Get().members.List()) {
            // Plain numbers as their bytes; the bulk of a save file.
            switch (m->rawWidth) {
                case 4:
                    std::memcpy(s.Room(4), record + m->plainOffset, 4);
                    s.Advance(4);
                    continue;
                case 8:
                    std::memcpy(s.Room(8), record + m->plainOffset, 8);
                    s.Advance(8);
                    continue;
                case 0:
                    m->Put(s, in);
                    continue;
                default:
                    s.Raw(record + m->plainOffset, m->rawWidth);
                    continue;
            }
        }
    }
};

}  // namespace detail

struct MappingOptions {
    std::string gameLibrary = std::string(DEFAULT_GAME_LIBRARY);
};

// The standard collections plus every game type a T can contain.
template <typename... T>
TypeAllowList AllowListFor() {
    TypeAllowList list = TypeAllowList::StandardCollections();
    detail::AllowSeen seen;
    (detail::Codec<T>::Allow(list, seen), ...);
    return list;
}

template <typename T>
Result<T, ReadError> FromDocument(const Document& doc) {
    detail::ReadContext cx(doc);
    T out{};
    if (doc.root >= doc.nodes.size()) {
        return ReadError{0, "the document has no root"};
    }
    if (!detail::Codec<T>::Read(cx, Value::Node(doc.root), out)) {
        return cx.Error();
    }
    return out;
}

namespace detail {
// Per-thread documents reused by ReadRecord and WriteRecord, so that reading or writing many
// files in a row does not allocate the tables again each time. A document grown by a large
// file gives its memory back afterwards; ReadRecord's keeps its class layouts, which the reader
// fills again.
Document& ScratchDocument(int which);
void ReleaseScratch(Document& doc);

// WriteRecord's document keeps its class layouts from one write to the next, with the table
// that finds them, while the game library stays the same: the objects change, the layouts
// seldom do. The writer only writes the layouts of the objects it meets, so the ones a record
// does not use change nothing in its bytes.
struct WriteScratch {
    Document doc;
    ClassTable classes;
    std::string lib;
    bool used = false;
};
WriteScratch& ScratchWriter(const std::string& gameLibrary);  // emptied of objects
void ReleaseWriter(WriteScratch& scratch);

// Whether T's values nest within the document writer's limits (see TypeDepth), so that
// WriteRecord may write them straight to bytes.
template <typename T>
bool FitsStream() {
    static const bool fits = [] {
        TypeDepth walk;
        return Codec<T>::Depth(walk) <= WriteOptions{}.maxDepth;
    }();
    return fits;
}

// The root object and how its record is written, when a T can be the root of a stream written
// straight to bytes: an object, or a record held by value.
template <typename T>
Target RootOf(const T& record) {
    if constexpr (Codec<T>::SHAPE == Shape::OBJECT || (Record<T> && IsValueType<T>())) {
        return Codec<T>::Target(record);
    } else {
        return {nullptr, nullptr};
    }
}

template <typename T>
Result<Value, WriteError> BuildInto(Document& doc, ClassTable& classes, const T& record,
                                    const MappingOptions& options) {
    detail::WriteContext cx(doc, options.gameLibrary, classes);
    Value root = detail::Codec<T>::Write(cx, record);
    if (cx.tooDeep) {
        return WriteError{"records nested too deeply"};
    }
    if (!root.IsNode()) {
        return WriteError{"the record is null or not an object"};
    }
    doc.root = root.GetNode();
    return root;
}
}  // namespace detail

template <typename T>
Result<T, ReadError> ReadRecord(std::span<const uint8_t> bytes, const ReadOptions& options) {
    Document& doc = detail::ScratchDocument(0);
    Result<void, ReadError> read = ReadInto(bytes, options, doc);
    Result<T, ReadError> out = read ? FromDocument<T>(doc) : Result<T, ReadError>(read.GetError());
    detail::ReleaseScratch(doc);
    return out;
}

template <typename T>
Result<T, ReadError> ReadRecord(std::span<const uint8_t> bytes) {
    static const ReadOptions options{AllowListFor<T>(), {}};
    return ReadRecord<T>(bytes, options);
}

template <typename T>
Result<Document, WriteError> ToDocument(const T& record, const MappingOptions& options = {}) {
    Document doc;
    detail::ClassTable classes;
    Result<Value, WriteError> root = detail::BuildInto(doc, classes, record, options);
    if (!root) {
        return root.GetError();
    }
    return doc;
}

// Straight to bytes where it can (RecordStream.h), else, and for the exact error, through the
// document.
template <typename T>
Result<std::vector<uint8_t>, WriteError> WriteRecord(const T& record,
                                                     const MappingOptions& options = {}) {
    if (detail::Target root = detail::RootOf(record);
        root.write != nullptr && detail::FitsStream<T>()) {
        // Files of one kind come out about the same size each time.
        thread_local size_t lastSize = 0;
        detail::WriteScratch& scratch = detail::ScratchWriter(options.gameLibrary);
        detail::WriteContext layouts(scratch.doc, options.gameLibrary, scratch.classes);
        detail::RecordStream stream(layouts, scratch.doc.classes, scratch.classes.stream,
                                    lastSize + lastSize / 8 + 64);
        bool written = stream.Run(root.object, root.write);
        detail::ReleaseWriter(scratch);
        if (written) {
            std::vector<uint8_t> bytes = stream.TakeBytes();
            lastSize = bytes.size();
            return bytes;
        }
    }
    detail::WriteScratch& scratch = detail::ScratchWriter(options.gameLibrary);
    Result<Value, WriteError> root =
        detail::BuildInto(scratch.doc, scratch.classes, record, options);
    Result<std::vector<uint8_t>, WriteError> out =
        root ? Write(scratch.doc) : Result<std::vector<uint8_t>, WriteError>(root.GetError());
    detail::ReleaseWriter(scratch);
    return out;
}

}  // namespace engine::nrbf
