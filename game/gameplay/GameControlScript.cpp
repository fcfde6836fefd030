/*
 * Runs one level of the field from its set-up to its teardown. SetUp builds the spawner, suckers,
 * starting blocks and tutorials from the current level. After that the physics step adds blocks on
 * a timer, while Update passes touches to suckers, runs the match pass and then the tutorials, in
 * that order. They share the block registry and its side list of scripts, which must stay index
 * for index alike. The match pass grows a group by short raycasts, scores it, flags its members
 * and tells the neighbours. Without a current level the spawner is never made, and the timer does
 * nothing.
 */
#include "game/gameplay/GameControlScript.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>

#include "engine/io/Log.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Time.h"
#include "game/assets/CubeAssets.h"
#include "game/core/Constants.h"
#include "game/core/MyEventSystem.h"
#include "game/gameplay/BasicLevelSpawn.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/CubeSpawner.h"
#include "game/gameplay/FieldAnimator.h"
#include "game/gameplay/PlayerPointer.h"
#include "game/gameplay/PointPopupController.h"
#include "game/gameplay/PowerUp.h"
#include "game/gameplay/SoundSource.h"
#include "game/gameplay/SuckerScript.h"
#include "game/gameplay/WinLoseChecker.h"
#include "game/levels/LevelImpl.h"
#include "game/levels/StartingLayout.h"
#include "game/levels/WinLoseConditions.h"
#include "game/progress/Globals.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/PlayGamesConfiguration.h"
#include "game/tutorials/TutorialEntry.h"
#include "game/tutorials/TutorialFactory.h"
#include "game/tutorials/TutorialField.h"

