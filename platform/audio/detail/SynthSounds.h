#pragma once
// The recipes of the clip synthesizer (internal). Each returns finished float samples.
#include "platform/audio/EngineVoice.h"

#include <cstdint>
#include <vector>

namespace lap::synth {

struct Sound {
    std::vector<float> x;   // interleaved
    int channels = 1;
    float nativeRpm = 0.0f;
};

// layer 0 idle (900 rpm), 1 low (2500), 2 high (5000), for a voice (the default one: the original
// four-cylinder engine). rpm 0: the layer's own speed times the voice's rpmScale.
Sound EngineLayer(int layer, int rate, uint64_t seed, float rpm = 0.0f, const EngineVoice& voice = {});
// What EngineLayer will make, without making it: frames and the exact native speed.
struct EngineLayout {
    int cycle = 0;        // samples per engine cycle
    int cycles = 0;       // engine cycles in the loop
    float nativeRpm = 0;  // 120 * rate / cycle
    size_t frames() const { return static_cast<size_t>(cycle) * static_cast<size_t>(cycles); }
};
EngineLayout EngineLayerLayout(int layer, int rate, float rpm = 0.0f, const EngineVoice& voice = {});
// Samples per engine cycle for a speed (a multiple of the cylinder count).
int EngineCycle(float rpm, int rate, int cylinders = 4);
Sound BoostHiss(int rate, uint64_t seed);
Sound GearClunk(int rate, uint64_t seed);
Sound Crash(bool heavy, int rate, uint64_t seed);
Sound SkidLoop(int rate, uint64_t seed);
Sound GravelLoop(int rate, uint64_t seed);
Sound Beep(float hz, float seconds, int rate);
Sound Jingle(bool win, int rate, uint64_t seed);
Sound UiClick(bool hover, int rate);
Sound Music(bool race, int rate, uint64_t seed);
// Frames of a music loop, without making it.
size_t MusicFrames(bool race, int rate);

}  // namespace lap::synth
