// pigmora-sound RECIPE.json OUT_DIR [STAMP]
// Renders every sound ("sounds": name → recipe) and loop ("loops": name → recipe) of a recipe
// file into OUT_DIR as NAME.wav (effects, mono) or NAME.ogg (loops, stereo Ogg Vorbis), then
// touches STAMP so the build knows the set is complete.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/pigmora-sound/Synth.h"

namespace {
// Writes to a sibling file with ".tmp" appended and then renames it over the target, so a failed
// write returns false with the previous output still in place.
bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            return false;
        }
    }
    // The stream's scope has ended, so the file is closed before it is renamed. The error_code
    // overload reports failure through the return value instead of throwing.
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: pigmora-sound RECIPE.json OUT_DIR [STAMP]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    // The last two arguments make a syntax error yield a discarded value rather than an exception,
    // and let recipes contain comments.
    nlohmann::json recipe = nlohmann::json::parse(in, nullptr, false, true);
    if (!in || recipe.is_discarded()) {
        std::cerr << "pigmora-sound: " << argv[1] << " is not a JSON file\n";
        return 1;
    }
    std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    using namespace pigmora::synth;
    // Declared outside the try block so that the handler can name the recipe being rendered when
    // something threw.
    std::string current;
    try {
        if (recipe.contains("sounds")) {
            for (const auto& [name, r] : recipe["sounds"].items()) {
                current = name;
                if (!Write(dir / (name + ".wav"), EncodeWav(RenderSound(r), 1))) {
                    throw std::runtime_error("cannot be written");
                }
            }
        }
        if (recipe.contains("loops")) {
            for (const auto& [name, r] : recipe["loops"].items()) {
                current = name;
                // Quality is optional per loop; 0.3 applies when the key is absent.
                float q = r.contains("quality") ? r["quality"].get<float>() : 0.3f;
                if (!Write(dir / (name + ".ogg"), EncodeOgg(RenderLoop(r), q))) {
                    throw std::runtime_error("cannot be written");
                }
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "pigmora-sound: " << argv[1] << ": '" << current << "': " << e.what() << "\n";
        return 1;
    }
    // Reached only once every entry has been written: the first failure returns 1 above, leaving
    // the stamp untouched, though outputs already renamed stay.
    if (argc > 3) {
        std::ofstream(argv[3]) << "ok\n";
    }
    return 0;
}
