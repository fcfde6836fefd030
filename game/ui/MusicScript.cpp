/*
 * Plays the background music and applies both volume settings. The first music object claims the
 * static instances and survives scene loads; later copies stay passive until they are removed.
 * Each frame the music script checks whether its source is silent and, if so, picks a random track
 * from the list of the current state, so a state change just stops the source and lets the next
 * update choose. Volume changes arrive through the event bus, and each subscription is undone on
 * destruction.
 */
#include "game/ui/MusicScript.h"

#include "engine/audio/AudioModule.h"
#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Templates.h"
#include "game/assets/GameAssetManager.h"
#include "game/core/MyEventSystem.h"
#include "game/progress/Globals.h"

namespace pigmora {

MusicScript* MusicScript::musicScript = nullptr;
MusicSingleton* MusicSingleton::instance = nullptr;

namespace {
// Mixed into the run's seed so the music's numbers differ from the gameplay's stream.
constexpr uint32_t MUSIC_SEED_SALT = 0x4d757369u;
}  // namespace

MusicScript* MusicScript::GetMusicScript() {
    return musicScript;
}

void MusicScript::Awake() {
    random.Seed(engine::Engine::Get().Seed() ^ MUSIC_SEED_SALT);
    if (musicScript == nullptr) {
        musicScript = this;
        // The callback captures no object and looks up the static instance on each call, so it
        // does nothing once that instance is gone.
        MusicSwitch::Install([](MusicState state) {
            if (musicScript != nullptr) {
                musicScript->SetState(state);
            }
        });
    }
}

void MusicScript::Start() {
    // Returning before the subscription also means that a copy has nothing to undo in OnDestroy.
    if (musicScript != this) {
        return;  // a later copy, removed at the end of this frame
    }
    audioSource = Owner()->GetComponent<engine::AudioSource>();
    if (engine::AudioSource* source = audioSource.Get()) {
        // With no progress loaded there is no stored volume to read; the source keeps its own
        // until a volume event arrives.
        if (Globals::GameState() != nullptr) {
            source->volume = Globals::CurMusicVolume();
        }
    }
    MyEventSystem::OnSetMusicVolume.Subscribe(SetMusicVolume::Of<&MusicScript::OnSetVolume>(this));
    subscribed = true;
    RequestBundle();
}

void MusicScript::Update() {
    if (musicScript != this) {
        return;
    }
    engine::AudioSource* source = audioSource.Get();
    if (source == nullptr || source->IsPlaying()) {
        return;
    }
    // A null clip leaves the source silent, and the next frame tries again. This is how music
    // begins once a late bundle arrives.
    if (auto clip = GetClip()) {
        source->clip = std::move(clip);
        source->Play();
        if (engine::EventLog::Enabled()) {
            engine::EventLog::Write("sound", currentTrack,
                                    {{"clip", source->clip->Name()},
                                     {"source", Owner()->Name()},
                                     {"list", currentList},
                                     {"track", currentTrack}});
        }
    }
}

void MusicScript::RequestBundle() {
    if (GameAssetManager* registry = GameAssetManager::GetInstance()) {
        registry->GetAssetBundleForName(MUSIC_BUNDLE);
    }
}

// Picks a track at random from the current state's list, leaving out those that failed before. The
// track and list names are updated just when a clip was loaded, so a failed try does not report a
// track that never played.
std::shared_ptr<const engine::AudioClip> MusicScript::GetClip() {
    GameAssetManager* registry = GameAssetManager::GetInstance();
    auto bundle = registry != nullptr ? registry->FindAssetBundle(MUSIC_BUNDLE) : nullptr;
    if (!bundle) {
        return nullptr;  // silence until the bundle is there
    }
    const bool menu = musicState == MusicState::MENU;
    const std::vector<std::string>& list = menu ? menuClipNames : audioClipNames;
    engine::AudioSource* source = audioSource.Get();
    if (list.empty()) {
        return source != nullptr ? source->clip : nullptr;  // the current clip again
    }
    // Holds pointers into the list instead of copies, which works because the list does not change
    // during this call.
    std::vector<const std::string*> playable;
    for (const std::string& name : list) {
        if (unplayable.count(name) == 0) {
            playable.push_back(&name);
        }
    }
    if (playable.empty()) {
        return nullptr;  // every track of the list failed: silence, said once per track
    }
    // Relies on Range leaving out its upper end: three playable tracks give index 0, 1 or 2. An
    // empty choice has already returned above.
    const std::string& name =
        *playable[static_cast<size_t>(random.Range(0, static_cast<int>(playable.size())))];
    auto clip = bundle->LoadAudioClip(name);
    if (!clip) {
        engine::Debug::LogWarning("Music: " + clip.GetError().message + "; the track is left out");
        // The next frame's try chooses among the rest: with three tracks and one failure, two
        // remain. Both lists share this set.
        unplayable.insert(name);
        return nullptr;
    }
    currentTrack = name;
    currentList = menu ? "menu" : "inGame";
    return *clip;
}

void MusicScript::SetState(MusicState state) {
    // Asking for the current state again must not stop the track, or the music would restart.
    if (state == musicState) {
        return;
    }
    musicState = state;
    // Stopping is what makes the switch happen: Update sees a silent source and picks from the new
    // list.
    if (engine::AudioSource* source = audioSource.Get()) {
        source->Stop();
    }
    currentTrack.clear();
    // Asked again at each switch, which gives a bundle that is not there yet another chance.
    RequestBundle();
}

void MusicScript::OnSetVolume(float volume) {
    if (engine::AudioSource* source = audioSource.Get()) {
        source->volume = volume;
    }
}

void MusicScript::OnDestroy() {
    if (subscribed) {
        MyEventSystem::OnSetMusicVolume.Unsubscribe(
            SetMusicVolume::Of<&MusicScript::OnSetVolume>(this));
        subscribed = false;
    }
    // Just the claiming instance clears these; the removal of a later copy must leave the running
    // music and its switch in place.
    if (musicScript == this) {
        musicScript = nullptr;
        MusicSwitch::Uninstall();
    }
}

engine::GameObject* MusicScript::CreateMusicObject() {
    engine::GameObject* object = engine::GameObject::Create(OBJECT_NAME);
    auto& source = object->AddComponent<engine::AudioSource>();
    source.outputAudioMixerGroup = &engine::AudioModule::Get().Mixer().Music();
    object->AddComponent<MusicSingleton>();
    object->AddComponent<MusicScript>();
    // The effects' mixer volume; the child has no source of its own to set.
    engine::GameObject* effects = engine::GameObject::Create("SoundEffects", object);
    // The group has to be set before the child's Start, which sends the stored volume through it.
    effects->AddComponent<SoundEffectScript>().soundEffectsGroup =
        &engine::AudioModule::Get().Mixer().SFX();
    return object;
}

void MusicSingleton::Awake() {
    if (instance != nullptr && instance != this) {
        // Destroys the whole object, so the copy's music script and effects child go with it. The
        // return keeps the copy from taking over the instance.
        engine::Destroy(Owner());
        return;
    }
    instance = this;
    engine::SceneManager::DontDestroyOnLoad(Owner());
}

void MusicSingleton::OnDestroy() {
    // A removed copy gets here too, and must not clear the first object's registration.
    if (instance == this) {
        instance = nullptr;
    }
}

void SoundEffectScript::Start() {
    // A source assigned beforehand is kept; otherwise the object's own is used, if it has one.
    if (!audioSource) {
        audioSource = Owner()->GetComponent<engine::AudioSource>();
    }
    if (Globals::GameState() != nullptr) {
        // Applied directly because the subscription below brings in just later changes.
        OnSetVolume(Globals::CurGameVolume());
    }
    MyEventSystem::OnSetGameVolume.Subscribe(
        SetGameVolume::Of<&SoundEffectScript::OnSetVolume>(this));
    subscribed = true;
}

void SoundEffectScript::OnSetVolume(float volume) {
    if (engine::AudioSource* source = audioSource.Get()) {
        source->volume = volume;
    }
    if (soundEffectsGroup != nullptr) {
        // The mixer takes decibels, not a linear factor: a volume of 1 becomes 0 dB, 0.5 about -6
        // dB and 0.1 -20 dB.
        soundEffectsGroup->SetVolumeDb(engine::AudioMixer::LinearToDecibel(volume));
    }
}

void SoundEffectScript::OnDestroy() {
    // An object destroyed before its Start ran has not subscribed, so there is nothing to remove.
    if (subscribed) {
        MyEventSystem::OnSetGameVolume.Unsubscribe(
            SetGameVolume::Of<&SoundEffectScript::OnSetVolume>(this));
        subscribed = false;
    }
}

}  // namespace pigmora
