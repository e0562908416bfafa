/*
 * Draws the lap's waypoint loop into a square picture once, then moves the player, rival and ghost
 * dots over it every frame. LateUpdate keeps calling build() until LapSectors has collected its
 * loop, so the map appears only after that component's Update has succeeded. The road and the dots
 * go through the same projection_, which keeps them aligned. Once the stars are decided the plate
 * is hidden and the dots no longer move.
 */
#include "game/race/Minimap.h"

#include "game/race/GameUI.h"
#include "game/race/GhostKeeper.h"
#include "game/race/LapSectors.h"
#include "game/race/PictureLines.h"
#include "platform/core/Image.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

#include <algorithm>
#include <cmath>

namespace lap::game {

// Uses one scale for both axes, taken from the longer side, so the track keeps its shape, and
// centres the shorter side. With size 100, margin 10 and a loop 200 by 100, inner is 80, the scale
// 0.4, offX_ 10 and offY_ 30.
MapProjection::MapProjection(const std::vector<Vector3>& loop, float size, float margin) : size_(size) {
    if (loop.size() < 2) return;
    float maxX = loop[0].x, maxZ = loop[0].z;
    minX_ = loop[0].x, minZ_ = loop[0].z;
    for (const Vector3& p : loop) {
        minX_ = std::min(minX_, p.x), maxX = std::max(maxX, p.x);
        minZ_ = std::min(minZ_, p.z), maxZ = std::max(maxZ, p.z);
    }
    const float w = maxX - minX_, h = maxZ - minZ_, inner = size - 2.0f * margin;
    // A loop with no extent would divide by zero below. It leaves before scale_ is set, and
    // build() tests valid() before drawing.
    if (inner <= 0.0f || std::max(w, h) <= 0.0f) return;
    scale_ = inner / std::max(w, h);
    offX_ = margin + (inner - w * scale_) * 0.5f;
    offY_ = margin + (inner - h * scale_) * 0.5f;
}

// World z points up the map while picture y grows downwards, hence the subtraction from size_. In
// the example above the smallest z lands at y 70 and the largest at y 30.
Vector2 MapProjection::ToPixel(const Vector3& p) const {
    return {offX_ + (p.x - minX_) * scale_, size_ - (offY_ + (p.z - minZ_) * scale_)};
}


// Every failed check returns before built_ is set, so the next frame tries again; after success
// the picture is not drawn again.
bool Minimap::build() {
    if (built_) return true;
    if (!ui_) ui_ = gameObject().GetComponent<GameUI>();
    const LapSectors* sectors = gameObject().GetComponent<LapSectors>();
    ui::Image* picture = map.get();
    if (sectors == nullptr || picture == nullptr || sectors->loop().size() < 3) return false;
    const std::vector<Vector3>& loop = sectors->loop();
    // The 14 px margin leaves room for half the 9 px casing and for the marks, which reach 5 or 6
    // px from their waypoints.
    projection_ = MapProjection(loop, static_cast<float>(kPixels), 14.0f);
    if (!projection_.valid()) return false;
    auto img = std::make_shared<Image>(kPixels, kPixels, Color::clear());
    // A dark casing under a light road, the sector ends marked across it.
    for (const auto& [width, colour] : {std::pair{9.0f, Color(0.05f, 0.07f, 0.12f, 0.85f)}, std::pair{4.5f, Color(0.92f, 0.94f, 1.0f, 1.0f)}})
        for (size_t k = 0; k < loop.size(); ++k)
            DrawLine(*img, projection_.ToPixel(loop[k]), projection_.ToPixel(loop[(k + 1) % loop.size()]), width, colour);
    for (size_t s : sectors->splitIndices()) {
        const Vector2 at = projection_.ToPixel(loop[s]);
        DrawLine(*img, at - Vector2{5, 5}, at + Vector2{5, 5}, 3.0f, Color(1.0f, 0.78f, 0.2f, 1.0f));
    }
    const Vector2 start = projection_.ToPixel(loop[0]);
    DrawLine(*img, start - Vector2{6, 0}, start + Vector2{6, 0}, 4.0f, Color(1, 1, 1, 1));
    // Looked up once and may be empty; LateUpdate then hides the ghost dot.
    ghost_ = gameObject().GetComponent<GhostKeeper>();
    picture->sprite = ui::Sprite::Create(img);
    picture->color = Color::white();
    built_ = true;
    return true;
}

// A null world position hides the dot. SetActive is called only on a change, since this runs for
// each dot every frame.
void Minimap::place(ui::Image* dot, const Vector3* world) {
    if (dot == nullptr) return;
    if (world == nullptr) {
        if (dot->gameObject().activeSelf()) dot->gameObject().SetActive(false);
        return;
    }
    if (!dot->gameObject().activeSelf()) dot->gameObject().SetActive(true);
    const Vector2 px = projection_.ToPixel(*world);
    // Converts picture pixels to the map's size on screen. At a factor of 0.5, pixel (100, 40)
    // becomes (50, -20), the minus turning downward pixels into the anchor's upward y.
    const float k = mapSize / kPixels;
    // Dots are anchored at the map's top-left corner (y up in reference px).
    if (auto* rt = dot->gameObject().GetComponent<ui::RectTransform>()) rt->anchoredPosition = {px.x * k, -px.y * k};
}

void Minimap::LateUpdate() {
    if (!build()) return;
    GameUI* ui = ui_.get();
    if (ui == nullptr) return;
    // Checked every frame, so the plate is hidden again if something reactivates it after the
    // finish.
    if (ui->earnedStars() >= 0) {
        if (GameObject* pl = plate.get(); pl != nullptr && pl->activeSelf()) pl->SetActive(false);
        return;
    }
    Vector3 p, r, g;
    const GameObject* player = ui->player.get();
    const GameObject* rival = ui->AICar.get();
    const GhostKeeper* ghost = ghost_.get();
    // Asked for each frame because GhostKeeper builds the car late, and only when there is a ghost
    // to show.
    const GameObject* ghostCar = ghost != nullptr ? ghost->ghostCar() : nullptr;
    if (player) p = player->transform().position();
    if (rival) r = rival->transform().position();
    if (ghostCar && ghostCar->activeInHierarchy()) g = ghostCar->transform().position();
    // GhostKeeper deactivates the car when the ghost setting is off, so the dot follows the car's
    // active state and not just its existence.
    place(ghostDot.get(), ghostCar && ghostCar->activeInHierarchy() ? &g : nullptr);
    place(rivalDot.get(), rival ? &r : nullptr);
    place(playerDot.get(), player ? &p : nullptr);
}

}  // namespace lap::game
