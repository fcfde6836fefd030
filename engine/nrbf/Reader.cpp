// Reading a stream into a Document, as Reader.h says; its per-thread tables are in
// ReaderScratch.h. Sections (each opens with "// ---- NAME"):
//   class layouts kept for reuse
//   primitives of the byte stream
//   bookkeeping
//   records
//   after the stream
//   entry points

#include "engine/nrbf/Reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>

#include "engine/nrbf/ReaderScratch.h"
#include "engine/nrbf/Records.h"

namespace engine::nrbf {

static_assert(std::endian::native == std::endian::little, "the stream is little-endian");

std::string ReadError::Describe() const {
    return "offset " + std::to_string(offset) + ": " + reason;
}

namespace {

using namespace detail;

constexpr int32_t MAX_RANK = 32;

// Smallest encoded size of one raw primitive, used to bound counts by the bytes left.
size_t MinPrimitiveSize(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::INT16:
        case PrimitiveType::UINT16:
            return 2;
        case PrimitiveType::INT32:
        case PrimitiveType::UINT32:
        case PrimitiveType::SINGLE:
            return 4;
        case PrimitiveType::INT64:
        case PrimitiveType::UINT64:
        case PrimitiveType::DOUBLE:
        case PrimitiveType::TIMESPAN:
        case PrimitiveType::DATETIME:
            return 8;
        default:
            return 1;
    }
}

// Widths of the primitives every bit pattern of which is a value, by type code; 0 for those
// checked one by one (Boolean, Char, Decimal, DateTime) and for codes that are no type.
constexpr std::array<uint8_t, 17> PLAIN_WIDTH = {
    0,  // -
    0,  // Boolean
    1,  // Byte
    0,  // Char
    0,  // -
    0,  // Decimal
    8,  // Double
    2,  // Int16
    4,  // Int32
    8,  // Int64
    1,  // SByte
    4,  // Single
    8,  // TimeSpan
    0,  // DateTime
    2,  // UInt16
    4,  // UInt32
    8,  // UInt64
};

using namespace reading;

class StreamReader {
  public:
    StreamReader(std::span<const uint8_t> bytes, const ReadOptions& options, Document& doc,
                 Scratch& scratch)
        : data_(bytes.data()),
          size_(bytes.size()),
          options_(options),
          doc_(doc),
          s_(scratch),
          objects_(scratch.objects) {
        s_.Reset(bytes.size() + 16);
        KeepClasses();
        doc_.Clear();
        doc_.nodes.reserve(std::min(size_ / 16, options.limits.maxRecords));
    }

    Result<void, ReadError> Run() {
        if (!ReadStream()) {
            return error_;
        }
        return {};
    }

  private:
    // ---- class layouts kept for reuse ---------------------------------------------------------

    // Up to a bounded number of layouts and members: a hostile file's many large layouts are
    // not kept after it.
    void KeepClasses() {
        constexpr size_t KEEP = 1024;
        constexpr size_t KEEP_MEMBERS = 1 << 14;
        std::vector<ClassInfo>& spare = s_.spareClasses;
        if (!doc_.classes.empty()) {
            spare.clear();
            size_t members = 0;
            for (size_t i = 0; i < doc_.classes.size() && i < KEEP; ++i) {
                members += doc_.classes[i].members.size();
                if (members > KEEP_MEMBERS) {
                    break;
                }
                spare.push_back(std::move(doc_.classes[i]));
            }
        }
        s_.nextSpare = 0;
    }

    // An empty layout, with the memory of a kept one when there is one left.
    ClassInfo TakeClass() {
        std::vector<ClassInfo>& spare = s_.spareClasses;
        if (s_.nextSpare >= spare.size()) {
            return ClassInfo{};
        }
        ClassInfo info = std::move(spare[s_.nextSpare++]);
        info.name.clear();
        info.library.clear();
        for (MemberInfo& m : info.members) {
            m.name.clear();
            m.type.binaryType = BinaryType::OBJECT;
            m.type.primitive = PrimitiveType::INT32;
            m.type.className.clear();
            m.type.library.clear();
        }
        return info;
    }

    // ---- primitives of the byte stream -------------------------------------------------------

