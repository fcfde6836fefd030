/*
 * Opens a zip archive as a bundle of named assets and hands out sprites, sounds, templates or raw
 * bytes from it. Both loaders open the archive and run ReadManifest, which fills the entry list
 * and its name index; a bundle is returned only once that succeeds. A later load goes through Find
 * to its entry and through ReadFile to the unpacked bytes, and decoded results stay in maps for
 * the bundle's life. Those maps and the zip handle are shared without a lock, so loads from one
 * bundle must not overlap.
 */
#include "engine/assets/AssetBundle.h"

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <set>

namespace engine {

// The words are the ones ReadManifest accepts as an asset's "type", so the two lists must change
// together. The "?" is reached only by a value outside the enum.
const char* AssetTypeName(AssetType type) {
    switch (type) {
        case AssetType::SPRITE:
            return "sprite";
        case AssetType::SOUND:
            return "sound";
        case AssetType::TEMPLATE:
            return "template";
        case AssetType::DATA:
            return "data";
    }
    return "?";
}

Result<std::shared_ptr<AssetBundle>> AssetBundle::LoadFromFile(const std::string& path) {
    std::error_code ec;
    // Only a regular file: a FIFO or a device would block or never end.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return Error{"asset bundle '" + path + "' cannot be opened"};
    }
    const auto size = std::filesystem::file_size(path, ec);
    // Tested before the size is compared: on failure file_size returns the largest possible value,
    // which would be reported as "too large". The file can vanish between the check above and this
    // call.
    if (ec) {
        return Error{"asset bundle '" + path + "' cannot be opened"};
    }
    if (size > MAX_BUNDLE_BYTES) {
        return Error{"asset bundle '" + path + "' is too large"};
    }
    if (size == 0) {
        return Error{"asset bundle '" + path + "' is empty"};
    }
    // The constructor is private, so make_shared cannot be used here.
    std::shared_ptr<AssetBundle> b(new AssetBundle());
    b->origin_ = path;
    int code = ZIP_ER_OK;
    // Opened where it lies: only the directory and the manifest are read now, an asset's bytes
    // when it is loaded, so a bundle nothing draws costs little. CHECKCONS catches archives
    // whose directory and entries disagree (cut-off downloads).
    b->zip_ = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    // zip_open reports failure only as a number, so an error object is built from it just to get
    // the text. The text belongs to that object and is copied before zip_error_fini releases it.
    if (b->zip_ == nullptr) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        std::string msg = zip_error_strerror(&err);
        zip_error_fini(&err);
        return Error{"asset bundle '" + path + "' is not a readable archive (" + msg + ")"};
    }
    // When the manifest is refused, `b` is the sole owner, so returning destroys the bundle and
    // closes the archive.
    if (Status st = b->ReadManifest(); !st) {
        return Error{"asset bundle '" + path + "': " + st.GetError().message};
    }
    return b;
}

Result<std::shared_ptr<AssetBundle>> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes,
                                                                 std::string origin) {
    std::shared_ptr<AssetBundle> b(new AssetBundle());
    b->origin_ = std::move(origin);
    b->bytes_ = std::move(bytes);
    if (b->bytes_.empty()) {
        return Error{"asset bundle '" + b->origin_ + "' is empty"};
    }
    zip_error_t err;
    zip_error_init(&err);
    // The 0 tells libzip not to free the buffer. It reads straight from bytes_ without a copy, so
    // bytes_ must not be changed or resized while zip_ is open.
    zip_source_t* src = zip_source_buffer_create(b->bytes_.data(), b->bytes_.size(), 0, &err);
    if (src == nullptr) {
        std::string msg = zip_error_strerror(&err);
        zip_error_fini(&err);
        return Error{"asset bundle '" + b->origin_ + "': " + msg};
    }
    b->zip_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (b->zip_ == nullptr) {
        std::string msg = zip_error_strerror(&err);
        zip_error_fini(&err);
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free.
        zip_source_free(src);
        return Error{"asset bundle '" + b->origin_ + "' is not a readable archive (" + msg + ")"};
    }
    zip_error_fini(&err);
    if (Status st = b->ReadManifest(); !st) {
        return Error{"asset bundle '" + b->origin_ + "': " + st.GetError().message};
    }
    return b;
}

