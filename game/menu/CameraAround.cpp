/*
 * Eases a per-frame turn and the field of view toward drag or idle goals, then orbits the target
 * by that turn.
 */
#include "game/menu/CameraAround.h"

#include "game/common/MathHelpers.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"

#include <algorithm>

namespace lap::game {

void CameraAround::Update() {
    const float dt = Time::deltaTime();
    Camera* cam = Camera::main();
    if (Input::touchCount() == 1 && areaTouch) {
        const Touch t = Input::GetTouch(0);
        // A finger resting on the area keeps the last drag's turn and the field of view.
        const bool moved = t.deltaPosition.x != 0.0f || t.deltaPosition.y != 0.0f;
        if (moved) {
            const float d = std::clamp(t.deltaPosition.x, -2.0f, 2.0f);
            // Closes a share of the gap, 0.1 at dt 0.02; the limit of 1 stops a long frame from
            // overshooting.
            x += (speed * d - x) * Clamp01(5.0f * dt);
            if (cam != nullptr) {
                float fov = std::clamp(cam->fieldOfView, 50.0f, 60.0f);
                fov += (50.0f - fov) * Clamp01(3.0f * dt);
                cam->fieldOfView = fov;
            }
        }
    } else {
        // The idle goal scales with dt, unlike the drag goal: speed 5 at dt 0.02 aims for 0.1
        // degrees per frame.
        x += (speed * dt - x) * Clamp01(5.0f * dt);
        if (cam != nullptr) cam->fieldOfView += (60.0f - cam->fieldOfView) * Clamp01(3.0f * dt);
    }
    if (target) transform().RotateAround(target->transform().position(), Vector3::up(), x);
}

}  // namespace lap::game
