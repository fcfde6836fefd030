#pragma once
// Type names as the stream spells them, and the allow-list a reader checks them against.
// A generic name carries its arguments with their libraries:
//   System.Collections.Generic.List`1[[LevelImpl, Pigmora, Version=0.0.0.0, ...]]
// so an allowed generic is only accepted when each of its arguments is allowed too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace engine::nrbf {

inline constexpr std::string_view MSCORLIB =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
inline constexpr std::string_view SYSTEM_CORE =
    "System.Core, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
inline constexpr std::string_view DEFAULT_GAME_LIBRARY =
    "Pigmora, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// mscorlib, System and System.Core (any version). Everything else is a game library.
bool IsSystemLibrary(std::string_view library);

// A parsed type name: `Outer+Inner`, generic arguments, and `[]` suffixes.
struct TypeName {
    struct Argument;
    std::string name;  // without arguments and array suffixes
    std::vector<Argument> arguments;
    int arrayRanks = 0;  // number of `[]` (or `[,]`) suffixes
};
struct TypeName::Argument {
    TypeName type;
    std::string library;
};

// Parses a stream type name; nullopt for malformed or too deeply nested names.
std::optional<TypeName> ParseTypeName(std::string_view text);

class TypeAllowList {
  public:
    TypeAllowList() = default;
    TypeAllowList(const TypeAllowList&) = default;
    TypeAllowList& operator=(const TypeAllowList&) = default;
    // A list moved from is left empty, under a new version.
    TypeAllowList(TypeAllowList&& other) noexcept;
    TypeAllowList& operator=(TypeAllowList&& other) noexcept;

    TypeAllowList& AllowGameType(std::string name);
    TypeAllowList& AllowSystemType(std::string name);

    // The system types behind maps, lists, sets, pairs, comparers, GUIDs and primitives.
    static TypeAllowList StandardCollections();

    const std::unordered_set<std::string>& GameTypes() const { return gameTypes_; }

    // Checks a type declared in `library` (empty for mscorlib). Game types must all come from one
    // library: `gameLibrary` holds the one met so far and is set by the first. Returns the reason
    // when the name is refused.
    std::optional<std::string> Check(std::string_view typeName, std::string_view library,
                                     std::string& gameLibrary) const;

    // Names what the list holds: two lists with the same version hold the same names. A new
    // list, and every change to one, takes a number never used before; a copy keeps it. Lets a
    // reader remember its verdicts on a list across reads.
    uint64_t Version() const { return version_; }

  private:
    std::optional<std::string> CheckParsed(const TypeName& type, std::string_view library,
                                           std::string& gameLibrary) const;

    static uint64_t NewVersion();

    std::unordered_set<std::string> gameTypes_;
    std::unordered_set<std::string> systemTypes_;
    uint64_t version_ = NewVersion();
};

}  // namespace engine::nrbf