// zip_discard closes without writing anything back. It runs in the destructor's body, before the
// members go, so bytes_ outlives the archive reading from it. The handle is null when a loader
// gave up before or during the open.
AssetBundle::~AssetBundle() {
    if (zip_ != nullptr) {
        zip_discard(zip_);
    }
}

Result<std::vector<uint8_t>> AssetBundle::ReadFile(const std::string& file) const {
    zip_stat_t st;
    zip_stat_init(&st);
    // The size must be known, not just the name found, because the buffer below is allocated from
    // it.
    if (zip_stat(zip_, file.c_str(), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
        return Error{"'" + file + "' is not in the bundle"};
    }
    // Checked before the allocation, so an entry that declares more than the limit costs no
    // memory.
    if (st.size > MAX_ENTRY_BYTES) {
        return Error{"'" + file + "' is too large"};
    }
    zip_file_t* f = zip_fopen(zip_, file.c_str(), 0);
    if (f == nullptr) {
        return Error{"'" + file + "' cannot be opened: " + zip_strerror(zip_)};
    }
    std::vector<uint8_t> out(static_cast<size_t>(st.size));
    size_t got = 0;
    // zip_fread may deliver less than asked, so it is repeated from where it stopped. End of data
    // (0) or an error (-1) leaves `got` short, which is judged below.
    while (got < out.size()) {
        zip_int64_t n = zip_fread(f, out.data() + got, out.size() - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    // The checksum is verified when the reader reaches the end, so read once more: a short
    // read or a CRC mismatch shows as an error on the file.
    uint8_t probe = 0;
    // The probe runs only after a full read and must return 0: a 1 means the entry holds more than
    // its declared size, a -1 that the read failed. An empty entry skips the loop and is still
    // probed.
    bool bad = got != out.size() || zip_fread(f, &probe, 1) != 0 ||
               zip_file_get_error(f)->zip_err != ZIP_ER_OK;
    // Copied now, since zip_fclose frees the text along with the file.
    std::string msg = bad ? zip_file_strerror(f) : "";
    zip_fclose(f);
    if (bad) {
        return Error{"'" + file + "' is damaged (" + msg + ")"};
    }
    return out;
}

namespace {
// Accepts an array of exactly `n` finite numbers. On false `out` may be partly filled, so callers
// use it only after true.
bool ReadNumbers(const nlohmann::json& j, size_t n, float* out) {
    if (!j.is_array() || j.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            return false;
        }
        out[i] = j[i].get<float>();
        // A number can be valid JSON and still not fit: 1e39 is beyond float's range of about
        // 3.4e38.
        if (!std::isfinite(out[i])) {
            return false;
        }
    }
    return true;
}
}  // namespace

// Checks the declared sizes before unpacking anything, then the manifest's head, then each asset.
// It stops at the first error with the lists half filled, which is harmless only because the
// loaders then drop the bundle.
Status AssetBundle::ReadManifest() {
    // Sizes come from the archive's directory: a small hostile file may promise gigabytes.
    uint64_t unpacked = 0;
    const zip_int64_t entries = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
            (st.valid & ZIP_STAT_SIZE) != 0) {
            // Capping each size at one byte over the limit keeps the sum from wrapping: it is at
            // most the limit before an addition, so at most twice the limit plus one after it. A
            // single oversized entry still trips the check.
            unpacked += std::min<uint64_t>(st.size, MAX_BUNDLE_BYTES + 1);
        }
        if (unpacked > MAX_BUNDLE_BYTES) {
            return MakeError("its files unpack to more than " +
                             std::to_string(MAX_BUNDLE_BYTES >> 20) + " MiB");
        }
    }
    auto bytes = ReadFile("manifest.json");
    if (!bytes) {
        return MakeError("no manifest (" + bytes.GetError().message + ")");
    }
    // With exceptions turned off, bad input gives a discarded value instead of a throw.
    nlohmann::json m = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (m.is_discarded() || !m.is_object()) {
        return MakeError("the manifest is not JSON");
    }
    // The order matters in these tests: `contains` first, as indexing a missing key would insert a
    // null, and the type before `get`, which throws on a mismatch.
    if (!m.contains("name") || !m["name"].is_string() || m["name"].get<std::string>().empty()) {
        return MakeError("the manifest has no bundle name");
    }
    if (!m.contains("format") || !m["format"].is_number_integer() || m["format"].get<int>() != 1) {
        return MakeError("unsupported manifest format");
    }
    if (!m.contains("assets") || !m["assets"].is_array()) {
        return MakeError("the manifest lists no assets");
    }
    name_ = m["name"].get<std::string>();
    for (const auto& a : m["assets"]) {
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string() ||
            !a.contains("type") || !a["type"].is_string() || !a.contains("file") ||
            !a["file"].is_string()) {
            return MakeError("an asset entry needs a name, a type and a file");
        }
        Entry e;
        e.name = a["name"].get<std::string>();
        e.file = a["file"].get<std::string>();
        std::string type = a["type"].get<std::string>();
        if (type == "sprite") {
            e.type = AssetType::SPRITE;
        } else if (type == "sound") {
            e.type = AssetType::SOUND;
        } else if (type == "template") {
            e.type = AssetType::TEMPLATE;
        } else if (type == "data") {
            e.type = AssetType::DATA;
        } else {
            return MakeError("asset '" + e.name + "' has an unknown type '" + type + "'");
        }
        // Names key both the index and the caches, so a second asset of the same name would hide
        // the first.
        if (e.name.empty() || index_.count(e.name) != 0) {
            return MakeError("asset name '" + e.name + "' is empty or used twice");
        }
        // Only looks the name up in the archive's directory, so a missing file is found when the
        // bundle opens and not at the first load.
        if (zip_name_locate(zip_, e.file.c_str(), 0) < 0) {
            return MakeError("asset '" + e.name + "': file '" + e.file + "' is missing");
        }
        // Keys left out keep the defaults in Entry. For other asset types these keys are ignored.
        if (e.type == AssetType::SPRITE) {
            float v[4];
            if (a.contains("rect")) {
                if (!ReadNumbers(a["rect"], 4, v)) {
                    return MakeError("sprite '" + e.name + "': bad rect");
                }
                e.hasRect = true;
                // Fractions are cut off, so 10.9 becomes 10. The rectangle is not compared with
                // the picture, which has not been read yet.
                e.rect = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                          static_cast<int>(v[3])};
            }
            if (a.contains("pivot")) {
                if (!ReadNumbers(a["pivot"], 2, v)) {
                    return MakeError("sprite '" + e.name + "': bad pivot");
                }
                e.pivot = {v[0], v[1]};
            }
            if (a.contains("pixelsPerUnit")) {
                if (!a["pixelsPerUnit"].is_number() || !(a["pixelsPerUnit"].get<float>() > 0)) {
                    return MakeError("sprite '" + e.name + "': bad pixelsPerUnit");
                }
                e.pixelsPerUnit = a["pixelsPerUnit"].get<float>();
            }
            if (a.contains("border")) {
                if (!ReadNumbers(a["border"], 4, v)) {
                    return MakeError("sprite '" + e.name + "': bad border");
                }
                e.border = {v[0], v[1], v[2], v[3]};
            }
        }
        // The size before the push is the position the entry is about to take. This must come
        // first, as the move below empties e.name.
        index_[e.name] = entries_.size();
        entries_.push_back(std::move(e));
    }
    return {};
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) {
        out.push_back(e.name);
    }
    return out;
}

