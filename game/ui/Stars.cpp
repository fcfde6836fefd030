/*
 * Chooses one of four pictures for a star count and puts it on the image; the animated form is a
 * coroutine that calls SetStars with rising counts.
 */
#include "game/ui/Stars.h"

#include "engine/render/UI.h"
#include "engine/ui/UIAssets.h"

namespace pigmora {

std::shared_ptr<const engine::Sprite> Stars::SpriteFor(int stars) {
    const std::string& reference = stars == 3   ? threeStars
                                   : stars == 2 ? twoStars
                                   : stars == 1 ? oneStars
                                                : zeroStars;
    // An empty reference gives no sprite, and SetStars then switches the image off.
    return reference.empty() ? nullptr : engine::ui::UIAssets::LoadSprite(reference);
}

void Stars::SetStars(int stars) {
    engine::GameObject* object = starImage.Get();
    if (object == nullptr) {
        return;
    }
    const bool valid = stars >= 0 && stars <= 3;
    if (auto* image = object->GetComponent<engine::UIImage>()) {
        image->sprite = SpriteFor(valid ? stars : 0);
        // A picture that is not loaded draws nothing rather than a plain rectangle.
        image->SetEnabled(image->sprite != nullptr);
    }
    object->SetActive(valid);
}

void Stars::AnimateStars(int stars, float delay) {
    StartCoroutine(ShowStars(stars, delay));
}

engine::Routine Stars::ShowStars(int stars, float delay) {
    // Starts at 0 and includes the final count: for 2 stars and a delay of 0.5 the pictures for 0,
    // 1 and 2 appear after about 0, 0.5 and 1 second.
    for (int i = 0; i <= stars; ++i) {
        SetStars(i);
        co_await engine::WaitForSecondsRealtime{delay};
    }
}

}  // namespace pigmora
