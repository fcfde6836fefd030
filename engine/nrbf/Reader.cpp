#include "engine/nrbf/Reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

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

struct Fixup {
    NodeId owner;
    uint32_t slot;
    int32_t id;
    size_t offset;
};

// Object ids to nodes. The ids a writer hands out are small and dense (they never exceed the
// number of records), so they index a table; only unusual ids go to a hash map.
class IdTable {
  public:
    explicit IdTable(size_t denseLimit) : limit_(denseLimit) {}

    bool Insert(int32_t id, NodeId node) {
        if (NodeId* slot = Dense(id, true)) {
            if (*slot != NONE) {
                return false;
            }
            *slot = node;
            return true;
        }
        return sparse_.emplace(id, node).second;
    }
    const NodeId* Find(int32_t id) {
        if (NodeId* slot = Dense(id, false)) {
            return *slot == NONE ? nullptr : slot;
        }
        auto it = sparse_.find(id);
        return it == sparse_.end() ? nullptr : &it->second;
    }

  private:
    static constexpr NodeId NONE = ~NodeId{0};

    NodeId* Dense(int32_t id, bool grow) {
        std::vector<NodeId>& table = id > 0 ? positive_ : negative_;
        uint64_t index =
            id > 0 ? static_cast<uint64_t>(id) : static_cast<uint64_t>(-static_cast<int64_t>(id));
        if (index >= limit_) {
            return nullptr;
        }
        if (index >= table.size()) {
            if (!grow) {
                missing_ = NONE;
                return &missing_;
            }
            table.resize(std::min(limit_, std::max<size_t>(index + 1, table.size() * 2)), NONE);
        }
        return &table[index];
    }

    size_t limit_;
    std::vector<NodeId> positive_;
    std::vector<NodeId> negative_;
    std::unordered_map<int32_t, NodeId> sparse_;
    NodeId missing_ = NONE;
};

