#pragma once
// Internal: writes mapped records straight to bytes, for WriteRecord. The bytes are those the
// document writer (Writer.h) gives for the document ToDocument builds of the same records:
// the same record order, object ids, class metadata and libraries.
//
// What it buys: no document in between. The document holds a node per object and a value per
// member, several times the size of the file; on large files it spilled out of the caches and
// writing took longer per record the more records a file held. Here each object is written
// where the document writer would write it, and only what is still to come is kept: objects
// referred to and not yet written, as (object, how to write it), first referred to first, and
// the ids of shared objects.
//
// The codecs (Codecs.h) drive it: Put writes a member or element, Body an object's record.
// Anything it cannot write the way the document writer would (a string that is not UTF-8, a
// DateTime out of range, a null where a primitive belongs, two types at one address) marks the
// stream failed; WriteRecord then takes the document path, whose result, bytes or error, is
// the exact one. Records that can hold themselves take the document path from the start: it
// stops a cycle or a chain too deep at its nesting limit, which a queue never meets.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/nrbf/ByteOutput.h"
#include "engine/nrbf/Document.h"
#include "engine/nrbf/OrderedMap.h"

namespace engine::nrbf::detail {

class RecordStream;
class WriteContext;

// Writes the record of the object at `object` with the id given.
using WriteFn = void (*)(RecordStream& stream, const void* object, int32_t id);

// What RecordStream works out once per class layout and keeps with the layouts from one write
// to the next (WriteRecord's ClassTable): a file's metadata is mostly long type names, which
// would otherwise be checked, hashed and compared on every save.
struct StreamLayout {
    bool made = false;
    bool valid = false;  // a name, valid types, UTF-8 names: else writing it fails
    uint8_t recordType = 0;
    // The full record from the class name on, library ids left as zeros to fill in.
    std::string header;
    std::vector<std::pair<uint32_t, std::string>> libraryIds;  // offsets into header, libraries
    std::vector<std::string> libraries;  // those it needs written before it, in order
    uint32_t nameGroup = 0;              // layouts of one type name share it
    uint32_t same = 0;                   // the first layout with the same name and members
};

// The tables RecordStream keeps between writes: the layouts' StreamLayout, and the memory of
// its working tables.
struct StreamScratch {
    std::vector<StreamLayout> layouts;
    std::vector<std::pair<std::string, std::vector<uint32_t>>> groups;  // name, its layouts
    struct Pending {
        const void* object;
        WriteFn write;
        int32_t id;
    };
    struct Shared {
        WriteFn write;  // how the object was first written, to tell two types at one address
        int32_t id;
    };
    struct FirstRecord {
        int32_t id = 0;  // 0 while no record of the name was written
        uint32_t same = 0;
    };
    std::vector<Pending> queue;
    OrderedMap<const void*, Shared> shared;
    std::vector<int32_t> classState;       // per layout: 0 unseen, else metadata id or ALWAYS_FULL
    std::vector<FirstRecord> firstOfType;  // per name group
};

class RecordStream : public ByteOutput {
  public:
    // `layouts` builds the class layouts the codecs name by index into `classes`, which may
    // grow while writing. `sizeHint`: about how many bytes to expect.
    RecordStream(WriteContext& layouts, const std::vector<ClassInfo>& classes,
                 StreamScratch& scratch, size_t sizeHint);
    ~RecordStream();
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    WriteContext& Layouts() { return layouts_; }

    // Writes the whole stream: the header, `root` with id 1, then every object it refers to,
    // first referred to first. False when something could not be written (see above).
    bool Run(const void* root, WriteFn write);
    bool Ok() const { return ok_; }
    // The bytes written; the stream keeps no copy.
    std::vector<uint8_t> TakeBytes();

    // ---- bytes

    // A LengthPrefixedString; fails on text that is not UTF-8.
    void Text(std::string_view s);

    // ---- records

    // Starts the record of an object of layout `info`: the libraries it needs first, then its
    // full metadata, or a ClassWithId when an earlier record of the same type name has the
    // same layout. The member values follow.
    [[gnu::always_inline]] void ClassHeader(uint32_t info, int32_t id) {
        if (info >= classState_.size()) [[unlikely]] {
            classState_.resize(classes_.size(), 0);
        }
        int32_t state = classState_[info];
        if (state == 0) [[unlikely]] {
            state = FirstUseOf(info, id);
        }
        if (state != ALWAYS_FULL && state != id) [[likely]] {
            uint8_t* p = Room(9);
            p[0] = 1;  // ClassWithId
            std::memcpy(p + 1, &id, 4);
            std::memcpy(p + 5, &state, 4);
            cursor_ += 9;
            return;
        }
        FullClassHeader(info, id);
    }
    // The id of a value-type object written inline (a struct, a boxed enum, a pair).
    int32_t InlineId() {
        lastLookup_ = nullptr;
        return -(nextId_++);
    }

    // ---- member and element slots

    void Null() { Byte(10); }  // ObjectNull
    // A string of its own, written where it is first used.
    void String(std::string_view text);
    // A string held by a shared pointer: written at its first use, referred to after.
    void SharedString(const void* key, std::string_view text);
    // An object only this slot holds: a reference now, its record later.
    void Refer(const void* object, WriteFn write) {
        int32_t id = nextId_++;
        lastLookup_ = nullptr;
        queue_.push_back({object, write, id});
        uint8_t* p = Room(5);
        p[0] = 9;  // MemberReference
        std::memcpy(p + 1, &id, 4);
        cursor_ += 5;
    }
    // An object several slots may hold, known by `key`: numbered and queued at its first use.
    void ReferShared(const void* key, const void* object, WriteFn write);

    // ---- arrays

    // The header of a BinaryArray of one dimension with `length` items of type `item`,
    // the libraries it names first. The elements follow.
    void BinaryArrayHeader(int32_t id, int32_t length, const TypeInfo& item);

    [[gnu::cold, gnu::noinline]] void Fail() { ok_ = false; }

  private:
    static constexpr int32_t ALWAYS_FULL = INT32_MIN;

    using Pending = StreamScratch::Pending;
    using Shared = StreamScratch::Shared;

    const StreamLayout& Known(uint32_t info);
    int32_t FirstUseOf(uint32_t info, int32_t id);
    void FullClassHeader(uint32_t info, int32_t id);
    void EnsureLibrary(std::string_view library);
    int32_t LibraryId(std::string_view library) const;
    void MemberReference(int32_t id) {
        uint8_t* p = Room(5);
        p[0] = 9;
        std::memcpy(p + 1, &id, 4);
        cursor_ += 5;
    }

    WriteContext& layouts_;
    const std::vector<ClassInfo>& classes_;
    bool ok_ = true;
    int32_t nextId_ = 1;
    // The shared object looked up last (null after anything else that takes an id). .NET's
    // writer numbers every lookup of an object other than the one just before, so that a
    // shared object named twice in a row takes one number, and otherwise one each time.
    const void* lastLookup_ = nullptr;
    StreamScratch& scratch_;
    std::vector<Pending>& queue_;
    OrderedMap<const void*, Shared>& shared_;
    std::vector<int32_t>& classState_;
    // Names are copied: the layouts they come from may move as more are added.
    std::vector<std::pair<std::string, int32_t>> libraries_;  // a file names two or three
};

}  // namespace engine::nrbf::detail
