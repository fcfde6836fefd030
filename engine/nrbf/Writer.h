#pragma once
// Writes a Document as .NET's BinaryFormatter would write the same graph: the header with root
// id 1, the root first, then every referenced object in first-referenced order, value types
// inline with negative ids, strings inline at their first use and referenced after, a library
// record right before the first record that needs it, and class metadata written once per
// type and reused while the layout stays the same.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/Result.h"
#include "engine/nrbf/Document.h"

namespace engine::nrbf {

struct WriteError {
    std::string reason;
};

struct WriteOptions {
    int maxDepth = 200;  // nesting of inline records; guards against a value type holding itself
};

Result<std::vector<uint8_t>, WriteError> Write(const Document& document,
                                               const WriteOptions& options = {});

}  // namespace engine::nrbf
