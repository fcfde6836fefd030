/*
 * Drives the frame loop and the life of components, routines and scenes. RunFrame advances the
 * clocks, then calls fixed steps, updates, routines and rendering in a set order, and leaves
 * queued destroys and scene loads to its end, when no phase is walking a list. Components enter
 * through RegisterComponent and WakeComponent, pass RunStarts once, and are then called by
 * CallPhase from per-callback lists with flags kept beside them. Teardown only blanks list
 * entries, and CompactLists closes the gaps later, so that slot numbers hold while a phase runs.
 * Handles in the queues let an object vanish before its turn.
 */
#include "engine/scene/Engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "engine/io/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/MainThread.h"

namespace engine {
namespace {
// Set by the constructor and put back by the destructor from previous_, so engines nest like a
// stack: an inner engine must be destroyed before the one it covered.
Engine* g_current = nullptr;
}

// The four functions here give routines the current engine's clocks and phase; with no engine they
// answer 0 or false instead of asserting as Get does.
uint64_t RoutineCurrentFrame() {
    return g_current != nullptr ? g_current->frameCount : 0;
}
bool RoutineInEndPhase() {
    return g_current != nullptr && g_current->InEndOfFramePhase();
}
double RoutineScaledTime() {
    return g_current != nullptr ? g_current->gameTime : 0.0;
}
double RoutineRealTime() {
    return g_current != nullptr ? g_current->unscaledTime : 0.0;
}

Engine::Engine(EngineConfig config)
    : config_(config), previous_(g_current), dispatcher_(std::make_shared<MainThreadDispatcher>()) {
    g_current = this;
    random.Seed(config.seed);
    // An empty scene stands in until the first load, because ActiveScene dereferences the pointer
    // without a test.
    activeScene_ = std::make_unique<Scene>("Untitled", -1);
}

Engine::~Engine() {
    shuttingDown_ = true;
    // Objects go first, while modules and routines still exist, because OnDisable and OnDestroy
    // handlers may use both.
    DestroyAllObjects();
    // Tearing down a component already frees its routines; this catches the remainder, such as one
    // started from an OnDestroy handler, after the last StopRoutinesOf for that component.
    for (auto& r : routines_) {
        if (r.handle) {
            r.handle.destroy();
        }
    }
    routines_.clear();
    for (EngineModule* m : moduleOrder_) {
        m->OnShutdown();
    }
    // Modules go in reverse order of creation, before the engine stops being current, so
    // their destructors may still use it.
    while (!ownedModules_.empty()) {
        ownedModules_.pop_back();
    }
    moduleSlots_.clear();
    moduleOrder_.clear();
    g_current = previous_;
}

// The counter is shared by the whole process, so a module type has the same number in each engine.
// An engine that uses only some of the types has null gaps in its table.
size_t Engine::NextModuleSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

Engine& Engine::Get() {
    assert(g_current != nullptr && "no engine");
    return *g_current;
}

bool Engine::Exists() {
    return g_current != nullptr;
}

void Engine::RunFrame(double realDeltaSeconds) {
    ++frameCount;
    // A negative delta counts as 0, so neither clock runs backwards. Only the scaled clock is
    // capped: a 0.5 s frame at time scale 1 adds 0.5 to unscaledTime but 1/3 to gameTime.
    realDeltaSeconds = std::max(0.0, realDeltaSeconds);
    double scaled = std::min(realDeltaSeconds, MAX_DELTA_TIME) * timeScale;
    unscaledDeltaTime = static_cast<float>(realDeltaSeconds);
    unscaledTime += realDeltaSeconds;
    deltaTime = static_cast<float>(scaled);
    gameTime += scaled;

    dispatcher_->RunPending(config_.waitForWorkers);

    // Scripts act before input is read, so a press they schedule shows in this frame.
    for (size_t i = 0; i < frameBeginHooks_.size(); ++i) {
        frameBeginHooks_[i]();
    }
    // Only the mouse position and focus carry over; the rest starts from defaults each frame. The
    // sources fill one frame in list order, so a later one sees and may overwrite what an earlier
    // one wrote.
    InputFrame next;
    next.mousePosition = input.mousePosition;
    next.focused = input.focused;
    for (auto& source : inputSources) {
        source->Poll(next, unscaledTime);
    }
    input = std::move(next);
    // Latched in the engine, since the next frame's input starts afresh and would lose the
    // request.
    if (input.quitRequested) {
        quitRequested_ = true;
    }

    RunFixedSteps();

    // Needed again after the fixed steps: a frame may run none of them, and components enabled
    // during the last step are still waiting for Start.
    RunStarts();
    // Counted before the calls, so that a component pausing inside phase n records n itself and
    // ResumeUpdate can work out what it missed.
    ++updatePhases_;
    CallPhase(updateList_, CALLBACK_UPDATE, &updatePausedSince_, &updateIdle_, &updateRunnable_);
    ResumeRoutines(false);
    CallPhase(lateList_, CALLBACK_LATE_UPDATE);

    for (EngineModule* m : moduleOrder_) {
        m->OnRender();
    }

    // Marks the phase so that a routine that waits for the end of the frame from here on is held
    // for the next frame's end, not resumed again in this one.
    inEndOfFramePhase_ = true;
    ResumeRoutines(true);
    for (size_t i = 0; i < endOfFrameHooks_.size(); ++i) {
        endOfFrameHooks_[i]();
    }
    for (EngineModule* m : moduleOrder_) {
        m->OnEndOfFrame();
    }
    inEndOfFramePhase_ = false;

    // Destroys come before the load, so objects already due are gone when the old scene is
    // emptied, and the lists are compacted last, when no phase holds an index into them.
    ProcessDestroys();
    ProcessSceneLoad();
    CompactLists();
}

void Engine::RunFixedSteps() {
    if (timeScale <= 0.0f) {
        // Time can be gained just before the scale drops to 0, for example by a frame-begin hook.
        // At most one step of it is kept: with gameTime 1.00 and fixedTime 0.90, fixedTime becomes
        // 0.98.
        fixedTime = std::max(fixedTime, gameTime - FIXED_DELTA_TIME);
        return;
    }
    int steps = 0;
    // A small tolerance keeps exact multiples of the step (0.1 s = 5 steps) from slipping a frame.
    while (fixedTime + FIXED_DELTA_TIME <= gameTime + 1e-9 && steps < MAX_FIXED_STEPS) {
        // Advanced before the step's callbacks, so during a step fixedTime is the time at which
        // that step ends.
        fixedTime += FIXED_DELTA_TIME;
        ++steps;
        inFixedStep = true;
        RunStarts();
        CallPhase(fixedList_, CALLBACK_FIXED_UPDATE, &fixedPaused_, nullptr, &fixedRunnable_);
        for (EngineModule* m : moduleOrder_) {
            m->OnFixedStep(FIXED_DELTA_TIME);
        }
        inFixedStep = false;
    }
    // A frame too long for the step cap drops the backlog instead of spiralling.
    if (fixedTime + FIXED_DELTA_TIME <= gameTime) {
        fixedTime = gameTime;
    }
}

// Each list and its flag vectors grow together, because a slot indexes all of them. A new
// FixedUpdate entry counts as runnable at once, as that list has no idle flags and CallPhase tests
// the component itself; a new Update entry is idle until RunStarts clears it.
void Engine::RegisterComponent(Component* c) {
    if (c->callbackMask_ & CALLBACK_FIXED_UPDATE) {
        c->fixedSlot_ = static_cast<uint32_t>(fixedList_.size());
        fixedList_.push_back(c);
        fixedPaused_.push_back(0);
        fixedRunnable_.Changed(true);
    }
    if (c->callbackMask_ & CALLBACK_UPDATE) {
        c->updateSlot_ = static_cast<uint32_t>(updateList_.size());
        updateList_.push_back(c);
        updatePausedSince_.push_back(0);
        updateIdle_.push_back(1);  // not started yet
        updateRunnable_.Changed(false);
    }
    if (c->callbackMask_ & CALLBACK_LATE_UPDATE) {
        lateList_.push_back(c);
    }
}

// Safe to repeat: the flags are set before the callbacks, so a nested or duplicate wake does not
// call Awake or OnEnable twice. The conditions are tested again after Awake, which may have
// disabled the component or deactivated its object.
void Engine::WakeComponent(Component* c) {
    if (c->destroyed_ || c->owner_ == nullptr || !c->owner_->ActiveInHierarchy()) {
        return;
    }
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    if (c->enabled_ && !c->enabledCalled_ && !c->destroyed_ && c->owner_->ActiveInHierarchy()) {
        c->enabledCalled_ = true;
        // Clears the idle mark of a component that has already started and is being enabled again;
        // one not yet started stays idle until RunStarts.
        RefreshUpdateIdle(c);
        c->OnEnable();
        if (!c->started_ && !c->startQueued_) {
            c->startQueued_ = true;
            startQueue_.emplace_back(c);
        }
    }
}

// Brings the callbacks in line with the present state: wake it, only Awake it if it is disabled on
// an active object, or send OnDisable if an OnEnable is outstanding. During a construction, active
// components are put off to EndConstruction, so Awake finds the whole tree built.
void Engine::OnComponentEnabledChanged(Component* c) {
    if (c->destroyed_) {
        return;
    }
    bool active = c->owner_ != nullptr && c->owner_->ActiveInHierarchy();
    if (active && constructionDepth_ > 0) {
        deferredWake_.emplace_back(c);
        return;
    }
    if (active && c->enabled_) {
        WakeComponent(c);
        return;
    }
    if (active && !c->awoken_) {
        // Awake runs when the object is active, even for a disabled component.
        c->awoken_ = true;
        c->Awake();
    }
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        RefreshUpdateIdle(c);
        c->OnDisable();
    }
}