    // Failures are rare, and their messages are built out of the way of the reading code.
    [[gnu::cold, gnu::noinline]] bool Fail(size_t offset, std::string reason) {
        if (!failed_) {
            failed_ = true;
            error_ = ReadError{offset, std::move(reason)};
        }
        return false;
    }
    // The same for "<before><number><after>".
    [[gnu::cold, gnu::noinline]] bool Fail(size_t offset, const char* before, int64_t number,
                                           const char* after = "") {
        return Fail(offset, before + std::to_string(number) + after);
    }
    [[gnu::cold, gnu::noinline]] bool Truncated(const char* what) {
        return Fail(pos_, std::string("truncated ") + what);
    }
    size_t Left() const { return size_ - pos_; }
    bool Need(size_t n, const char* what) {
        if (Left() < n) [[unlikely]] {
            return Truncated(what);
        }
        return true;
    }
    template <typename T>
    bool Fixed(T& out, const char* what) {
        if (!Need(sizeof(T), what)) {
            return false;
        }
        std::memcpy(&out, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    bool Byte(uint8_t& out, const char* what) { return Fixed(out, what); }
    bool Int32(int32_t& out, const char* what) { return Fixed(out, what); }
    bool Count(int32_t& out, const char* what) {
        size_t at = pos_;
        if (!Int32(out, what)) {
            return false;
        }
        if (out < 0) [[unlikely]] {
            return Fail(at, std::string("negative ") + what);
        }
        return true;
    }

    // LengthPrefixedString: a 7-bit encoded length of 1 to 5 bytes, then strict UTF-8. The text
    // stays in the input; callers copy it where they keep it.
    bool StringView(std::string_view& out, const char* what) {
        size_t at = pos_;
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b;
            if (!Byte(b, what)) {
                return false;
            }
            if (i == 4 && (b & 0xF8) != 0) {
                return Fail(at, std::string("bad length of ") + what);
            }
            length |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) {
                break;
            }
        }
        if (length > Left()) {
            return Fail(at, std::string("length of ") + what + " beyond the end of the input");
        }
        std::string_view text(reinterpret_cast<const char*>(data_ + pos_), length);
        if (!IsValidUtf8(text)) {
            return Fail(pos_, std::string("invalid UTF-8 in ") + what);
        }
        out = text;
        pos_ += length;
        return true;
    }
    bool String(std::string& out, const char* what) {
        std::string_view text;
        if (!StringView(text, what)) {
            return false;
        }
        out.assign(text);
        return true;
    }

    bool PrimitiveCode(PrimitiveType& out) {
        size_t at = pos_;
        uint8_t code;
        if (!Byte(code, "primitive type")) {
            return false;
        }
        if (!IsValidPrimitiveType(code)) {
            return Fail(at, "unknown primitive type ", code);
        }
        out = static_cast<PrimitiveType>(code);
        return true;
    }

    static MemberPlan PlanOf(const TypeInfo& type) {
        bool primitive = type.binaryType == BinaryType::PRIMITIVE;
        return {type.binaryType, type.primitive,
                primitive ? PLAIN_WIDTH[static_cast<uint8_t>(type.primitive)] : uint8_t{0}};
    }

    // The layout of the full class record with object id `metadataId`.
    bool MetadataOf(int32_t metadataId, size_t at, uint32_t& info) {
        const NodeId* holder = objects_.Find(metadataId);
        if (holder == nullptr || *holder >= s_.metadataOf.size() || s_.metadataOf[*holder] == 0)
            [[unlikely]] {
            return Fail(at, "metadata id ", metadataId, " is not defined");
        }
        info = s_.metadataOf[*holder] - 1;
        return true;
    }

    bool Primitive(PrimitiveType type, Value& out) {
        return Primitive(type, PLAIN_WIDTH[static_cast<uint8_t>(type)], out);
    }
    // Most members are plain numbers: one bounds check and one load. `width` is the type's
    // PLAIN_WIDTH.
    bool Primitive(PrimitiveType type, size_t width, Value& out) {
        if (width == 0 || Left() < width) [[unlikely]] {
            return CheckedPrimitive(type, out);
        }
        const uint8_t* p = data_ + pos_;
        uint64_t bits;
        if (width == 4) {
            uint32_t w;
            std::memcpy(&w, p, 4);
            bits = w;
        } else if (width == 8) {
            std::memcpy(&bits, p, 8);
        } else if (width == 2) {
            uint16_t w;
            std::memcpy(&w, p, 2);
            bits = w;
        } else {
            bits = *p;
        }
        pos_ += width;
        out = Value::Raw(type, bits);
        return true;
    }

    // The primitives with rules of their own, and plain ones cut short by the end of the input.
    [[gnu::noinline]] bool CheckedPrimitive(PrimitiveType type, Value& out) {
        size_t at = pos_;
        switch (type) {
            case PrimitiveType::BOOLEAN: {
                uint8_t b;
                if (!Byte(b, "Boolean")) {
                    return false;
                }
                if (b > 1) {
                    return Fail(at, "Boolean value ", b, " is neither 0 nor 1");
                }
                out = Value::Of(b == 1);
                return true;
            }
            case PrimitiveType::CHAR: {
                char16_t c;
                size_t used = DecodeUtf8Char(data_ + pos_, Left(), c);
                if (used == 0) {
                    return Fail(at, "invalid Char");
                }
                pos_ += used;
                out = Value::Of(c);
                return true;
            }
            case PrimitiveType::DECIMAL: {
                std::string text;
                if (!String(text, "Decimal")) {
                    return false;
                }
                if (!IsValidDecimalText(text)) {
                    return Fail(at, "invalid Decimal '" + text + "'");
                }
                out = doc_.AddDecimal(std::move(text));
                return true;
            }
            case PrimitiveType::DATETIME: {
                uint64_t raw;
                if (!Fixed(raw, "DateTime")) {
                    return false;
                }
                DateTime dt{raw};
                if (dt.Ticks() > DateTime::MAX_TICKS) {
                    return Fail(at, "DateTime ticks out of range");
                }
                out = Value::Of(dt);
                return true;
            }
            default:
                return Truncated("primitive value");
        }
    }

