#pragma once
// Popups: made from a popup template for every use, shown over everything else of their
// canvas with a backdrop that takes the presses meant for what lies below, closed and then
// destroyed. Show() puts a popup up at once (on top of any other); Enqueue() hands it to the
// one popup queue, which shows the next queued popup whenever none is showing, in the order
// they were queued. Hide() takes a popup down without closing it (it may be shown again);
// Close() takes it down for good: its "onClose" actions and close listeners run, and it is
// destroyed at the end of the frame.
//
// A popup object is a full-screen backdrop named after the popup, holding the template's root
// as its only child (the content), so the template's own child order is kept.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Transition.h"

namespace engine::ui {

class Popup : public Component {
  public:
    // Makes a popup from a popup template under the canvas the template names (made in the
    // active scene when it has none), hidden. Null (with the reason logged) for a template
    // that is not a popup or cannot be built.
    static Popup* Create(std::shared_ptr<const LayoutSpec> templateSpec, std::string popupName);
    // The same by template name (see UIAssets::TemplateSpec).
    static Popup* Create(std::string_view templateName, std::string popupName);

    const std::string& PopupName() const { return popupName_; }
    const std::string& TemplateName() const { return templateName_; }
    GameObject* Content() const;

    void Show();
    void Hide();
    void Close();
    bool IsShowing() const { return showing_; }
    bool IsClosed() const { return closed_; }
    bool closeOnBack = true;

    // Runs when the popup closes (after the layout's "onClose").
    void AddCloseListener(std::function<void()> listener);

    void Update() override;
    void OnDestroy() override;

  private:
    friend class PopupManager;
    void TakeDown(bool closing);
    std::string popupName_;
    std::string templateName_;
    std::shared_ptr<const LayoutSpec> spec_;
    bool showing_ = false;
    bool closed_ = false;
    bool queued_ = false;
    Transition transition_;
    Vector3 restPosition_{};
    Vector3 restScale_{1, 1, 1};
    float restAlpha_ = 1.0f;
    std::vector<std::function<void()>> closeListeners_;
};

class PopupManager {
  public:
    // Shows the popup now if no popup is showing and none is waiting; else queues it.
    static void Enqueue(Popup* popup);
    // The popup on top (shown last), or null.
    static Popup* Top();
    // Showing popups, bottom first.
    static std::vector<Popup*> Showing();
    static size_t QueuedCount();
    // A popup by name, showing or not (the newest of that name).
    static Popup* Find(std::string_view popupName);
    // Forgets everything (a new engine).
    static void Reset();

  private:
    friend class Popup;
    static void OnShown(Popup* popup);
    static void OnTakenDown(Popup* popup);
    static void ShowNextQueued();
};

}  // namespace engine::ui
