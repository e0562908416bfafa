#include "platform/audio/EngineVoice.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace lap {

namespace {

struct Preset {
    const char* name;
    EngineVoice voice;
};

//                                         cyl  rpm   irreg rough whine bass  turbo
constexpr std::array<Preset, 12> kPresets{{
    {"default",        {4,  1.00f, 0.00f, 0.00f, 0.00f, 0.00f, 0.00f}},
    // A small city three-pot: thin, a little lumpy (odd cylinder count), buzzy.
    {"small_three",    {3,  1.12f, 0.15f, 0.35f, 0.00f, -0.60f, 0.00f}},
    // A free-revving naturally aspirated four with an induction rasp.
    {"hot_four",       {4,  1.18f, 0.05f, 0.45f, 0.15f, -0.20f, 0.00f}},
    // A rally four: rough exhaust and a big turbo.
    {"turbo_four",     {4,  1.10f, 0.10f, 0.70f, 0.10f, 0.00f,  0.80f}},
    // A refined straight six.
    {"smooth_six",     {6,  0.95f, 0.05f, 0.10f, 0.10f, 0.20f,  0.00f}},
    // A work-truck V6: slow, heavy, a bit uneven.
    {"truck_v6",       {6,  0.80f, 0.30f, 0.50f, 0.00f, 0.60f,  0.00f}},
    // A sports coupe six with two small turbos.
    {"twin_turbo_six", {6,  1.20f, 0.05f, 0.35f, 0.30f, 0.00f,  0.45f}},
    // A big-bore cross-plane V8: slow, deep and burbling.
    {"muscle_v8",      {8,  0.78f, 0.75f, 0.60f, 0.00f, 0.70f,  0.00f}},
    // The same with a supercharger's whine.
    {"blown_v8",       {8,  0.82f, 0.65f, 0.65f, 0.70f, 0.80f,  0.00f}},
    // A flat-plane grand-touring V8: even, higher, some intake.
    {"gt_v8",          {8,  1.12f, 0.10f, 0.35f, 0.25f, 0.30f,  0.00f}},
    // A high-revving V12 super car: smooth, bright, singing intake.
    {"super_v12",      {12, 1.30f, 0.05f, 0.25f, 0.45f, 0.00f,  0.00f}},
    // A racing V10: screaming revs, little body.
    {"formula_v10",    {10, 1.55f, 0.05f, 0.40f, 0.60f, -0.30f, 0.00f}},
}};

float clampOr(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }

}  // namespace

EngineVoice EngineVoice::Clamped() const {
    const EngineVoice d;
    EngineVoice v;
    v.cylinders = std::clamp(cylinders, kMinCylinders, kMaxCylinders);
    v.rpmScale = clampOr(rpmScale, static_cast<float>(kMinRpmScale), static_cast<float>(kMaxRpmScale), d.rpmScale);
    v.irregularity = clampOr(irregularity, 0.0f, 1.0f, d.irregularity);
    v.roughness = clampOr(roughness, 0.0f, 1.0f, d.roughness);
    v.whine = clampOr(whine, 0.0f, 1.0f, d.whine);
    v.bass = clampOr(bass, static_cast<float>(kMinBass), static_cast<float>(kMaxBass), d.bass);
    v.turbo = clampOr(turbo, 0.0f, 1.0f, d.turbo);
    return v;
}

std::string EngineVoice::key() const {
    return fmt::format("c{} r{:g} i{:g} x{:g} w{:g} b{:g} t{:g}", cylinders, rpmScale, irregularity, roughness, whine, bass,
                       turbo);
}

bool EngineVoice::FromPreset(std::string_view name, EngineVoice* out) {
    for (const Preset& p : kPresets) {
        if (name == p.name) {
            if (out) *out = p.voice;
            return true;
        }
    }
    return false;
}

const std::vector<std::string>& EngineVoice::PresetNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const Preset& p : kPresets) v.emplace_back(p.name);
        return v;
    }();
    return names;
}

}  // namespace lap