// The pointer goes into entries_, which grows only in ReadManifest, so it stays valid for the
// bundle's life.
const AssetBundle::Entry* AssetBundle::Find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

bool AssetBundle::Contains(std::string_view name) const {
    return Find(name) != nullptr;
}

Result<AssetType> AssetBundle::TypeOf(std::string_view name) const {
    const Entry* e = Find(name);
    if (e == nullptr) {
        return Error{"bundle '" + name_ + "' has no asset '" + std::string(name) + "'"};
    }
    return e->type;
}

// Keyed by file and not by asset name, so sprites cut from one atlas share a texture: the second
// sprite naming the same file reads nothing from the archive. Failures are not remembered, and the
// next call tries again.
Result<std::shared_ptr<const Texture>> AssetBundle::TextureFor(const std::string& file) {
    auto it = textures_.find(file);
    if (it != textures_.end()) {
        return it->second;
    }
    auto bytes = ReadFile(file);
    if (!bytes) {
        return bytes.GetError();
    }
    // Decoded when first drawn: a bundle's pictures cost their compressed bytes until then.
    auto tex = Texture::FromEncoded(std::move(bytes.Value()), name_ + "/" + file);
    if (!tex) {
        return tex.GetError();
    }
    std::shared_ptr<const Texture> t = std::move(tex.Value());
    textures_.emplace(file, t);
    return t;
}

