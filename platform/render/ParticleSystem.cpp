/*
 * Simulates particles held in parallel arrays, where the first count_ entries are the live ones.
 * Simulate fits the pool to the current capacity, ages and moves the live particles, spawns new
 * ones from the emission rate and then rebuilds the world positions that readers see. Emit takes
 * the same route for a burst, without the time step. Both seed the generator and size the pool
 * first, because spawn writes by index and never grows the arrays.
 */
#include "platform/render/ParticleSystem.h"

#include "platform/core/Mathf.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/detail/RenderRegistry.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace lap {

namespace {
// The counter is raised before the multiplication, so the first emitter does not get 0; the odd
// factor keeps seeds distinct until the counter wraps.
uint32_t nextEmitterSeed() {
    static uint32_t counter = 0;
    return 0x9E3779B9u * ++counter;
}
}  // namespace

int ParticleSystem::capacity() const {
    const int cap = QualitySettings::current().particleCap;
    return std::max(0, std::min(maxParticles, cap));
}

void ParticleSystem::ensureCapacity() {
    const int cap = capacity();
    // poolCapacity_ starts at -1, so the first call gets past this test even when the capacity is
    // 0.
    if (cap == poolCapacity_) return;
    const size_t n = static_cast<size_t>(cap);
    pos_.resize(n);
    vel_.resize(n);
    age_.resize(n);
    life_.resize(n);
    color0_.resize(n);
    size0_.resize(n);
    worldPos_.resize(n);
    poolCapacity_ = cap;
    // When the pool shrinks, the particles at the highest indices are cut off, and dropped_ does
    // not count them.
    if (count_ > cap) count_ = cap;
}

// Emit and Simulate may call this early; the flag keeps a later call from restarting the random
// sequence.
void ParticleSystem::Awake() {
    if (!seeded_) {
        rng_ = Random::Stream(randomSeed != 0 ? randomSeed : nextEmitterSeed());
        seeded_ = true;
    }
}

void ParticleSystem::OnEnable() {
    detail::Registry().particles.add(this);
    // playOnAwake counts at the first enable only, so enabling again does not restart a stopped
    // system.
    if (!awoken_) {
        awoken_ = true;
        if (playOnAwake) Play();
    }
}
void ParticleSystem::OnDisable() { detail::Registry().particles.remove(this); }
void ParticleSystem::OnDestroy() { detail::Registry().particles.remove(this); }
ParticleSystem::~ParticleSystem() { detail::Registry().particles.remove(this); }

