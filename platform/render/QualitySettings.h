#pragma once
// QualitySettings: the four rendering quality levels, 0 "very low", 1 "low", 2 "medium",
// 3 "high", and the one that is current (medium at start). SetQualityLevel applies everything at
// once: the next frame uses the new shadow map, particle caps, draw distance and shader variants.
// An index outside 0..3 is ignored (the current level stays) with a log line, so a bad stored
// value can never index past the table.
//
// Each level is a plain struct (QualityLevel), see the table in the renderer notes. The software
// rasteriser never gets MSAA: the GL backend reports it through SetSoftwareRenderer(true).
// Main thread only.
#include <cstdint>

namespace lap {

enum class ShadowMode {
    Baked,     // only the shadows baked into vertex colours
    Blobs,     // baked + a soft dark blob under each car
    Dynamic,   // a sun shadow map (plus baked for static geometry)
};

struct QualityLevel {
    const char* name = "medium";
    float renderScale = 1.0f;        // 3D resolution share (the UI is always native)
    ShadowMode shadows = ShadowMode::Dynamic;
    int shadowResolution = 1024;     // texels per side of the sun map
    int shadowTaps = 1;              // PCF taps (each a 2x2 hardware comparison)
    float shadowDistance = 60.0f;    // m covered by the map
    bool staticShadowCasters = false;  // static geometry also renders into the map
    int msaaSamples = 0;             // 0 off; only high asks for 4 (and never on software GL)
    bool perPixelLighting = true;    // false: Lambert + hemispheric ambient per vertex
    bool specular = true;            // Blinn-Phong highlight and car-paint fresnel
    float specularFloor = 0.0f;      // materials with less specular get no highlight (paint always does)
    bool perVertexFog = false;
    int maxPointLights = 2;
    bool glowSprites = false;        // point lights also drawn as additive glow sprites
    int particleCap = 256;           // per emitter pool
    bool softParticles = false;
    float drawDistance = 400.0f;     // m
    float sceneryShare = 0.75f;      // share of `isScenery` renderers drawn
    bool trilinear = false;
    int maxAnisotropy = 1;
    float blurScale = 0.25f;         // resolution of the panel blur
    int blurIterations = 1;
    // Lay down the opaque scene's depth first (no colour), then shade only the nearest surface
    // of each pixel: pays where per-pixel lighting makes a hidden fragment dear.
    bool depthPrepass = true;
};

class QualitySettings {
public:
    static constexpr int kLevelCount = 4;

    // Applies level `index` (0..3). Outside: ignored with a log line; returns whether it applied.
    static bool SetQualityLevel(int index, bool applyExpensiveChanges = true);
    static int GetQualityLevel();
    static const QualityLevel& current();
    // The table entry for `index`, clamped into 0..3 (for menus and tests).
    static const QualityLevel& level(int index);
    static const char* name(int index);  // "very low" .. "high"; "" outside 0..3
    // Increases on every applied change (renderers rebuild what depends on the level).
    static uint64_t version();
    // The GL backend calls this once it knows the renderer; true removes MSAA from every level.
    static void SetSoftwareRenderer(bool software);
    static bool softwareRenderer();
};

}  // namespace lap