    // ---- bookkeeping ----------------------------------------------------------------------

    bool CountRecord(size_t at) {
        if (++records_ > maxRecords_) [[unlikely]] {
            return Fail(at, "more than ", options_.limits.maxRecords, " records");
        }
        return true;
    }

    bool SpendElements(size_t count, size_t at) {
        if (count > options_.limits.maxElements - elements_) {
            return Fail(at, "more than ", options_.limits.maxElements, " array elements");
        }
        elements_ += count;
        return true;
    }

    [[gnu::always_inline]] bool DefineObject(int32_t id, NodeId node, size_t at) {
        if (id == 0) [[unlikely]] {
            return Fail(at, "object id 0");
        }
        if (!objects_.Insert(id, node)) [[unlikely]] {
            return Fail(at, "object id ", id, " defined twice");
        }
        Node& n = doc_.nodes[node];
        n.streamId = id;
        n.offset = static_cast<uint32_t>(at);
        return true;
    }

    // Files repeat the same long generic names; each distinct one is parsed and checked once
    // per allow-list and thread (see TypeVerdicts).
    bool CheckType(std::string_view name, std::string_view library, size_t at) {
        uint64_t list = options_.allowList.Version();
        if (const std::string* used = s_.verdicts.Find(list, name, library)) {
            if (used->empty()) {
                return true;
            }
            if (recording_ != nullptr) {
                recording_->gameLibrary = *used;
            }
            if (gameLibrary_.empty()) {
                gameLibrary_ = *used;
            } else if (gameLibrary_ != *used) {
                // What the allow-list says of a second game library, word for word.
                return Fail(at, "game types from two libraries: '" + gameLibrary_ + "' and '" +
                                    *used + "'");
            }
            return true;
        }
        // The library the name's game types use: the one it sets, or the one already set if
        // it uses that (it may use none).
        std::string before = gameLibrary_;
        if (auto refused = options_.allowList.Check(name, library, gameLibrary_)) {
            return Fail(at, *refused);
        }
        std::string used;
        if (gameLibrary_ != before) {
            used = gameLibrary_;
        } else if (!gameLibrary_.empty() && UsesGameLibrary(name, library)) {
            used = gameLibrary_;
        }
        s_.verdicts.Remember(list, name, library, used);
        if (recording_ != nullptr && !used.empty()) {
            recording_->gameLibrary = used;
        }
        return true;
    }

    // Whether an accepted name names a game type at all, as the allow-list sees it: with no game
    // library set, checking it again sets one exactly when it does.
    bool UsesGameLibrary(std::string_view name, std::string_view library) const {
        std::string probe;
        options_.allowList.Check(name, library, probe);
        return !probe.empty();
    }

    bool LibraryName(int32_t id, size_t at, std::string& out) {
        auto it = s_.libraries.find(id);
        if (it == s_.libraries.end()) {
            return Fail(at, "library id ", id, " is not defined");
        }
        out = it->second;
        if (recording_ != nullptr) {
            recording_->libraries.emplace_back(id, it->second);
        }
        return true;
    }

    // ---- records ----------------------------------------------------------------------------

    bool ReadStream() {
        if (size_ > options_.limits.maxBytes) {
            return Fail(options_.limits.maxBytes,
                        "input larger than " + std::to_string(options_.limits.maxBytes) + " bytes");
        }
        uint8_t type;
        if (!Byte(type, "header")) {
            return false;
        }
        if (type != SERIALIZED_STREAM_HEADER) {
            return Fail(0, "the stream does not start with a header record");
        }
        int32_t rootId, headerId, major, minor;
        if (!Int32(rootId, "header") || !Int32(headerId, "header") || !Int32(major, "header") ||
            !Int32(minor, "header")) {
            return false;
        }
        if (major != 1 || minor != 0) {
            return Fail(9, "unsupported format version " + std::to_string(major) + "." +
                               std::to_string(minor));
        }
        while (true) {
            size_t at = pos_;
            if (!Byte(type, "record") || !CountRecord(at)) {
                return false;
            }
            if (type == MESSAGE_END) {
                break;
            }
            if (type == BINARY_LIBRARY) {
                if (!Library()) {
                    return false;
                }
                continue;
            }
            NodeId node;
            if (!Object(type, at, 1, node)) {
                return false;
            }
        }
        const NodeId* root = objects_.Find(rootId);
        if (root == nullptr) {
            return Fail(1, "the root id ", rootId, " names no object");
        }
        doc_.root = *root;
        return ResolveReferences() && CheckGraph();
    }

    bool Library() {
        size_t at = pos_;
        int32_t id;
        std::string_view name;
        if (!Int32(id, "library") || !StringView(name, "library name")) {
            return false;
        }
        if (name.empty()) {
            return Fail(at, "library without a name");
        }
        if (!s_.libraries.emplace(id, std::string(name)).second) {
            return Fail(at, "library id ", id, " defined twice");
        }
        return true;
    }