// A hit needs no type check, because only sprites are ever put in this map. The map shares
// ownership with callers, so a sprite they hold outlives the bundle.
Result<std::shared_ptr<const Sprite>> AssetBundle::LoadSprite(std::string_view name) {
    if (auto it = sprites_.find(name); it != sprites_.end()) {
        return it->second;
    }
    const Entry* e = Find(name);
    if (e == nullptr || e->type != AssetType::SPRITE) {
        return Error{"bundle '" + name_ + "' has no sprite '" + std::string(name) + "'"};
    }
    auto tex = TextureFor(e->file);
    if (!tex) {
        return Error{"sprite '" + e->name + "': " + tex.GetError().message};
    }
    // Without a rect the sprite covers the picture: a 256 by 128 image gives {0, 0, 256, 128}.
    RectInt r = e->hasRect ? e->rect : RectInt{0, 0, (*tex)->Width(), (*tex)->Height()};
    auto s = Sprite::Create(e->name, *tex, r, e->pivot, e->pixelsPerUnit, e->border);
    if (!s) {
        return s.GetError();
    }
    std::shared_ptr<const Sprite> out = std::move(s.Value());
    sprites_.emplace(e->name, out);
    return out;
}

// Clips are kept by asset name, so two sounds naming one file are read twice and become separate
// clips, unlike textures.
Result<std::shared_ptr<const AudioClip>> AssetBundle::LoadAudioClip(std::string_view name) {
    if (auto it = clips_.find(name); it != clips_.end()) {
        return it->second;
    }
    const Entry* e = Find(name);
    if (e == nullptr || e->type != AssetType::SOUND) {
        return Error{"bundle '" + name_ + "' has no sound '" + std::string(name) + "'"};
    }
    auto bytes = ReadFile(e->file);
    if (!bytes) {
        return Error{"sound '" + e->name + "': " + bytes.GetError().message};
    }
    auto clip = AudioClip::LoadFromMemory(e->name, std::move(bytes.Value()));
    if (!clip) {
        return clip.GetError();
    }
    std::shared_ptr<const AudioClip> out = std::move(clip.Value());
    clips_.emplace(e->name, out);
    return out;
}

// Any valid JSON value is accepted, not just an object; the document's shape is left to whoever
// builds from it.
Result<std::shared_ptr<const TemplateAsset>> AssetBundle::LoadTemplate(std::string_view name) {
    if (auto it = templates_.find(name); it != templates_.end()) {
        return it->second;
    }
    const Entry* e = Find(name);
    if (e == nullptr || e->type != AssetType::TEMPLATE) {
        return Error{"bundle '" + name_ + "' has no template '" + std::string(name) + "'"};
    }
    auto bytes = ReadFile(e->file);
    if (!bytes) {
        return Error{"template '" + e->name + "': " + bytes.GetError().message};
    }
    auto doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (doc.is_discarded()) {
        return Error{"template '" + e->name + "' is not JSON"};
    }
    auto t = std::make_shared<TemplateAsset>();
    t->name = e->name;
    t->document = std::move(doc);
    std::shared_ptr<const TemplateAsset> out = t;
    templates_.emplace(e->name, out);
    return out;
}

// Works for every asset type and keeps nothing: each call unpacks the file again and gives the
// caller its own copy.
Result<std::vector<uint8_t>> AssetBundle::LoadBytes(std::string_view name) {
    const Entry* e = Find(name);
    if (e == nullptr) {
        return Error{"bundle '" + name_ + "' has no asset '" + std::string(name) + "'"};
    }
    return ReadFile(e->file);
}

}  // namespace engine
