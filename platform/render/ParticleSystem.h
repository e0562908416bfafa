#pragma once
// ParticleSystem: an emitter of camera-facing quads (tyre smoke, dust, boost flame, sparks).
// Particles are simulated on the CPU in a pool (structure of arrays) whose capacity is
// min(maxParticles, the quality level's particle cap); spawns beyond it are dropped, never grown.
// The render system simulates every active-and-enabled system once per frame with the scaled
// frame time (so a paused race freezes smoke), in the headless run too, so tests can count.
//
//   ps->emission.rateOverTime = 50;    // particles per second while playing and emitting
//   ps->emission.enabled = false;      // stop spawning; live particles finish their life
//   ps->startColor = brakeColor;
//   ps->Emit(10);                      // a burst now (also while stopped)
//
// Emission accumulates fractional spawns, so the rate does not depend on the frame rate.
// Play/Stop follow the usual rules: Stop() ends emission, the live particles die out;
// isPlaying() is true from Play() until Stop() (and, when not looping, until `duration` has
// passed and the last particle died). playOnAwake starts it when it is first enabled.
// Shapes spawn at the object's position: Cone shoots along the object's +Z within shapeAngle
// from a disc of shapeRadius; Sphere shoots outward from a ball of shapeRadius. In World space
// particles stay where they were spawned when the emitter moves; in Local space they move with
// it. Deterministic: the same seed and frame times give the same particles. Main thread only.
#include "platform/core/Color.h"
#include "platform/core/Random.h"
#include "platform/core/Vector3.h"
#include "platform/render/RenderComponent.h"

#include <cstdint>
#include <vector>

namespace lap {

enum class ParticleShape { Cone, Sphere };
enum class ParticleSimulationSpace { Local, World };
enum class ParticleBlend {
    AlphaBlended,  // premultiplied "over": smoke, dust (depth test on, no depth write, sorted)
    Additive,      // added light: flame, sparks (unsorted, after the smoke)
};

class ParticleSystem : public RenderComponent {
public:
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;  // particles per second
    };

    // Main module.
    float duration = 5.0f;           // s, one cycle of a non-looping system
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 1.0f;      // s
    float startSpeed = 5.0f;         // m/s
    float startSize = 1.0f;          // m, quad width
    Color startColor = Color::white();
    float gravityModifier = 0.0f;    // x 9.81 m/s^2 down; negative rises (smoke buoyancy)
    float drag = 0.0f;               // 1/s, velocity decay
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::World;
    int maxParticles = 1000;
    uint32_t randomSeed = 0;         // 0: derived from the emitter's creation order

    // Shape.
    ParticleShape shape = ParticleShape::Cone;
    float shapeAngle = 25.0f;        // degrees, cone half-angle
    float shapeRadius = 0.1f;        // m

    // Over the lifetime (linear from start to end).
    float endSizeMultiplier = 2.0f;  // size at death = startSize x this
    float endAlpha = 0.0f;           // alpha at death as a share of the start alpha
    Color endColorTint = Color::white();  // colour at death = startColor x this

    ParticleBlend blend = ParticleBlend::AlphaBlended;
    EmissionModule emission;

    void Play();
    void Stop();                     // stops emitting; live particles finish
    void Clear();                    // removes every live particle
    void Emit(int count);            // spawns now, up to the capacity
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emission.enabled; }
    int particleCount() const { return count_; }
    // Pool size now: min(maxParticles, quality cap), at least 0.
    int capacity() const;
    // Spawns dropped because the pool was full (since creation).
    uint64_t droppedCount() const { return dropped_; }

    // Advances the system by dt seconds (the render system calls it; tests may too).
    // Allocates only when the capacity changed (quality switch, maxParticles edit).
    void Simulate(float dt);

    // Live particles (index < particleCount()), world space (Local systems are transformed).
    const Vector3& particlePosition(int i) const { return worldPos_[static_cast<size_t>(i)]; }
    float particleSize(int i) const;
    Color particleColor(int i) const;
    float particleAge01(int i) const { return age_[static_cast<size_t>(i)] / life_[static_cast<size_t>(i)]; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

public:
    ~ParticleSystem() override;
    int registryIndex_ = -1;  // internal

private:
    void ensureCapacity();
    void spawn(int n);
    void kill(int i);
    void refreshWorldPositions();

    bool playing_ = false;
    bool awoken_ = false;
    bool seeded_ = false;
    float cycleTime_ = 0.0f;
    float spawnAccumulator_ = 0.0f;
    int count_ = 0;
    int poolCapacity_ = -1;
    uint64_t dropped_ = 0;
    Random::Stream rng_;
    Vector3 lastOrigin_;
    bool hasLastOrigin_ = false;
    // Structure of arrays, sized to the pool capacity.
    std::vector<Vector3> pos_;   // World: world position; Local: in the emitter's local frame
    std::vector<Vector3> vel_;
    std::vector<float> age_;
    std::vector<float> life_;
    std::vector<Color> color0_;  // start colour and size as spawned (startColor may change later)
    std::vector<float> size0_;
    std::vector<Vector3> worldPos_;  // world positions after the last Simulate
};

}  // namespace lap
