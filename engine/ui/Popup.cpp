/*
 * Builds popups from layout templates, shows and closes them, and decides which one comes up next.
 * Create makes an inactive tree of backdrop and content and records it in one shared PopupState.
 * Show activates that tree and starts its show transition, which Update then advances; Enqueue
 * does so at once or makes the popup wait. Hide and Close both end in OnTakenDown, which brings up
 * the next queued popup once none is showing. The shared lists hold handles that can outlive their
 * popups, so the manager prunes them before answering from them.
 */
#include "engine/ui/Popup.h"

#include <algorithm>

#include "engine/io/Log.h"
#include "engine/render/UI.h"
#include "engine/scene/Engine.h"
#include "engine/scene/EventLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Time.h"
#include "engine/ui/Actions.h"
#include "engine/ui/Builder.h"
#include "engine/ui/UIAssets.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UISystem.h"

namespace engine::ui {
namespace {

// Given only to a canvas made here; a canvas found in the scene keeps its own sorting order.
constexpr int POPUP_CANVAS_ORDER = 100;

struct PopupState {
    std::vector<Handle<Popup>> showing;  // bottom first
    std::vector<Handle<Popup>> queue;
    // In order of creation, hidden and queued popups included, so that Find can reach them.
    std::vector<Handle<Popup>> all;
};

PopupState& State() {
    static PopupState state;
    return state;
}

// Drops closed popups as well as destroyed ones, so a popup still playing its hide transition
// already counts as gone. The order of the rest is kept, which both the stack and the queue depend
// on.
void Prune(std::vector<Handle<Popup>>& v) {
    v.erase(std::remove_if(v.begin(), v.end(),
                           [](const Handle<Popup>& h) {
                               Popup* p = h.Get();
                               return p == nullptr || p->IsClosed();
                           }),
            v.end());
}

// Depth first, an object before its children. The name alone is not enough: an object of that name
// without a UICanvas is passed over, but its children are still searched.
GameObject* FindCanvas(GameObject* object, std::string_view name) {
    if (object->Name() == name && object->GetComponent<UICanvas>() != nullptr) {
        return object;
    }
    for (size_t i = 0; i < object->ChildCount(); ++i) {
        if (GameObject* c = FindCanvas(object->GetChild(i), name)) {
            return c;
        }
    }
    return nullptr;
}

// The canvas a popup template names: in the scene's layout, or made for popups.
GameObject* TargetCanvas(std::string_view name) {
    Scene& scene = SceneManager::ActiveScene();
    for (const auto& root : scene.Roots()) {
        if (root->IsDestroyPending()) {
            continue;
        }
        if (GameObject* c = FindCanvas(root.get(), name)) {
            return c;
        }
    }
    GameObject* canvas = GameObject::Create(std::string(name));
    auto& el = canvas->AddComponent<UIElement>();
    el.kind = ElementKind::CANVAS;
    el.anchorMin = {0, 0};
    el.anchorMax = {1, 1};
    el.sizeDelta = {0, 0};
    canvas->AddComponent<UICanvas>().sortingOrder = POPUP_CANVAS_ORDER;
    el.ApplyLayout();
    return canvas;
}

}  // namespace

Popup* Popup::Create(std::shared_ptr<const LayoutSpec> desc, std::string popupName) {
    // The null test must come first, as the others read through desc. The message uses popupName
    // because there may be no desc to name.
    if (!desc || !desc->isTemplate || desc->elements.empty()) {
        Debug::LogError("Popup '" + popupName + "': no template to make it from");
        return nullptr;
    }
    if (!desc->popup) {
        Debug::LogError(desc->origin + ": template '" + desc->name +
                        "' is not a popup (it has no \"popup\" settings)");
        return nullptr;
    }
    UISystem::Ensure();
    Engine& e = Engine::Get();
    e.BeginConstruction();
    // Looked up inside the construction bracket because this call may itself create the canvas.
    GameObject* canvas = TargetCanvas(desc->popup->target);
    GameObject* root = GameObject::Create(popupName, canvas);
    auto& el = root->AddComponent<UIElement>();
    el.kind = ElementKind::CONTAINER;
    el.anchorMin = {0, 0};
    el.anchorMax = {1, 1};
    el.sizeDelta = {0, 0};
    if (desc->popup->modal) {
        el.raycastTarget = true;  // the backdrop: what lies below the popup is out of reach
        auto& backdrop = root->AddComponent<UIImage>();
        backdrop.color = Color{0.0f, 0.0f, 0.04f, 0.6f};
    }
    auto& popup = root->AddComponent<Popup>();
    // Moved only here, since the root object above is named from the same string.
    popup.popupName_ = std::move(popupName);
    popup.templateName_ = desc->name;
    popup.spec_ = desc;
    popup.closeOnBack = desc->popup->closeOnBack;
    // Has to stay the root's first child: Content() finds it by index 0.
    GameObject* content = GameObject::Create(desc->Root().name, root);
    el.ApplyLayout();
    LayoutBuilder::BuildInto(*content, desc, desc->Root(), content);
    State().all.emplace_back(&popup);
    e.EndConstruction();
    // Its components have woken (the opener sets them up next); Show() or the queue puts it up.
    root->SetActive(false);
    return &popup;
}

Popup* Popup::Create(std::string_view templateName, std::string popupName) {
    auto desc = UIAssets::TemplateSpec(templateName);
    if (!desc) {
        Debug::LogError("Popup '" + popupName + "': " + desc.GetError().message);
        return nullptr;
    }
    return Create(*desc, std::move(popupName));
}

GameObject* Popup::Content() const {
    GameObject* o = Owner();
    return o != nullptr && o->ChildCount() > 0 ? o->GetChild(0) : nullptr;
}

void Popup::Show() {
    if (closed_ || showing_) {
        return;
    }
    auto& q = State().queue;
    // Removes every entry of this popup, so one that was queued twice, or is shown directly while
    // waiting, does not come up again later.
    q.erase(std::remove(q.begin(), q.end(), Handle<Popup>(this)), q.end());
    queued_ = false;
    GameObject* o = Owner();
    // On top of everything else of its canvas.
    o->SetSiblingIndex(o->Parent() != nullptr ? o->Parent()->ChildCount() - 1 : 0);
    o->SetActive(true);
    showing_ = true;
    PopupManager::OnShown(this);
    if (EventLog::Enabled()) {
        EventLog::Write("popup", popupName_, {{"state", "shown"}, {"template", templateName_}});
    }
    if (GameObject* content = Content()) {
        // The rest pose is read before the transition starts to move the content. TakeDown puts
        // this pose back, so showing the popup again reads the same values and not a half-finished
        // slide.
        restPosition_ = content->LocalPosition();
        restScale_ = content->LocalScale();
        transition_.Start(content, spec_->popup->show, true, restPosition_, restScale_, 1.0f, {});
    }
}

void Popup::Hide() {
    if (!showing_ || closed_) {
        return;
    }
    TakeDown(false);
}

void Popup::Close() {
    if (closed_) {
        return;
    }
    // Set before any callback runs, so an action or listener that calls Close() again returns at
    // once.
    closed_ = true;
    bool wasShowing = showing_;
    if (EventLog::Enabled()) {
        EventLog::Write("popup", popupName_, {{"state", "closed"}, {"template", templateName_}});
    }
    if (spec_ && spec_->popup) {
        Actions::Run(spec_, spec_->popup->onClose, {Handle<GameObject>(Content()), std::nullopt});
    }
    // Moved out first, so a listener that adds another does not change the vector being walked;
    // the added one is not run by this call.
    auto listeners = std::move(closeListeners_);
    closeListeners_.clear();
    for (auto& l : listeners) {
        if (l) {
            l();
        }
    }
    showing_ = false;
    // The callback may run many frames later, so it holds a handle and does nothing if the popup
    // has gone by then.
    Handle<Popup> self(this);
    auto finish = [self] {
        if (Popup* p = self.Get()) {
            engine::Destroy(p->Owner());
        }
    };
    GameObject* content = Content();
    // Only Update carries the transition to its end, where finish destroys the popup. One that was
    // not showing, has no hide transition or is inactive in the hierarchy therefore finishes
    // directly.
    if (wasShowing && content != nullptr && spec_->popup->hide.type != TransitionSpec::Type::NONE &&
        Owner()->ActiveInHierarchy()) {
        transition_.Start(content, spec_->popup->hide, false, restPosition_, restScale_, 1.0f,
                          finish);
    } else {
        finish();
    }
    // Does not wait for the hide transition, so the next queued popup can start to appear while
    // this one is still leaving.
    PopupManager::OnTakenDown(this);
}

void Popup::TakeDown(bool) {
    showing_ = false;
    // Cancel does not call the transition's callback; the content is then put back in its rest
    // pose by hand, whatever point the animation had reached.
    transition_.Cancel();
    if (GameObject* content = Content()) {
        Transition::Rest(content, restPosition_, restScale_, 1.0f);
    }
    Owner()->SetActive(false);
    if (EventLog::Enabled()) {
        EventLog::Write("popup", popupName_, {{"state", "hidden"}, {"template", templateName_}});
    }
    PopupManager::OnTakenDown(this);
}

void Popup::AddCloseListener(std::function<void()> listener) {
    closeListeners_.push_back(std::move(listener));
}

void Popup::Update() {
    if (transition_.Running()) {
        transition_.Advance(Time::UnscaledDeltaTime());
    }
}

void Popup::OnDestroy() {
    // Closed must be set before the pruning below, which then drops this popup even if its handle
    // still resolves.
    if (!closed_) {
        // Gone with its scene: it takes nothing down with it, and is no longer waited for.
        closed_ = true;
        showing_ = false;
    }
    auto& s = State();
    Prune(s.showing);
    Prune(s.queue);
    Prune(s.all);
}

// ---- manager ----

void PopupManager::Enqueue(Popup* popup) {
    if (popup == nullptr || popup->IsClosed() || popup->IsShowing()) {
        return;
    }
    auto& s = State();
    Prune(s.showing);
    Prune(s.queue);
    // An empty stack is not enough: with others still waiting, showing this one now would put it
    // ahead of them.
    if (s.showing.empty() && s.queue.empty()) {
        popup->Show();
        return;
    }
    popup->queued_ = true;
    s.queue.emplace_back(popup);
    if (EventLog::Enabled()) {
        EventLog::Write("popup", popup->PopupName(),
                        {{"state", "queued"}, {"template", popup->TemplateName()}});
    }
}

Popup* PopupManager::Top() {
    auto& s = State();
    Prune(s.showing);
    // Pruning has just removed dead handles, so Get() on the last one gives a live popup.
    return s.showing.empty() ? nullptr : s.showing.back().Get();
}

std::vector<Popup*> PopupManager::Showing() {
    auto& s = State();
    Prune(s.showing);
    std::vector<Popup*> out;
    for (auto& h : s.showing) {
        out.push_back(h.Get());
    }
    return out;
}

size_t PopupManager::QueuedCount() {
    Prune(State().queue);
    return State().queue.size();
}

Popup* PopupManager::Find(std::string_view name) {
    auto& s = State();
    Prune(s.all);
    // Create appends, so walking backwards meets the newest popup of that name first.
    for (auto it = s.all.rbegin(); it != s.all.rend(); ++it) {
        if (Popup* p = it->Get(); p != nullptr && p->PopupName() == name) {
            return p;
        }
    }
    return nullptr;
}

void PopupManager::Reset() {
    // Only the handles are dropped; the popup objects are not destroyed here.
    State() = PopupState{};
}

void PopupManager::OnShown(Popup* popup) {
    auto& s = State();
    Prune(s.showing);
    s.showing.emplace_back(popup);
}

void PopupManager::OnTakenDown(Popup* popup) {
    auto& s = State();
    s.showing.erase(std::remove(s.showing.begin(), s.showing.end(), Handle<Popup>(popup)),
                    s.showing.end());
    Prune(s.showing);
    // With A showing and B and C queued, closing A brings up B and leaves C waiting. If D had been
    // shown on top of A, closing D would leave A in the list and B would keep waiting.
    if (s.showing.empty()) {
        ShowNextQueued();
    }
}

void PopupManager::ShowNextQueued() {
    auto& s = State();
    Prune(s.queue);
    if (!s.queue.empty()) {
        Popup* next = s.queue.front().Get();
        // Taken off the queue before Show(), which edits the same vector.
        s.queue.erase(s.queue.begin());
        next->Show();
    }
}

}  // namespace engine::ui
