#pragma once
// The JSON form of a binary object stream that `pigmora-data dump` prints and `build` reads.
// The format is described in docs/pigmora-data.md.

#include <string>

#include <nlohmann/json.hpp>

#include "engine/io/Result.h"
#include "engine/nrbf/Document.h"

namespace pigmora::data {

using Json = nlohmann::ordered_json;

Json DumpJson(const engine::nrbf::Document& doc);

// Errors name the JSON path of the fault, e.g. "objects[2].members[1].value: expected Int32".
engine::Result<engine::nrbf::Document, std::string> BuildDocument(const Json& json);

// The game's record types that data files may hold, for the reader's allow-list.
const std::vector<std::string>& GameRecordTypes();

}  // namespace pigmora::data
