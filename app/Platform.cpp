// The platform backends of a run. Windowed: an SDL window that presents every frame, SDL_mixer
// audio, mouse/touch/keyboard input from the window. Headless: no window and no audio device;
// frames are drawn only when a screenshot asks for one, into the offscreen surface, which
// gives the same picture the window would show.
//
// Until the game draws anything of its own, a placeholder screen (background, the field with
// its walls, floor, frame, suckers and a few blocks, particles, and a line of text) shows that
// the art, sound and drawing chain works end to end; it steps aside as soon as another
// renderer or canvas appears.

#include "app/Platform.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "engine/assets/AssetBundle.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioSource.h"
#include "engine/io/Log.h"
#include "engine/render/Animator.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderModule.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/UI.h"
#include "engine/render/Window.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Script.h"

namespace pigmora {
namespace {

using Clock = std::chrono::steady_clock;

// One instance serves the three platform functions below. It owns the window, while the renderer
// is only given a plain pointer to it, so ShutdownPlatform has to detach the renderer before it
// destroys the window.
struct PlatformState {
    std::unique_ptr<engine::Window> window;
    // When the previous frame began. InstallPlatform sets it once setup is done, and
    // BeginPlatformFrame moves it on in every run that is not headless.
    Clock::time_point last = Clock::now();
    bool pacing = false;  // windowed: sleep to the frame time (vsync may not pace us)
};
PlatformState& State() {
    static PlatformState state;
    return state;
}

// A bundle that can't be loaded is logged once here and comes back as null. Build goes on with it:
// SpriteOf accepts a null bundle and the music is skipped, so missing art doesn't end the run.
std::shared_ptr<engine::AssetBundle> OpenBundle(const std::string& name) {
    auto b = engine::AssetBundle::LoadFromFile(engine::BundleFolder::Path() + "/" + name);
    if (!b) {
        engine::Debug::LogError(b.GetError().message);
        return nullptr;
    }
    return b.Value();
}

// A null bundle gives a null sprite without a message, because OpenBundle has already logged the
// reason. A name missing from a loaded bundle is logged here, once for each sprite asked for.
std::shared_ptr<const engine::Sprite> SpriteOf(engine::AssetBundle* bundle, std::string_view name) {
    if (bundle == nullptr) {
        return nullptr;
    }
    auto s = bundle->LoadSprite(name);
    if (!s) {
        engine::Debug::LogError(s.GetError().message);
        return nullptr;
    }
    return s.Value();
}

// The placeholder screen (see the top of the file).
class PlaceholderScreen : public engine::Component {
  public:
    void Start() override { Build(); }

    // Compares the engine's totals with what this screen added itself. One renderer or canvas more
    // than that, or any main camera, means something else is drawing. Everything here is a child
    // of Owner(), so switching that one object off hides the whole screen, and nothing in this
    // class switches it on again.
    void LateUpdate() override {
        auto& m = engine::RenderModule::Get();
        if (m.RendererCount() > ownRenderers_ || m.CanvasCount() > ownCanvases_ ||
            engine::Camera::Main() != nullptr) {
            Owner()->SetActive(false);  // the game draws now
        }
    }

  private:
    // Makes a child object with one sprite and counts its renderer. A renderer added without
    // raising ownRenderers_ would look like the game's own to LateUpdate, and the screen would
    // switch itself off.
    engine::GameObject* Sprite(const char* name, engine::AssetBundle* bundle,
                               std::string_view sprite, engine::Vector3 at,
                               engine::Vector3 scale = {1, 1, 1}, int layer = 0, int order = 0) {
        engine::GameObject* o = engine::GameObject::Create(name, Owner());
        o->SetLocalPosition(at);
        o->SetLocalScale(scale);
        auto& r = o->AddComponent<engine::SpriteRenderer>();
        r.sprite = SpriteOf(bundle, sprite);
        r.sortingLayer = layer;
        r.sortingOrder = order;
        ++ownRenderers_;
        return o;
    }

