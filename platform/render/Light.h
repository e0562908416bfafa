#pragma once
// Light: a directional sun, or a point/spot light (brake and reverse lights, boost flame, lamps).
//
// The game switches lights with setEnabled() and fades them with `intensity` (the car's brake
// lights move toward 8). Directional: the first enabled directional light is the sun unless
// RenderSettings::sun names one; its object's +Z is the direction the light travels. Point and
// spot lights add up to the quality level's count (the strongest near the camera first); a light
// with intensity <= 0 adds nothing. Lights carry no shadows except the sun (`shadows`).
// Main thread only.
#include "platform/core/Color.h"
#include "platform/render/RenderComponent.h"

namespace lap {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light : public RenderComponent {
public:
    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1.0f;       // multiplier on colour; brake lights use 0..8 (point and spot
                                  // lights are rated so 8 is a bright lamp: x 0.25 on the sun's scale)
    float range = 10.0f;          // m, point and spot: the light is 0 beyond it
    float spotAngle = 30.0f;      // degrees, full cone angle of a spot light
    LightShadows shadows = LightShadows::None;  // sun only

    // What the light contributes: colour x intensity when active-and-enabled with intensity > 0.
    bool contributes() const { return isActiveAndEnabled() && intensity > 0.0f; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

public:
    ~Light() override;
    int registryIndex_ = -1;  // internal
};

}  // namespace lap
