#pragma once
// Camera: a view of the scene. The renderer draws the main camera (Camera::main()) to the whole
// drawable; other enabled cameras are ignored for now (one view per frame on phones).
//
// Space: the camera looks along its object's +Z (left-handed), +Y up. fieldOfView is the
// VERTICAL angle in degrees; it is clamped to [1, 179] when drawn (a NaN keeps the last good
// value and is logged once). near/far in metres; far is also limited by the quality level's
// draw distance when the sky hides it in fog.
// Main thread only.
#include "platform/core/Color.h"
#include "platform/core/Matrix4x4.h"
#include "platform/core/Rect.h"
#include "platform/core/Vector3.h"
#include "platform/render/RenderComponent.h"

namespace lap {

enum class CameraClearFlags {
    Skybox,      // the sky gradient of RenderSettings (default)
    SolidColor,  // backgroundColor
    Depth,       // depth only (overlay cameras)
};

class Camera : public RenderComponent {
public:
    float fieldOfView = 60.0f;       // vertical, degrees
    float nearClipPlane = 0.3f;      // m
    float farClipPlane = 1000.0f;    // m
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    float depth = 0.0f;              // among main-tagged cameras the highest depth wins

    // The enabled camera whose object is tagged "MainCamera" (highest depth; the first
    // enabled on ties); null when there is none.
    static Camera* main();

    // Width / height of the view; the renderer sets it from the drawable each frame (16:9 until
    // the first frame, and for headless runs unless set).
    float aspect() const { return aspect_; }
    void setAspect(float a);
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    void setPixelSize(int w, int h);  // also sets aspect

    // Effective field of view after the clamp above.
    float effectiveFieldOfView() const;
    Matrix4x4 worldToCameraMatrix() const;   // view matrix (engine space in, GL eye space out)
    Matrix4x4 projectionMatrix() const;      // GL clip space
    // World point -> viewport (0..1, bottom-left origin); z = distance along the view (m).
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    // World point -> screen pixels (bottom-left origin); z = distance along the view (m).
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    // Direction from the camera through a viewport point (0..1, bottom-left), world space, unit.
    Vector3 ViewportPointToDirection(float vx, float vy) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

public:
    ~Camera() override;
    int registryIndex_ = -1;  // internal
    unsigned long long enableStamp_ = 0;  // internal: order of enabling

private:
    float aspect_ = 16.0f / 9.0f;
    int pixelWidth_ = 1280, pixelHeight_ = 720;
    mutable float lastGoodFov_ = 60.0f;
};

}  // namespace lap