    // An object record (class, string or array) whose type byte was read at `at`.
    [[gnu::always_inline]] bool Object(uint8_t type, size_t at, int depth, NodeId& out) {
        if (depth > maxDepth_) [[unlikely]] {
            return Fail(at, "nesting deeper than ", maxDepth_);
        }
        deepestNesting_ = std::max(deepestNesting_, depth);
        switch (type) {
            case CLASS_WITH_ID:
            case SYSTEM_CLASS_WITH_MEMBERS:
            case CLASS_WITH_MEMBERS:
            case SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES:
            case CLASS_WITH_MEMBERS_AND_TYPES:
                return Class(type, at, depth, out);
            case BINARY_OBJECT_STRING: {
                int32_t id;
                std::string_view text;
                if (!Int32(id, "string id") || !StringView(text, "string")) {
                    return false;
                }
                out = doc_.AddString(std::string(text));
                return DefineObject(id, out, at);
            }
            case BINARY_ARRAY:
            case ARRAY_SINGLE_PRIMITIVE:
            case ARRAY_SINGLE_OBJECT:
            case ARRAY_SINGLE_STRING:
                return Array(type, at, depth, out);
            default:
                return Fail(at, "unexpected record type ", type);
        }
    }

    bool ExtraTypeInfo(TypeInfo& info) {
        switch (info.binaryType) {
            case BinaryType::PRIMITIVE:
            case BinaryType::PRIMITIVE_ARRAY:
                return PrimitiveCode(info.primitive);
            case BinaryType::SYSTEM_CLASS: {
                size_t at = pos_;
                return String(info.className, "class name") && CheckType(info.className, {}, at);
            }
            case BinaryType::CLASS: {
                size_t at = pos_;
                int32_t lib;
                return String(info.className, "class name") && Int32(lib, "library id") &&
                       LibraryName(lib, at, info.library) &&
                       CheckType(info.className, info.library, at);
            }
            default:
                return true;
        }
    }

    // A BinaryArray's item type. Arrays of one file name a few item types again and again (a
    // map's pairs, colour arrays) with long names: the bytes of the last few are kept, and the
    // same bytes again stand for the same type, checked the first time. Library ids cannot be
    // redefined in a file and the allow-list's verdicts do not change within it, so the same
    // bytes pass the same checks.
    bool ItemType(TypeInfo& out) {
        for (const ItemTypeMemo& memo : itemTypes_) {
            size_t n = memo.bytes.size();
            if (n != 0 && n <= Left() && std::memcmp(data_ + pos_, memo.bytes.data(), n) == 0) {
                out = memo.type;
                pos_ += n;
                return true;
            }
        }
        size_t start = pos_;
        if (!BinaryTypeCode(out.binaryType) || !ExtraTypeInfo(out)) {
            return false;
        }
        ItemTypeMemo& memo = itemTypes_[nextItemType_++ % itemTypes_.size()];
        memo.bytes.assign(reinterpret_cast<const char*>(data_ + start), pos_ - start);
        memo.type = out;
        return true;
    }

    bool BinaryTypeCode(BinaryType& out) {
        size_t at = pos_;
        uint8_t code;
        if (!Byte(code, "binary type")) {
            return false;
        }
        if (code > 7) {
            return Fail(at, "unknown binary type ", code);
        }
        out = static_cast<BinaryType>(code);
        return true;
    }

    bool Class(uint8_t type, size_t at, int depth, NodeId& out) {
        int32_t id;
        uint32_t info = 0;
        if (type == CLASS_WITH_ID && Left() >= 8) [[likely]] {
            // The bulk of a file: an object id and the id of the record with its layout.
            size_t metaAt = pos_ + 4;
            int32_t metadataId;
            std::memcpy(&id, data_ + pos_, 4);
            std::memcpy(&metadataId, data_ + pos_ + 4, 4);
            pos_ += 8;
            if (!MetadataOf(metadataId, metaAt, info)) {
                return false;
            }
        } else if (!Int32(id, "object id")) {
            return false;
        } else if (type == CLASS_WITH_ID) {
            size_t metaAt = pos_;
            int32_t metadataId;
            if (!Int32(metadataId, "metadata id") || !MetadataOf(metadataId, metaAt, info)) {
                return false;
            }
        } else if (!ClassMetadata(type, info)) {
            return false;
        }
        LayoutPlan layout = s_.layouts[info];
        uint32_t planAt = layout.first;
        uint32_t count = layout.count;
        // Every member value takes at least a byte, so the slots waiting for values across all
        // open records never outnumber the bytes left: a small record reusing a huge layout
        // cannot make the reader reserve memory the input does not back.
        if (count > Left() - std::min(Left(), openSlots_)) [[unlikely]] {
            return Fail(at, "members beyond the end of the input");
        }
        size_t openBefore = openSlots_;
        uint32_t first = doc_.ReserveValues(count);
        out = doc_.AddClassOver(info, first, count, id < 0);
        if (!DefineObject(id, out, at)) {
            return false;
        }
        if (type != CLASS_WITH_ID) {
            s_.metadataOf.resize(out + 1, 0);
            s_.metadataOf[out] = info + 1;
        }
        // The plans and values in locals: the compiler would otherwise load them again after
        // each value stored. Nested records add plans and values, which may move them.
        const MemberPlan* plan = s_.plans.data() + planAt;
        Value* values = doc_.values.data() + first;
        for (uint32_t i = 0; i < count; ++i) {
            MemberPlan member = plan[i];
            if (member.binaryType == BinaryType::PRIMITIVE) {
                // Nothing nested: read straight into the table.
                if (!Primitive(member.primitive, member.plainWidth, values[i])) {
                    return false;
                }
                continue;
            }
            openSlots_ = openBefore + (count - i - 1);  // the slots still to come
            if (!MemberSlot(member, depth, out, first + i)) {
                return false;
            }
            plan = s_.plans.data() + planAt;
            values = doc_.values.data() + first;
        }
        openSlots_ = openBefore;
        return true;
    }