namespace pigmora {
namespace {

// Up, down, left, right. GetNeighbors casts the first entry when it pushes a block and steps
// through the rest, so this order also decides the order in which blocks enter a group.
constexpr engine::Vector2 PROBE_DIRECTIONS[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
constexpr float TOUCH_RAY_LENGTH = 256.0f;

bool Contains(const std::vector<engine::GameObject*>& list, const engine::GameObject* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

// The controller's lists as the tutorials see them; read only as far as a rule needs.
class ControllerField : public TutorialField {
  public:
    // Keeps references, not copies: the three lists must outlive this object, and adding or
    // removing blocks while it is in use would shift the indices. RunTutorials makes a new one for
    // each pass.
    ControllerField(const std::vector<engine::GameObject*>& blocks,
                    const std::vector<CubeScript*>& scripts,
                    const std::vector<SuckerScript*>& suckers)
        : blocks_(blocks), scripts_(scripts), suckers_(suckers) {}

    size_t BlockCount() const override { return blocks_.size(); }
    // An entry without a CubeScript comes back with isBlock false and counts as active by its
    // object alone. A real block must also be active itself and not held by a sucker. Colour and
    // power keep the defaults of TutorialBlock when there is no script.
    TutorialBlock Block(size_t index) const override {
        TutorialBlock b;
        const engine::GameObject* object = blocks_[index];
        const CubeScript* cube = index < scripts_.size() ? scripts_[index] : nullptr;
        b.isBlock = cube != nullptr;
        b.active = object != nullptr && object->ActiveInHierarchy() &&
                   (cube == nullptr || (cube->IsActive() && !cube->IsHeld()));
        b.y = object != nullptr ? object->Position().y : 0.0f;
        if (cube != nullptr) {
            b.color = cube->ColorType();
            b.powered = cube->IsPowered();
            b.blockedBelow = cube->IsBlockedBelow();
        }
        return b;
    }
    size_t SuckerCount() const override { return suckers_.size(); }
    bool IsSuckerHolding(size_t index) const override {
        return suckers_[index] != nullptr && suckers_[index]->IsHoldingBlock();
    }

  private:
    const std::vector<engine::GameObject*>& blocks_;
    const std::vector<CubeScript*>& scripts_;
    const std::vector<SuckerScript*>& suckers_;
};

}  // namespace

GameControlScript::GameControlScript() = default;
GameControlScript::~GameControlScript() = default;

// Returns null for a null object or one without a CubeScript, so callers test the result instead
// of the input.
CubeScript* GameControlScript::CubeOf(engine::GameObject* object) {
    if (object == nullptr) {
        return nullptr;
    }
    // Blocks made from the block template carry their CubeScript first; the registry asks for
    // it on every probe hit and every frame, so that case skips the search.
    const auto& components = object->Components();
    // The exact type match is what makes the static_cast below valid without a dynamic check. A
    // derived type, a component in another position or one waiting for destruction goes to the
    // ordinary search instead.
    if (!components.empty() && typeid(*components.front()) == typeid(CubeScript) &&
        !components.front()->IsDestroyPending()) {
        return static_cast<CubeScript*>(components.front().get());
    }
    return object->GetComponent<CubeScript>();
}

void GameControlScript::AddBlock(engine::GameObject* block) {
    if (block != nullptr) {
        // Brings the side list level before both lists grow. If it were one entry short here,
        // pushing onto both would keep it one short.
        BlockScripts();
        // Cleared by hand because removing one block and adding another can leave the same count
        // and the same storage address, which the comparison in CheckForMatches could not tell
        // apart.
        quietPass.valid = false;
        colorBlocks.push_back(block);
        blockScripts.push_back(CubeOf(block));
    }
}

void GameControlScript::RemoveBlock(engine::GameObject* block) {
    // The erase below uses the block's index in the registry for the side list too, so the two
    // must match first. A block that is not registered changes neither list.
    BlockScripts();
    quietPass.valid = false;
    auto it = std::find(colorBlocks.begin(), colorBlocks.end(), block);
    if (it != colorBlocks.end()) {
        blockScripts.erase(blockScripts.begin() + (it - colorBlocks.begin()));
        colorBlocks.erase(it);
    }
}

const std::vector<CubeScript*>& GameControlScript::BlockScripts() {
    // The registry is handed out by reference; should anyone have changed it directly, the
    // side list is made again from it.
    if (blockScripts.size() != colorBlocks.size()) {
        blockScripts.clear();
        for (engine::GameObject* block : colorBlocks) {
            blockScripts.push_back(CubeOf(block));
        }
    }
    return blockScripts;
}

void GameControlScript::PlaySound(const SoundClip& clip) {
    if (SoundSource* s = source.Get()) {
        s->PlayOneShot(clip, 1.0f);
    }
}

void GameControlScript::EmitParticle(const EmitParams& params, int count,
                                     GraphicsQualityController::EffectType effectType) {
    // At a time scale of 0.1 or less nothing is emitted, so pauses and tutorials start no new
    // particles. The quality controller is asked only after that test passes.
    if (engine::Time::TimeScale() > 0.1f &&
        GraphicsQualityController::ShouldUseEffect(effectType)) {
        if (ParticleEmitter* ps = gameParticleSystem.Get()) {
            ps->Emit(params, count);
        }
    }
}

// Prepares the asset tables and looks up the sibling components before SetUp spawns anything from
// Start. The camera may still be missing here; CheckAndHanldeTouch looks for it again.
void GameControlScript::Awake() {
    CubeAssets::Initialize();
    SuckerAssets::Initialize();
    source = Owner()->GetComponent<SoundSource>();
    gameParticleSystem = Owner()->GetComponent<ParticleEmitter>();
    mainCamera = engine::Camera::Main();
}

void GameControlScript::Start() {
    SetUp();
}

// The order matters: the spawner must exist before the starting blocks are spawned, and the
// power-up object before its handler is subscribed. A missing level ends it early with nothing
// subscribed, which OnDestroy reads from the flag.
void GameControlScript::SetUp() {
    std::shared_ptr<LevelImpl> level = Globals::currentLevel;
    if (!level) {
        engine::Debug::LogError("No current level: the field is left empty");
        return;
    }
    if (auto st = level->Validate(); !st) {
        // Built all the same as far as it goes; the spawner refuses to spawn without colours.
        engine::Debug::LogError("The current level cannot be played as it is: " +
                                st.GetError().message);
    }

    // Every sucker the layout makes from the template refers to this controller.
    if (suckerTemplate != nullptr) {
        engine::Handle<GameControlScript> self(this);
        ownSuckerTemplate.name = suckerTemplate->name;
        // Captures the original build function by value and the controller by handle. The base
        // runs first, since the SuckerScript that receives the controller is looked up on the
        // object it has just built.
        ownSuckerTemplate.build = [base = suckerTemplate->build, self](engine::GameObject& root) {
            base(root);
            if (auto* sucker = root.GetComponent<SuckerScript>()) {
                sucker->myControler = self;
            }
        };
    }
    powerUp = std::make_unique<PowerUp>(this);
    PointPopupController::Initialize(popupTextTemplate, levelCanvas.Get());
    Constants::Init();
    cubeSpawner = std::make_unique<CubeSpawner>(cubeTemplate, level->SpawnLoc(), bucket.Get());
    cubeSpawner->SetColors(level->ValidSpawnColors());
    cubeSpawner->SetSpawnInOrder(level->SpawnInOrder());
    spawnFrequency = level->SpawnFrequency();
    suckers = BasicLevelSpawn::SpawnBasicLevel(
        suckerTemplate != nullptr ? &ownSuckerTemplate : nullptr, floorTemplate, wallTemplate,
        level->Layout(), bucket.Get());
    // The event holds the raw pointer of the power-up, so powerUp must not be replaced or reset
    // while subscribed. OnDestroy passes the same pointer to take the handler off again.
    MyEventSystem::OnPowerup.Subscribe(PowerupAction::Of<&PowerUp::OnPowerup>(powerUp.get()));
    MyEventSystem::OnLevelPowerUp.Subscribe(
        LevelPowerUp::Of<&GameControlScript::OnLevelPowerUp>(this));
    subscribed = true;
    // The level's own starting field.
    if (auto conditions = level->WinLoseConditions()) {
        const StartingLayout layout = StartingLayout::Of(conditions->startingBlocks);
        if (layout.leftOut > 0) {
            engine::Debug::LogWarning(std::to_string(layout.leftOut) +
                                      " starting blocks are on a cell an earlier one takes: "
                                      "left out of the field");
        }
        // Starting blocks go through AddBlock like timed ones, so the match pass and the suckers
        // see them from the first frame.
        for (const StartingBlock* def : layout.inPlay) {
            AddBlock(cubeSpawner->Spawn(this, *def));
        }
    }
    // Tutorial ids without an entry are skipped.
    for (TutorialFactory::Tutorial id : level->Tutorials()) {
        if (auto entry = TutorialFactory::GetTutorial(id)) {
            entry->Init();
            tutorialEntries.push_back(std::move(entry));
        }
    }
    GraphicsQualityController::Start();
    if (engine::GameObject* b = bucket.Get()) {
        if (auto* animator = b->GetComponent<FieldAnimator>()) {
            animator->SetTrigger("AnimateIn");
        }
    }
}

// The events outlive this controller, so both handlers have to come off before its members are
// freed. The flag keeps this from removing handlers that SetUp never added.
void GameControlScript::OnDestroy() {
    if (subscribed) {
        MyEventSystem::OnPowerup.Unsubscribe(PowerupAction::Of<&PowerUp::OnPowerup>(powerUp.get()));
        MyEventSystem::OnLevelPowerUp.Unsubscribe(
            LevelPowerUp::Of<&GameControlScript::OnLevelPowerUp>(this));
        subscribed = false;
    }
}

// Touches are ignored while time is stopped, but matches and tutorials still run, since a tutorial
// has to be able to notice that it is done. The time scale is read again at the end because a
// tutorial may have stopped or restarted time in between.
void GameControlScript::Update() {
    const float dt = engine::Time::DeltaTime();
    if (engine::Time::TimeScale() != 0.0f) {
        for (const engine::Vector3& point : PlayerPointer::ThisFrame().points) {
            CheckAndHanldeTouch(point, dt);
        }
    }
    CheckForMatches();
    RunTutorials();
    if (engine::Time::TimeScale() != 0.0f) {
        GraphicsQualityController::Update();
    }
}

// Lets an entry trigger only while time runs, then stops time, which keeps later entries from
// triggering in the same pass. When an entry reports itself done, time restarts only if a tutorial
// had stopped it, so a pause from elsewhere is left alone.
void GameControlScript::RunTutorials() {
    if (tutorialEntries.empty()) {
        return;
    }
    // A level that ended while a tutorial showed keeps the result screen's pause: the entry
    // goes, time stays stopped.
    if (const auto* checker = Owner()->GetComponent<WinLoseChecker>();
        checker != nullptr && checker->done) {
        for (auto& entry : tutorialEntries) {
            if (entry->tutorialActive) {
                entry->Hide();
            }
        }
        // Forgetting the pause here means no later pass can set the time scale back to 1 behind
        // the result screen.
        tutorialStoppedTime = false;
        return;
    }
    const ControllerField field(colorBlocks, BlockScripts(), suckers);
    for (auto& entry : tutorialEntries) {
        if (engine::Time::TimeScale() != 0.0f && entry->ShouldTrigger(field)) {
            engine::Time::SetTimeScale(0.0f);
            tutorialStoppedTime = true;
            AnalyticsLogger::SetScreen("InLevel", "Tutorial");
            entry->Trigger(tutorialTextObj.Get(), tutorialMaskObj.Get(),
                           interactionIndicator.Get());
            // An entry that has just triggered is not asked whether it is done until the next
            // frame.
            continue;
        }
        if (entry->IsDone()) {
            AnalyticsLogger::SetScreen("InLevel", "Playing");
            // Only the pause the tutorial made is lifted.
            if (tutorialStoppedTime) {
                engine::Time::SetTimeScale(1.0f);
                tutorialStoppedTime = false;
            }
        }
    }
}

// spawnFrequency is the time between spawns, not a rate: with 2.0, a block comes once sinceSpawn
// has reached 2.0. The timer restarts from zero, so time beyond the interval is not carried over.
void GameControlScript::FixedUpdate() {
    if (sinceSpawn >= spawnFrequency && cubeSpawner) {
        AddBlock(cubeSpawner->Spawn(this));
        sinceSpawn = 0.0f;
        if (Globals::currentLevel && Globals::currentLevel->IncreaseBlockSpawnFrequencyOverTime() &&
            spawnFrequency >= 0.2f) {
            // Each timed spawn shortens the wait by 0.01 while it is at least 0.2. A wait of
            // exactly 0.2 still drops to about 0.19 and then stays there.
            spawnFrequency -= 0.01f;
        }
    }
    sinceSpawn += engine::Time::DeltaTime();
}

void GameControlScript::OnLevelPowerUp(PowerUps::ID id) {
    if (!cubeSpawner) {
        return;
    }
    switch (id) {
        case PowerUps::ID::POWERED_25:
            cubeSpawner->SetPoweredSpawnChance(25);
            break;
        case PowerUps::ID::POWERED_50:
            cubeSpawner->SetPoweredSpawnChance(50);
            break;
        case PowerUps::ID::POWERED_100:
            cubeSpawner->SetPoweredSpawnChance(100);
            break;
        default:
            break;  // bonus time is the rules' business
    }
}

// Returns true when a sucker was activated. Only the first one along the ray gets the touch, and
// it receives the live registry, not a copy of it.
bool GameControlScript::CheckAndHanldeTouch(engine::Vector3 screenPosition, float deltaTime) {
    engine::Camera* camera = mainCamera.Get();
    if (camera == nullptr) {
        camera = engine::Camera::Main();
        mainCamera = camera;
        if (camera == nullptr) {
            return false;
        }
    }
    engine::Vector3 world = camera->ScreenToWorldPoint(screenPosition);
    engine::Vector2 p{world.x, world.y};
    // The ray points from the field's centre out through the touch; at the centre itself there
    // is no direction, and so no sucker.
    if (p.Normalized().SqrMagnitude() == 0.0f) {
        return false;
    }
    // The touch point serves as both origin and direction, which is why the ray runs outward from
    // the centre. A touch at (3, 0) casts along +x from x = 3.
    int n =
        engine::Physics2D::Raycast(p, p, TOUCH_RAY_LENGTH, engine::DEFAULT_RAYCAST_LAYERS, results);
    for (int i = 0; i < n; ++i) {
        engine::GameObject* hit = results[static_cast<size_t>(i)].Object();
        if (hit == nullptr) {
            continue;
        }
        if (auto* sucker = hit->GetComponent<SuckerScript>()) {
            sucker->Activate(deltaTime, colorBlocks);
            // Leaving at once also means the shared results buffer is not read again after
            // Activate has run.
            return true;
        }
    }
    return false;
}

// ---- match pass ----

void GameControlScript::CheckForMatches() {
    // Skips the pass only if the last full one found no starting block and the flags epoch, block
    // count and storage address are all unchanged.
    if (quietPass.valid && quietPass.epoch == CubeScript::MatchFlagsEpoch() &&
        quietPass.blocks == colorBlocks.size() && quietPass.data == colorBlocks.data()) {
        return;
    }
    const std::vector<CubeScript*>& scripts = BlockScripts();
    bool anyStart = false;
    for (size_t i = 0; i < scripts.size(); ++i) {
        CubeScript* cube = scripts[i];
        if (cube == nullptr || !cube->IsValidForMatch() || !cube->CheckStartChain()) {
            continue;
        }
        anyStart = true;
        engine::GameObject* originator = colorBlocks[i];
        // Only a block at rest trips the height: a block still falling onto a stack counts as
        // supported once it is within the support probe's reach, and would otherwise end the
        // level while the 13th block of a full column drops onto the 12th.
        if (cube->IsStopped() && originator->Position().y > LOSE_HEIGHT) {
            MyEventSystem::TriggerLoseHeight();
        }
        // The starting block has to be in the set already: GetNeighbors does not add it, and a
        // neighbour's probe would otherwise join it and walk it a second time.
        std::vector<engine::GameObject*> cubeSet{originator};
        GetNeighbors(originator, cube->ColorType(), cubeSet);
        if (cubeSet.size() < MIN_GROUP) {
            cube->SetCanStartMatchChain(false);
            continue;
        }
        // These tests are cumulative: a group of five unlocks both the match-4 and the match-5
        // achievement.
        if (cubeSet.size() >= 4) {
            PlayGamesConfiguration::UnlockAchievement(PlayGamesConfiguration::ACH_MATCH_4);
        }
        if (cubeSet.size() >= 5) {
            PlayGamesConfiguration::UnlockAchievement(PlayGamesConfiguration::ACH_MATCH_5);
        }
        if (cubeSet.size() >= 6) {
            PlayGamesConfiguration::UnlockAchievement(PlayGamesConfiguration::ACH_MATCH_6);
        }
        AwardPointsForCubes(cubeSet, originator);
        for (engine::GameObject* member : cubeSet) {
            if (CubeScript* m = CubeOf(member)) {
                m->SetUsedAndCountCleared();
            }
        }
        std::vector<engine::GameObject*> adjacent;
        // FindAdjacentToMatch does not leave out the group's own blocks, so they are filtered
        // below. Its list holds no duplicates, so a neighbour touching two members is told once.
        FindAdjacentToMatch(cubeSet, adjacent);
        for (engine::GameObject* neighbour : adjacent) {
            if (!Contains(cubeSet, neighbour)) {
                if (CubeScript* n = CubeOf(neighbour)) {
                    n->MatchedNextTo();
                }
            }
        }
        PlaySound(matchSound);
        return;  // one group per frame
    }
    // A pass that found a starting block but no full group is not quiet, so the next frame runs in
    // full again. With one lone starter, the first pass clears its flag and only a later pass that
    // finds no starter becomes valid.
    quietPass = {CubeScript::MatchFlagsEpoch(), colorBlocks.size(), colorBlocks.data(), !anyStart};
}

// Each block is pushed only when it newly joins cubeSet, so the walk ends and the stack never
// holds more entries than the group has blocks. Every entry keeps its own hits, because its
// remaining ones are read after the walk returns from a neighbour.
void GameControlScript::GetNeighbors(engine::GameObject* obj, CubeColor color,
                                     std::vector<engine::GameObject*>& cubeSet) {
    // Depth first, in the order of the probes, with the pending probes kept on a stack of our
    // own: a group of thousands of blocks walks in bounded memory, never on the call stack.
    struct Probe {
        engine::GameObject* block;
        CubeColor color;
        engine::Vector2 centre;
        size_t direction = 0;
        int count = 0;
        int next = 0;
        std::array<engine::RaycastHit2D, 20> hits;
    };
    std::vector<Probe> stack;
    auto push = [&](engine::GameObject* block, CubeColor c) {
        Probe& p = stack.emplace_back();
        p.block = block;
        p.color = c;
        p.centre = block->Position().XY();
        p.count = engine::Physics2D::Raycast(p.centre, PROBE_DIRECTIONS[0], HIT_DISTANCE_CHECK,
                                             PROBE_MASK, p.hits);
    };
    push(obj, color);
    while (!stack.empty()) {
        Probe& p = stack.back();
        if (p.next >= p.count) {
            // The hits of this direction are used up. After the fourth direction the block is
            // finished, and the walk goes back to the one that led to it.
            if (++p.direction >= std::size(PROBE_DIRECTIONS)) {
                stack.pop_back();
                continue;
            }
            p.next = 0;
            p.count = engine::Physics2D::Raycast(p.centre, PROBE_DIRECTIONS[p.direction],
                                                 HIT_DISTANCE_CHECK, PROBE_MASK, p.hits);
            continue;
        }
        const engine::RaycastHit2D& hit = p.hits[static_cast<size_t>(p.next++)];
        if (engine::GameObject* joined = GetHitObjectIfMatch(hit, p.color, cubeSet, p.block)) {
            // `p` may move when the stack grows: read what is needed first.
            const CubeColor own = CubeOf(joined)->ColorType();
            push(joined, own);
        }
    }
}

engine::GameObject* GameControlScript::GetHitObjectIfMatch(
    const engine::RaycastHit2D& hit, CubeColor color, std::vector<engine::GameObject*>& cubeSet,
    engine::GameObject* source) {
    engine::Rigidbody2D* rb = hit.Rigidbody();
    // The ray starts at the block's own centre, so the block itself can be among its hits and is
    // passed over here.
    if (rb == nullptr || rb->Owner() == source) {
        return nullptr;
    }
    engine::GameObject* object = rb->Owner();
    CubeScript* cube = CubeOf(object);
    if (cube == nullptr || !cube->IsValidForMatch()) {
        return nullptr;
    }
    if (color == CubeColor::GREY || color == CubeColor::BLACK) {
        return nullptr;  // grey and black blocks never grow a group
    }
    const CubeColor own = cube->ColorType();
    // The colour compared is that of the block probed from, not of the group's first block. White
    // therefore links colours: red next to white next to blue gives a group of three, though red
    // and blue side by side would not join.
    bool joins = own == CubeColor::WHITE || own == color || color == CubeColor::WHITE;
    if (joins && !Contains(cubeSet, object)) {
        cubeSet.push_back(object);
        return object;
    }
    return nullptr;
}

// Each cast overwrites the shared results buffer, so its hits are consumed before the next
// direction. GetNeighbors cannot share it, since its casts are interleaved.
void GameControlScript::FindAdjacentToMatch(const std::vector<engine::GameObject*>& match,
                                            std::vector<engine::GameObject*>& adjacent) {
    for (engine::GameObject* block : match) {
        const engine::Vector2 centre = block->Position().XY();
        for (engine::Vector2 direction : PROBE_DIRECTIONS) {
            int n = engine::Physics2D::Raycast(centre, direction, HIT_DISTANCE_CHECK, PROBE_MASK,
                                               results);
            for (int i = 0; i < n; ++i) {
                GetHit(results[static_cast<size_t>(i)], adjacent);
            }
        }
    }
}

void GameControlScript::GetHit(const engine::RaycastHit2D& hit,
                               std::vector<engine::GameObject*>& cubeSet) {
    engine::Rigidbody2D* rb = hit.Rigidbody();
    if (rb == nullptr) {
        return;
    }
    engine::GameObject* object = rb->Owner();
    CubeScript* cube = CubeOf(object);
    if (cube != nullptr && cube->IsValidForMatch() && !Contains(cubeSet, object)) {
        cubeSet.push_back(object);
    }
}

// Squares the sum of the group's values, so larger groups pay off disproportionately: three blocks
// worth 10 give 30 and score 900, four give 40 and score 1600. Without a current level the sum is
// 0, and neither score nor popup follows.
int GameControlScript::AwardPointsForCubes(const std::vector<engine::GameObject*>& cubes,
                                           engine::GameObject* originator) {
    // Summed wide: a level file may name huge point values.
    int64_t sum = 0;
    for (engine::GameObject* object : cubes) {
        if (CubeScript* cube = CubeOf(object)) {
            sum += Globals::currentLevel
                       ? Globals::currentLevel->GetPointsForColor(cube->ColorType())
                       : 0;
        }
    }
    auto fsum = static_cast<float>(sum);
    float square = fsum * fsum;
    // The square is taken in single precision and truncated, as the scores have always been; it
    // is capped where an int ends instead of overflowing.
    int points =
        square >= 2147483647.0f ? std::numeric_limits<int>::max() : static_cast<int>(square);
    if (points > 0) {
        AddPlayerScore(points);
        CubeScript* origin = CubeOf(originator);
        engine::Color color =
            origin != nullptr ? Constants::ColorOf(origin->ColorType()) : engine::Color::White();
        PointPopupController::CreateFloatingText(
            std::to_string(points), color,
            originator != nullptr ? originator->Position() : engine::Vector3{});
    }
    return points;
}

// Adds in 64 bits and clamps to the int range, so the total stops at the limit instead of
// wrapping. Listeners get the added points first, as passed in even if the total was clamped, and
// then the new total.
void GameControlScript::AddPlayerScore(int points) {
    int64_t total = static_cast<int64_t>(playerScore) + points;
    playerScore = static_cast<int>(std::clamp<int64_t>(total, std::numeric_limits<int>::min(),
                                                       std::numeric_limits<int>::max()));
    MyEventSystem::TriggerIncrementalPoints(points);
    MyEventSystem::TriggerScore(playerScore);
}

// True for an empty registry, and also while the only blocks left have never landed, so a block
// still on its first fall does not count. Being const, it looks up each script through CubeOf, as
// BlockScripts may rebuild the side list.
bool GameControlScript::CheckLandedBlocksIsEmpty() const {
    for (engine::GameObject* object : colorBlocks) {
        CubeScript* cube = CubeOf(object);
        if (cube != nullptr && cube->HasEverLanded() && cube->IsActive()) {
            return false;
        }
    }
    return true;
}

}  // namespace pigmora
