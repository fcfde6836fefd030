/*
 * Parses type names into trees and decides whether a list permits them. Check runs ParseTypeName,
 * which drives a TypeNameParser over the text, then CheckParsed walks the resulting tree and tests
 * each name against the system or game set. The caller's gameLibrary string carries the one
 * accepted game library through that walk and on to later checks. Each list also has a version
 * number, renewed whenever its contents may have changed.
 */
#include "engine/nrbf/TypeNames.h"

#include <atomic>

namespace engine::nrbf {
namespace {

// Bounds both the recursion into arguments and the number of array suffixes on one name.
constexpr int MAX_TYPE_NESTING = 16;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

// Recursive descent over one text. Nested Parse calls share pos_, so each level resumes where the
// inner one stopped. A failed parse can leave the output half filled; ParseTypeName discards it
// then.
class TypeNameParser {
  public:
    explicit TypeNameParser(std::string_view text) : text_(text) {}

    bool ParseAll(TypeName& out) {
        if (!Parse(out, 0, false)) {
            return false;
        }
        return pos_ == text_.size();
    }

  private:
    // Parses `Name[args][]...`. Inside an argument the name ends at the ',' before the library.
    bool Parse(TypeName& out, int depth, bool inArgument) {
        if (depth > MAX_TYPE_NESTING) {
            return false;
        }
        size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != '[' && text_[pos_] != ']' &&
               text_[pos_] != ',') {
            ++pos_;
        }
        out.name = std::string(Trim(text_.substr(start, pos_ - start)));
        if (out.name.empty()) {
            return false;
        }
        // "[[" opens an argument list, a single '[' an array suffix. Just the outer bracket is
        // consumed here, as the loop eats one '[' per argument. In "A[[B, L],[C, M]]" the first
        // round reads B and L, the ',' leads to a second round for C and M, and the last ']' ends
        // the list.
        if (Peek("[[")) {
            ++pos_;
            while (true) {
                if (!Eat('[')) {
                    return false;
                }
                TypeName::Argument arg;
                if (!Parse(arg.type, depth + 1, true) || !Eat(',')) {
                    return false;
                }
                // The library runs to the closing bracket, so the commas before its version and
                // culture parts stay in it.
                size_t libStart = pos_;
                while (pos_ < text_.size() && text_[pos_] != ']' && text_[pos_] != '[') {
                    ++pos_;
                }
                arg.library = std::string(Trim(text_.substr(libStart, pos_ - libStart)));
                if (arg.library.empty() || !Eat(']')) {
                    return false;
                }
                out.arguments.push_back(std::move(arg));
                if (Eat(']')) {
                    break;
                }
                if (!Eat(',')) {
                    return false;
                }
            }
        }
        // Commas inside a suffix are skipped: "[,]" raises arrayRanks by one, just as "[]" does.
        while (Peek("[") && !Peek("[[")) {
            ++pos_;
            while (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
            }
            if (!Eat(']')) {
                return false;
            }
            if (++out.arrayRanks > MAX_TYPE_NESTING) {
                return false;
            }
        }
        // An argument leaves its ',' and library for the calling level. The outermost name must
        // use up the text, so "A, L" is refused.
        return inArgument || pos_ == text_.size();
    }