    // A class member that is not a primitive. Most are structs and boxed enums that reuse a
    // layout: those go straight to Class, as Slot would send them.
    [[gnu::always_inline]] bool MemberSlot(MemberPlan member, int depth, NodeId owner,
                                           uint32_t slot) {
        if (Left() >= 1 && data_[pos_] == CLASS_WITH_ID && member.binaryType != BinaryType::STRING)
            [[likely]] {
            size_t at = pos_++;
            NodeId node;
            if (!CountRecord(at) || !Object(CLASS_WITH_ID, at, depth + 1, node)) {
                return false;
            }
            doc_.values[slot] = Value::Node(node);
            return true;
        }
        return Slot(member, depth, owner, slot, nullptr, nullptr);
    }

    bool ClassMetadata(uint8_t type, uint32_t& out) {
        uint64_t list = options_.allowList.Version();
        if (const KnownLayout* known = s_.known.Find(type, list, data_ + pos_, Left())) {
            if (Replay(*known, out)) {
                return true;
            }
        }
        KnownLayout record;
        record.recordType = type;
        record.list = list;
        size_t start = pos_;
        recording_ = &record;
        bool read = ParseClassMetadata(type, out);
        recording_ = nullptr;
        if (read) {
            record.bytes.assign(reinterpret_cast<const char*>(data_ + start), pos_ - start);
            record.info = doc_.classes[out];
            s_.known.Remember(std::move(record));
        }
        return read;
    }

    // A layout read before, if what it depends on outside its bytes is the same here; false
    // (with nothing changed) leaves it to be read, and any fault found, the usual way.
    bool Replay(const KnownLayout& known, uint32_t& out) {
        for (const auto& [id, name] : known.libraries) {
            auto it = s_.libraries.find(id);
            if (it == s_.libraries.end() || it->second != name) {
                return false;
            }
        }
        if (known.info.members.size() > options_.limits.maxMembers) {
            return false;
        }
        if (!known.gameLibrary.empty()) {
            if (gameLibrary_.empty()) {
                gameLibrary_ = known.gameLibrary;
            } else if (gameLibrary_ != known.gameLibrary) {
                return false;
            }
        }
        ClassInfo info = TakeClass();
        info = known.info;  // into the kept strings, without allocating
        pos_ += known.bytes.size();
        AddLayout(std::move(info), out);
        return true;
    }

    void AddLayout(ClassInfo info, uint32_t& out) {
        s_.layouts.push_back(
            {static_cast<uint32_t>(s_.plans.size()), static_cast<uint32_t>(info.members.size())});
        for (const MemberInfo& m : info.members) {
            s_.plans.push_back(PlanOf(m.type));
        }
        out = doc_.AddClassInfo(std::move(info));
    }

    bool ParseClassMetadata(uint8_t type, uint32_t& out) {
        size_t at = pos_;
        ClassInfo info = TakeClass();
        int32_t count;
        if (!String(info.name, "class name") || !Count(count, "member count")) {
            return false;
        }
        if (static_cast<size_t>(count) > Left()) {
            return Fail(at, "member count beyond the end of the input");
        }
        if (static_cast<size_t>(count) > options_.limits.maxMembers) {
            return Fail(at, "more than ", options_.limits.maxMembers, " members");
        }
        info.members.resize(static_cast<size_t>(count));
        for (MemberInfo& m : info.members) {
            if (!String(m.name, "member name")) {
                return false;
            }
        }
        bool typed =
            type == SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES || type == CLASS_WITH_MEMBERS_AND_TYPES;
        if (typed) {
            for (MemberInfo& m : info.members) {
                if (!BinaryTypeCode(m.type.binaryType)) {
                    return false;
                }
            }
            for (MemberInfo& m : info.members) {
                if (!ExtraTypeInfo(m.type)) {
                    return false;
                }
            }
        }
        if (type == CLASS_WITH_MEMBERS || type == CLASS_WITH_MEMBERS_AND_TYPES) {
            size_t libAt = pos_;
            int32_t lib;
            if (!Int32(lib, "library id") || !LibraryName(lib, libAt, info.library)) {
                return false;
            }
            // A named mscorlib is the same as the implicit one.
            if (IsSystemLibrary(info.library) && info.library.starts_with("mscorlib")) {
                info.library.clear();
            }
        }
        if (!CheckType(info.name, info.library, at) || !UniqueMemberNames(info, at)) {
            return false;
        }
        AddLayout(std::move(info), out);
        return true;
    }

