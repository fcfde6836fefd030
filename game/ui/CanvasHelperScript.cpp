/*
 * Connects the canvas's buttons to one shared click sound. Start finds the sound source, loads the
 * clip and adds the listeners, and each press then goes through PlayButtonClick.
 */
#include "game/ui/CanvasHelperScript.h"

#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIAssets.h"
#include "game/gameplay/SoundSource.h"

namespace pigmora {

void CanvasHelperScript::Start() {
    SoundSource* own = Owner()->GetComponent<SoundSource>();
    // A source already on the canvas is reused, so its own settings apply to the click.
    source = own != nullptr ? own : &Owner()->AddComponent<SoundSource>();
    clip = engine::ui::UIAssets::LoadClip(clickSound);
    std::vector<engine::ui::Button*> buttons;
    Owner()->GetComponentsInChildren(buttons, true);
    for (engine::ui::Button* button : buttons) {
        // A button may outlive this helper, so the listener looks it up through a handle at each
        // press.
        button->AddClickListener([self = engine::Handle<CanvasHelperScript>(this)] {
            if (CanvasHelperScript* helper = self.Get()) {
                helper->PlayButtonClick();
            }
        });
    }
}

void CanvasHelperScript::PlayButtonClick() {
    if (SoundSource* s = source.Get()) {
        if (!clip) {
            // The bundles may have arrived after the first frame.
            clip = engine::ui::UIAssets::LoadClip(clickSound);
        }
        s->PlayOneShot(SoundClip("clickSound", clip), 1.0f);
    }
}

}  // namespace pigmora