void Engine::EndConstruction() {
    // Only the outermost construction wakes anything: ending one nested inside another takes the
    // depth from 2 to 1 and returns.
    if (--constructionDepth_ > 0) {
        return;
    }
    std::vector<Handle<Component>> wake;
    // Swapped out first, because an Awake may begin a construction of its own and fill
    // deferredWake_ again. The handles skip components destroyed by an earlier Awake in the list.
    wake.swap(deferredWake_);
    for (auto& h : wake) {
        if (Component* c = h.Get()) {
            WakeComponent(c);
        }
    }
}

void Engine::RunStarts() {
    if (startQueue_.empty()) {
        return;
    }
    std::vector<Handle<Component>> queue;
    // Components enabled by a Start called below join the emptied queue and wait for the next
    // RunStarts.
    queue.swap(startQueue_);
    for (size_t i = 0; i < queue.size(); ++i) {
        Component* c = queue[i].Get();
        if (c == nullptr || c->started_ || c->destroyed_) {
            continue;
        }
        if (!c->IsActiveAndEnabled()) {
            c->startQueued_ = false;  // queued again when it is next enabled
            continue;
        }
        // Set before Start runs, together with the idle mark, so the component is eligible for the
        // phase that follows.
        c->started_ = true;
        c->startQueued_ = false;
        RefreshUpdateIdle(c);
        c->Start();
    }
}