void ParticleSystem::Play() {
    // Calling Play on a playing system keeps its cycle time and its fractional spawn.
    if (!playing_) {
        cycleTime_ = 0.0f;
        spawnAccumulator_ = 0.0f;
    }
    playing_ = true;
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Clear() { count_ = 0; }

void ParticleSystem::Emit(int n) {
    if (n <= 0) return;
    if (!seeded_) Awake();
    ensureCapacity();
    spawn(n);
    // Makes the new particles' positions readable at once, before the next Simulate.
    refreshWorldPositions();
}

float ParticleSystem::particleSize(int i) const {
    const float t = Saturate(particleAge01(i));
    return size0_[static_cast<size_t>(i)] * (1.0f + (endSizeMultiplier - 1.0f) * t);
}

Color ParticleSystem::particleColor(int i) const {
    const float t = Saturate(particleAge01(i));
    const Color& c0 = color0_[static_cast<size_t>(i)];
    const Color tint = Color::Lerp(Color::white(), endColorTint, t);
    // With a start alpha of 0.8 and endAlpha 0, a particle a quarter through its life has alpha
    // 0.6.
    const float a = c0.a * (1.0f + (endAlpha - 1.0f) * t);
    return {c0.r * tint.r, c0.g * tint.g, c0.b * tint.b, Saturate(a)};
}

// Fills the gap with the last live particle, so removal is constant time but changes the order.
// worldPos_ is left alone because Simulate rebuilds it afterwards.
void ParticleSystem::kill(int i) {
    const int last = count_ - 1;
    if (i != last) {
        const size_t a = static_cast<size_t>(i), b = static_cast<size_t>(last);
        pos_[a] = pos_[b];
        vel_[a] = vel_[b];
        age_[a] = age_[b];
        life_[a] = life_[b];
        color0_[a] = color0_[b];
        size0_[a] = size0_[b];
    }
    --count_;
}

void ParticleSystem::spawn(int n) {
    const bool world = simulationSpace == ParticleSimulationSpace::World;
    const Transform& t = transform();
    const Vector3 origin = t.renderPosition();
    const Quaternion rot = t.renderRotation();
    const float life = (std::isfinite(startLifetime) && startLifetime > 0.0f) ? startLifetime : 0.0f;
    if (life <= 0.0f) return;  // a particle without a life is never seen
    const float angle = Clamp(std::isfinite(shapeAngle) ? shapeAngle : 0.0f, 0.0f, 180.0f) * kDeg2Rad;
    const float radius = std::isfinite(shapeRadius) ? std::max(0.0f, shapeRadius) : 0.0f;
    const float speed = std::isfinite(startSpeed) ? startSpeed : 0.0f;
    for (int k = 0; k < n; ++k) {
        // With 250 of 256 slots used, a request for 10 spawns 6 and adds 4 to dropped_.
        if (count_ >= poolCapacity_) {
            dropped_ += static_cast<uint64_t>(n - k);
            return;
        }
        Vector3 dir, local;
        const float phi = rng_.range(0.0f, 2.0f * kPi);
        if (shape == ParticleShape::Cone) {
            const float cosMin = std::cos(angle);
            // Drawing the cosine evenly spreads directions evenly over the cone's solid angle; an
            // angle of 0 leaves only straight ahead.
            const float c = rng_.range(cosMin, 1.0f);
            const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
            dir = {s * std::cos(phi), s * std::sin(phi), c};
            // The square root spreads points evenly over the disc's area; without it they would
            // crowd the centre. The cube root does the same for the ball's volume.
            const float r = radius * std::sqrt(rng_.value01());
            const float phi2 = rng_.range(0.0f, 2.0f * kPi);
            local = {r * std::cos(phi2), r * std::sin(phi2), 0.0f};
        } else {
            const float c = rng_.range(-1.0f, 1.0f);
            const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
            dir = {s * std::cos(phi), s * std::sin(phi), c};
            local = dir * (radius * std::cbrt(rng_.value01()));
        }
        const size_t i = static_cast<size_t>(count_++);
        // World particles take the emitter's pose once, here; Local ones stay in its frame and get
        // the pose at each refresh.
        if (world) {
            pos_[i] = origin + rot * local;
            vel_[i] = rot * (dir * speed);
        } else {
            pos_[i] = local;
            vel_[i] = dir * speed;
        }
        age_[i] = 0.0f;
        life_[i] = life;
        color0_[i] = startColor;
        size0_[i] = std::isfinite(startSize) ? std::max(0.0f, startSize) : 0.0f;
    }
}

void ParticleSystem::refreshWorldPositions() {
    if (simulationSpace == ParticleSimulationSpace::World) {
        std::copy(pos_.begin(), pos_.begin() + count_, worldPos_.begin());
        return;
    }
    const Transform& t = transform();
    const Vector3 origin = t.renderPosition();
    const Quaternion rot = t.renderRotation();
    for (int i = 0; i < count_; ++i) worldPos_[static_cast<size_t>(i)] = origin + rot * pos_[static_cast<size_t>(i)];
}

void ParticleSystem::Simulate(float dt) {
    if (!seeded_) Awake();
    ensureCapacity();
    // Written as a negation so that NaN is caught too. Positions are still refreshed, so Local
    // particles follow the emitter while time stands still.
    if (!(dt > 0.0f) || !std::isfinite(dt)) {
        refreshWorldPositions();
        return;
    }
    // Gravity acts in world space; Local systems take it in their own frame.
    Vector3 g{0.0f, -9.81f * (std::isfinite(gravityModifier) ? gravityModifier : 0.0f), 0.0f};
    // Local velocities are in the emitter's frame, so gravity is turned by the inverse rotation to
    // keep pulling down in the world.
    if (simulationSpace == ParticleSimulationSpace::Local) g = Quaternion::Inverse(transform().renderRotation()) * g;
    // Clamped at 0 so that strong drag stops a particle instead of reversing it: drag 20 with dt
    // 0.1 would otherwise give -1.
    const float damp = std::max(0.0f, 1.0f - (std::isfinite(drag) ? std::max(0.0f, drag) : 0.0f) * dt);
    for (int i = 0; i < count_;) {
        const size_t k = static_cast<size_t>(i);
        age_[k] += dt;
        if (age_[k] >= life_[k]) {
            // The index stays put, because kill has just moved another particle into this slot and
            // it still needs its step.
            kill(i);
            continue;
        }
        vel_[k] = (vel_[k] + g * dt) * damp;
        pos_[k] += vel_[k] * dt;
        ++i;
    }
    // Spawning follows the movement loop, so new particles keep age 0 and their spawn position
    // until the next step.
    if (playing_) {
        cycleTime_ += dt;
        const bool cycleOver = !loop && cycleTime_ > duration;
        if (emission.enabled && !cycleOver && std::isfinite(emission.rateOverTime) && emission.rateOverTime > 0.0f) {
            // At rate 10 and dt 0.25 the sum is 2.5: two spawn and 0.5 is kept, so the next step
            // reaches 3.0 and spawns three.
            spawnAccumulator_ += emission.rateOverTime * dt;
            const float whole = std::floor(spawnAccumulator_);
            spawnAccumulator_ -= whole;
            // A frame-time spike must not flood the pool: at most one pool's worth per frame.
            const int n = static_cast<int>(std::min(whole, static_cast<float>(std::max(poolCapacity_, 1))));
            spawn(n);
        }
        if (cycleOver && count_ == 0) playing_ = false;
    }
    refreshWorldPositions();
}

}  // namespace lap