    bool UniqueMemberNames(const ClassInfo& info, size_t at) {
        const std::vector<MemberInfo>& m = info.members;
        if (m.size() <= 16) {
            // The usual few members: pairwise, without sorting a copy. Reports the same name as
            // the sorted search below, the smallest one declared twice.
            const std::string* dup = nullptr;
            for (size_t i = 0; i < m.size(); ++i) {
                for (size_t j = i + 1; j < m.size(); ++j) {
                    if (m[i].name == m[j].name && (dup == nullptr || m[i].name < *dup)) {
                        dup = &m[i].name;
                    }
                }
            }
            if (dup != nullptr) {
                return Fail(at, "member '" + *dup + "' declared twice");
            }
            return true;
        }
        std::vector<std::string_view> names;
        names.reserve(m.size());
        for (const MemberInfo& member : m) {
            names.push_back(member.name);
        }
        std::sort(names.begin(), names.end());
        auto dup = std::adjacent_find(names.begin(), names.end());
        if (dup != names.end()) {
            return Fail(at, "member '" + std::string(*dup) + "' declared twice");
        }
        return true;
    }

    // Where Slot puts a value: an array element, or (`element` null) the class member value
    // doc_.values[slot], found only then as nested records grow the table and may move it. The
    // value is stored where it goes: a copy through a local would be written field by field and
    // read back whole, which the processor cannot forward and waits for.
    Value& Place(Value* element, uint32_t slot) {
        return element != nullptr ? *element : doc_.values[slot];
    }

    // One member or element, other than a primitive of a class member. `nullRun` is non-null
    // in arrays, where a null record may stand for several elements; it receives the count.
    bool Slot(MemberPlan type, int depth, NodeId owner, uint32_t slot, Value* element,
              size_t* nullRun) {
        if (type.binaryType == BinaryType::PRIMITIVE) {
            return Primitive(type.primitive, Place(element, slot));
        }
        while (true) {
            size_t at = pos_;
            uint8_t record;
            if (!Byte(record, "value record") || !CountRecord(at)) {
                return false;
            }
            switch (record) {
                case BINARY_LIBRARY:
                    if (!Library()) {
                        return false;
                    }
                    continue;  // a library record is not a value
                case OBJECT_NULL:
                    Place(element, slot) = Value();
                    return true;
                case OBJECT_NULL_MULTIPLE_256:
                case OBJECT_NULL_MULTIPLE: {
                    if (nullRun == nullptr) {
                        return Fail(at, "a run of nulls in a member");
                    }
                    int32_t count;
                    if (record == OBJECT_NULL_MULTIPLE) {
                        if (!Count(count, "null count")) {
                            return false;
                        }
                    } else {
                        uint8_t small;
                        if (!Byte(small, "null count")) {
                            return false;
                        }
                        count = small;
                    }
                    if (count < 1) {
                        return Fail(at, "empty run of nulls");
                    }
                    Place(element, slot) = Value();
                    *nullRun = static_cast<size_t>(count);
                    return true;
                }
                case MEMBER_REFERENCE: {
                    int32_t id;
                    if (!Int32(id, "reference")) {
                        return false;
                    }
                    s_.fixups.push_back(Fixup{owner, slot, id, at});
                    Place(element, slot) = Value();
                    return true;
                }
                case MEMBER_PRIMITIVE_TYPED: {
                    if (type.binaryType != BinaryType::OBJECT) {
                        return Fail(at,
                                    "a boxed primitive where an object of a declared type belongs");
                    }
                    PrimitiveType p{};
                    return PrimitiveCode(p) && Primitive(p, Place(element, slot));
                }
                default: {
                    bool isString = record == BINARY_OBJECT_STRING;
                    if (type.binaryType == BinaryType::STRING && !isString) {
                        return Fail(at, "a non-string record in a string slot");
                    }
                    NodeId node;
                    if (!Object(record, at, depth + 1, node)) {
                        return false;
                    }
                    Place(element, slot) = Value::Node(node);
                    return true;
                }
            }
        }
    }

