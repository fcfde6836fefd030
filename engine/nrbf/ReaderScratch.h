#pragma once
// The reader's working tables, kept per thread between reads (see Scratch): object ids to
// nodes, the member plans of class layouts, the allow-list's verdicts on type names and the
// class metadata read before. What they buy: reading the same kind of file again and again (a
// save loaded at every start, a level-data file checked after each download) allocates and
// validates nothing twice. Only Reader.cpp uses them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/nrbf/Document.h"
#include "engine/nrbf/Reader.h"
#include "engine/nrbf/TypeNames.h"

namespace engine::nrbf::reading {

struct Fixup {
    NodeId owner;
    uint32_t slot;
    int32_t id;
    size_t offset;
};

// Object ids to nodes. The ids a writer hands out are small and dense (they never exceed the
// number of records), so they index a table, positive and negative ones interleaved; only
// unusual ids go to a hash map.
class IdTable {
  public:
    // Empties the table for a stream of `denseLimit` ids at most, keeping its memory.
    void Reset(size_t denseLimit) {
        limit_ = 2 * denseLimit;
        dense_.clear();
        sparse_.clear();
    }
    // Gives back the memory a large stream made it take.
    void Trim() {
        constexpr size_t KEEP = 1 << 17;
        if (dense_.capacity() > KEEP) {
            std::vector<NodeId>().swap(dense_);
        }
        if (sparse_.bucket_count() > KEEP) {
            std::unordered_map<int32_t, NodeId>().swap(sparse_);
        }
    }

    [[gnu::always_inline]] bool Insert(int32_t id, NodeId node) {
        uint64_t index = Index(id);
        if (index < dense_.size()) [[likely]] {
            if (dense_[index] != NONE) {
                return false;
            }
            dense_[index] = node;
            return true;
        }
        return InsertOutside(id, index, node);
    }
    [[gnu::always_inline]] const NodeId* Find(int32_t id) const {
        uint64_t index = Index(id);
        if (index < dense_.size()) [[likely]] {
            return dense_[index] == NONE ? nullptr : &dense_[index];
        }
        if (index < limit_) {
            return nullptr;  // dense, but beyond every id defined so far
        }
        auto it = sparse_.find(id);
        return it == sparse_.end() ? nullptr : &it->second;
    }

  private:
    static constexpr NodeId NONE = ~NodeId{0};

    // 1, -1, 2, -2, ... to 2, 1, 4, 3, ... (id 0, never defined, to 0).
    static uint64_t Index(int32_t id) {
        auto wide = static_cast<int64_t>(id);
        return (static_cast<uint64_t>(wide) << 1) ^ static_cast<uint64_t>(wide >> 63);
    }

    bool InsertOutside(int32_t id, uint64_t index, NodeId node) {
        if (index >= limit_) {
            return sparse_.emplace(id, node).second;
        }
        dense_.resize(std::min(limit_, std::max<size_t>(index + 1, dense_.size() * 2)), NONE);
        dense_[index] = node;
        return true;
    }

    size_t limit_ = 0;
    std::vector<NodeId> dense_;
    std::unordered_map<int32_t, NodeId> sparse_;
};

// How one member of a class layout is read, kept compactly per layout so that the objects
// reusing a layout (the bulk of a file) read their members without touching its names.
struct MemberPlan {
    BinaryType binaryType;
    PrimitiveType primitive;
    uint8_t plainWidth = 0;  // PLAIN_WIDTH of a primitive member, found once
};

// A class layout's members in the plans, and how many.
struct LayoutPlan {
    uint32_t first;
    uint32_t count;
};

// What the allow-list said about a type name and library, remembered across reads (per
// thread) so that a file's long generic names are parsed once and not on every load. Only
// accepted names are kept. An accepted name names game types of one library at most (a name
// with two is refused whatever came before), which is all the verdict has to remember for
// the one-game-library rule.
class TypeVerdicts {
  public:
    // The game library the accepted name uses ("" for none), or nullptr if not known yet.
    const std::string* Find(uint64_t list, std::string_view name, std::string_view library) {
        if (list != list_) {
            return nullptr;
        }
        auto it = byName_.find(name);
        if (it == byName_.end()) {
            return nullptr;
        }
        for (const Verdict& v : it->second) {
            if (v.library == library) {
                return &v.gameLibrary;
            }
        }
        return nullptr;
    }
    void Remember(uint64_t list, std::string_view name, std::string_view library,
                  std::string_view gameLibrary) {
        // A bounded number of names, and of bounded length: hostile input could otherwise make
        // an accepted name of every library text, as long as it likes.
        if (name.size() + library.size() > MAX_TEXT) {
            return;
        }
        // One list at a time: a game reads with one or two.
        if (list != list_ || count_ >= MAX_NAMES) {
            byName_.clear();
            count_ = 0;
            list_ = list;
        }
        auto it = byName_.find(name);
        if (it == byName_.end()) {
            it = byName_.emplace(std::string(name), std::vector<Verdict>()).first;
        }
        it->second.push_back({std::string(library), std::string(gameLibrary)});
        ++count_;
    }

  private:
    static constexpr size_t MAX_NAMES = 256;
    static constexpr size_t MAX_TEXT = 2048;
    struct Verdict {
        std::string library;
        std::string gameLibrary;
    };
    // Looks names up by string_view, without making a string of them first.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };

