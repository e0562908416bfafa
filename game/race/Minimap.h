#pragma once
// Minimap: the track's outline in a corner of the race HUD, drawn once from the lap's waypoint
// loop into a small picture, with dots for the player, the opponent and the ghost moved every
// frame. North is the track's +Z, east +X, as the world is seen from above.
//
// On the race controller's object, beside LapSectors (which finds the loop). Main thread only.
#include "platform/core/Rect.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <vector>

namespace lap {
class GameObject;
}

namespace lap::ui {
class Image;
}

namespace lap::game {

class GameUI;
class GhostKeeper;

// World XZ to map pixels: the loop's bounds fitted into a square of `size` px with a margin,
// keeping the aspect, +Z up (pixel y grows downward, as in the picture).
class MapProjection {
public:
    MapProjection() = default;
    MapProjection(const std::vector<Vector3>& loop, float size, float margin);
    Vector2 ToPixel(const Vector3& world) const;
    bool valid() const { return scale_ > 0.0f; }

private:
    float minX_ = 0, minZ_ = 0, scale_ = 0, offX_ = 0, offY_ = 0, size_ = 0;
};

class Minimap : public Behaviour {
public:
    static constexpr int kPixels = 256;

    Ref<ui::Image> map;                 // shows the outline; the dots are its children
    Ref<GameObject> plate;              // the map's backing, hidden with it under the results
    Ref<ui::Image> playerDot, rivalDot, ghostDot;
    float mapSize = 270.0f;             // reference px of `map` (square)

    void LateUpdate() override;

private:
    bool build();
    void place(ui::Image* dot, const Vector3* world);

    Ref<GameUI> ui_;
    Ref<GhostKeeper> ghost_;
    MapProjection projection_;
    bool built_ = false;
};

}  // namespace lap::game