// Calls one callback across a list in two stages. The cached slots are walked first; once a call
// brings an entry back, the loop at the end takes over and tests each later entry. With flags
// 0,1,0,1,0 the slots are 0, 2, 4. If the call at 2 frees entry 3, the scan goes on from 3 and
// calls 3 and 4; if it frees entry 1, that one waits for the next phase. CompactLists must not run
// meanwhile, as it would shift the indices.
template <typename Flag>
void Engine::CallPhase(std::vector<Component*>& list, uint8_t flag, const std::vector<Flag>* paused,
                       const std::vector<uint8_t>* idle, Runnable* runnable) {
    auto skipped = [&](size_t i) {
        return (paused != nullptr && (*paused)[i] != 0) || (idle != nullptr && (*idle)[i] != 0);
    };
    auto call = [&](size_t i) {
        if (skipped(i)) {
            return;  // read apart from the component, which stays out of the cache
        }
        // Recorded before the call so that ResumeUpdate, run from inside it, can tell whether a
        // slot's turn is still ahead.
        phaseIndex_ = i;
        Component* c = list[i];
        // Still needed after the flags: the entry may have been blanked by a teardown, and the
        // FixedUpdate and LateUpdate lists have no idle flags to filter out disabled components.
        if (c == nullptr || !c->started_ || !c->enabledCalled_ || c->destroyed_) {
            return;
        }
        switch (flag) {
            case CALLBACK_FIXED_UPDATE:
                c->FixedUpdate();
                break;
            case CALLBACK_UPDATE:
                c->Update();
                break;
            default:
                c->LateUpdate();
                break;
        }
    };
    // Components added during the phase wait for the next one (they have not started yet).
    const size_t count = list.size();
    phaseList_ = &list;
    size_t next = 0;  // the first entry the phase has not passed
    if (runnable != nullptr) {
        if (runnable->stale) {
            runnable->slots.clear();
            for (size_t i = 0; i < count; ++i) {
                if (!skipped(i)) {
                    runnable->slots.push_back(static_cast<uint32_t>(i));
                }
            }
            runnable->stale = false;
        }
        // Entries brought back before the phase are already in the rebuilt slots, so only those
        // that return from here on matter.
        runnable->cameBack = false;
        // Leaves the final loop nothing to do unless an entry comes back.
        next = count;
        for (size_t k = 0; k < runnable->slots.size(); ++k) {
            const size_t i = runnable->slots[k];
            if (i >= count) {
                break;
            }
            call(i);
            if (runnable->cameBack) {
                next = i + 1;  // the rest of the phase looks at every entry
                break;
            }
        }
    }
    for (size_t i = next; i < count; ++i) {
        call(i);
    }
    phaseList_ = nullptr;
}

