/*
 * Shows one cube as a UI picture: UpdateRenderer finds the two child images through Cache, picks
 * the block sprite and tint for the colour, then picks at most one overlay. A child that is absent
 * is skipped, and Cache looks for it again at the next update.
 */
#include "game/gameplay/UICubeRenderer.h"

#include "engine/scene/GameObject.h"
#include "game/assets/CubeAssets.h"
#include "game/gameplay/CubeRenderer.h"

namespace pigmora {
namespace {

engine::UIImage* ImageOf(engine::GameObject* o, size_t child) {
    if (o == nullptr || child >= o->ChildCount()) {
        return nullptr;
    }
    return o->GetChild(child)->GetComponent<engine::UIImage>();
}

}  // namespace

void UICubeRenderer::Cache() {
    if (!m_blockImage) {
        m_blockImage = ImageOf(Owner(), 1);
    }
    if (!m_overlay) {
        m_overlay = ImageOf(Owner(), 2);
    }
}

void UICubeRenderer::Awake() {
    Cache();
}

void UICubeRenderer::UpdateRenderer(bool neededForWin, bool powered, CubeColor color) {
    Cache();
    CubeAssets::Initialize();
    myColor = color;
    if (engine::UIImage* block = m_blockImage.Get()) {
        block->sprite = CubeAssets::GetSpriteForColor(color);
        block->color = CubeRenderer::TintFor(color);
        // A picture not loaded draws nothing rather than a plain square.
        block->SetEnabled(block->sprite != nullptr);
    }
    if (engine::UIImage* overlay = m_overlay.Get()) {
        // The win mark comes first: a block both needed and powered shows no power icon. With
        // neither, mark is null and the overlay's object is switched off.
        SpritePtr mark = neededForWin ? CubeAssets::requiredForWinSprite
                         : powered    ? CubeAssets::GetPowerSpriteForColor(color)
                                      : nullptr;
        overlay->sprite = mark;
        overlay->Owner()->SetActive(mark != nullptr);
    }
}

}  // namespace pigmora