    bool Array(uint8_t type, size_t at, int depth, NodeId& out) {
        std::unique_ptr<ArrayObject> held = doc_.TakeArray();
        ArrayObject& array = *held;
        int32_t id;
        if (!Int32(id, "array id")) {
            return false;
        }
        size_t count = 0;
        if (type == BINARY_ARRAY) {
            array.kind = ArrayKind::BINARY;
            size_t typeAt = pos_;
            uint8_t arrayType;
            int32_t rank;
            if (!Byte(arrayType, "array type")) {
                return false;
            }
            if (arrayType > 5) {
                return Fail(typeAt, "unknown array type ", arrayType);
            }
            array.arrayType = static_cast<BinaryArrayType>(arrayType);
            size_t rankAt = pos_;
            if (!Count(rank, "rank")) {
                return false;
            }
            bool multi = array.arrayType == BinaryArrayType::RECTANGULAR ||
                         array.arrayType == BinaryArrayType::RECTANGULAR_OFFSET;
            if (rank < 1 || rank > MAX_RANK || (!multi && rank != 1)) {
                return Fail(rankAt, "bad array rank ", rank);
            }
            count = 1;
            for (int32_t r = 0; r < rank; ++r) {
                int32_t length;
                if (!Count(length, "array length")) {
                    return false;
                }
                array.lengths.push_back(length);
                if (length != 0 &&
                    count > options_.limits.maxElements / static_cast<size_t>(length)) {
                    return Fail(rankAt, "array larger than the element limit");
                }
                count *= static_cast<size_t>(length);
            }
            if (array.arrayType >= BinaryArrayType::SINGLE_OFFSET) {
                for (int32_t r = 0; r < rank; ++r) {
                    int32_t bound;
                    if (!Int32(bound, "lower bound")) {
                        return false;
                    }
                    array.lowerBounds.push_back(bound);
                }
            }
            if (!ItemType(array.itemType)) {
                return false;
            }
        } else {
            int32_t length;
            if (!Count(length, "array length")) {
                return false;
            }
            count = static_cast<size_t>(length);
            if (type == ARRAY_SINGLE_PRIMITIVE) {
                array.kind = ArrayKind::SINGLE_PRIMITIVE;
                array.itemType.binaryType = BinaryType::PRIMITIVE;
                if (!PrimitiveCode(array.itemType.primitive)) {
                    return false;
                }
            } else if (type == ARRAY_SINGLE_OBJECT) {
                array.kind = ArrayKind::SINGLE_OBJECT;
                array.itemType.binaryType = BinaryType::OBJECT;
            } else {
                array.kind = ArrayKind::SINGLE_STRING;
                array.itemType.binaryType = BinaryType::STRING;
            }
        }
        if (array.itemType.binaryType == BinaryType::PRIMITIVE &&
            count > Left() / MinPrimitiveSize(array.itemType.primitive)) {
            return Fail(at, "array length beyond the end of the input");
        }
        if (!SpendElements(count, at)) {
            return false;
        }
        out = doc_.AddArray(nullptr);  // its node first, then those of its elements
        if (!DefineObject(id, out, at)) {
            return false;
        }
        MemberPlan item = PlanOf(array.itemType);
        array.elements.resize(count);
        for (size_t i = 0; i < count;) {
            size_t run = 1;
            size_t slotAt = pos_;
            if (Left() >= 1 && data_[pos_] == CLASS_WITH_ID &&
                (item.binaryType == BinaryType::OBJECT ||
                 item.binaryType == BinaryType::SYSTEM_CLASS ||
                 item.binaryType == BinaryType::CLASS)) {
                // Arrays of structs (a map's pairs): straight to Class, as Slot would go.
                ++pos_;
                NodeId node;
                if (!CountRecord(slotAt) || !Object(CLASS_WITH_ID, slotAt, depth + 1, node)) {
                    return false;
                }
                array.elements[i++] = Value::Node(node);
                continue;
            }
            if (!Slot(item, depth, out, static_cast<uint32_t>(i), &array.elements[i], &run)) {
                return false;
            }
            if (run > count - i) {
                return Fail(slotAt, "run of nulls beyond the end of the array");
            }
            i += run;  // the run's elements are already null
        }
        doc_.nodes[out].data = std::move(held);
        return true;
    }

    // ---- after the stream ---------------------------------------------------------------------

    bool ResolveReferences() {
        for (const Fixup& f : s_.fixups) {
            const NodeId* target = objects_.Find(f.id);
            if (target == nullptr) {
                return Fail(f.offset, "reference to undefined object ", f.id);
            }
            // Value types are written inline where they are used and never referenced. Held to
            // that, each has one parent, so that nothing that copies them where they are used
            // (the writer, the JSON form) can be made to blow up by a graph sharing them.
            const Node& targetNode = doc_.nodes[*target];
            const ClassObject* targetClass = targetNode.AsClass();
            if (targetClass != nullptr && targetClass->valueType) {
                return Fail(f.offset, "reference to value type object ", f.id);
            }
            // See CheckGraph: only a reference to an earlier node that can hold others can
            // close a cycle, and only references to such nodes lengthen paths past one step.
            if (targetNode.AsString() == nullptr) {
                ++holderReferences_;
                if (*target <= f.owner) {
                    backwardReferences_ = true;
                }
            }
            Node& owner = doc_.nodes[f.owner];
            if (owner.AsClass() != nullptr) {
                doc_.values[f.slot] = Value::Node(*target);  // class slots index the value table
            } else {
                owner.AsArray()->elements[f.slot] = Value::Node(*target);
            }
        }
        return true;
    }

    std::span<const Value> Children(NodeId id) const {
        const Node& node = doc_.nodes[id];
        if (const ClassObject* c = node.AsClass()) {
            return doc_.ValuesOf(*c);
        }
        if (const ArrayObject* a = node.AsArray()) {
            return a->elements;
        }
        return {};
    }

    [[gnu::cold]] bool TooDeep() {
        return Fail(0, "object graph deeper than ", options_.limits.maxDepth);
    }

