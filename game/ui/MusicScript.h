#pragma once
// Background music and the volumes. One music object lives for the whole run (a later copy,
// from the next scene that has one, removes itself), so the music does not restart when a scene
// loads. It plays a random track of the menu or the in-game list whenever nothing plays and
// switches lists only on a change of state. Its random source is its own, seeded from the run's
// seed, so the tracks repeat with the seed and leave the gameplay's numbers alone.
//
// The effects volume goes through the bus to the SFX mixer group, which every effect source
// plays through; the music volume to the music object's source.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Random.h"
#include "game/core/MusicSwitch.h"

namespace pigmora {

class MusicScript : public engine::Component {
  public:
    using MusicState = pigmora::MusicState;
    static constexpr const char* MUSIC_BUNDLE = "music";
    static constexpr const char* OBJECT_NAME = "Music";

    std::vector<std::string> audioClipNames{"GameLoop"};
    std::vector<std::string> menuClipNames{"MenuLoop"};
    engine::XorShift128 random;
    engine::Handle<engine::AudioSource> audioSource;
    MusicState musicState = MusicState::MENU;

    // The live instance; none before the first music object or after it is gone.
    static MusicScript* GetMusicScript();
    void SetState(MusicState state);
    // The track playing now, and the list it came from ("menu" or "inGame"); empty when silent.
    const std::string& CurrentTrack() const { return currentTrack; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The music object of a scene: music, its source on the Music group, the effects volume.
    // Every scene with music makes one; only the first one stays.
    static engine::GameObject* CreateMusicObject();

  private:
    std::shared_ptr<const engine::AudioClip> GetClip();
    void OnSetVolume(float volume);
    // Asks for the music bundle (an on-demand pack may start downloading); per frame only the
    // registry is looked at, so a refused download is not asked for again every frame.
    void RequestBundle();

    bool subscribed = false;
    // Tracks that could not be loaded: left out of the choice, so a bundle without one is
    // warned about once rather than every frame.
    std::set<std::string> unplayable;
    std::string currentTrack;
    std::string currentList;
    static MusicScript* musicScript;
};

// Keeps the first music object alive across scenes and removes any later one.
class MusicSingleton : public engine::Component {
  public:
    static MusicSingleton* Instance() { return instance; }
    void Awake() override;
    void OnDestroy() override;

  private:
    static MusicSingleton* instance;
};

// Applies the effects volume: to its object's audio source if it has one, and to a mixer
// group (20·log10(v) dB, -80 dB at 0 or less) when one is set.
class SoundEffectScript : public engine::Component {
  public:
    engine::AudioMixerGroup* soundEffectsGroup = nullptr;
    engine::Handle<engine::AudioSource> audioSource;

    void OnSetVolume(float volume);
    void Start() override;
    void OnDestroy() override;

  private:
    bool subscribed = false;
};

}  // namespace pigmora
