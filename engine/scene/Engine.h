#pragma once
// The engine instance: clocks, input, scenes, objects, routines, modules, and the frame loop.
//
// One frame, in this order:
//   1. clocks advance; work posted by worker threads runs (headless: after waiting for it)
//   2. frame-begin hooks run (scripts act here); input sources are polled
//   3. fixed steps while the accumulated scaled time allows (none at time scale 0; at most
//      MAX_FIXED_STEPS): pending Starts, every FixedUpdate, then each module's fixed step
//      (the physics step and its contact callbacks)
//   4. pending Starts, then every Update
//   5. routines waiting for the next frame, for seconds or for a condition
//   6. every LateUpdate
//   7. modules render
//   8. routines waiting for the end of the frame; end-of-frame hooks (screen capture)
//   9. destroys that are due; a requested scene load
// There is one engine at a time; the static facades (Time, Input, SceneManager, ...) use it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Input.h"
#include "engine/scene/Object.h"
#include "engine/scene/Random.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/UIEvents.h"

namespace engine {

class Component;
class GameObject;
class MainThreadDispatcher;

// A subsystem that joins the frame loop (physics, rendering, audio). Modules are created on
// first use with Engine::GetModule<T>() and live as long as the engine.
class EngineModule {
  public:
    virtual ~EngineModule() = default;
    virtual void OnFixedStep(float /*dt*/) {}
    virtual void OnRender() {}
    virtual void OnEndOfFrame() {}
    // Called just before objects are freed at the end of a frame or on shutdown.
    virtual void OnShutdown() {}
};

struct EngineConfig {
    // Headless runs wait for in-flight worker results at each frame start (determinism).
    bool waitForWorkers = false;
    uint32_t seed = 0;
};

class Engine {
  public:
    static constexpr float FIXED_DELTA_TIME = 0.02f;
    static constexpr int MAX_FIXED_STEPS = 8;
    static constexpr double MAX_DELTA_TIME = 1.0 / 3.0;

    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Get();
    static bool Exists();

    // Runs one frame that took `realDeltaSeconds` of real time.
    void RunFrame(double realDeltaSeconds);

    template <typename T>
    T& GetModule() {
        size_t slot = ModuleSlot<T>();
        if (slot < moduleSlots_.size() && moduleSlots_[slot] != nullptr) {
            return static_cast<T&>(*moduleSlots_[slot]);
        }
        auto module = std::make_unique<T>();
        T& ref = *module;
        if (slot >= moduleSlots_.size()) {
            moduleSlots_.resize(slot + 1, nullptr);
        }
        moduleSlots_[slot] = module.get();
        moduleOrder_.push_back(module.get());
        ownedModules_.push_back(std::move(module));
        return ref;
    }
    template <typename T>
    T* FindModule() {
        size_t slot = ModuleSlot<T>();
        return slot < moduleSlots_.size() ? static_cast<T*>(moduleSlots_[slot]) : nullptr;
    }

    // Hooks run at step 2 (before input is read) and step 8 of every frame.
    void AddFrameBeginHook(std::function<void()> hook) {
        frameBeginHooks_.push_back(std::move(hook));
    }
    void AddEndOfFrameHook(std::function<void()> hook) {
        endOfFrameHooks_.push_back(std::move(hook));
    }

    // Game time starts again from 0, as in a fresh engine, whatever ran before: a play that must
    // repeat from its seed alone starts here (the game's boot, or an earlier play, leaves the
    // clock and the phase of the fixed steps elsewhere). Waits and delayed destroys in game
    // time keep what they had left to wait.
    void RestartGameClock();

    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Clocks.
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double gameTime = 0.0;
    double unscaledTime = 0.0;
    double fixedTime = 0.0;
    float timeScale = 1.0f;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
    bool InEndOfFramePhase() const { return inEndOfFramePhase_; }

    XorShift128 random;
    // The run's seed, for sources of their own that must repeat with it (the music's).
    uint32_t Seed() const { return config_.seed; }
    InputFrame input;
    std::vector<std::shared_ptr<IInputSource>> inputSources;

    // Loads a scene at once (start-up); otherwise use SceneManager::LoadScene.
    void LoadSceneNow(int buildIndex);
    Scene& ActiveScene() { return *activeScene_; }
    Scene& PersistentScene() { return persistentScene_; }

    // Internals used by GameObject, Component and the facades.
    void RegisterComponent(Component* c);
    // Internal: see Component::PauseFixedUpdateUntilWoken.
    void SetFixedPaused(uint32_t slot, bool paused) {
        if (slot < fixedPaused_.size() && (fixedPaused_[slot] != 0) != paused) {
            fixedPaused_[slot] = paused ? 1 : 0;
            fixedRunnable_.Changed(!paused);
        }
    }
    // Internal: see Component::PauseUpdate and ResumeUpdate.
    void PauseUpdate(uint32_t slot);
    uint32_t ResumeUpdate(uint32_t slot);
    void OnComponentEnabledChanged(Component* c);
    void ScheduleDestroy(Object* object, float delay);
    void DestroyNow(GameObject* object);
    bool Constructing() const { return constructionDepth_ > 0; }
    void BeginConstruction() { ++constructionDepth_; }
    // Ends a construction; the outermost one wakes every component made during it.
    void EndConstruction();
    RoutineId StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutinesOf(const Component* owner);
    // Internal: a component's update slot is marked after its started or enabled state changed.
    void RefreshUpdateIdle(Component* c);
    std::shared_ptr<MainThreadDispatcher> Dispatcher() const { return dispatcher_; }

