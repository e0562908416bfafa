#include "platform/render/QualitySettings.h"

#include "platform/core/Log.h"

namespace lap {

namespace {

// The four levels. Costs were measured on the software rasteriser (see the renderer notes):
// very low and low keep shadows baked and fog per vertex and draw the 3D view at a reduced scale;
// medium is the 60 fps target at 1280x720: fog per vertex too, and a per-pixel highlight only on
// paint and materials glossy enough to show one (water, not dry ground); high spends on shadows,
// lights and particles. The two per-pixel levels draw a depth pre-pass: the race views overlap
// land, road, sea and props about twice per pixel, and a hidden lit fragment there costs several
// times a depth-only one.
constexpr QualityLevel kBaseLevels[QualitySettings::kLevelCount] = {
    {"very low", 0.5f, ShadowMode::Baked, 0, 0, 0.0f, false, 0, false, false, 0.0f, true, 0, false, 64, false, 150.0f,
     0.25f, false, 1, 0.25f, 1, false},
    {"low", 0.75f, ShadowMode::Blobs, 0, 0, 0.0f, false, 0, true, false, 0.0f, true, 0, true, 128, false, 250.0f, 0.5f,
     false, 1, 0.25f, 1, false},
    {"medium", 1.0f, ShadowMode::Dynamic, 1024, 1, 60.0f, false, 0, true, true, 0.2f, true, 2, false, 256, false, 400.0f,
     0.75f, false, 1, 0.25f, 1, true},
    {"high", 1.0f, ShadowMode::Dynamic, 2048, 4, 120.0f, true, 4, true, true, 0.0f, false, 6, false, 1024, true, 800.0f,
     1.0f, true, 4, 0.5f, 2, true},
};

struct State {
    int index = 2;
    bool software = false;
    uint64_t version = 1;
    QualityLevel levels[QualitySettings::kLevelCount];
    State() { rebuild(); }
    void rebuild() {
        for (int i = 0; i < QualitySettings::kLevelCount; ++i) {
            levels[i] = kBaseLevels[i];
            if (software) levels[i].msaaSamples = 0;
        }
    }
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    (void)applyExpensiveChanges;  // everything applies at the next frame
    State& s = state();
    if (index < 0 || index >= kLevelCount) {
        Log::Warn("QualitySettings: level {} is outside 0..{}; keeping level {} ({})", index, kLevelCount - 1, s.index,
                  s.levels[s.index].name);
        return false;
    }
    if (index != s.index) {
        s.index = index;
        ++s.version;
    }
    return true;
}

int QualitySettings::GetQualityLevel() { return state().index; }

const QualityLevel& QualitySettings::current() {
    State& s = state();
    return s.levels[s.index];
}

const QualityLevel& QualitySettings::level(int index) {
    if (index < 0) index = 0;
    if (index >= kLevelCount) index = kLevelCount - 1;
    return state().levels[index];
}

const char* QualitySettings::name(int index) {
    if (index < 0 || index >= kLevelCount) return "";
    return kBaseLevels[index].name;
}

uint64_t QualitySettings::version() { return state().version; }

void QualitySettings::SetSoftwareRenderer(bool software) {
    State& s = state();
    if (s.software == software) return;
    s.software = software;
    s.rebuild();
    ++s.version;
}

bool QualitySettings::softwareRenderer() { return state().software; }

}  // namespace lap