void Engine::RefreshUpdateIdle(Component* c) {
    const uint32_t slot = c->updateSlot_;
    // A component without Update, or one whose slot was given up in teardown, is ignored; the
    // identity test keeps it from marking another component's entry.
    if ((c->callbackMask_ & CALLBACK_UPDATE) == 0 || slot >= updateIdle_.size() ||
        updateList_[slot] != c) {
        return;
    }
    const uint8_t idle = c->started_ && c->enabledCalled_ && !c->destroyed_ ? 0 : 1;
    // Only a real change makes the cached slots stale, so repeated calls do not force a rebuild.
    if (updateIdle_[slot] != idle) {
        updateIdle_[slot] = idle;
        updateRunnable_.Changed(idle == 0);
    }
}

void Engine::PauseUpdate(uint32_t slot) {
    if (slot < updatePausedSince_.size()) {
        // The added 1 keeps 0 free to mean "not paused", even before the first phase.
        updatePausedSince_[slot] = 1 + updatePhases_;
        updateRunnable_.Changed(false);
    }
}

uint32_t Engine::ResumeUpdate(uint32_t slot) {
    if (slot >= updatePausedSince_.size() || updatePausedSince_[slot] == 0) {
        return 0;
    }
    // Paused in phase 10, the stored value is 11, so pausedIn is 10. Resumed in phase 13 after its
    // turn has passed, it missed 11, 12 and 13, giving 3; with its turn still to come it gets 13
    // after all, giving 2.
    uint64_t pausedIn = updatePausedSince_[slot] - 1;  // its own call of that phase was made
    updatePausedSince_[slot] = 0;
    updateRunnable_.Changed(true);
    // Called again in the running phase when its turn is still to come.
    bool comesThisPhase = phaseList_ == &updateList_ && slot > phaseIndex_;
    uint64_t missed = updatePhases_ - pausedIn - (comesThisPhase ? 1 : 0);
    return static_cast<uint32_t>(std::min<uint64_t>(missed, UINT32_MAX));
}

