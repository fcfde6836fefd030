#pragma once
// The full-screen view that stands for the ad on screen while the simulated ad network shows
// one: what kind of ad it is, the seconds left, and a close button. It is built from the
// template "AdView" on a canvas above every scene's UI, and the game beneath is paused (time
// scale 0) until the ad closes, as a phone pauses a game under a full-screen ad.
//
// AdViewHost lives across scenes (one per engine) and watches the network every frame.

#include "engine/render/UI.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace pigmora {

class AdView : public engine::Component {
  public:
    static constexpr const char* TEMPLATE_NAME = "AdView";

    engine::Handle<engine::UIText> heading;
    engine::Handle<engine::UIText> countdown;

    // The close button: the player ends the ad (a video closed early earns nothing).
    void Close();
};

class AdViewHost : public engine::Component {
  public:
    static constexpr const char* OBJECT_NAME = "AdViewHost";

    // Makes the host in the running engine unless it has one.
    static void Ensure();

    void Update() override;
    void OnDestroy() override;

    // The ad view on screen now, if any.
    AdView* View() const { return view.Get(); }

  private:
    void Open(bool rewarded);
    void CloseView();

    engine::Handle<AdView> view;
    bool covering = false;    // an ad is on screen (with or without its view)
    float pausedFrom = 1.0f;  // the time scale the ad interrupted
};

}  // namespace pigmora
