// pigmora-bundle RECIPE.json --sprites DIR --sounds DIR --templates DIR --out FILE
//
// Packs one asset bundle (a zip archive with manifest.json, see engine/assets/AssetBundle.h)
// from a recipe:
//   { "name": "cube",
//     "sprites": { "dir": "cube", "pixelsPerUnit": 128,
//                  "settings": { "BucketFrame": { "border": [40, 40, 40, 40] } } },
//     "sounds": ["DM-CGS-01"], "templates": ["PlaceholderScreen"] }
// Every PNG in the sprite folder becomes a sprite named after its file; sounds are found as
// NAME.wav or NAME.ogg; templates as NAME.json. The archive is written with fixed times, so
// the same inputs give the same bytes.

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as empty, which the callers for sprites and templates test
// for.
std::vector<uint8_t> Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Holds the open archive together with the bytes of its entries. It has to outlive zip_close,
// because adding an entry only notes where its bytes are.
struct Packer {
    zip_t* zip = nullptr;
    std::vector<std::vector<uint8_t>> keep;  // libzip reads the buffers at close

    // Takes over the bytes and queues them as one entry. Growing the outer vector moves the inner
    // ones without moving their heap buffers, so pointers given to libzip earlier stay good.
    bool Add(const std::string& name, std::vector<uint8_t> bytes, bool compress) {
        keep.push_back(std::move(bytes));
        auto& b = keep.back();
        // The last argument 0 leaves the buffer with the caller, so libzip doesn't free memory
        // that the vector owns.
        zip_source_t* src = zip_source_buffer(zip, b.data(), b.size(), 0);
        if (src == nullptr) {
            return false;
        }
        zip_int64_t idx = zip_file_add(zip, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            // libzip takes over the source only when the add succeeds, so after a failure it is
            // freed here.
            zip_source_free(src);
            return false;
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(idx),
                                 compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
        // Without this the entry would carry the time of the build. 1980 is the first year that a
        // zip entry's DOS time can hold.
        zip_file_set_mtime(zip, static_cast<zip_uint64_t>(idx), 315532800, 0);  // 1980-01-01
        return true;
    }
};

int Fail(const std::string& msg) {
    std::cerr << "pigmora-bundle: " << msg << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: pigmora-bundle RECIPE.json --sprites DIR --sounds DIR --templates DIR "
                     "--out FILE\n";
        return 2;
    }
    std::map<std::string, std::string> opt;
    // Flags and values come in pairs after the recipe. A last flag without a value is not stored,
    // so a bare --out ends in the error below.
    for (int i = 2; i + 1 < argc; i += 2) {
        opt[argv[i]] = argv[i + 1];
    }
    if (opt.count("--out") == 0) {
        return Fail("--out is required");
    }
    std::ifstream in(argv[1]);
    // Syntax errors give a discarded value instead of an exception, and the last argument allows
    // comments in the recipe.
    nlohmann::json recipe = nlohmann::json::parse(in, nullptr, false, true);
    if (!in || recipe.is_discarded() || !recipe.contains("name")) {
        return Fail(std::string(argv[1]) + " is not a bundle recipe");
    }
    nlohmann::json manifest = {
        {"name", recipe["name"]}, {"format", 1}, {"assets", nlohmann::json::array()}};
    fs::path out = opt["--out"];
    fs::create_directories(out.parent_path());
    // The archive is built beside its target and renamed at the end, so a failed run doesn't leave
    // a half-written bundle under the final name.
    fs::path tmp = out;
    tmp += ".tmp";
    fs::remove(tmp);
    int err = 0;
    Packer p;
    p.zip = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (p.zip == nullptr) {
        return Fail("cannot create " + tmp.string());
    }
    bool ok = true;
    if (recipe.contains("sprites")) {
        const auto& s = recipe["sprites"];
        fs::path dir = fs::path(opt["--sprites"]) / s.value("dir", std::string());
        std::vector<fs::path> pngs;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().extension() == ".png") {
                pngs.push_back(e.path());
            }
        }
        // Directory order is unspecified, and sorting is what makes the entry order, and so the
        // bytes, repeatable.
        std::sort(pngs.begin(), pngs.end());
        for (const auto& png : pngs) {
            std::string name = png.stem().string();
            auto bytes = Slurp(png);
            if (bytes.size() < 8 || std::memcmp(bytes.data(), "\x89PNG", 4) != 0) {
                return Fail(png.string() + " is not a PNG");
            }
            nlohmann::json a = {{"name", name},
                                {"type", "sprite"},
                                {"file", "sprites/" + name + ".png"},
                                {"pixelsPerUnit", s.value("pixelsPerUnit", 100.0)}};
            // On a const json, operator[] needs a key that exists, hence the contains checks. The
            // settings are copied last and so win over the defaults: a sprite can set its own
            // pixelsPerUnit.
            if (s.contains("settings") && s["settings"].contains(name)) {
                for (const auto& [k, v] : s["settings"][name].items()) {
                    a[k] = v;
                }
            }
            manifest["assets"].push_back(a);
            // PNG data is already compressed and is stored as it is. After one failed add the rest
            // are skipped, and the check before the final rename reports it.
            ok = ok && p.Add("sprites/" + name + ".png", std::move(bytes), false);
        }
    }
    for (const auto& n : recipe.value("sounds", nlohmann::json::array())) {
        std::string name = n.get<std::string>();
        fs::path base = fs::path(opt["--sounds"]) / name;
        // The .ogg is taken when both files exist, and the .wav is the fallback that the next
        // check tests.
        fs::path file = fs::exists(base.string() + ".ogg") ? fs::path(base.string() + ".ogg")
                                                           : fs::path(base.string() + ".wav");
        if (!fs::exists(file)) {
            return Fail("sound '" + name + "' was not made (" + base.string() + ".wav/.ogg)");
        }
        std::string inside = "sounds/" + file.filename().string();
        manifest["assets"].push_back({{"name", name}, {"type", "sound"}, {"file", inside}});
        // Only .wav data is deflated, as Ogg audio is compressed already.
        ok = ok && p.Add(inside, Slurp(file), file.extension() == ".wav");
    }
    for (const auto& n : recipe.value("templates", nlohmann::json::array())) {
        std::string name = n.get<std::string>();
        fs::path file = fs::path(opt["--templates"]) / (name + ".json");
        auto bytes = Slurp(file);
        // Templates are parsed just to prove that they are JSON. The archive gets the bytes of the
        // file unchanged.
        if (bytes.empty() ||
            nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false).is_discarded()) {
            return Fail("template '" + name + "' (" + file.string() + ") is missing or not JSON");
        }
        std::string inside = "templates/" + name + ".json";
        manifest["assets"].push_back({{"name", name}, {"type", "template"}, {"file", inside}});
        ok = ok && p.Add(inside, std::move(bytes), true);
    }
    std::string m = manifest.dump(2);
    // The manifest goes in last, once it lists all the assets.
    ok = ok && p.Add("manifest.json", std::vector<uint8_t>(m.begin(), m.end()), true);
    // A zip_close that fails leaves the archive open, so zip_discard is right for both kinds of
    // failure.
    if (!ok || zip_close(p.zip) != 0) {
        zip_discard(p.zip);
        return Fail("cannot write " + out.string());
    }
    fs::rename(tmp, out);
    return 0;
}