// Answers 0 when nothing was started; real ids begin at 1. The entry is stored before the first
// resume, so the routine can already be found by id while it runs, and it may even have finished
// by the time the id is returned.
RoutineId Engine::StartRoutine(Component* owner, Routine routine) {
    if (!routine.Valid()) {
        return 0;
    }
    if (owner == nullptr || owner->destroyed_ || owner->owner_ == nullptr ||
        !owner->owner_->ActiveInHierarchy()) {
        Debug::LogWarning("Coroutine not started: its object is inactive");
        return 0;
    }
    RoutineId id = nextRoutineId_++;
    routines_.push_back({id, Handle<Component>(owner), routine.Release(), false});
    ResumeOne(routines_.size() - 1);
    return id;
}

void Engine::ResumeOne(size_t index) {
    Routine::HandleType h = routines_[index].handle;
    RoutineId id = routines_[index].id;
    // Saved and restored because a routine may start another, which runs inside it to its first
    // wait.
    Routine::HandleType outer = runningRoutine_;
    runningRoutine_ = h;
    h.promise().wait = WaitKind::NONE;
    h.resume();
    runningRoutine_ = outer;
    // The list may have grown (and moved) while the routine ran; find the entry again.
    auto it = std::find_if(routines_.begin(), routines_.end(),
                           [&](const RoutineEntry& e) { return e.id == id; });
    if (it == routines_.end()) {
        return;
    }
    // A stop asked for while the routine ran is carried out here, now that resume has returned and
    // its frame can be freed.
    if (h.done() || it->stopRequested) {
        h.destroy();
        it->handle = {};
    }
}

void Engine::DestroyRoutine(size_t index) {
    RoutineEntry& e = routines_[index];
    if (!e.handle) {
        return;
    }
    if (e.handle == runningRoutine_) {
        e.stopRequested = true;  // freed once it suspends
        return;
    }
    e.handle.destroy();
    // An empty handle marks the entry as finished. It stays in the list until ResumeRoutines drops
    // it, so loops working by index are not disturbed.
    e.handle = {};
}

void Engine::StopRoutine(RoutineId id) {
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].id == id) {
            DestroyRoutine(i);
        }
    }
}

void Engine::StopRoutinesOf(const Component* owner) {
    Handle<Component> h(owner);
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].owner == h) {
            DestroyRoutine(i);
        }
    }
}

void Engine::ResumeRoutines(bool endOfFrame) {
    // Routines started during this pass have already run to their first wait, so they are left for
    // a later pass.
    size_t count = routines_.size();
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        RoutineEntry& e = routines_[i];
        if (!e.handle) {
            continue;
        }
        Component* owner = e.owner.Get();
        // An inactive object ends its routines for good rather than suspending them. The
        // component's own enabled flag is not considered here.
        if (owner == nullptr || owner->destroyed_ || !owner->owner_->ActiveInHierarchy()) {
            DestroyRoutine(i);
            continue;
        }
        auto& p = e.handle.promise();
        bool due = false;
        if (endOfFrame) {
            // A wait from frame 7 made before the end phase is due at the end of frame 7; one made
            // within that phase has inEndPhase set and is due at the end of frame 8.
            due = p.wait == WaitKind::END_OF_FRAME &&
                  (p.frame < frameCount || (p.frame == frameCount && !p.inEndPhase));
        } else if (p.frame < frameCount) {
            switch (p.wait) {
                case WaitKind::NEXT_FRAME:
                case WaitKind::NONE:
                    due = true;
                    break;
                case WaitKind::SECONDS:
                    due = gameTime >= p.resumeAt;
                    break;
                case WaitKind::REALTIME_SECONDS:
                    due = unscaledTime >= p.resumeAt;
                    break;
                case WaitKind::UNTIL:
                    due = !p.until || p.until();
                    break;
                case WaitKind::END_OF_FRAME:
                    break;
            }
        }
        if (due) {
            // Passed by index, since the until condition or the routine itself may start others
            // and move the entries.
            ResumeOne(i);
        }
    }
    // Drop finished entries.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const RoutineEntry& e) { return !e.handle; }),
                    routines_.end());
}

