/*
 * Turns a category and a name into a clip played once at a combined volume. One static state is
 * shared by the whole class: the parsed library, the overall volume and the audio source. The
 * first Play loads the library if nothing has yet, and an attempt to load counts as loaded whether
 * it worked or not. Source makes its persistent object on first need.
 */
#include "engine/ui/SoundManager.h"

#include <map>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UIAssets.h"

namespace engine::ui {
namespace {

struct Category {
    float volume = 1.0f;
    std::map<std::string, std::string, std::less<>> sounds;  // name → clip reference
};

struct State {
    bool loaded = false;
    std::map<std::string, Category, std::less<>> categories;
    float volume = 1.0f;
    Handle<AudioSource> source;
};

State& S() {
    static State s;
    return s;
}

// Looks through the handle on each call and makes a new object when it yields none, kept across
// scene changes by DontDestroyOnLoad.
AudioSource* Source() {
    if (AudioSource* s = S().source.Get()) {
        return s;
    }
    GameObject* o = GameObject::Create("SoundManager");
    SceneManager::DontDestroyOnLoad(o);
    auto& src = o->AddComponent<AudioSource>();
    src.outputAudioMixerGroup = &AudioModule::Get().Mixer().SFX();
    S().source = &src;
    return &src;
}

}  // namespace

Status SoundManager::LoadLibraryText(std::string_view text, std::string origin) {
    // Set before parsing so that a bad document is not parsed again at each Play. Later calls then
    // just warn of a missing category until a load succeeds.
    S().loaded = true;
    S().categories.clear();
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("categories") ||
        !doc["categories"].is_object()) {
        return MakeError(origin +
                         ": a sound library is {\"categories\": {NAME: {\"sounds\": {...}}}}");
    }
    // Filled aside and moved in at the end, so an error in a later category leaves the library
    // empty, not half loaded.
    std::map<std::string, Category, std::less<>> out;
    for (const auto& [name, cat] : doc["categories"].items()) {
        if (!cat.is_object() || !cat.contains("sounds") || !cat["sounds"].is_object()) {
            return MakeError(origin + ": category '" + name + "' needs \"sounds\"");
        }
        Category c;
        if (cat.contains("volume")) {
            if (!cat["volume"].is_number() || cat["volume"].get<double>() < 0 ||
                cat["volume"].get<double>() > 1) {
                return MakeError(origin + ": category '" + name + "': a volume is 0 to 1");
            }
            c.volume = cat["volume"].get<float>();
        }
        for (const auto& [sound, ref] : cat["sounds"].items()) {
            if (!ref.is_string() || ref.get<std::string>().empty()) {
                return MakeError(origin + ": sound '" + name + "/" + sound +
                                 "' needs a clip such as \"ui/Click\"");
            }
            c.sounds[sound] = ref.get<std::string>();
        }
        out[name] = std::move(c);
    }
    S().categories = std::move(out);
    return {};
}

Status SoundManager::LoadLibrary() {
    std::string path = LayoutFolder::FileOf("SoundLibrary");
    auto text = ReadFile(path);
    if (!text) {
        // An unreadable file also counts as loaded, so Play does not go back to the disk for each
        // sound.
        S().loaded = true;
        S().categories.clear();
        return MakeError(path + ": " + text.GetError().message);
    }
    return LoadLibraryText(*text, path);
}

bool SoundManager::Play(std::string_view category, std::string_view name) {
    if (!S().loaded) {
        if (auto st = LoadLibrary(); !st) {
            Debug::LogError("Sound library: " + st.GetError().message);
        }
    }
    auto c = S().categories.find(category);
    if (c == S().categories.end()) {
        Debug::LogWarning("Sound manager: no sound category '" + std::string(category) + "'");
        return false;
    }
    auto s = c->second.sounds.find(name);
    if (s == c->second.sounds.end()) {
        Debug::LogWarning("Sound manager: no sound '" + std::string(name) + "' in category '" +
                          std::string(category) + "'");
        return false;
    }
    // A null clip is still logged, with a null name, and reported as true, since the library does
    // know the sound.
    auto clip = UIAssets::LoadClip(s->second);
    if (EventLog::Enabled()) {
        EventLog::Write("sound", name,
                        {{"category", std::string(category)},
                         {"clip", clip ? nlohmann::json(clip->Name()) : nlohmann::json(nullptr)},
                         {"source", "SoundManager"}});
    }
    if (clip) {
        // A category at 0.5 under an overall volume of 0.8 plays at 0.4.
        Source()->PlayOneShot(clip, c->second.volume * S().volume);
    }
    return true;
}

void SoundManager::SetVolume(float volume) {
    S().volume = std::clamp(volume, 0.0f, 1.0f);
}

float SoundManager::Volume() {
    return S().volume;
}

void SoundManager::Reset() {
    // Only the volume outlives a reset; with loaded back to false, the next Play reads the library
    // again.
    float v = S().volume;
    S() = State{};
    S().volume = v;
}

}  // namespace engine::ui
