#pragma once
// Internal: record kind numbers and text helpers shared by the reader and the writer.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::nrbf::detail {

enum RecordType : uint8_t {
    SERIALIZED_STREAM_HEADER = 0,
    CLASS_WITH_ID = 1,
    SYSTEM_CLASS_WITH_MEMBERS = 2,
    CLASS_WITH_MEMBERS = 3,
    SYSTEM_CLASS_WITH_MEMBERS_AND_TYPES = 4,
    CLASS_WITH_MEMBERS_AND_TYPES = 5,
    BINARY_OBJECT_STRING = 6,
    BINARY_ARRAY = 7,
    MEMBER_PRIMITIVE_TYPED = 8,
    MEMBER_REFERENCE = 9,
    OBJECT_NULL = 10,
    MESSAGE_END = 11,
    BINARY_LIBRARY = 12,
    OBJECT_NULL_MULTIPLE_256 = 13,
    OBJECT_NULL_MULTIPLE = 14,
    ARRAY_SINGLE_PRIMITIVE = 15,
    ARRAY_SINGLE_OBJECT = 16,
    ARRAY_SINGLE_STRING = 17,
};

// Strict UTF-8 as .NET's throwing decoder sees it: no overlong forms, no surrogates, nothing
// above U+10FFFF, no truncated sequences.
bool IsValidUtf8(std::string_view text);

// Decodes one UTF-16 code unit stored as UTF-8 (1 to 3 bytes). Returns the bytes used, or 0.
size_t DecodeUtf8Char(const uint8_t* data, size_t size, char16_t& out);
void AppendUtf8(std::string& out, char16_t c);

// Decimal text as .NET writes it: -?digits(.digits)? within Decimal's range.
bool IsValidDecimalText(std::string_view text);

}  // namespace engine::nrbf::detail
