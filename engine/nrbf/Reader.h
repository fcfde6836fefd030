#pragma once
// Reads a binary object stream into a Document. Input is untrusted: every count and length is
// checked against the bytes left, nesting, record count, element count and size are bounded,
// references are resolved after the whole stream and must point at defined objects, cycles are
// refused, and only allow-listed type names are accepted. Any input gives a Document or a
// ReadError, never a crash.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/io/Result.h"
#include "engine/nrbf/Document.h"
#include "engine/nrbf/TypeNames.h"

namespace engine::nrbf {

struct ReadError {
    size_t offset = 0;  // byte offset in the input where the fault was found
    std::string reason;

    std::string Describe() const;  // "offset 123: reason"
};

struct ReadLimits {
    size_t maxBytes = 16u << 20;
    int maxDepth = 200;             // nesting in the stream and depth of the object graph
    size_t maxRecords = 1u << 20;   // records of every kind
    size_t maxElements = 4u << 20;  // array elements in all, nulls of null runs included
    size_t maxMembers = 4096;       // members of one class; the game's records have a few dozen
};

struct ReadOptions {
    TypeAllowList allowList = TypeAllowList::StandardCollections();
    ReadLimits limits;
};

Result<Document, ReadError> Read(std::span<const uint8_t> bytes, const ReadOptions& options);

// The same into an existing document, whose memory is reused (it is cleared first).
Result<void, ReadError> ReadInto(std::span<const uint8_t> bytes, const ReadOptions& options,
                                 Document& document);

}  // namespace engine::nrbf
