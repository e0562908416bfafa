#pragma once
// RenderSettings: the scene's sky, sun, ambient light and fog. Put one on any object of the
// scene (tracks add one from their theme); the renderer uses the most recently enabled one, and
// the defaults below (a bright, saturated noon) when the scene has none.
//
// Sky: a gradient from skyGround (below the horizon) through skyHorizon to skyTop, plus a sun
// lobe around the sun's direction. Fog: 1 - exp(-(d * fogDensity)^2) of the way from the shaded
// colour to the sky colour in that view direction (fogColor when fogFromSky is false), so the far
// scenery melts into the horizon. Ambient: mix(ambientGround, ambientSky, n.y * 0.5 + 0.5) times
// the vertex AO. The sun: `sun` when set and alive, else the first enabled directional Light,
// else sunDirection / sunColor / sunIntensity here.
// Main thread only.
#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "platform/render/RenderComponent.h"
#include "platform/scene/Object.h"

namespace lap {

class Light;

class RenderSettings : public RenderComponent {
public:
    Color skyTop{0.16f, 0.42f, 0.92f};
    Color skyHorizon{0.70f, 0.86f, 1.00f};
    Color skyGround{0.42f, 0.45f, 0.47f};
    Vector3 sunDirection{-0.45f, -0.75f, 0.50f};  // the way the light travels (points down)
    Color sunColor{1.00f, 0.95f, 0.84f};
    float sunIntensity = 1.15f;
    float sunSize = 1.0f;                          // 0 hides the sun disc; 1 normal; 2 large
    Color ambientSky{0.56f, 0.66f, 0.82f};
    Color ambientGround{0.34f, 0.31f, 0.27f};
    float ambientIntensity = 1.0f;
    bool fog = true;
    bool fogFromSky = true;
    Color fogColor{0.72f, 0.86f, 1.00f};
    float fogDensity = 0.0022f;                    // 1/m
    float exposure = 1.0f;                         // before tonemapping
    Ref<Light> sun;

    // The settings the renderer uses now (null: the defaults).
    static RenderSettings* active();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

public:
    ~RenderSettings() override;
    int registryIndex_ = -1;  // internal
    unsigned long long enableStamp_ = 0;  // internal: order of enabling
};

}  // namespace lap
