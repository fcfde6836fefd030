#include "engine/render/AlphaGroup.h"

#include <algorithm>

#include "engine/scene/GameObject.h"

namespace engine {
namespace {
// Objects seldom have groups: with none alive, no parent walk is needed.
int g_liveGroups = 0;
}  // namespace

AlphaGroup::AlphaGroup() {
    ++g_liveGroups;
}

AlphaGroup::~AlphaGroup() {
    --g_liveGroups;
}

float AlphaGroup::Effective(const GameObject* object) {
    if (g_liveGroups == 0) {
        return 1.0f;
    }
    float a = 1.0f;
    for (const GameObject* o = object; o != nullptr; o = o->Parent()) {
        for (const auto& c : o->Components()) {
            if (auto* g = dynamic_cast<const AlphaGroup*>(c.get()); g != nullptr && g->Enabled()) {
                a *= std::clamp(g->alpha, 0.0f, 1.0f);
            }
        }
    }
    return a;
}

}  // namespace engine
