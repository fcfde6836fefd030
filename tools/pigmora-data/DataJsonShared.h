#pragma once
// What the dump and the build of the JSON form share: names of the serializer's enumerations
// and the text form of dates.

#include <cstdint>
#include <optional>
#include <string>

namespace pigmora::data::detail {

extern const char* const KIND_NAMES[4];
extern const char* const ARRAY_KINDS[4];
extern const char* const ARRAY_TYPES[6];

// Ticks as "YYYY-MM-DDTHH:MM:SS.fffffff".
std::string DateText(int64_t ticks);
// "YYYY-MM-DDTHH:MM:SS[.fffffff]" (a real calendar day) to ticks.
std::optional<int64_t> ParseDate(const std::string& s);

}  // namespace pigmora::data::detail
