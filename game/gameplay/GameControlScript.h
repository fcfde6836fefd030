#pragma once
// The level play controller: builds the field when the level scene starts, keeps the registry
// of live blocks, routes touches to suckers, runs the match pass every frame, spawns blocks on
// the physics step, applies the level power-up, and plays sounds and emits particles for
// blocks and suckers.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/Physics2D.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "game/assets/SoundClip.h"
#include "game/core/CubeColor.h"
#include "game/core/PowerUps.h"
#include "game/gameplay/GraphicsQualityController.h"
#include "game/gameplay/ParticleEmitter.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace pigmora {

class CubeScript;
class CubeSpawner;
class PowerUp;
class SoundSource;
class SuckerScript;
class TutorialEntry;

class GameControlScript : public engine::Component {
  public:
    static constexpr float HIT_DISTANCE_CHECK = 1.0f;
    static constexpr float LOSE_HEIGHT = 6.0f;
    static constexpr size_t MIN_GROUP = 3;
    // Probes see the default layer only: blocks live on layer 0.
    static constexpr int32_t PROBE_MASK = 1;

    GameControlScript();
    ~GameControlScript() override;

    // The registry: every block from its spawn until the frame it is found used.
    void AddBlock(engine::GameObject* block);
    void RemoveBlock(engine::GameObject* block);
    std::vector<engine::GameObject*>& Blocks() { return colorBlocks; }
    const std::vector<SuckerScript*>& Suckers() const { return suckers; }

    void PlaySound(const SoundClip& clip);
    // Positions in the parameters are relative to the controller object.
    void EmitParticle(const EmitParams& params, int count,
                      GraphicsQualityController::EffectType effectType);

    // The match pass, once per frame: at most one group of three or more settled blocks of one
    // colour is cleared, scored and reported.
    void CheckForMatches();
    void GetNeighbors(engine::GameObject* obj, CubeColor color,
                      std::vector<engine::GameObject*>& cubeSet);
    // The block of the hit if it joins the group (added to `cubeSet`); its own neighbours are
    // walked next.
    engine::GameObject* GetHitObjectIfMatch(const engine::RaycastHit2D& hit, CubeColor color,
                                            std::vector<engine::GameObject*>& cubeSet,
                                            engine::GameObject* source);
    void FindAdjacentToMatch(const std::vector<engine::GameObject*>& match,
                             std::vector<engine::GameObject*>& adjacent);
    void GetHit(const engine::RaycastHit2D& hit, std::vector<engine::GameObject*>& cubeSet);
    int AwardPointsForCubes(const std::vector<engine::GameObject*>& cubes,
                            engine::GameObject* originator);
    void AddPlayerScore(int points);
    bool CheckLandedBlocksIsEmpty() const;

    // Activates the sucker under the touch, or the first one further out along the line from
    // the field's centre through it.
    bool CheckAndHanldeTouch(engine::Vector3 screenPosition, float deltaTime);
    void OnLevelPowerUp(PowerUps::ID id);

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    // The block behind a registry entry, or none.
    static CubeScript* CubeOf(engine::GameObject* object);

    std::unique_ptr<CubeSpawner> cubeSpawner;
    const engine::Template* suckerTemplate = nullptr;
    const engine::Template* floorTemplate = nullptr;
    const engine::Template* wallTemplate = nullptr;
    const engine::Template* cubeTemplate = nullptr;
    const engine::Template* popupTextTemplate = nullptr;
    engine::Handle<engine::GameObject> levelCanvas;
    engine::Handle<engine::GameObject> bucket;
    engine::Handle<engine::GameObject> tutorialTextObj;
    engine::Handle<engine::GameObject> tutorialMaskObj;
    engine::Handle<engine::GameObject> interactionIndicator;
    SoundClip matchSound{"matchSound"};
    float spawnFrequency = 2.0f;
    float sinceSpawn = 0.0f;
    int playerScore = 0;
    engine::Handle<SoundSource> source;
    engine::Handle<ParticleEmitter> gameParticleSystem;
    std::vector<engine::GameObject*> colorBlocks;
    // The last match pass that found no block to start from: until a block's match flags
    // change (CubeScript::MatchFlagsEpoch) or the registry does, the next would find none
    // either, and a field at rest costs the frame nothing for its blocks.
    struct QuietPass {
        uint64_t epoch = 0;
        size_t blocks = 0;
        const engine::GameObject* const* data = nullptr;
        bool valid = false;
    } quietPass;
    std::vector<SuckerScript*> suckers;
    std::unique_ptr<PowerUp> powerUp;
    std::vector<std::unique_ptr<TutorialEntry>> tutorialEntries;
    std::array<engine::RaycastHit2D, 20> results{};
    engine::Handle<engine::Camera> mainCamera;

  private:
    void SetUp();
    // The registry's blocks, entry for entry, so the match pass reads them without a lookup.
    const std::vector<CubeScript*>& BlockScripts();
    std::vector<CubeScript*> blockScripts;
    void RunTutorials();
    // The tutorial on screen stopped time (and so may start it again).
    bool tutorialStoppedTime = false;

    // The sucker template handed to the layout: the editor's template, with every sucker it
    // makes referring to this controller.
    engine::Template ownSuckerTemplate;
    bool subscribed = false;
};

}  // namespace pigmora