    // Runs once, from Start. The bundles are opened first because every sprite below is looked up
    // in them, and each renderer and canvas is counted as it is added, so the totals are complete
    // by the first comparison in LateUpdate.
    void Build() {
        cube_ = OpenBundle("cube");
        ui_ = OpenBundle("ui");
        music_ = OpenBundle("music");
        engine::AssetBundle* cube = cube_.get();

        // One unit is 100 logical pixels: a 9-column field with half-unit walls fits the width.
        engine::GameObject* cam = engine::GameObject::Create("Camera", Owner());
        auto& camera = cam->AddComponent<engine::Camera>();
        // As half the height of the view, 9.6 gives 19.2 units, or 1920 logical pixels. That
        // agrees with the canvas positions below, where (540, 960) is the middle of a 1080 by 1920
        // screen.
        camera.orthographicSize = 9.6f;
        camera.backgroundColor = engine::Color::FromBytes(12, 20, 44);
        // Not the main camera: the game's code never converts its touches through this one.
        camera.isMain = false;
        engine::RenderModule::Get().SetFallbackCamera(&camera);

        Sprite("Background", cube, "Background_game", {0, 0, 0}, {1.0f, 1.0f, 1},
               engine::SortingLayers::BACKGROUND);
        // Fifteen pieces a side, centred at y = -7 to 7. A wall centred at 4.75 and scaled to half
        // a unit spans 4.5 to 5, so its inner side meets the edge of the outermost column, whose
        // centre is at 4.
        for (int i = 0; i < 15; ++i) {
            float y = -7.0f + i;
            Sprite("WallLeft", cube, "Wall", {-4.75f, y, 0}, {0.5f, 1, 1});
            Sprite("WallRight", cube, "Wall", {4.75f, y, 0}, {0.5f, 1, 1});
        }
        // Ten tiles centred at x = -4.5 to 4.5 reach from -5 to 5, which is the field's nine units
        // plus both half-unit walls.
        for (int i = 0; i < 10; ++i) {
            Sprite("Floor", cube, "Floor", {-4.5f + i, -7.0f, 0});
        }

        struct B {
            const char* sprite;
            float x, y;
            engine::Color tint;
        };
        const engine::Color white = engine::Color::White();
        // Positions are cell centres: x from -4 to 4 gives the nine columns, and y = -6 is the
        // bottom row, one unit above the floor tiles. The last entry hangs at y = 2.5, between two
        // rows, as the falling block. Its column is filled only at -6, so the landing marker
        // further down is placed at (0, -5).
        const B blocks[] = {
            {"Blue_block", -4, -6, white},
            {"Blue_block", -3, -6, white},
            {"Red_block", -2, -6, white},
            {"Yellow_block", -1, -6, white},
            {"Green_block", 0, -6, white},
            {"Green_block", 1, -6, white},
            {"Purple_block", 2, -6, white},
            {"Orange_block", 3, -6, white},
            {"Orange_block", 4, -6, white},
            {"Red_block", -3, -5, white},
            {"White_block", -2, -5, white},
            {"Yellow_block", -1, -5, white},
            {"White_block", 1, -5, {0.4f, 0.4f, 0.4f, 1}},  // grey: the white block, tinted
            {"Black_block", 2, -5, white},
            {"Purple_block", 3, -5, white},
            {"Orange_block", 2, -4, white},
            {"Green_block", 0, 2.5f, white},
        };
        // Sprite() has just added the renderer, so GetComponent finds one and its result is used
        // without a null check.
        for (const B& b : blocks) {
            Sprite("Block", cube, b.sprite, {b.x, b.y, 0})
                ->GetComponent<engine::SpriteRenderer>()
                ->color = b.tint;
        }
        // A required block and a powered one with its halo and sparkle.
        Sprite("Required", cube, "RequiredBlock_alpha", {-2, -5, 0}, {1, 1, 1}, 0, 1);
        // Four things share the cell at (-2, -4), and only their sorting order keeps them apart:
        // halo at -1, block at 0, mark at 1 and sparkle at 2.
        engine::GameObject* powered = Sprite("Powered", cube, "Blue_block", {-2, -4, 0});
        engine::GameObject* halo =
            Sprite("Halo", cube, "Halo", {-2, -4, 0}, {2.6f, 2.6f, 1}, 0, -1);
        auto* haloRenderer = halo->GetComponent<engine::SpriteRenderer>();
        haloRenderer->color = engine::Color{0.3f, 0.5f, 1.0f, 0.8f};
        haloRenderer->additive = true;
        Sprite("PowerMark", cube, "vertical_alpha", {-2, -4, 0}, {1, 1, 1}, 0, 1);
        auto& sparkle = powered->AddComponent<engine::ParticleSystem>();
        sparkle.sortingOrder = 2;
        sparkle.emission.enabled = true;
        sparkle.emission.rateOverTime = 30;
        sparkle.shape.shape = engine::EmitterShape::CIRCLE;
        sparkle.shape.radius = 0.6f;
        sparkle.main.startSpeed = 1.2f;
        sparkle.main.startLifetime = 0.8f;
        sparkle.main.startSize = 0.3f;
        sparkle.main.startColor = engine::Color{0.5f, 0.7f, 1.0f, 1.0f};
        sparkle.sizeOverLifetime = {1.0f, 0.3f};
        sparkle.additive = true;
        sparkle.sprite = SpriteOf(cube, "Spark");
        // The particle system counts as a renderer too, but it was not made through Sprite(), so
        // it has to be added to the count by hand.
        ++ownRenderers_;
        // A falling block's landing spot.
        Sprite("Landing", cube, "LandingMarker", {0, -5, 0})
            ->GetComponent<engine::SpriteRenderer>()
            ->color = engine::Color{1, 1, 1, 0.5f};

        // Suckers on the walls; the right-hand ones are the left-hand art mirrored.
        const char* held[] = {"Vacuum_left", "Vacuum_full_red_left", "Vacuum_full_yellow_left"};
        // The left suckers sit at y = -2.5, 1 and 4.5, and the right ones 1.5 higher at -1, 2.5
        // and 6. Index 2 - i gives the right side the same three pictures in reverse order, and
        // the negative x scale mirrors them.
        for (int i = 0; i < 3; ++i) {
            float y = -2.5f + 3.5f * i;
            Sprite("SuckerLeft", cube, held[i], {-4.0f, y, 0}, {0.9f, 0.9f, 1}, 0, 3);
            Sprite("SuckerRight", cube, held[2 - i], {4.0f, y + 1.5f, 0}, {-0.9f, 0.9f, 1}, 0, 3);
        }

        // The frame around the field and the texts, in screen pixels.
        engine::GameObject* frameCanvas = engine::GameObject::Create("FrameCanvas", Owner());
        // The frame has a canvas of its own because the sorting layer is set per canvas; the texts
        // go on a second one that keeps the default layer.
        frameCanvas->AddComponent<engine::UICanvas>().sortingLayer =
            engine::SortingLayers::FOREGROUND;
        ++ownCanvases_;
        engine::GameObject* frame = engine::GameObject::Create("Frame", frameCanvas);
        frame->SetLocalPosition({540, 960, 0});
        auto& frameImage = frame->AddComponent<engine::UIImage>();
        frameImage.sprite = SpriteOf(cube, "BucketFrame");
        frameImage.type = engine::ImageType::SLICED;
        frameImage.borderScale = 0.6f;
        frameImage.size = {1040, 1530};

        engine::GameObject* canvas = engine::GameObject::Create("Canvas", Owner());
        canvas->AddComponent<engine::UICanvas>();
        ++ownCanvases_;
        engine::GameObject* title = engine::GameObject::Create("Title", canvas);
        title->SetLocalPosition({540, 1790, 0});
        auto& titleText = title->AddComponent<engine::UIText>();
        titleText.text = "Pigmora";
        titleText.style.font = "DejaVuSans-Bold";
        titleText.style.size = 130;
        titleText.size = {1000, 170};
        titleText.color = engine::Color::FromBytes(255, 214, 64);
        titleText.shadowColor = engine::Color{0, 0, 0, 0.6f};
        titleText.shadowOffset = {5, -6};
        auto& anim = title->AddComponent<engine::Animator>();
        // Both tweens belong to one trigger: the scale grows from 0.6 to 1 and overshoots a little
        // on the way (OUT_BACK), while alpha rises evenly from 0 to 1. Alpha is a single number,
        // so only the first part of its vectors is used. The trigger has to be added before
        // SetTrigger names it.
        anim.AddTrigger({"AnimateIn",
                         {{engine::TweenProperty::SCALE,
                           {0.6f, 0.6f, 1},
                           {1, 1, 1},
                           false,
                           false,
                           0.6f,
                           0.0f,
                           engine::Ease::OUT_BACK},
                          {engine::TweenProperty::ALPHA,
                           {0, 0, 0},
                           {1, 0, 0},
                           false,
                           false,
                           0.4f,
                           0.0f,
                           engine::Ease::LINEAR}},
                         true});
        anim.SetTrigger("AnimateIn");

        engine::GameObject* plate = engine::GameObject::Create("CaptionPlate", canvas);
        plate->SetLocalPosition({540, 105, 0});
        auto& plateImage = plate->AddComponent<engine::UIImage>();
        plateImage.sprite = SpriteOf(ui_.get(), "Panel_dark");
        plateImage.type = engine::ImageType::SLICED;
        plateImage.borderScale = 0.5f;
        plateImage.size = {1000, 130};
        // The caption is a child of the plate and is given no position of its own, so it moves
        // with the plate. Its box is 40 narrower and 20 lower than the plate, which leaves a
        // margin for the text.
        auto& caption =
            engine::GameObject::Create("Caption", plate)->AddComponent<engine::UIText>();
        caption.text = "Match three blocks of one colour!";
        caption.style.size = 52;
        caption.size = {960, 110};
        caption.color = engine::Color::White();

        // The menu loop, through the Music group.
        if (music_) {
            // A missing clip is only logged, and the screen then stays silent. The source is fully
            // set up before Play() is called.
            if (auto clip = music_->LoadAudioClip("MenuLoop")) {
                auto& source = Owner()->AddComponent<engine::AudioSource>();
                source.clip = clip.Value();
                source.loop = true;
                source.volume = 0.4f;
                source.outputAudioMixerGroup = &engine::AudioModule::Get().Mixer().Music();
                source.Play();
            } else {
                engine::Debug::LogError(clip.GetError().message);
            }
        }
    }

