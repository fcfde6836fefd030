#pragma once
// The star widget: one image showing 0 to 3 stars, set at once or counted up one star at a
// time (the win screen, the level buttons of the selections). The four pictures are sprite
// references ("ui/Stars_2") that the layout sets.

#include <memory>
#include <string>

#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace pigmora {

class Stars : public engine::Component {
  public:
    std::string threeStars;
    std::string twoStars;
    std::string oneStars;
    std::string zeroStars;
    // The object whose image shows the stars.
    engine::Handle<engine::GameObject> starImage;

    // Shows the picture of n stars; any other n shows no stars and hides the image.
    void SetStars(int stars);
    // Counts up from zero stars to n, one picture every `delay` seconds of real time (the game
    // is paused on the result screens). n < 0 leaves the image as it is.
    void AnimateStars(int stars, float delay);
    engine::Routine ShowStars(int stars, float delay);

  private:
    std::shared_ptr<const engine::Sprite> SpriteFor(int stars);
};

}  // namespace pigmora
