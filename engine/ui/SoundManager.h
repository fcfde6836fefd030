#pragma once
// The UI's sound manager: sounds by category and name ("Menus", "MECHANICS_Cog_Spin_01_mono"),
// as the sound library of the layout folder (SoundLibrary.json) lists them:
//   { "categories": { "Menus": { "volume": 1.0, "sounds": { "Click": "ui/Click" } } } }
// Sounds play once, through the mixer's SFX group, at the category's volume times the
// manager's volume. Each sound played is written to the event log (kind "sound").

#include <string>
#include <string_view>

#include "engine/io/Result.h"

namespace engine::ui {

class SoundManager {
  public:
    // False (with a warning) for a category or name the library does not have; true when the
    // sound was started or its clip is not loaded yet.
    static bool Play(std::string_view category, std::string_view name);
    static void SetVolume(float volume);
    static float Volume();
    // Reads the library again from its file (or from a document, for tests).
    static Status LoadLibrary();
    static Status LoadLibraryText(std::string_view text, std::string origin);
    static void Reset();
};

}  // namespace engine::ui
