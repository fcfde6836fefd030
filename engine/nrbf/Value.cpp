/*
 * Maps primitive type codes to their short and system names and back. The three lookups scan one
 * small constant table, so a new type needs a row there as well as a change to the range test in
 * IsValidPrimitiveType.
 */
#include "engine/nrbf/Value.h"

#include <array>

namespace engine::nrbf {
namespace {

struct PrimitiveNames {
    PrimitiveType type;
    std::string_view name;
    std::string_view systemName;
};

// One row for each PrimitiveType enumerator; the size is spelled out and must grow with the enum.
constexpr std::array<PrimitiveNames, 15> NAMES{{
    {PrimitiveType::BOOLEAN, "Boolean", "System.Boolean"},
    {PrimitiveType::BYTE, "Byte", "System.Byte"},
    {PrimitiveType::CHAR, "Char", "System.Char"},
    {PrimitiveType::DECIMAL, "Decimal", "System.Decimal"},
    {PrimitiveType::DOUBLE, "Double", "System.Double"},
    {PrimitiveType::INT16, "Int16", "System.Int16"},
    {PrimitiveType::INT32, "Int32", "System.Int32"},
    {PrimitiveType::INT64, "Int64", "System.Int64"},
    {PrimitiveType::SBYTE, "SByte", "System.SByte"},
    {PrimitiveType::SINGLE, "Single", "System.Single"},
    {PrimitiveType::TIMESPAN, "TimeSpan", "System.TimeSpan"},
    {PrimitiveType::DATETIME, "DateTime", "System.DateTime"},
    {PrimitiveType::UINT16, "UInt16", "System.UInt16"},
    {PrimitiveType::UINT32, "UInt32", "System.UInt32"},
    {PrimitiveType::UINT64, "UInt64", "System.UInt64"},
}};

}  // namespace

// Takes the raw byte so that a code can be tested before it is cast to PrimitiveType.
bool IsValidPrimitiveType(uint8_t code) {
    return code >= 1 && code <= 16 && code != 4;
}

std::string_view PrimitiveTypeName(PrimitiveType type) {
    for (const auto& n : NAMES) {
        if (n.type == type) {
            return n.name;
        }
    }
    // Reached for a value outside the enum, such as the zero type of a null or node Value.
    return "?";
}

std::string_view PrimitiveSystemName(PrimitiveType type) {
    for (const auto& n : NAMES) {
        if (n.type == type) {
            return n.systemName;
        }
    }
    return "?";
}

// Matches the short form exactly, case included: "Int32" is found, "System.Int32" and "int32" are
// not.
std::optional<PrimitiveType> PrimitiveTypeFromName(std::string_view name) {
    for (const auto& n : NAMES) {
        if (n.name == name) {
            return n.type;
        }
    }
    return std::nullopt;
}

}  // namespace engine::nrbf