    struct SceneEntry {
        std::string name;
        SceneBuilder builder;
    };
    std::unordered_map<int, SceneEntry> sceneRegistry;
    int pendingSceneLoad = -1;

    // UI-event channel state.
    struct UIListenerEntry {
        UIListenerId id;
        std::string name;  // empty for global listeners
        std::shared_ptr<UIListener> fn;
    };
    std::vector<UIListenerEntry> uiListeners;
    UIListenerId nextUIListenerId = 1;

  private:
    struct RoutineEntry {
        RoutineId id;
        Handle<Component> owner;
        Routine::HandleType handle;
        bool stopRequested = false;
    };
    struct DelayedDestroy {
        double at;
        uint32_t index;
        uint32_t generation;
    };

    void RunStarts();
    void RunFixedSteps();
    // The entries of a list that a phase calls: those neither paused nor idle, in list order,
    // found again only after a flag has changed. A settled field's phases then pass over their
    // paused blocks and hidden views without a branch each. An entry that comes back during a
    // phase sends the rest of that phase to every entry, so that it is still called in its turn.
    struct Runnable {
        std::vector<uint32_t> slots;
        bool stale = true;
        bool cameBack = false;  // during the phase
        void Changed(bool back) {
            stale = true;
            cameBack = cameBack || back;
        }
    };
    template <typename Flag>
    void CallPhase(std::vector<Component*>& list, uint8_t flag, const std::vector<Flag>* paused,
                   const std::vector<uint8_t>* idle = nullptr, Runnable* runnable = nullptr);
    void CallPhase(std::vector<Component*>& list, uint8_t flag) {
        CallPhase<uint8_t>(list, flag, nullptr);
    }
    void ResumeRoutines(bool endOfFrame);
    void ResumeOne(size_t index);
    void WakeComponent(Component* c);
    void DestroyRoutine(size_t index);
    void ProcessDestroys();
    void ProcessSceneLoad();
    void TearDown(GameObject* object);
    void TearDownComponent(Component* c);
    void FreeComponentSlots(Component* c);
    void CompactLists();
    void DestroyAllObjects();

    EngineConfig config_;
    Engine* previous_ = nullptr;
    // Module types are numbered the first time one is asked for, and the engine keeps its
    // modules in a table by that number: a lookup (made many times per step) is one index.
    static size_t NextModuleSlot();
    template <typename T>
    static size_t ModuleSlot() {
        static const size_t slot = NextModuleSlot();
        return slot;
    }
    std::vector<EngineModule*> moduleSlots_;
    std::vector<std::unique_ptr<EngineModule>> ownedModules_;  // in order of creation
    std::vector<EngineModule*> moduleOrder_;
    std::vector<std::function<void()>> frameBeginHooks_;
    std::vector<std::function<void()>> endOfFrameHooks_;
    std::shared_ptr<MainThreadDispatcher> dispatcher_;

    std::unique_ptr<Scene> activeScene_;
    Scene persistentScene_{"DontDestroyOnLoad", -1};

    std::vector<Component*> fixedList_, updateList_, lateList_;
    std::vector<uint8_t> fixedPaused_;  // per entry of fixedList_: its FixedUpdate is paused
    // Per entry of updateList_: 0, or 1 + the number of Update phases begun when it paused.
    std::vector<uint64_t> updatePausedSince_;
    // Per entry of updateList_: 1 while its component cannot run (not started, disabled or
    // destroyed), so that the phase passes it without reading the component: the hidden views
    // and buttons of a level scene are dozens of cache lines a frame otherwise.
    std::vector<uint8_t> updateIdle_;
    Runnable fixedRunnable_, updateRunnable_;
    uint64_t updatePhases_ = 0;                           // Update phases begun
    const std::vector<Component*>* phaseList_ = nullptr;  // the list being called, and where
    size_t phaseIndex_ = 0;
    std::vector<Handle<Component>> startQueue_;
    bool listsDirty_ = false;

    std::vector<RoutineEntry> routines_;
    RoutineId nextRoutineId_ = 1;
    Routine::HandleType runningRoutine_{};

    std::vector<Handle<Object>> destroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;

    int constructionDepth_ = 0;
    std::vector<Handle<Component>> deferredWake_;
    bool inEndOfFramePhase_ = false;
    bool quitRequested_ = false;
    bool shuttingDown_ = false;
};

}  // namespace engine
