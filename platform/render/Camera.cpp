/*
 * Chooses the main camera among the enabled ones in the render registry and derives view and
 * projection matrices from the object's render pose and the lens fields. Point conversions build
 * on those matrices, so they follow the same clamps as drawing. Screen results also depend on the
 * last accepted pixel size.
 */
#include "platform/render/Camera.h"

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/render/detail/RenderRegistry.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

#include <cmath>

namespace lap {

Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : detail::Registry().cameras.items()) {
        if (!c->gameObject().CompareTag("MainCamera")) continue;
        // Equal depths fall back to the lower stamp, so the result does not depend on the
        // registry's order.
        if (best == nullptr || c->depth > best->depth || (c->depth == best->depth && c->enableStamp_ < best->enableStamp_))
            best = c;
    }
    return best;
}

void Camera::setAspect(float a) {
    if (std::isfinite(a) && a > 0.0f) aspect_ = a;
}

void Camera::setPixelSize(int w, int h) {
    if (w <= 0 || h <= 0) return;
    pixelWidth_ = w;
    pixelHeight_ = h;
    aspect_ = static_cast<float>(w) / static_cast<float>(h);
}

float Camera::effectiveFieldOfView() const {
    if (!std::isfinite(fieldOfView)) {
        // Shared by every camera, so the warning appears once per run.
        static bool warned = false;
        if (!warned) {
            warned = true;
            Log::Warn("Camera: field of view is not a number; keeping {} degrees", lastGoodFov_);
        }
        return lastGoodFov_;
    }
    lastGoodFov_ = Clamp(fieldOfView, 1.0f, 179.0f);
    return lastGoodFov_;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    return Matrix4x4::View(transform().renderPosition(), transform().renderRotation());
}

Matrix4x4 Camera::projectionMatrix() const {
    const float n = std::isfinite(nearClipPlane) ? std::max(0.01f, nearClipPlane) : 0.3f;
    // Far stays at least 1 cm beyond near, since equal planes would make the projection divide by
    // zero.
    const float f = std::isfinite(farClipPlane) ? std::max(n + 0.01f, farClipPlane) : 1000.0f;
    return Matrix4x4::Perspective(effectiveFieldOfView(), aspect_, n, f);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 eye = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4(eye.x, eye.y, eye.z, 1.0f);
    // Keeps the divisions finite for a point in the camera's own plane.
    const float w = std::fabs(clip.w) > 1e-6f ? clip.w : 1e-6f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, eye.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth_), v.y * static_cast<float>(pixelHeight_), v.z};
}

Vector3 Camera::ViewportPointToDirection(float vx, float vy) const {
    const float t = std::tan(effectiveFieldOfView() * kDeg2Rad * 0.5f);
    // Undoes the projection at depth 1: at 60 degrees, viewport (0.5, 1) gives (0, 0.577, 1),
    // which is 30 degrees up.
    const Vector3 local{(vx * 2.0f - 1.0f) * t * aspect_, (vy * 2.0f - 1.0f) * t, 1.0f};
    return (transform().renderRotation() * local).normalized();
}

void Camera::OnEnable() {
    enableStamp_ = ++detail::Registry().enableCounter;
    detail::Registry().cameras.add(this);
}
void Camera::OnDisable() { detail::Registry().cameras.remove(this); }
void Camera::OnDestroy() { detail::Registry().cameras.remove(this); }
Camera::~Camera() { detail::Registry().cameras.remove(this); }

}  // namespace lap
