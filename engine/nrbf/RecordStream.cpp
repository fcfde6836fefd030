/*
 * Writes a graph of objects to a byte buffer, breadth first. Run queues the root, and each queued
 * object's write function calls back into the stream for class headers, strings and references,
 * which in turn queue further objects until none are left. One counter, nextId_, numbers objects,
 * strings and libraries alike, so the order of calls decides the ids in the output. The working
 * tables live in StreamScratch: the constructor resets those that belong to one write, while
 * prepared class headers stay for the next. A failure only clears ok_, so the bytes count only
 * when Run returned true.
 */
#include "engine/nrbf/RecordStream.h"

#include <algorithm>

#include "engine/nrbf/Records.h"

namespace engine::nrbf::detail {

namespace {

constexpr size_t PREFETCH_AHEAD = 8;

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
    // A CLASS needs both a type name and a library, a SYSTEM_CLASS only the name; the other kinds
    // pass with both empty.
    bool named =
        type.binaryType == BinaryType::CLASS || type.binaryType == BinaryType::SYSTEM_CLASS;
    return !(type.binaryType == BinaryType::CLASS && type.library.empty()) &&
           !(named && type.className.empty());
}

// Appends a LengthPrefixedString; false when the text is not UTF-8.
bool AppendText(std::string& out, std::string_view s) {
    auto length = static_cast<uint32_t>(s.size());
    // Seven bits go out per byte, lowest first, with the top bit set while more follow: 300
    // becomes AC 02, since 300 | 0x80 ends in AC and 300 >> 7 is 2.
    while (length >= 0x80) {
        out.push_back(static_cast<char>(length | 0x80));
        length >>= 7;
    }
    out.push_back(static_cast<char>(length));
    out.append(s);
    return IsValidUtf8(s);
}

void AppendInt32(std::string& out, int32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

// The record a layout's objects are written with in full, from the class name on, as the
// document writer writes it; the libraries' ids are filled in per file.
void MakeHeader(const ClassInfo& c, StreamLayout& out) {
    out.header.clear();
    out.libraryIds.clear();
    out.libraries.clear();
    out.recordType =
        c.library.empty() ? SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES : CLASS_WITH_MEMBERS_AND_TYPES;
    bool valid = !c.name.empty() && AppendText(out.header, c.name);
    AppendInt32(out.header, static_cast<int32_t>(c.members.size()));
    for (const MemberInfo& m : c.members) {
        // AppendText stands before && so that it runs even once valid is false; the ValidType
        // check below has no side effect and may be skipped.
        valid = AppendText(out.header, m.name) && valid;
    }
    for (const MemberInfo& m : c.members) {
        valid = valid && ValidType(m.type);
        out.header.push_back(static_cast<char>(m.type.binaryType));
    }
    auto library = [&](const std::string& name) {
        // Remembers where the id belongs and leaves four zero bytes there, because a library's id
        // differs from file to file while this header is reused.
        out.libraryIds.emplace_back(static_cast<uint32_t>(out.header.size()), name);
        AppendInt32(out.header, 0);
    };
    // The extra type details form a run of their own after all the type bytes, which is why the
    // members are walked again.
    for (const MemberInfo& m : c.members) {
        switch (m.type.binaryType) {
            case BinaryType::PRIMITIVE:
            case BinaryType::PRIMITIVE_ARRAY:
                out.header.push_back(static_cast<char>(m.type.primitive));
                break;
            case BinaryType::SYSTEM_CLASS:
                valid = AppendText(out.header, m.type.className) && valid;
                break;
            case BinaryType::CLASS:
                valid = AppendText(out.header, m.type.className) && valid;
                library(m.type.library);
                break;
            default:
                break;
        }
    }
    // The class's own library id ends the header, yet its name goes first into libraries, which
    // sets the order the library records are written and numbered in. Repeated names do no harm,
    // as EnsureLibrary skips those already written.
    if (!c.library.empty()) {
        library(c.library);
        out.libraries.push_back(c.library);
    }
    for (const MemberInfo& m : c.members) {
        if (m.type.binaryType == BinaryType::CLASS) {
            out.libraries.push_back(m.type.library);
        }
    }
    out.valid = valid;
}

}  // namespace

RecordStream::RecordStream(WriteContext& layouts, const std::vector<ClassInfo>& classes,
                           StreamScratch& scratch, size_t sizeHint)
    : layouts_(layouts),
      classes_(classes),
      scratch_(scratch),
      queue_(scratch.queue),
      shared_(scratch.shared),
      classState_(scratch.classState) {
    queue_.clear();
    shared_.clear();
    // Ids from an earlier write mean nothing in this one, so each layout starts as unseen and each
    // type name without a first record.
    classState_.assign(classes.size(), 0);
    scratch_.firstOfType.assign(scratch_.groups.size(), {});
    Reserve(std::max<size_t>(sizeHint, 256));
}

RecordStream::~RecordStream() {
    // A large file's tables go with it.
    constexpr size_t KEEP = 1 << 16;
    if (queue_.capacity() > KEEP) {
        std::vector<Pending>().swap(queue_);
    }
    if (shared_.size() > KEEP) {
        shared_ = {};
    }
}

bool RecordStream::Run(const void* root, WriteFn write) {
    Byte(SERIALIZED_STREAM_HEADER);
    Int32(1);  // the root's id
    Int32(-1);
    Int32(1);
    Int32(0);
    // Id 1 belongs to the root, so everything else is numbered from 2.
    nextId_ = 2;
    queue_.push_back({root, write, 1});
    // The size is read again on each pass because the write functions append to the queue; a
    // failure ends the loop after the current object.
    for (size_t head = 0; head < queue_.size() && ok_; ++head) {
        // Objects come in the order they were referred to, not in the order they lie in
        // memory: the one a few places ahead is fetched while this one is written.
        if (head + PREFETCH_AHEAD < queue_.size()) {
            __builtin_prefetch(queue_[head + PREFETCH_AHEAD].object);
        }
        // A copy, not a reference: the call below may push to queue_ and move its elements.
        Pending next = queue_[head];
        next.write(*this, next.object, next.id);
    }
    Byte(MESSAGE_END);
    return ok_;
}

std::vector<uint8_t> RecordStream::TakeBytes() {
    return TakeOutput();
}

void RecordStream::Text(std::string_view s) {
    if (!LengthPrefixed(s)) [[unlikely]] {
        Fail();
    }
}

// ---- records -------------------------------------------------------------------------------

// As the document writer decides at a layout's first record: its libraries are written, and
// its objects take ClassWithId records of the first record of the same type name when the
// layouts match, full records every time when they do not.
int32_t RecordStream::FirstUseOf(uint32_t info, int32_t id) {
    const StreamLayout& layout = Known(info);
    if (!layout.valid) {
        Fail();
        return ALWAYS_FULL;
    }
    // Library records must be complete before the class record starts, and FullClassHeader looks
    // up the ids given here.
    for (const std::string& library : layout.libraries) {
        EnsureLibrary(library);
    }
    std::vector<StreamScratch::FirstRecord>& first = scratch_.firstOfType;
    // Known may have added a name group since the constructor sized this table.
    if (layout.nameGroup >= first.size()) {
        first.resize(scratch_.groups.size());
    }
    StreamScratch::FirstRecord& seen = first[layout.nameGroup];
    int32_t state;
    if (seen.id == 0) {
        seen = {id, layout.same};
        state = id;
    } else {
        // With layouts 0 and 1 of one name and 0 first written as id 1, objects of layout 1 point
        // to metadata 1 if its same is also 0; otherwise they repeat their metadata each time.
        state = seen.same == layout.same ? seen.id : ALWAYS_FULL;
    }
    classState_[info] = state;
    return state;
}

// A layout's StreamLayout, made at its first use by any write.
const StreamLayout& RecordStream::Known(uint32_t info) {
    std::vector<StreamLayout>& known = scratch_.layouts;
    if (info >= known.size()) {
        known.resize(classes_.size());
    }
    StreamLayout& layout = known[info];
    if (layout.made) {
        return layout;
    }
    const ClassInfo& c = classes_[info];
    MakeHeader(c, layout);
    auto group = std::find_if(scratch_.groups.begin(), scratch_.groups.end(),
                              [&](const auto& g) { return g.first == c.name; });
    if (group == scratch_.groups.end()) {
        scratch_.groups.push_back({c.name, {}});
        // push_back may have moved the groups, so the iterator is taken afresh.
        group = scratch_.groups.end() - 1;
    }
    layout.nameGroup = static_cast<uint32_t>(group - scratch_.groups.begin());
    layout.same = info;
    // Only layouts of the same name are compared. If 2, 5 and 7 share a name and 5 equals 2, then
    // 5 gets same = 2, while a differing 7 keeps 7.
    for (uint32_t other : group->second) {
        if (classes_[other] == c) {
            layout.same = known[other].same;
            break;
        }
    }
    group->second.push_back(info);
    layout.made = true;
    return layout;
}

void RecordStream::FullClassHeader(uint32_t info, int32_t id) {
    // Reads the table directly: ClassHeader has gone through FirstUseOf, and so Known, for this
    // layout earlier in the same write.
    const StreamLayout& layout = scratch_.layouts[info];
    uint8_t* p = Room(5 + layout.header.size());
    p[0] = layout.recordType;
    std::memcpy(p + 1, &id, 4);
    std::memcpy(p + 5, layout.header.data(), layout.header.size());
    for (const auto& [at, library] : layout.libraryIds) {
        int32_t libraryId = LibraryId(library);
        // Offsets count from the start of the header, which follows the type byte and the four id
        // bytes.
        std::memcpy(p + 5 + at, &libraryId, 4);
    }
    cursor_ = p + 5 + layout.header.size();
}

// Library ids come from the object id counter, the first time a library is needed.
void RecordStream::EnsureLibrary(std::string_view library) {
    if (library.empty() || LibraryId(library) != 0) {
        return;
    }
    int32_t id = nextId_++;
    // Taking an id here ends a run of lookups, so the next use of the same shared key takes a
    // number again.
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

// ---- member and element slots ----------------------------------------------------------------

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
    // The number is spent even if the key turns out to be known. If K is first written as 5 and
    // something else takes 6, the next K uses up 7 but still refers to 5; a K right after K
    // returns above and takes none.
    int32_t number = nextId_++;
    lastLookup_ = key;
    auto [it, inserted] = shared_.emplace(key, Shared{&SharedStringMark, number});
    if (!inserted) {
        // The mark is compared by address and never called; a different function means the key was
        // first used for an object, not a string.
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
        // The write function stands for the object's type, so a different one under the same key
        // means two types share an address.
        if (it->second.write != write) {
            Fail();
        }
        MemberReference(it->second.id);
        return;
    }
    // Only the first use queues the object, so its record is written once, under the number the
    // references carry.
    queue_.push_back({object, write, number});
    MemberReference(number);
}

// ---- arrays ----------------------------------------------------------------------------------

void RecordStream::BinaryArrayHeader(int32_t id, int32_t length, const TypeInfo& item) {
    if (!ValidType(item)) {
        Fail();
        return;
    }
    // This has to come before the array's first byte, or the library record would land inside the
    // array record.
    if (item.binaryType == BinaryType::CLASS) {
        EnsureLibrary(item.library);
    }
    // Fifteen bytes: record type 1, id 4, array kind 1, rank 4, length 4, item type 1.
    uint8_t* p = Room(15);
    p[0] = BINARY_ARRAY;
    std::memcpy(p + 1, &id, 4);
    p[5] = static_cast<uint8_t>(BinaryArrayType::SINGLE);
    int32_t rank = 1;
    std::memcpy(p + 6, &rank, 4);
    std::memcpy(p + 10, &length, 4);
    p[14] = static_cast<uint8_t>(item.binaryType);
    cursor_ += 15;
    // The library was registered above, so the lookup finds its id rather than 0.
    if (!TypeExtra(item, [this](std::string_view library) { return LibraryId(library); })) {
        Fail();
    }
}

}  // namespace engine::nrbf::detail
