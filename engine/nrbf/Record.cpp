#include "engine/nrbf/Record.h"

#include <atomic>
#include <cstdio>

namespace engine::nrbf {

std::string Guid::ToString() const {
    const auto& b = bytes;
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

namespace detail {

uint32_t NextLayoutId() {
    static std::atomic<uint32_t> next{0};
    return next++;
}

Document& ScratchDocument(int which) {
    thread_local Document documents[2];
    return documents[which];
}

namespace {
constexpr size_t KEEP_NODES = 1 << 18;   // about 12 MB
constexpr size_t KEEP_VALUES = 1 << 20;  // 16 MB
constexpr size_t KEEP_CLASSES = 1 << 12;
constexpr size_t KEEP_MEMBERS = 1 << 14;  // of all the class layouts kept

// The members of all the document's class layouts, up to `limit` + 1.
size_t MembersOf(const Document& doc, size_t limit) {
    size_t members = 0;
    for (const ClassInfo& info : doc.classes) {
        members += info.members.size();
        if (members > limit) {
            break;
        }
    }
    return members;
}

}  // namespace

void ReleaseScratch(Document& doc) {
    if (doc.nodes.capacity() > KEEP_NODES || doc.values.capacity() > KEEP_VALUES ||
        doc.classes.size() > KEEP_CLASSES || MembersOf(doc, KEEP_MEMBERS) > KEEP_MEMBERS) {
        doc = Document{};
    } else {
        // The class layouts stay: the next read fills them again without allocating.
        doc.ClearNodes();
        doc.values.clear();
        doc.decimals.clear();
        doc.root = 0;
    }
}

WriteScratch& ScratchWriter(const std::string& gameLibrary) {
    thread_local WriteScratch scratch;
    if (scratch.used) {
        // Not reached today (building calls out to nothing); a fresh set keeps it correct.
        thread_local WriteScratch nested;
        nested = WriteScratch{};
        nested.lib = gameLibrary;
        nested.used = true;
        return nested;
    }
    if (scratch.lib != gameLibrary || scratch.doc.classes.size() > KEEP_CLASSES) {
        // Layouts name the game library: another one needs them built anew.
        scratch.doc.Clear();
        scratch.classes = ClassTable{};
        scratch.lib = gameLibrary;
    }
    // The objects of the last write go; the layouts stay.
    scratch.doc.nodes.clear();
    scratch.doc.values.clear();
    scratch.doc.decimals.clear();
    scratch.doc.root = 0;
    scratch.used = true;
    return scratch;
}

void ReleaseWriter(WriteScratch& scratch) {
    scratch.used = false;
    Document& doc = scratch.doc;
    if (doc.nodes.capacity() > KEEP_NODES || doc.values.capacity() > KEEP_VALUES) {
        doc = Document{};
        scratch.classes = ClassTable{};
        scratch.lib.clear();
    } else {
        // Strings and arrays own memory: they go now rather than at the next write.
        doc.nodes.clear();
        doc.decimals.clear();
    }
}

namespace {

bool IsPrime(int32_t n) {
    if ((n & 1) == 0) {
        return n == 2;
    }
    for (int32_t d = 3; static_cast<int64_t>(d) * d <= n; d += 2) {
        if (n % d == 0) {
            return false;
        }
    }
    return true;
}

// The smallest prime of .NET's hash table sizes that is at least `min`.
int32_t GetPrime(int32_t min) {
    static constexpr int32_t PRIMES[] = {
        3,       7,       11,      17,      23,      29,      37,      47,      59,
        71,      89,      107,     131,     163,     197,     239,     293,     353,
        431,     521,     631,     761,     919,     1103,    1327,    1597,    1931,
        2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
        12143,   14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,
        62851,   75431,   90523,   108631,  130363,  156437,  187751,  225307,  270371,
        324449,  389357,  467237,  560689,  672827,  807403,  968897,  1162687, 1395263,
        1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
    for (int32_t p : PRIMES) {
        if (p >= min) {
            return p;
        }
    }
    for (int32_t i = min | 1; i < INT32_MAX; i += 2) {
        if (IsPrime(i) && (i - 1) % 101 != 0) {
            return i;
        }
    }
    return min;
}

}  // namespace

int32_t HashSizeFor(size_t count) {
    int32_t size = GetPrime(0);
    while (static_cast<size_t>(size) < count && size < INT32_MAX / 2) {
        size = GetPrime(2 * size);
    }
    return size;
}

}  // namespace detail
}  // namespace engine::nrbf
