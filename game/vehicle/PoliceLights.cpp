/*
 * Runs a flashing light bar and its siren from one step counter. Awake starts a random clip;
 * Update then either counts timer down to advance lightNum and sets the lamps for that step, or,
 * with activeLight off, mutes the siren and darkens both colours. The synthesized clips are built
 * on first request and kept.
 */
#include "game/vehicle/PoliceLights.h"

#include "game/common/MathHelpers.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Random.h"
#include "platform/render/Light.h"
#include "platform/scene/Time.h"

#include <cmath>
#include <numbers>

namespace lap::game {

namespace {

void setAll(const std::vector<Ref<Light>>& lights, bool on) {
    for (const Ref<Light>& l : lights)
        if (Light* light = l.get()) light->setEnabled(on);
}

// A siren tone whose pitch swings around `centre` by `swing` Hz once every `period` seconds. The
// length is a whole number of swings and of carrier cycles (centre * seconds is whole), so the
// clip loops without a click.
AudioClipPtr makeSiren(const char* name, float centre, float swing, float period, float seconds) {
    constexpr int kRate = 22050;
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<float> samples(static_cast<size_t>(frames));
    const double twoPi = 2.0 * std::numbers::pi;
    double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = centre + swing * std::sin(twoPi * t / period);
        // Summing the phase sample by sample keeps the wave continuous while f changes. Over whole
        // swings the sine part cancels, so siren_wail ends after 900 * 4 = 3600 cycles, back at
        // its starting phase.
        phase += twoPi * f / kRate;
        // A bright horn-like timbre: odd harmonics over the fundamental.
        const double v = std::sin(phase) + 0.30 * std::sin(3.0 * phase) + 0.12 * std::sin(5.0 * phase);
        // The partials sum to at most 1 + 0.30 + 0.12 = 1.42, so samples stay within 0.45 and
        // cannot clip.
        samples[static_cast<size_t>(i)] = static_cast<float>(0.45 * v / 1.42);
    }
    return AudioClip::FromFloat(name, kRate, 1, samples);
}

}  // namespace

const std::vector<AudioClipPtr>& PoliceLights::SirenClips() {
    static const std::vector<AudioClipPtr> clips = [] {
        std::vector<AudioClipPtr> out;
        out.push_back(makeSiren("siren_wail", 900.0f, 320.0f, 4.0f, 4.0f));
        out.push_back(makeSiren("siren_yelp", 1000.0f, 380.0f, 0.25f, 2.0f));
        return out;
    }();
    return clips;
}

void PoliceLights::pickClip() {
    AudioSource* src = policeAudioSource.get();
    if (src == nullptr || policeAudioClips.empty()) return;
    const int i = Random::Range(0, static_cast<int>(policeAudioClips.size()));
    src->setClip(policeAudioClips[static_cast<size_t>(i)]);
}

void PoliceLights::Awake() {
    AudioSource* src = policeAudioSource.get();
    if (src == nullptr || policeAudioClips.empty()) return;
    pickClip();
    // Starts even with activeLight off; Update then mutes the source.
    src->Play();
}

void PoliceLights::Update() {
    AudioSource* src = policeAudioSource.get();
    if (activeLight) {
        // At dt 0.02 and time 20 the timer falls by 0.4 a frame: 1, 0.6, 0.2, 0. The overshoot
        // past 0 is dropped, so the step takes three frames.
        timer = MoveTowards(timer, 0.0f, Time::deltaTime() * time);
        if (timer == 0.0f) {
            timer = 1.0f;
            lightNum = lightNum + 1 >= 13 ? 1 : lightNum + 1;
        }
        if (src != nullptr) {
            src->setMute(false);
            if (!src->isPlaying()) src->Play();
        }
        switch (lightNum) {
            case 1:
            case 3:
                setAll(RedLights, true);
                setAll(BlueLights, false);
                break;
            case 5:
            case 7:
                setAll(BlueLights, true);
                setAll(RedLights, false);
                break;
            case 2:
            case 4:
            case 6:
            case 8:
                setAll(RedLights, false);
                setAll(BlueLights, false);
                break;
            default:
                break;  // 9-12: dark since step 8
        }
    } else {
        // The mute test lets this run once per switch-off; without it a new clip would be picked
        // in every dark frame.
        if (src != nullptr && !src->mute()) {
            pickClip();
            src->setMute(true);
        }
        setAll(RedLights, false);
        setAll(BlueLights, false);
    }
}

}  // namespace lap::game