    // Near the end substr returns fewer characters and the comparison fails; pos_ never exceeds
    // the text size, which substr requires.
    bool Peek(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
    bool Eat(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

// Compares just the part before the first comma, so version and key don't matter. Without a comma
// the whole text is the name.
bool IsSystemLibrary(std::string_view library) {
    std::string_view simple = Trim(library.substr(0, library.find(',')));
    return simple == "mscorlib" || simple == "System" || simple == "System.Core";
}

std::optional<TypeName> ParseTypeName(std::string_view text) {
    TypeName out;
    TypeNameParser parser(text);
    if (!parser.ParseAll(out)) {
        return std::nullopt;
    }
    return out;
}

// Relaxed order is enough: the numbers must be unique, but they order no other memory between
// threads.
uint64_t TypeAllowList::NewVersion() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// The version travels with the names it describes. Moved-from sets have unspecified contents, so
// they are cleared, and the emptied list needs a number of its own because equal versions promise
// equal names.
TypeAllowList::TypeAllowList(TypeAllowList&& other) noexcept
    : gameTypes_(std::move(other.gameTypes_)),
      systemTypes_(std::move(other.systemTypes_)),
      version_(other.version_) {
    other.gameTypes_.clear();
    other.systemTypes_.clear();
    other.version_ = NewVersion();
}

TypeAllowList& TypeAllowList::operator=(TypeAllowList&& other) noexcept {
    // Without this guard, moving a list onto itself would end by clearing it.
    if (this != &other) {
        gameTypes_ = std::move(other.gameTypes_);
        systemTypes_ = std::move(other.systemTypes_);
        version_ = other.version_;
        other.gameTypes_.clear();
        other.systemTypes_.clear();
        other.version_ = NewVersion();
    }
    return *this;
}

// Adding a name already present still takes a new version, which costs a reader its remembered
// verdicts but never makes them wrong.
TypeAllowList& TypeAllowList::AllowGameType(std::string name) {
    gameTypes_.insert(std::move(name));
    version_ = NewVersion();
    return *this;
}

TypeAllowList& TypeAllowList::AllowSystemType(std::string name) {
    systemTypes_.insert(std::move(name));
    version_ = NewVersion();
    return *this;
}

// Generic names keep their `1 or `2 suffix, because the parser leaves it in TypeName::name and the
// lookup is exact.
TypeAllowList TypeAllowList::StandardCollections() {
    TypeAllowList list;
    for (const char* name : {
             "System.Collections.Generic.Dictionary`2",
             "System.Collections.Generic.List`1",
             "System.Collections.Generic.HashSet`1",
             "System.Collections.Generic.KeyValuePair`2",
             "System.Collections.Generic.GenericEqualityComparer`1",
             "System.Collections.Generic.EnumEqualityComparer`1",
             "System.Guid",
             "System.Boolean",
             "System.Byte",
             "System.SByte",
             "System.Char",
             "System.Int16",
             "System.UInt16",
             "System.Int32",
             "System.UInt32",
             "System.Int64",
             "System.UInt64",
             "System.Single",
             "System.Double",
             "System.Decimal",
             "System.DateTime",
             "System.TimeSpan",
             "System.String",
         }) {
        list.AllowSystemType(name);
    }
    return list;
}

std::optional<std::string> TypeAllowList::Check(std::string_view typeName, std::string_view library,
                                                std::string& gameLibrary) const {
    std::optional<TypeName> parsed = ParseTypeName(typeName);
    if (!parsed) {
        return "malformed type name '" + std::string(typeName) + "'";
    }
    return CheckParsed(*parsed, library, gameLibrary);
}

// For List`1[[LevelImpl, Pigmora]] with an empty library, the outer name is looked up in
// systemTypes_, then the recursion looks up LevelImpl in gameTypes_ and records Pigmora. Array
// suffixes play no part: a name is judged the same with or without them.
std::optional<std::string> TypeAllowList::CheckParsed(const TypeName& type,
                                                      std::string_view library,
                                                      std::string& gameLibrary) const {
    bool system = library.empty() || IsSystemLibrary(library);
    if (system) {
        if (!systemTypes_.contains(type.name)) {
            return "type '" + type.name + "' is not allowed";
        }
    } else {
        // Generic game types are refused even when their name is listed.
        if (!type.arguments.empty() || !gameTypes_.contains(type.name)) {
            return "type '" + type.name + "' is not allowed";
        }
        // The full library text is compared, so two versions of one library count as two. The
        // value set here remains even if a later argument is refused.
        if (gameLibrary.empty()) {
            gameLibrary = std::string(library);
        } else if (gameLibrary != library) {
            return "game types from two libraries: '" + gameLibrary + "' and '" +
                   std::string(library) + "'";
        }
    }
    for (const TypeName::Argument& arg : type.arguments) {
        if (auto refused = CheckParsed(arg.type, arg.library, gameLibrary)) {
            return refused;
        }
    }
    return std::nullopt;
}

}  // namespace engine::nrbf
