/*
 * Builds a scene's UI tree from a layout description and ties it to the scene's life. BuildScene
 * gets a description from the file or the fallback and hands it to Build, which creates the root,
 * the elements and the list of views and makes the new layout current. Awake then sets the time
 * scale and adds the event listeners, Start runs the opening actions, and OnDestroy removes the
 * listeners. Views are kept as handles, so destroyed ones drop out of Views and FindView.
 */
#include "engine/ui/UILayout.h"

#include "engine/io/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/ui/Actions.h"
#include "engine/ui/Builder.h"
#include "engine/ui/UIAssets.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/View.h"

namespace engine::ui {
namespace {

Handle<UILayout>& CurrentHandle() {
    static Handle<UILayout> current;
    return current;
}

// Lists an object before what is below it, and siblings in child order; HandleBack walks the
// result backwards to get the topmost view first.
void CollectViews(GameObject* o, std::vector<Handle<View>>& out) {
    if (auto* v = o->GetComponent<View>()) {
        out.emplace_back(v);
    }
    for (size_t i = 0; i < o->ChildCount(); ++i) {
        CollectViews(o->GetChild(i), out);
    }
}

}  // namespace

UILayout* UILayout::BuildScene(std::string_view name, std::string_view fallback) {
    std::string file = LayoutFolder::FileOf(name);
    auto desc = Layouts::LoadFile(file);
    if (!desc) {
        Debug::LogError("The layout of scene '" + std::string(name) +
                        "' cannot be used: " + desc.GetError().message);
        if (fallback.empty()) {
            return nullptr;
        }
        desc = Layouts::ParseText(fallback, "built-in layout of scene '" + std::string(name) + "'");
        if (!desc) {
            Debug::LogError(desc.GetError().message);
            return nullptr;
        }
        Debug::LogWarning("Scene '" + std::string(name) + "' uses its built-in layout");
    }
    return Build(*desc);
}

UILayout* UILayout::Build(std::shared_ptr<const LayoutSpec> desc) {
    UISystem::Ensure();
    Engine& e = Engine::Get();
    e.BeginConstruction();
    GameObject* root = GameObject::Create("UI");
    auto& layout = root->AddComponent<UILayout>();
    // Awake reads spec_, so it must be set before the component wakes; AddComponent and this line
    // both sit between BeginConstruction and EndConstruction.
    layout.spec_ = desc;
    for (const auto& [name, element] : desc->templates) {
        // The element is passed as a pointer into desc and is good only while desc lives, which is
        // why desc goes along with it.
        UIAssets::RegisterTemplate(name, desc, &element);
    }
    for (const ElementSpec& element : desc->elements) {
        GameObject* o = GameObject::Create(element.name, root);
        LayoutBuilder::BuildInto(*o, desc, element, root);
    }
    CollectViews(root, layout.views_);
    CurrentHandle() = &layout;
    e.EndConstruction();
    return &layout;
}

UILayout* UILayout::Current() {
    // A handle can still lead to a layout already marked for destruction; that one counts as none.
    UILayout* l = CurrentHandle().Get();
    return l != nullptr && !l->IsDestroyPending() ? l : nullptr;
}

std::vector<View*> UILayout::Views() const {
    std::vector<View*> out;
    for (const auto& h : views_) {
        if (View* v = h.Get()) {
            out.push_back(v);
        }
    }
    return out;
}

View* UILayout::FindView(std::string_view name) const {
    for (const auto& h : views_) {
        if (View* v = h.Get(); v != nullptr && v->ViewName() == name) {
            return v;
        }
    }
    return nullptr;
}

bool UILayout::ShowView(std::string_view name, const TransitionSpec* transition) {
    View* v = FindView(name);
    if (v == nullptr) {
        return false;
    }
    v->Show(transition);
    return true;
}

bool UILayout::HideView(std::string_view name, const TransitionSpec* transition) {
    View* v = FindView(name);
    if (v == nullptr) {
        return false;
    }
    v->Hide(transition);
    return true;
}

bool UILayout::HandleBack() {
    // The view drawn last (the one on top) first.
    auto views = Views();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        if ((*it)->HandleBack()) {
            return true;
        }
    }
    // The press counts as handled as soon as there are onBack actions, whatever they do.
    if (!spec_->onBack.empty()) {
        Actions::Run(spec_, spec_->onBack, {Handle<GameObject>(Owner()), std::nullopt});
        return true;
    }
    return false;
}

void UILayout::Awake() {
    // Before the scene's first fixed step: a scene never inherits the pause of the last one.
    Time::SetTimeScale(spec_->timeScale);
    for (const auto& [event, actions] : spec_->events) {
        // list points into the layout, so the listener locks the weak pointer before it uses list
        // and holds it while the actions are started. An event that comes after the layout or the
        // root object is gone does nothing.
        std::weak_ptr<const LayoutSpec> keep = spec_;
        const ActionList* list = &actions;
        Handle<GameObject> self(Owner());
        listeners_.push_back(UIEvents::AddListener(event, [keep, list, self](const UIEvent& ev) {
            auto layout = keep.lock();
            if (!layout || !self) {
                return;
            }
            CallArg message;
            message.type = ArgType::STRING;
            message.text = ev.message;
            Actions::Run(layout, *list, {self, message});
        }));
    }
}

void UILayout::Start() {
    for (View* v : Views()) {
        v->AnnounceInitial();
    }
    Actions::Run(spec_, spec_->onStart, {Handle<GameObject>(Owner()), std::nullopt});
}

void UILayout::OnDestroy() {
    for (UIListenerId id : listeners_) {
        UIEvents::RemoveListener(id);
    }
    listeners_.clear();
}

}  // namespace engine::ui
