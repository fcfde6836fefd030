#include "engine/nrbf/RecordStream.h"

#include <algorithm>

#include "engine/nrbf/Records.h"

namespace engine::nrbf::detail {

namespace {

// Stands for "a string" among the ways shared objects are written.
void SharedStringMark(RecordStream&, const void*, int32_t) {}

bool ValidType(const TypeInfo& type) {
    if ((type.binaryType == BinaryType::PRIMITIVE ||
         type.binaryType == BinaryType::PRIMITIVE_ARRAY) &&
        !IsValidPrimitiveType(static_cast<uint8_t>(type.primitive))) {
        return false;
    }
    if (static_cast<uint8_t>(type.binaryType) > 7) {
        return false;
    }
    bool named =
        type.binaryType == BinaryType::CLASS || type.binaryType == BinaryType::SYSTEM_CLASS;
    return !(type.binaryType == BinaryType::CLASS && type.library.empty()) &&
           !(named && type.className.empty());
}

}  // namespace

RecordStream::RecordStream(WriteContext& layouts, const std::vector<ClassInfo>& classes,
                           size_t sizeHint)
    : layouts_(layouts), classes_(classes) {
    out_.resize(std::max<size_t>(sizeHint, 256));
    cursor_ = out_.data();
    end_ = out_.data() + out_.size();
}

bool RecordStream::Run(const void* root, WriteFn write) {
    Byte(SERIALIZED_STREAM_HEADER);
    Int32(1);  // the root's id
    Int32(-1);
    Int32(1);
    Int32(0);
    nextId_ = 2;
    queue_.push_back({root, write, 1});
    for (size_t head = 0; head < queue_.size() && ok_; ++head) {
        Pending next = queue_[head];
        next.write(*this, next.object, next.id);
    }
    Byte(MESSAGE_END);
    return ok_;
}

std::vector<uint8_t> RecordStream::TakeBytes() {
    out_.resize(static_cast<size_t>(cursor_ - out_.data()));
    cursor_ = end_ = nullptr;
    return std::move(out_);
}

void RecordStream::Grow(size_t n) {
    size_t used = static_cast<size_t>(cursor_ - out_.data());
    out_.resize(std::max(out_.size() * 2, used + n));
    cursor_ = out_.data() + used;
    end_ = out_.data() + out_.size();
}

void RecordStream::Text(std::string_view s) {
    if (!IsValidUtf8(s)) [[unlikely]] {
        Fail();
        return;
    }
    auto length = static_cast<uint32_t>(s.size());
    uint8_t* p = Room(5 + s.size());
    while (length >= 0x80) {
        *p++ = static_cast<uint8_t>(length | 0x80);
        length >>= 7;
    }
    *p++ = static_cast<uint8_t>(length);
    std::memcpy(p, s.data(), s.size());
    cursor_ = p + s.size();
}

// ---- records -------------------------------------------------------------------------------

// As the document writer decides at a layout's first record: its libraries are written, and
// its objects take ClassWithId records of the first record of the same type name when the
// layouts match, full records every time when they do not.
int32_t RecordStream::FirstUseOf(uint32_t info, int32_t id) {
    const ClassInfo& c = classes_[info];
    if (c.name.empty() || !std::all_of(c.members.begin(), c.members.end(),
                                       [](const MemberInfo& m) { return ValidType(m.type); })) {
        Fail();
        return ALWAYS_FULL;
    }
    EnsureLibrary(c.library);
    for (const MemberInfo& m : c.members) {
        if (m.type.binaryType == BinaryType::CLASS) {
            EnsureLibrary(m.type.library);
        }
    }
    auto [first, inserted] = firstOfType_.emplace(c.name, FirstRecord{id, info});
    int32_t state = inserted                            ? id
                    : classes_[first->second.info] == c ? first->second.id
                                                        : ALWAYS_FULL;
    classState_[info] = state;
    return state;
}

void RecordStream::FullClassHeader(uint32_t info, int32_t id) {
    const ClassInfo& c = classes_[info];
    Byte(c.library.empty() ? SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES : CLASS_WITH_MEMBERS_AND_TYPES);
    Int32(id);
    Text(c.name);
    Int32(static_cast<int32_t>(c.members.size()));
    for (const MemberInfo& m : c.members) {
        Text(m.name);
    }
    for (const MemberInfo& m : c.members) {
        Byte(static_cast<uint8_t>(m.type.binaryType));
    }
    for (const MemberInfo& m : c.members) {
        TypeExtra(m.type);
    }
    if (!c.library.empty()) {
        Int32(LibraryId(c.library));
    }
}

// Library ids come from the object id counter, the first time a library is needed.
void RecordStream::EnsureLibrary(std::string_view library) {
    if (library.empty() || LibraryId(library) != 0) {
        return;
    }
    int32_t id = nextId_++;
    lastLookup_ = nullptr;
    libraries_.emplace_back(std::string(library), id);
    Byte(BINARY_LIBRARY);
    Int32(id);
    Text(library);
}

int32_t RecordStream::LibraryId(std::string_view library) const {
    for (const auto& [name, id] : libraries_) {
        if (name == library) {
            return id;
        }
    }
    return 0;
}

void RecordStream::TypeExtra(const TypeInfo& type) {
    switch (type.binaryType) {
        case BinaryType::PRIMITIVE:
        case BinaryType::PRIMITIVE_ARRAY:
            Byte(static_cast<uint8_t>(type.primitive));
            return;
        case BinaryType::SYSTEM_CLASS:
            Text(type.className);
            return;
        case BinaryType::CLASS:
            Text(type.className);
            Int32(LibraryId(type.library));
            return;
        default:
            return;
    }
}

// ---- member and element slots ----------------------------------------------------------------

void RecordStream::NullRun(size_t count) {
    if (count == 1) {
        Byte(OBJECT_NULL);
    } else if (count < 256) {
        Byte(OBJECT_NULL_MULTIPLE_256);
        Byte(static_cast<uint8_t>(count));
    } else {
        Byte(OBJECT_NULL_MULTIPLE);
        Int32(static_cast<int32_t>(count));
    }
}

void RecordStream::String(std::string_view text) {
    int32_t id = nextId_++;
    lastLookup_ = nullptr;
    uint8_t* p = Room(5);
    p[0] = BINARY_OBJECT_STRING;
    std::memcpy(p + 1, &id, 4);
    cursor_ += 5;
    Text(text);
}

void RecordStream::SharedString(const void* key, std::string_view text) {
    if (key == lastLookup_) {
        MemberReference(shared_.find(key)->second.id);
        return;
    }
    int32_t number = nextId_++;
    lastLookup_ = key;
    auto [it, inserted] = shared_.emplace(key, Shared{&SharedStringMark, number});
    if (!inserted) {
        if (it->second.write != &SharedStringMark) {
            Fail();
        }
        MemberReference(it->second.id);
        return;
    }
    Byte(BINARY_OBJECT_STRING);
    Int32(number);
    Text(text);
}

void RecordStream::ReferShared(const void* key, const void* object, WriteFn write) {
    if (key == lastLookup_) {
        MemberReference(shared_.find(key)->second.id);
        return;
    }
    int32_t number = nextId_++;
    lastLookup_ = key;
    auto [it, inserted] = shared_.emplace(key, Shared{write, number});
    if (!inserted) {
        if (it->second.write != write) {
            Fail();
        }
        MemberReference(it->second.id);
        return;
    }
    queue_.push_back({object, write, number});
    MemberReference(number);
}

// ---- arrays ----------------------------------------------------------------------------------

void RecordStream::BinaryArrayHeader(int32_t id, int32_t length, const TypeInfo& item) {
    if (!ValidType(item)) {
        Fail();
        return;
    }
    if (item.binaryType == BinaryType::CLASS) {
        EnsureLibrary(item.library);
    }
    uint8_t* p = Room(15);
    p[0] = BINARY_ARRAY;
    std::memcpy(p + 1, &id, 4);
    p[5] = static_cast<uint8_t>(BinaryArrayType::SINGLE);
    int32_t rank = 1;
    std::memcpy(p + 6, &rank, 4);
    std::memcpy(p + 10, &length, 4);
    p[14] = static_cast<uint8_t>(item.binaryType);
    cursor_ += 15;
    TypeExtra(item);
}

}  // namespace engine::nrbf::detail