// With gameTime 50, a wait due at 53 becomes due at 3, still 3 seconds away. Real-time waits are
// left alone because unscaledTime is not reset.
void Engine::RestartGameClock() {
    const double shift = gameTime;
    for (RoutineEntry& e : routines_) {
        if (e.handle && e.handle.promise().wait == WaitKind::SECONDS) {
            e.handle.promise().resumeAt -= shift;
        }
    }
    for (DelayedDestroy& d : delayedDestroys_) {
        d.at -= shift;
    }
    gameTime = 0.0;
    fixedTime = 0.0;
}

void Engine::ScheduleDestroy(Object* object, float delay) {
    if (object == nullptr) {
        return;
    }
    if (delay > 0.0f) {
        // Kept as handle index and generation, so an object destroyed sooner simply fails to
        // resolve. The pending mark is not set yet, which leaves an earlier immediate destroy
        // possible.
        delayedDestroys_.push_back(
            {gameTime + delay, object->HandleIndex(), object->HandleGeneration()});
        return;
    }
    // Keeps an object from being queued twice, also when its own OnDisable or OnDestroy asks for
    // its destruction again.
    if (object->destroyPending_) {
        return;
    }
    object->destroyPending_ = true;
    destroyQueue_.emplace_back(object);
}

void Engine::ProcessDestroys() {
    for (size_t i = 0; i < delayedDestroys_.size();) {
        if (delayedDestroys_[i].at <= gameTime) {
            Object* o = Object::Resolve(delayedDestroys_[i].index, delayedDestroys_[i].generation);
            if (o != nullptr && !o->destroyPending_) {
                o->destroyPending_ = true;
                destroyQueue_.emplace_back(o);
            }
            delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // OnDestroy handlers may destroy more; the queue is walked until it is empty.
    for (size_t i = 0; i < destroyQueue_.size(); ++i) {
        // Null when an earlier entry already freed it, as when a parent and its child are both
        // queued.
        Object* o = destroyQueue_[i].Get();
        if (o == nullptr) {
            continue;
        }
        if (auto* go = dynamic_cast<GameObject*>(o)) {
            DestroyNow(go);
        } else if (auto* c = dynamic_cast<Component*>(o)) {
            GameObject* owner = c->owner_;
            TearDownComponent(c);
            if (owner != nullptr) {
                auto& list = owner->components_;
                auto it =
                    std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
                if (it != list.end()) {
                    // The list owns the component, so this frees it; it must come after the
                    // teardown, whose callbacks still need it.
                    list.erase(it);
                }
            }
        }
    }
    destroyQueue_.clear();
}

// Runs the closing callbacks once, however often it is called, but does not free the component.
// The destroyed mark is set only after OnDestroy.
void Engine::TearDownComponent(Component* c) {
    if (c->destroyed_) {
        return;
    }
    c->destroyPending_ = true;
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        StopRoutinesOf(c);
        c->OnDisable();
    }
    // Repeated for routines that OnDisable started, and for a component that was not enabled and
    // so skipped the block above.
    StopRoutinesOf(c);
    if (c->awoken_) {
        c->OnDestroy();
    }
    c->destroyed_ = true;
    FreeComponentSlots(c);
}

void Engine::FreeComponentSlots(Component* c) {
    // The places go to other components when the lists close up.
    c->fixedSlot_ = UINT32_MAX;
    c->updateSlot_ = UINT32_MAX;
    // Entries are blanked, not erased, since a phase may be walking the list and the flags beside
    // it are matched by index.
    for (auto* list : {&fixedList_, &updateList_, &lateList_}) {
        for (auto& entry : *list) {
            if (entry == c) {
                entry = nullptr;
                listsDirty_ = true;
            }
        }
    }
}

// For a parent with one child the order is: parent OnDisable, child OnDisable, child OnDestroy,
// parent OnDestroy. Loops go by index because handlers may add to the vectors.
void Engine::TearDown(GameObject* object) {
    object->destroyPending_ = true;
    for (size_t i = 0; i < object->components_.size(); ++i) {
        Component* c = object->components_[i].get();
        if (!c->destroyed_ && c->enabledCalled_) {
            c->enabledCalled_ = false;
            StopRoutinesOf(c);
            c->OnDisable();
        }
    }
    for (size_t i = 0; i < object->children_.size(); ++i) {
        TearDown(object->children_[i].get());
    }
    for (size_t i = 0; i < object->components_.size(); ++i) {
        TearDownComponent(object->components_[i].get());
    }
}

void Engine::DestroyNow(GameObject* object) {
    if (object == nullptr) {
        return;
    }
    // Done while the object is still linked, so handlers can reach its parent and scene. The list
    // is searched only afterwards, as they may have changed it.
    TearDown(object);
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (object->parent_ != nullptr) {
        list = &object->parent_->children_;
    } else if (object->scene_ != nullptr) {
        list = &object->scene_->roots_;
    }
    if (list == nullptr) {
        return;
    }
    auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == object; });
    if (it != list->end()) {
        // Moved out before the erase, so the object's destructor runs when the list is whole
        // again.
        std::unique_ptr<GameObject> doomed = std::move(*it);
        list->erase(it);
        doomed.reset();
    }
}

