/*
 * Sets up everything a level scene is made of and lets scripts and logs look into it.
 * BuildLevelScene registers the object templates, then creates the camera, bucket, canvas and
 * controller and hands the controller its references. Two script actions, registered at program
 * start, find that controller by name while a level runs: one presses a sucker through a scripted
 * touch, the other writes the field's state to a file. The same block and sucker descriptions
 * serve that file and the event log, so a change to their keys shows in both.
 */
#include "game/gameplay/PlayField.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/io/Files.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Script.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Time.h"
#include "engine/ui/UILayout.h"
#include "game/core/MyEventSystem.h"
#include "game/gameplay/CubeRenderer.h"
#include "game/gameplay/CubeScript.h"
#include "game/gameplay/FieldAnimator.h"
#include "game/gameplay/FieldLooks.h"
#include "game/gameplay/GameControlScript.h"
#include "game/gameplay/ParticleEmitter.h"
#include "game/gameplay/PointPopupController.h"
#include "game/gameplay/SoundSource.h"
#include "game/gameplay/SuckerRenderer.h"
#include "game/gameplay/SuckerScript.h"
#include "game/gameplay/SuckerState.h"
#include "game/levels/LevelJson.h"
#include "game/levels/WinLoseChecker.h"
#include "game/levels/WinLoseConditions.h"