    // Held for as long as the screen exists, since Build hands plain pointers to them on to
    // Sprite() and SpriteOf().
    std::shared_ptr<engine::AssetBundle> cube_, ui_, music_;
    // What this screen itself added to the totals of RenderModule; see LateUpdate.
    size_t ownRenderers_ = 0;
    size_t ownCanvases_ = 0;
};

// Judges the text alone and does not touch the disk: "shots/" is refused because nothing follows
// the last slash, while "shots/a.png" passes even if the folder is not there. It reads a[0]
// unchecked and so relies on being given one argument.
engine::Status CheckScreenshotPath(const engine::ScriptArgs& a) {
    std::filesystem::path p(a[0]);
    if (p.filename().empty()) {
        return engine::MakeError("screenshot needs a file name, not '" + a[0] + "'");
    }
    return {};
}

void RegisterScreenshotAction() {
    engine::ScriptActions::Register(
        "screenshot",
        engine::ScriptAction{1, 1, "screenshot FILE", CheckScreenshotPath,
                             [](const engine::ScriptArgs& a) -> engine::Status {
                                 std::filesystem::path p(a[0]);
                                 std::error_code ec;
                                 // A bare name such as "a.png" has no parent path and goes into
                                 // the working directory without this test. With the error code
                                 // passed in, a folder that can't be examined counts as absent
                                 // instead of throwing.
                                 if (p.has_parent_path() &&
                                     !std::filesystem::is_directory(p.parent_path(), ec)) {
                                     return engine::MakeError("screenshot: the folder of '" + a[0] +
                                                              "' does not exist");
                                 }
                                 // Saved at the end of this frame, once it is fully drawn.
                                 engine::RenderModule::Get().RequestCapture(a[0]);
                                 return {};
                             }});
}

// Registered when the program starts, so that --help lists it with the other actions.
const bool SCREENSHOT_ACTION_REGISTERED = (RegisterScreenshotAction(), true);

}  // namespace

// Only a malformed --window-size makes this fail. A window or sound device that can't be opened is
// logged as a warning and the run goes on without it. The bundle folder is set first, ahead of the
// placeholder that loads from it.
engine::Status InstallPlatform(const Options& options) {
    PlatformState& s = State();
    if (const auto* dir = options.Extra("--bundle-dir")) {
        engine::BundleFolder::Set(dir->at(0));
    }
    engine::RenderModule& render = engine::RenderModule::Get();
    engine::AudioModule& audio = engine::AudioModule::Get();
    (void)SCREENSHOT_ACTION_REGISTERED;

    if (!options.headless) {
        engine::WindowConfig cfg;
        if (const auto* size = options.Extra("--window-size")) {
            int w = 0, h = 0;
            // Both numbers must be read, and the size must lie between 135x240 and 8192x8192. For
            // example, 540x960 is accepted and 100x960 is refused for its width.
            if (std::sscanf(size->at(0).c_str(), "%dx%d", &w, &h) != 2 || w < 135 || h < 240 ||
                w > 8192 || h > 8192) {
                return engine::MakeError("--window-size needs WIDTHxHEIGHT, e.g. 540x960");
            }
            cfg.width = w;
            cfg.height = h;
        }
        cfg.software = options.Extra("--software-renderer") != nullptr;
        auto window = engine::Window::Open(cfg);
        if (window) {
            // The state takes ownership before the pointer is handed out, so the window outlives
            // this block and stays valid for the renderer and the input until ShutdownPlatform.
            s.window = std::move(window.Value());
            render.SetPresenter(s.window.get());
            engine::Input::AddSource(s.window->InputSource());
            // Vsync is not always there (virtual displays, some drivers): never spin faster
            // than the frame time.
            s.pacing = true;
        } else {
            engine::Debug::LogWarning(window.GetError().message + "; running without a window");
            // With no window there is no display to wait for, so the sleep in BeginPlatformFrame
            // is all that holds the run to real time.
            s.pacing = true;
        }
        // Sound is tried whether or not the window opened, as neither depends on the other.
        auto backend = engine::OpenSdlMixerBackend();
        if (backend) {
            audio.SetBackend(std::move(backend.Value()));
        } else {
            engine::Debug::LogWarning(backend.GetError().message + "; sound is off");
        }
    }

    // Headless runs get the placeholder as well, so a screenshot has something to show. It is kept
    // across scene loads and steps aside by itself in LateUpdate.
    engine::GameObject* placeholder = engine::GameObject::Create("PlaceholderScreen");
    placeholder->AddComponent<PlaceholderScreen>();
    engine::SceneManager::DontDestroyOnLoad(placeholder);
    // Opening the window and the sound device takes time; without this reset the first frame would
    // report all of it as its own length.
    s.last = Clock::now();
    return {};
}

// Measures from one call to the next, so the time returned covers the previous frame's work plus
// the sleep. It relies on InstallPlatform having set the starting time.
double BeginPlatformFrame(const Options& options) {
    PlatformState& s = State();
    if (s.window) {
        s.window->PumpEvents();
    }
    if (options.headless) {
        // No sleep and no clock: a headless run goes as fast as it can, and its frame times are
        // the same on every machine.
        return options.frameTime;
    }
    if (s.pacing) {
        // With a frame time of 1/60 s and 5 ms of work, this sleeps for about 11.7 ms. After 30 ms
        // of work the due time has passed, sleep_until returns at once, and the frame reports the
        // full 30 ms.
        auto due = s.last + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(options.frameTime));
        std::this_thread::sleep_until(due);
    }
    auto now = Clock::now();
    double dt = std::chrono::duration<double>(now - s.last).count();
    // Counted from the real wake-up and not from the due time, so a late frame is not made up for
    // by shorter ones after it.
    s.last = now;
    return dt;
}

// A failed save is remembered and returned only at the end, so the window is closed in either
// case.
engine::Status ShutdownPlatform(const Options& options) {
    PlatformState& s = State();
    engine::Status saved;
    if (!options.screenshot.empty()) {
        saved = engine::RenderModule::Get().SaveLastFrame(options.screenshot);
    }
    // The renderer lets go of the window first, then the input source is removed, and only then is
    // the window destroyed. Any other order would leave one of them referring to a window that is
    // gone.
    engine::RenderModule::Get().SetPresenter(nullptr);
    if (s.window) {
        engine::Input::RemoveSource(s.window->InputSource());
        s.window.reset();
    }
    return saved;
}

}  // namespace pigmora