void Engine::DestroyAllObjects() {
    for (Scene* scene : {activeScene_.get(), &persistentScene_}) {
        if (scene == nullptr) {
            continue;
        }
        // The list is read afresh each time, so roots created by an OnDestroy handler are
        // destroyed as well.
        while (!scene->roots_.empty()) {
            DestroyNow(scene->roots_.back().get());
        }
    }
    CompactLists();
}

void Engine::CompactLists() {
    if (!listsDirty_) {
        return;
    }
    // The FixedUpdate and Update lists keep their pause flags beside them, and their
    // components their places.
    auto closeUp = [](std::vector<Component*>& list, auto& flags, uint32_t Component::*slot) {
        size_t out = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (Component* c = list[i]) {
                c->*slot = static_cast<uint32_t>(out);
                list[out] = c;
                flags[out] = flags[i];
                ++out;
            }
        }
        list.resize(out);
        flags.resize(out);
    };
    closeUp(fixedList_, fixedPaused_, &Component::fixedSlot_);
    fixedRunnable_.Changed(false);
    updateRunnable_.Changed(false);
    closeUp(updateList_, updatePausedSince_, &Component::updateSlot_);
    // Still beside the list it was closed up with: the slots are the components' new places.
    updateIdle_.resize(updateList_.size());
    // Idle marks are worked out again from each component's state instead of being moved along,
    // which needs the new slots to be written first.
    for (size_t i = 0; i < updateList_.size(); ++i) {
        RefreshUpdateIdle(updateList_[i]);
    }
    lateList_.erase(std::remove(lateList_.begin(), lateList_.end(), nullptr), lateList_.end());
    listsDirty_ = false;
}

void Engine::LoadSceneNow(int buildIndex) {
    auto it = sceneRegistry.find(buildIndex);
    // An unknown index leaves the current scene as it is.
    if (it == sceneRegistry.end()) {
        Debug::LogError("Scene " + std::to_string(buildIndex) + " is not registered");
        return;
    }
    auto& roots = activeScene_->roots_;
    // Only the active scene is emptied; objects in the persistent scene live on.
    while (!roots.empty()) {
        DestroyNow(roots.back().get());
    }
    CompactLists();
    activeScene_ = std::make_unique<Scene>(it->second.name, buildIndex);
    EventLog::Write("scene", it->second.name, {{"index", buildIndex}});
    // Building inside a construction holds back Awake and OnEnable until the builder has returned,
    // so they can find any object of the new scene.
    BeginConstruction();
    if (it->second.builder) {
        it->second.builder(*activeScene_);
    }
    EndConstruction();
}

void Engine::ProcessSceneLoad() {
    if (pendingSceneLoad < 0) {
        return;
    }
    int index = pendingSceneLoad;
    // Cleared before loading, so a load requested while the new scene wakes is kept and served at
    // the end of the next frame.
    pendingSceneLoad = -1;
    LoadSceneNow(index);
}

}  // namespace engine