class StreamReader {
  public:
    StreamReader(std::span<const uint8_t> bytes, const ReadOptions& options, Document& doc)
        : data_(bytes.data()),
          size_(bytes.size()),
          options_(options),
          doc_(doc),
          objects_(bytes.size() + 16) {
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
    // ---- primitives of the byte stream -------------------------------------------------------

    bool Fail(size_t offset, std::string reason) {
        if (!failed_) {
            failed_ = true;
            error_ = ReadError{offset, std::move(reason)};
        }
        return false;
    }
    size_t Left() const { return size_ - pos_; }
    bool Need(size_t n, const char* what) {
        if (Left() < n) {
            return Fail(pos_, std::string("truncated ") + what);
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
        if (out < 0) {
            return Fail(at, std::string("negative ") + what);
        }
        return true;
    }

    // LengthPrefixedString: a 7-bit encoded length of 1 to 5 bytes, then strict UTF-8.
    bool String(std::string& out, const char* what) {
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
        out.assign(text);
        pos_ += length;
        return true;
    }

    bool PrimitiveCode(PrimitiveType& out) {
        size_t at = pos_;
        uint8_t code;
        if (!Byte(code, "primitive type")) {
            return false;
        }
        if (!IsValidPrimitiveType(code)) {
            return Fail(at, "unknown primitive type " + std::to_string(code));
        }
        out = static_cast<PrimitiveType>(code);
        return true;
    }

    bool Primitive(PrimitiveType type, Value& out) {
        size_t at = pos_;
        switch (type) {
            case PrimitiveType::BOOLEAN: {
                uint8_t b;
                if (!Byte(b, "Boolean")) {
                    return false;
                }
                if (b > 1) {
                    return Fail(at, "Boolean value " + std::to_string(b) + " is neither 0 nor 1");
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
            default: {
                size_t n = MinPrimitiveSize(type);
                if (!Need(n, "primitive value")) {
                    return false;
                }
                // Fixed widths, so that the load is one word and not a byte copy.
                uint64_t bits;
                const uint8_t* p = data_ + pos_;
                if (n == 4) {
                    uint32_t w;
                    std::memcpy(&w, p, 4);
                    bits = w;
                } else if (n == 8) {
                    std::memcpy(&bits, p, 8);
                } else if (n == 2) {
                    uint16_t w;
                    std::memcpy(&w, p, 2);
                    bits = w;
                } else {
                    bits = *p;
                }
                pos_ += n;
                out = Value::Raw(type, bits);
                return true;
            }
        }
    }

    // ---- bookkeeping ----------------------------------------------------------------------

    bool CountRecord(size_t at) {
        if (++records_ > options_.limits.maxRecords) {
            return Fail(at, "more than " + std::to_string(options_.limits.maxRecords) + " records");
        }
        return true;
    }

    bool SpendElements(size_t count, size_t at) {
        if (count > options_.limits.maxElements - elements_) {
            return Fail(
                at, "more than " + std::to_string(options_.limits.maxElements) + " array elements");
        }
        elements_ += count;
        return true;
    }

    bool DefineObject(int32_t id, NodeId node, size_t at) {
        if (id == 0) {
            return Fail(at, "object id 0");
        }
        if (!objects_.Insert(id, node)) {
            return Fail(at, "object id " + std::to_string(id) + " defined twice");
        }
        doc_.nodes[node].streamId = id;
        doc_.nodes[node].offset = static_cast<uint32_t>(at);
        return true;
    }

    // Files repeat the same long generic names; each distinct one is parsed and checked once.
    bool CheckType(std::string_view name, std::string_view library, size_t at) {
        std::string key;
        key.reserve(name.size() + library.size() + 1);
        key.append(name).append(1, '\n').append(library);
        if (allowedTypes_.contains(key)) {
            return true;
        }
        if (auto refused = options_.allowList.Check(name, library, gameLibrary_)) {
            return Fail(at, *refused);
        }
        allowedTypes_.insert(std::move(key));
        return true;
    }

    bool LibraryName(int32_t id, size_t at, std::string& out) {
        auto it = libraries_.find(id);
        if (it == libraries_.end()) {
            return Fail(at, "library id " + std::to_string(id) + " is not defined");
        }
        out = it->second;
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
            return Fail(1, "the root id " + std::to_string(rootId) + " names no object");
        }
        doc_.root = *root;
        return ResolveReferences() && CheckGraph();
    }

    bool Library() {
        size_t at = pos_;
        int32_t id;
        std::string name;
        if (!Int32(id, "library") || !String(name, "library name")) {
            return false;
        }
        if (name.empty()) {
            return Fail(at, "library without a name");
        }
        if (!libraries_.emplace(id, std::move(name)).second) {
            return Fail(at, "library id " + std::to_string(id) + " defined twice");
        }
        return true;
    }

    // An object record (class, string or array) whose type byte was read at `at`.
    bool Object(uint8_t type, size_t at, int depth, NodeId& out) {
        if (depth > options_.limits.maxDepth) {
            return Fail(at, "nesting deeper than " + std::to_string(options_.limits.maxDepth));
        }
        switch (type) {
            case CLASS_WITH_ID:
            case SYSTEM_CLASS_WITH_MEMBERS:
            case CLASS_WITH_MEMBERS:
            case SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES:
            case CLASS_WITH_MEMBERS_AND_TYPES:
                return Class(type, at, depth, out);
            case BINARY_OBJECT_STRING: {
                int32_t id;
                std::string text;
                if (!Int32(id, "string id") || !String(text, "string")) {
                    return false;
                }
                out = doc_.AddString(std::move(text));
                return DefineObject(id, out, at);
            }
            case BINARY_ARRAY:
            case ARRAY_SINGLE_PRIMITIVE:
            case ARRAY_SINGLE_OBJECT:
            case ARRAY_SINGLE_STRING:
                return Array(type, at, depth, out);
            default:
                return Fail(at, "unexpected record type " + std::to_string(type));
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

    bool BinaryTypeCode(BinaryType& out) {
        size_t at = pos_;
        uint8_t code;
        if (!Byte(code, "binary type")) {
            return false;
        }
        if (code > 7) {
            return Fail(at, "unknown binary type " + std::to_string(code));
        }
        out = static_cast<BinaryType>(code);
        return true;
    }

    bool Class(uint8_t type, size_t at, int depth, NodeId& out) {
        int32_t id;
        if (!Int32(id, "object id")) {
            return false;
        }
        uint32_t info;
        if (type == CLASS_WITH_ID) {
            size_t metaAt = pos_;
            int32_t metadataId;
            if (!Int32(metadataId, "metadata id")) {
                return false;
            }
            const NodeId* holder = objects_.Find(metadataId);
            if (holder == nullptr || *holder >= definesMetadata_.size() ||
                !definesMetadata_[*holder]) {
                return Fail(metaAt,
                            "metadata id " + std::to_string(metadataId) + " is not defined");
            }
            info = doc_.nodes[*holder].AsClass()->classInfo;
        } else if (!ClassMetadata(type, info)) {
            return false;
        }
        auto count = static_cast<uint32_t>(doc_.classes[info].members.size());
        // Every member value takes at least a byte, so the slots waiting for values across all
        // open records never outnumber the bytes left: a small record reusing a huge layout
        // cannot make the reader reserve memory the input does not back.
        if (count > Left() - std::min(Left(), openSlots_)) {
            return Fail(at, "members beyond the end of the input");
        }
        size_t openBefore = openSlots_;
        uint32_t first = doc_.ReserveValues(count);
        out = doc_.AddClassOver(info, first, count, id < 0);
        if (!DefineObject(id, out, at)) {
            return false;
        }
        if (type != CLASS_WITH_ID) {
            definesMetadata_.resize(out + 1, false);
            definesMetadata_[out] = true;
        }
        // The member list's buffer stays put while nested records add class layouts; values are
        // stored by index, as nested records grow the value table and may move it.
        const MemberInfo* members = doc_.classes[info].members.data();
        for (uint32_t i = 0; i < count; ++i) {
            const TypeInfo& member = members[i].type;
            if (member.binaryType == BinaryType::PRIMITIVE) {
                // Nothing nested: read straight into the table.
                if (!Primitive(member.primitive, doc_.values[first + i])) {
                    return false;
                }
                continue;
            }
            openSlots_ = openBefore + (count - i - 1);  // the slots still to come
            if (!Slot(member, depth, out, first + i, doc_.values[first + i], nullptr, true)) {
                return false;
            }
        }
        openSlots_ = openBefore;
        return true;
    }

    bool ClassMetadata(uint8_t type, uint32_t& out) {
        size_t at = pos_;
        ClassInfo info;
        int32_t count;
        if (!String(info.name, "class name") || !Count(count, "member count")) {
            return false;
        }
        if (static_cast<size_t>(count) > Left()) {
            return Fail(at, "member count beyond the end of the input");
        }
        if (static_cast<size_t>(count) > options_.limits.maxMembers) {
            return Fail(at, "more than " + std::to_string(options_.limits.maxMembers) + " members");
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
        out = doc_.AddClassInfo(std::move(info));
        return true;
    }

    bool UniqueMemberNames(const ClassInfo& info, size_t at) {
        std::vector<std::string_view> names;
        names.reserve(info.members.size());
        for (const MemberInfo& m : info.members) {
            names.push_back(m.name);
        }
        std::sort(names.begin(), names.end());
        auto dup = std::adjacent_find(names.begin(), names.end());
        if (dup != names.end()) {
            return Fail(at, "member '" + std::string(*dup) + "' declared twice");
        }
        return true;
    }

    // One member or element. `nullRun` is non-null in arrays, where a null record may stand for
    // several elements; it receives the count.
    // `inTable`: `out` is doc_.values[slot], which a nested record may move; a nested object is
    // then stored by index once it has been read.
    bool Slot(const TypeInfo& type, int depth, NodeId owner, uint32_t slot, Value& out,
              size_t* nullRun, bool inTable = false) {
        if (type.binaryType == BinaryType::PRIMITIVE) {
            return Primitive(type.primitive, out);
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
                    out = Value();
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
                    out = Value();
                    *nullRun = static_cast<size_t>(count);
                    return true;
                }
                case MEMBER_REFERENCE: {
                    int32_t id;
                    if (!Int32(id, "reference")) {
                        return false;
                    }
                    fixups_.push_back(Fixup{owner, slot, id, at});
                    out = Value();
                    return true;
                }
                case MEMBER_PRIMITIVE_TYPED: {
                    if (type.binaryType != BinaryType::OBJECT) {
                        return Fail(at,
                                    "a boxed primitive where an object of a declared type belongs");
                    }
                    PrimitiveType p;
                    return PrimitiveCode(p) && Primitive(p, out);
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
                    (inTable ? doc_.values[slot] : out) = Value::Node(node);
                    return true;
                }
            }
        }
    }

    bool Array(uint8_t type, size_t at, int depth, NodeId& out) {
        ArrayObject array;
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
                return Fail(typeAt, "unknown array type " + std::to_string(arrayType));
            }
            array.arrayType = static_cast<BinaryArrayType>(arrayType);
            size_t rankAt = pos_;
            if (!Count(rank, "rank")) {
                return false;
            }
            bool multi = array.arrayType == BinaryArrayType::RECTANGULAR ||
                         array.arrayType == BinaryArrayType::RECTANGULAR_OFFSET;
            if (rank < 1 || rank > MAX_RANK || (!multi && rank != 1)) {
                return Fail(rankAt, "bad array rank " + std::to_string(rank));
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
            if (!BinaryTypeCode(array.itemType.binaryType) || !ExtraTypeInfo(array.itemType)) {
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
        out = doc_.AddArray({});
        if (!DefineObject(id, out, at)) {
            return false;
        }
        TypeInfo itemType = array.itemType;
        array.elements.resize(count);
        for (size_t i = 0; i < count;) {
            size_t run = 1;
            size_t slotAt = pos_;
            if (!Slot(itemType, depth, out, static_cast<uint32_t>(i), array.elements[i], &run)) {
                return false;
            }
            if (run > count - i) {
                return Fail(slotAt, "run of nulls beyond the end of the array");
            }
            i += run;  // the run's elements are already null
        }
        *doc_.nodes[out].AsArray() = std::move(array);
        return true;
    }

    // ---- after the stream ---------------------------------------------------------------------

    bool ResolveReferences() {
        for (const Fixup& f : fixups_) {
            const NodeId* target = objects_.Find(f.id);
            if (target == nullptr) {
                return Fail(f.offset, "reference to undefined object " + std::to_string(f.id));
            }
            // Value types are written inline where they are used and never referenced. Held to
            // that, each has one parent, so that nothing that copies them where they are used
            // (the writer, the JSON form) can be made to blow up by a graph sharing them.
            const ClassObject* targetClass = doc_.nodes[*target].AsClass();
            if (targetClass != nullptr && targetClass->valueType) {
                return Fail(f.offset, "reference to value type object " + std::to_string(f.id));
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

    // Refuses cycles and graphs deeper than the limit, so that every consumer can walk the
    // document recursively. Iterative itself, linear in nodes and edges.
    bool CheckGraph() {
        const size_t n = doc_.nodes.size();
        std::vector<uint8_t> state(n, 0);  // 0 new, 1 on the path, 2 done
        std::vector<int> depth(n, 1);
        struct Frame {
            NodeId node;
            size_t next;
        };
        std::vector<Frame> stack;
        auto children = [&](NodeId id) -> std::span<const Value> {
            const Node& node = doc_.nodes[id];
            if (const ClassObject* c = node.AsClass()) {
                return doc_.ValuesOf(*c);
            }
            if (const ArrayObject* a = node.AsArray()) {
                return a->elements;
            }
            return {};
        };
        for (NodeId start = 0; start < n; ++start) {
            if (state[start] != 0) {
                continue;
            }
            stack.push_back({start, 0});
            state[start] = 1;
            while (!stack.empty()) {
                Frame& top = stack.back();
                std::span<const Value> values = children(top.node);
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
                    return Fail(
                        0, "object graph deeper than " + std::to_string(options_.limits.maxDepth));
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
    bool failed_ = false;
    ReadError error_;
    size_t records_ = 0;
    size_t elements_ = 0;
    std::string gameLibrary_;
    std::unordered_set<std::string> allowedTypes_;
    IdTable objects_;
    size_t openSlots_ = 0;               // member slots of records still being read
    std::vector<bool> definesMetadata_;  // per node: a full class record others may refer to
    std::unordered_map<int32_t, std::string> libraries_;
    std::vector<Fixup> fixups_;
};

}  // namespace

Result<Document, ReadError> Read(std::span<const uint8_t> bytes, const ReadOptions& options) {
    Document doc;
    Result<void, ReadError> done = StreamReader(bytes, options, doc).Run();
    if (!done) {
        return done.GetError();
    }
    return doc;
}

Result<void, ReadError> ReadInto(std::span<const uint8_t> bytes, const ReadOptions& options,
                                 Document& document) {
    return StreamReader(bytes, options, document).Run();
}

}  // namespace engine::nrbf