    uint64_t list_ = 0;  // versions start at 1
    size_t count_ = 0;
    std::unordered_map<std::string, std::vector<Verdict>, Hash, Equal> byName_;
};

// The metadata of class records read before (per thread), to replay when the same bytes come
// again: files of one kind repeat the same layouts with the same long names, and a save read
// again and again would otherwise validate, check and copy them on every load. A layout is
// found by its class name and taken only when every byte of its metadata is the same, under
// the same allow-list; what depends on the rest of the file (the names of the libraries it
// refers to, the one game library, the member limit) is checked again on every replay.
struct KnownLayout {
    uint8_t recordType = 0;
    uint64_t list = 0;                                       // the allow-list's version
    std::string bytes;                                       // from the class name to the end
    std::vector<std::pair<int32_t, std::string>> libraries;  // library ids named, and names
    std::string gameLibrary;                                 // its game types' library, or ""
    ClassInfo info;
};

class KnownLayouts {
  public:
    // A layout whose metadata starts at `data` (with `left` bytes of input), or nullptr.
    const KnownLayout* Find(uint8_t recordType, uint64_t list, const uint8_t* data,
                            size_t left) const {
        std::string_view name;
        if (byName_.empty() || !NameAt(data, left, name)) {
            return nullptr;
        }
        auto it = byName_.find(Key(recordType, name));
        if (it == byName_.end()) {
            return nullptr;
        }
        for (const KnownLayout& known : it->second) {
            if (known.recordType == recordType && known.list == list &&
                known.bytes.size() <= left &&
                std::memcmp(known.bytes.data(), data, known.bytes.size()) == 0) {
                return &known;
            }
        }
        return nullptr;
    }

    void Remember(KnownLayout known) {
        constexpr size_t MAX_LAYOUTS = 256;
        constexpr size_t MAX_BYTES = 4096;  // larger metadata is rare enough to parse each time
        constexpr size_t MAX_PER_NAME = 4;
        std::string_view name;
        if (known.bytes.size() > MAX_BYTES || TextOf(known.info) > MAX_BYTES ||
            !NameAt(reinterpret_cast<const uint8_t*>(known.bytes.data()), known.bytes.size(),
                    name)) {
            return;
        }
        if (count_ >= MAX_LAYOUTS) {
            byName_.clear();
            count_ = 0;
        }
        std::vector<KnownLayout>& same = byName_[Key(known.recordType, name)];
        if (same.size() >= MAX_PER_NAME) {
            return;
        }
        same.push_back(std::move(known));
        ++count_;
    }

  private:
    // The text a layout holds: with the library names its members refer to, more than its
    // bytes.
    static size_t TextOf(const ClassInfo& info) {
        size_t n = info.name.size() + info.library.size();
        for (const MemberInfo& m : info.members) {
            n += m.name.size() + m.type.className.size() + m.type.library.size();
        }
        return n;
    }

    // The length-prefixed class name the metadata starts with (not yet validated).
    static bool NameAt(const uint8_t* data, size_t left, std::string_view& name) {
        uint32_t length = 0;
        size_t i = 0;
        for (;; ++i) {
            if (i >= left || i == 5) {
                return false;
            }
            length |= static_cast<uint32_t>(data[i] & 0x7F) << (7 * i);
            if ((data[i] & 0x80) == 0) {
                break;
            }
        }
        if (length > left - i - 1) {
            return false;
        }
        name = std::string_view(reinterpret_cast<const char*>(data + i + 1), length);
        return true;
    }
    // The record type, the name's length and its two ends: names of one family (generic
    // collections) share long beginnings.
    static uint64_t Key(uint8_t recordType, std::string_view name) {
        size_t n = std::min<size_t>(name.size(), 24);
        uint64_t h = std::hash<std::string_view>{}(name.substr(0, n)) * 31 +
                     std::hash<std::string_view>{}(name.substr(name.size() - n));
        return h ^ (uint64_t{recordType} << 56) ^ (uint64_t{name.size()} << 32);
    }

    std::unordered_map<uint64_t, std::vector<KnownLayout>> byName_;
    size_t count_ = 0;
};

// The reader's working tables, kept per thread between reads so that reading many files in a
// row does not allocate them again each time.
struct Scratch {
    IdTable objects;
    // Per node: for a full class record, which others may refer to, its class layout + 1; 0
    // for other nodes.
    std::vector<uint32_t> metadataOf;
    std::vector<LayoutPlan> layouts;  // per class layout
    std::vector<MemberPlan> plans;
    std::vector<Fixup> fixups;
    std::unordered_map<int32_t, std::string> libraries;
    std::vector<uint8_t> graphState;
    std::vector<int> graphDepth;
    TypeVerdicts verdicts;
    KnownLayouts known;
    // Class layouts of the document read before, whose strings keep their memory: a file read
    // again and again (a save) names the same types in the same order, so a layout taken from
    // here in turn is filled without allocating.
    std::vector<ClassInfo> spareClasses;
    size_t nextSpare = 0;
    bool inUse = false;

    void Reset(size_t denseIds) {
        objects.Reset(denseIds);
        metadataOf.clear();
        layouts.clear();
        plans.clear();
        fixups.clear();
        libraries.clear();
    }
    void Trim() {
        constexpr size_t KEEP = 1 << 16;
        objects.Trim();
        if (graphState.capacity() > KEEP) {
            std::vector<uint8_t>().swap(graphState);
        }
        if (metadataOf.capacity() > KEEP) {
            std::vector<uint32_t>().swap(metadataOf);
        }
        if (graphDepth.capacity() > KEEP) {
            std::vector<int>().swap(graphDepth);
        }
        if (fixups.capacity() > KEEP) {
            std::vector<Fixup>().swap(fixups);
        }
        if (plans.capacity() > KEEP) {
            std::vector<MemberPlan>().swap(plans);
        }
    }
};

}  // namespace engine::nrbf::reading
