#pragma once
// The factory that turns an in-level tutorial id into a tutorial entry.

#include <memory>
#include <optional>
#include <string_view>

#include "game/core/TutorialId.h"

namespace pigmora {

class TutorialEntry;

class TutorialFactory {
  public:
    // The ids live in game/core, where the level model and the progress reach them.
    using Tutorial = TutorialId;

    // A new entry for the id, or none for UNKNOWN or a number outside the table.
    static std::unique_ptr<TutorialEntry> GetTutorial(Tutorial id);

    static std::string_view TutorialName(Tutorial id) { return TutorialIdName(id); }
    static std::optional<Tutorial> TutorialFromName(std::string_view name) {
        return TutorialIdFromName(name);
    }
};

}  // namespace pigmora