namespace pigmora {
namespace {

double Round4(double v) {
    return std::round(v * 1e4) / 1e4;
}

// A colour without an enum name is written as its number, so the output still tells such colours
// apart.
std::string ColorName(CubeColor c) {
    std::string_view name = ColorEnumName(c);
    return name.empty() ? std::to_string(static_cast<int32_t>(c)) : std::string(name);
}

// The index is the sucker's place in its controller's list, the same number the "sucker" action
// takes. It is -1 when the sucker has no controller or isn't in the list.
int SuckerIndex(const SuckerScript& sucker) {
    GameControlScript* c = sucker.myControler.Get();
    if (c == nullptr) {
        return -1;
    }
    const auto& list = c->Suckers();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == &sucker) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The ordered JSON type keeps the keys in the order written here, which is the order they have in
// the "field" file.
nlohmann::ordered_json DescribeBlock(const engine::GameObject& object, const CubeScript& cube) {
    engine::Vector3 p = object.Position();
    return {{"color", ColorName(cube.ColorType())},
            {"x", Round4(p.x)},
            {"y", Round4(p.y)},
            {"powered", cube.IsPowered()},
            {"state", cube.StateName()},
            {"required", cube.NeededForWin()}};
}

nlohmann::ordered_json DescribeSucker(const engine::GameObject& object, const SuckerScript& s) {
    engine::Vector3 p = object.Position();
    nlohmann::ordered_json held = nullptr;
    // heldColor stays null unless the sucker is in the holding state, that state reports a block
    // and the cube's handle still resolves; a sucker in another state fails the cast and skips the
    // rest.
    if (const auto* holding = dynamic_cast<const HoldingBlockSuckerState*>(s.State())) {
        if (CubeScript* cube = holding->cubeScript.Get(); cube != nullptr && holding->HasBlock()) {
            held = ColorName(cube->ColorType());
        }
    }
    return {{"index", SuckerIndex(s)},
            {"x", Round4(p.x)},
            {"y", Round4(p.y)},
            {"state", s.StateName()},
            {"heldColor", held}};
}

// Checks only the form of the arguments: a whole number from 0 up and, if given, a hold time that
// isn't negative. Whether such a sucker exists depends on the running level, so the action itself
// checks that.
engine::Status CheckSuckerArgs(const engine::ScriptArgs& a) {
    long long index = 0;
    if (!engine::ParseInt(a[0], index) || index < 0) {
        return engine::MakeError("'" + a[0] + "' is not a sucker index (0, 1, ...)");
    }
    double hold = 0;
    if (a.size() > 1 && (!engine::ParseFloat(a[1], hold) || hold < 0)) {
        return engine::MakeError("'" + a[1] + "' is not a hold time in seconds");
    }
    return {};
}

}  // namespace

// Both actions look the controller up each time they run, so they can be registered before a level
// exists. The "sucker" action shares ownership of the input source and so keeps it alive as long
// as the action is registered.
void PlayField::RegisterScriptActions(std::shared_ptr<engine::ScriptedInput> input) {
    using engine::ScriptAction;
    engine::ScriptActions::Register(
        "sucker",
        ScriptAction{
            1, 2, "sucker I [HOLD_SECONDS]", CheckSuckerArgs,
            [input](const engine::ScriptArgs& a) -> engine::Status {
                GameControlScript* controller = PlayField::FindController();
                if (controller == nullptr) {
                    return engine::MakeError("sucker: no level is running");
                }
                long long index = 0;
                // The result is ignored because CheckSuckerArgs accepts only text that parses to 0
                // or more; the cast to size_t below relies on that too.
                engine::ParseInt(a[0], index);
                const auto& suckers = controller->Suckers();
                if (static_cast<size_t>(index) >= suckers.size()) {
                    return engine::MakeError("sucker: there is no sucker " + a[0] +
                                             "; the layout has " + std::to_string(suckers.size()));
                }
                engine::Camera* camera = engine::Camera::Main();
                if (camera == nullptr) {
                    return engine::MakeError("sucker: the level has no camera");
                }
                double hold = 0;
                if (a.size() > 1) {
                    engine::ParseFloat(a[1], hold);
                }
                // The press goes in as a touch at the sucker's centre on the screen, not as a call
                // on the sucker, so it takes the input path.
                engine::Vector3 screen = camera->WorldToScreenPoint(
                    suckers[static_cast<size_t>(index)]->Owner()->Position());
                // The source joins the running engine the first time it is needed.
                auto& sources = engine::Engine::Get().inputSources;
                // The search by pointer keeps repeated "sucker" actions from adding the same
                // source twice, while an engine whose list lacks it gets it added.
                if (std::find(sources.begin(), sources.end(), input) == sources.end()) {
                    engine::Input::AddSource(input);
                }
                // The start time is on the unscaled clock, which runs on while the time scale is
                // 0. Without a second argument the hold is 0 seconds.
                input->AddTouch(engine::Time::UnscaledTimeDouble(), {screen.x, screen.y}, hold);
                return {};
            }});
    // There is no argument check for the file name; a path that can't be written shows up as the
    // action's error when the write fails.
    engine::ScriptActions::Register(
        "field", ScriptAction{1, 1, "field FILE", nullptr,
                              [](const engine::ScriptArgs& a) -> engine::Status {
                                  GameControlScript* controller = PlayField::FindController();
                                  if (controller == nullptr) {
                                      return engine::MakeError("field: no level is running");
                                  }
                                  std::string text = PlayField::Describe(*controller).dump(2);
                                  text += '\n';
                                  if (auto st = engine::WriteFileAtomic(a[0], text); !st) {
                                      return engine::MakeError("field: " + st.GetError().message);
                                  }
                                  return {};
                              }});
}

namespace {
// Registered when the program starts, so that --help lists them with the other actions.
const bool SCRIPT_ACTIONS_REGISTERED =
    (PlayField::RegisterScriptActions(std::make_shared<engine::ScriptedInput>()), true);
}  // namespace

void PlayField::RegisterTemplates() {
    engine::Templates::Register(CUBE_TEMPLATE, [](engine::GameObject& root) {
        root.SetLayer(0);
        // The block first: the registry looks it up on every probe.
        root.AddComponent<CubeScript>();
        auto& body = root.AddComponent<engine::Rigidbody2D>();
        // Blocks may slide and fall but don't turn, so their boxes stay upright and stack flat.
        body.SetFixedRotation(true);
        body.SetMass(BLOCK_MASS);
        auto& box =
            root.AddComponent<engine::BoxCollider2D>(engine::Vector2{BLOCK_WIDTH, BLOCK_HEIGHT});
        box.SetFriction(BLOCK_FRICTION);
        // No bounce, so a landing block comes to rest instead of hopping on the stack.
        box.SetBounciness(0.0f);
        // The looks sit on a child object of their own, apart from the body and collider. The
        // child's parts are built before CubeRenderer is added, so they exist by the time that
        // component first runs.
        engine::GameObject* looks = engine::GameObject::Create("Renderer", &root);
        CubeRenderer::BuildChildren(*looks);
        looks->AddComponent<CubeRenderer>();
    });
    engine::Templates::Register(SUCKER_TEMPLATE, [](engine::GameObject& root) {
        root.SetLayer(SUCKER_LAYER);
        root.AddComponent<SuckerScript>();
        root.AddComponent<SoundSource>();
        root.AddComponent<ParticleEmitter>();
        auto& box = root.AddComponent<engine::BoxCollider2D>(engine::Vector2{1.0f, 1.5f});
        box.SetTrigger(true);  // touched, never collided with
        engine::GameObject* looks = engine::GameObject::Create("Renderer", &root);
        SuckerRenderer::BuildChildren(*looks);
        looks->AddComponent<SuckerRenderer>();
        // Comes last, when the sound source, emitter, collider and looks are all in place to be
        // dressed.
        FieldLooks::DressSucker(root);
    });
    engine::Templates::Register(FLOOR_TEMPLATE, [](engine::GameObject& root) {
        root.SetLayer(FLOOR_LAYER);
        // Its top at y -6.5 when placed at -6.75: row 0 of the starting grid rests at y -6.
        root.AddComponent<engine::BoxCollider2D>(engine::Vector2{10.0f, 0.5f})
            .SetFriction(BLOCK_FRICTION);
        FieldLooks::DressFloor(root);
    });
    engine::Templates::Register(WALL_TEMPLATE, [](engine::GameObject& root) {
        root.SetLayer(0);
        // Inner faces at x -4.25 and 4.75 when placed at -4.5 and 5: nine columns between.
        root.AddComponent<engine::BoxCollider2D>(engine::Vector2{0.5f, 30.0f})
            .SetFriction(BLOCK_FRICTION);
        FieldLooks::DressWall(root);
    });
    engine::Templates::Register(POPUP_TEXT_TEMPLATE, &PointPopupController::BuildTextTemplate);
}

// The order matters: templates are registered before the controller looks them up by name, and the
// canvas and bucket exist before the controller is given pointers to them.
void PlayField::BuildLevelScene(engine::Scene&) {
    RegisterTemplates();
    InstallEventLogDescriptions();

    engine::GameObject* cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->SetPosition({CAMERA_X, CAMERA_Y, -10.0f});
    cameraObject->AddComponent<engine::Camera>().orthographicSize = CAMERA_SIZE;

    engine::GameObject* bucket = engine::GameObject::Create("Bucket");
    bucket->SetPosition({0.3f, 0.175f, 0.0f});
    bucket->AddComponent<FieldAnimator>();
    FieldLooks::BuildBackdrop();

    engine::GameObject* canvas = engine::GameObject::Create("LevelCanvas");
    // The mask first: later siblings draw over it, so the text and the indicator stay bright.
    engine::GameObject* mask = engine::GameObject::Create("TutorialMask", canvas);
    engine::GameObject* text = engine::GameObject::Create("TutorialText", canvas);
    engine::GameObject* indicator = engine::GameObject::Create("InteractionIndicator", canvas);
    FieldLooks::DressLevelCanvas(*canvas, *text, *mask, *indicator);
    // All three start hidden. The controller gets direct pointers to them below, so it can show
    // them without a search by name.
    for (engine::GameObject* o : {text, mask, indicator}) {
        o->SetActive(false);
    }

    // FindController searches for this exact name; if it changes here alone, both script actions
    // report that no level is running.
    engine::GameObject* controllerObject = engine::GameObject::Create("GameController");
    // The sound source and emitter go on before GameControlScript, so they are already on the
    // object when that script is added.
    controllerObject->AddComponent<SoundSource>();
    controllerObject->AddComponent<ParticleEmitter>();
    auto& controller = controllerObject->AddComponent<GameControlScript>();
    FieldLooks::DressController(*controllerObject);
    // These names have to match the ones used in RegisterTemplates, which has run by now.
    controller.suckerTemplate = engine::Templates::Find(SUCKER_TEMPLATE);
    controller.floorTemplate = engine::Templates::Find(FLOOR_TEMPLATE);
    controller.wallTemplate = engine::Templates::Find(WALL_TEMPLATE);
    controller.cubeTemplate = engine::Templates::Find(CUBE_TEMPLATE);
    controller.popupTextTemplate = engine::Templates::Find(POPUP_TEXT_TEMPLATE);
    // Assigned after the component was added and dressed, so code that runs inside AddComponent or
    // DressController can't count on these references.
    controller.levelCanvas = canvas;
    controller.bucket = bucket;
    controller.tutorialTextObj = text;
    controller.tutorialMaskObj = mask;
    controller.interactionIndicator = indicator;
    FieldLooks::DressChecker(controllerObject->AddComponent<WinLoseChecker>());
    // The level's UI: held at time scale 0 until it hears "LevelStart".
    engine::ui::UILayout::BuildScene("Level", FieldLooks::FALLBACK_LEVEL_LAYOUT);
}

// Returns null without an engine, without the object or without its script, so callers need a
// single null check. The engine is tested first because the search by name is only tried when one
// exists.
GameControlScript* PlayField::FindController() {
    if (!engine::Engine::Exists()) {
        return nullptr;
    }
    engine::GameObject* object = engine::GameObject::Find("GameController");
    return object != nullptr ? object->GetComponent<GameControlScript>() : nullptr;
}

void PlayField::InstallEventLogDescriptions() {
    // The object has to be non-null, as it is used at once. Blocks are tried first, then suckers;
    // what is neither gets just its name and position. The function captures nothing, so it
    // doesn't depend on the scene that installed it.
    MyEventSystem::SetObjectDescriber([](const engine::GameObject* object) -> nlohmann::json {
        if (const auto* cube = object->GetComponent<CubeScript>()) {
            // Goes through text to turn ordered JSON into the plain type the log takes. Plain JSON
            // sorts its keys, so a block reads color, powered, required, state, x, y there, unlike
            // in the "field" file.
            return nlohmann::json::parse(DescribeBlock(*object, *cube).dump());
        }
        if (const auto* sucker = object->GetComponent<SuckerScript>()) {
            return nlohmann::json::parse(DescribeSucker(*object, *sucker).dump());
        }
        engine::Vector3 p = object->Position();
        return {{"object", object->Name()}, {"x", Round4(p.x)}, {"y", Round4(p.y)}};
    });
    MyEventSystem::SetStateDescriber([](const WinLoseConditions& state) -> nlohmann::json {
        return nlohmann::json::parse(LevelJson::ToJson(state).dump());
    });
}

// Takes a snapshot of the current frame. "time" follows the game clock and "realtime" the unscaled
// one, so the two drift apart whenever the time scale isn't 1.
nlohmann::ordered_json PlayField::Describe(GameControlScript& controller) {
    nlohmann::ordered_json out;
    out["frame"] = engine::Time::FrameCount();
    out["time"] = Round4(engine::Time::GameTimeDouble());
    out["realtime"] = Round4(engine::Time::UnscaledTimeDouble());
    out["timeScale"] = engine::Time::TimeScale();
    out["score"] = controller.playerScore;
    out["spawnFrequency"] = Round4(controller.spawnFrequency);
    out["sinceSpawn"] = Round4(controller.sinceSpawn);
    // Starts as an array on purpose: an empty field is then written as [], where a default JSON
    // value would come out as null.
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    for (engine::GameObject* object : controller.Blocks()) {
        // Objects without a cube are left out, so this list can be shorter than the controller's.
        if (const CubeScript* cube = GameControlScript::CubeOf(object)) {
            blocks.push_back(DescribeBlock(*object, *cube));
        }
    }
    out["blocks"] = blocks;
    nlohmann::ordered_json suckers = nlohmann::ordered_json::array();
    engine::Camera* camera = engine::Camera::Main();
    for (SuckerScript* s : controller.Suckers()) {
        nlohmann::ordered_json sucker = DescribeSucker(*s->Owner(), *s);
        // Where a touch presses it: its centre in logical screen pixels.
        const engine::Vector3 p = s->Owner()->Position();
        // With no main camera the world position is used instead, and sx and sy then equal x and
        // y.
        const engine::Vector3 screen = camera != nullptr ? camera->WorldToScreenPoint(p) : p;
        sucker["sx"] = Round4(screen.x);
        sucker["sy"] = Round4(screen.y);
        suckers.push_back(std::move(sucker));
    }
    out["suckers"] = suckers;
    return out;
}

}  // namespace pigmora