    // Refuses cycles and graphs deeper than the limit, so that every consumer can walk the
    // document recursively. Linear in nodes and edges.
    //
    // A record nested in another is read after it, so its node comes later: such edges always
    // lead to a later node. When every reference does too (or leads to a string, which holds
    // nothing), the graph has no cycle and each node's depth follows from those after it, in
    // one backward pass. BinaryFormatter's files are like that: it writes an object after the
    // one that first refers to it, and refers back only to strings it wrote before.
    //
    // The depth has a bound that often makes the pass needless: a path runs through nested
    // records (at most `deepestNesting_` nodes in a row) and references, each used once on a
    // path without cycles, and a reference to a string can only end it.
    bool CheckGraph() {
        const size_t n = doc_.nodes.size();
        if (!backwardReferences_) {
            uint64_t bound = (uint64_t{holderReferences_} + 1) * uint64_t(deepestNesting_) + 1;
            if (bound <= static_cast<uint64_t>(std::max(options_.limits.maxDepth, 0))) {
                return true;
            }
        }
        std::vector<int>& depth = s_.graphDepth;
        depth.assign(n, 1);
        if (!backwardReferences_) {
            const int limit = options_.limits.maxDepth;
            for (size_t id = n; id-- > 0;) {
                int d = 1;
                for (const Value& v : Children(static_cast<NodeId>(id))) {
                    if (v.IsNode()) {
                        d = std::max(d, depth[v.GetNode()] + 1);
                    }
                }
                depth[id] = d;
                if (d > limit) {
                    return TooDeep();
                }
            }
            return true;
        }
        return SearchGraph();
    }

    // The general case: a depth-first search that finds cycles, iterative itself.
    bool SearchGraph() {
        const size_t n = doc_.nodes.size();
        std::vector<uint8_t>& state = s_.graphState;  // 0 new, 1 on the path, 2 done
        state.assign(n, 0);
        std::vector<int>& depth = s_.graphDepth;
        depth.assign(n, 1);
        struct Frame {
            NodeId node;
            size_t next;
        };
        std::vector<Frame> stack;
        for (NodeId start = 0; start < n; ++start) {
            if (state[start] != 0) {
                continue;
            }
            stack.push_back({start, 0});
            state[start] = 1;
            while (!stack.empty()) {
                Frame& top = stack.back();
                std::span<const Value> values = Children(top.node);
                if (top.next < values.size()) {
                    const Value& v = values[top.next++];
                    if (!v.IsNode()) {
                        continue;
                    }
                    NodeId child = v.GetNode();
                    if (state[child] == 1) {
                        return Fail(0, "reference cycle through object " +
                                           std::to_string(doc_.nodes[child].streamId));
                    }
                    if (state[child] == 0) {
                        state[child] = 1;
                        stack.push_back({child, 0});
                    } else {
                        depth[top.node] = std::max(depth[top.node], depth[child] + 1);
                    }
                    continue;
                }
                NodeId done = top.node;
                state[done] = 2;
                stack.pop_back();
                if (depth[done] > options_.limits.maxDepth) {
                    return TooDeep();
                }
                if (!stack.empty()) {
                    NodeId parent = stack.back().node;
                    depth[parent] = std::max(depth[parent], depth[done] + 1);
                }
            }
        }
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    const ReadOptions& options_;
    Document& doc_;
    Scratch& s_;
    IdTable& objects_;
    bool failed_ = false;
    ReadError error_;
    size_t records_ = 0;
    size_t elements_ = 0;
    std::string gameLibrary_;
    size_t openSlots_ = 0;  // member slots of records still being read
    const size_t maxRecords_ = options_.limits.maxRecords;  // the limits checked per record
    const int maxDepth_ = options_.limits.maxDepth;
    KnownLayout* recording_ = nullptr;  // while class metadata is parsed: what it depends on
    bool backwardReferences_ = false;
    uint32_t holderReferences_ = 0;  // references to objects other than strings
    int deepestNesting_ = 0;         // the greatest `depth` of Object
    struct ItemTypeMemo {
        std::string bytes;  // empty while unused
        TypeInfo type;
    };
    std::array<ItemTypeMemo, 4> itemTypes_;  // see ItemType
    size_t nextItemType_ = 0;
};

// ---- entry points --------------------------------------------------------------------------

Result<void, ReadError> ReadWithScratch(std::span<const uint8_t> bytes, const ReadOptions& options,
                                        Document& document) {
    thread_local Scratch scratch;
    if (scratch.inUse) {
        // Not reached today (reading calls out to nothing); a fresh set keeps it correct anyway.
        Scratch own;
        own.inUse = true;
        return StreamReader(bytes, options, document, own).Run();
    }
    scratch.inUse = true;
    Result<void, ReadError> done = StreamReader(bytes, options, document, scratch).Run();
    scratch.Trim();
    scratch.inUse = false;
    return done;
}

}  // namespace

Result<Document, ReadError> Read(std::span<const uint8_t> bytes, const ReadOptions& options) {
    Document doc;
    Result<void, ReadError> done = ReadWithScratch(bytes, options, doc);
    if (!done) {
        return done.GetError();
    }
    return doc;
}

Result<void, ReadError> ReadInto(std::span<const uint8_t> bytes, const ReadOptions& options,
                                 Document& document) {
    return ReadWithScratch(bytes, options, document);
}

}  // namespace engine::nrbf
