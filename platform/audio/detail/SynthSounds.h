#pragma once
// The recipes of the clip synthesizer (internal). Each returns finished float samples.
#include <cstdint>
#include <vector>

namespace lap::synth {

struct Sound {
    std::vector<float> x;   // interleaved
    int channels = 1;
    float nativeRpm = 0.0f;
};

// layer 0 idle (900 rpm), 1 low (2500), 2 high (5000).
Sound EngineLayer(int layer, int rate, uint64_t seed, float rpm = 0.0f);  // rpm 0: the layer's own
// Samples per engine cycle for a speed (a multiple of the cylinder count).
int EngineCycle(float rpm, int rate);
Sound BoostHiss(int rate, uint64_t seed);
Sound GearClunk(int rate, uint64_t seed);
Sound Crash(bool heavy, int rate, uint64_t seed);
Sound SkidLoop(int rate, uint64_t seed);
Sound GravelLoop(int rate, uint64_t seed);
Sound Beep(float hz, float seconds, int rate);
Sound Jingle(bool win, int rate, uint64_t seed);
Sound UiClick(bool hover, int rate);
Sound Music(bool race, int rate, uint64_t seed);

}  // namespace lap::synth
