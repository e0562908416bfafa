#pragma once
// The lists of active-and-enabled render components, kept by the components themselves
// (OnEnable adds, OnDisable and destruction remove, O(1) by a stored slot). The render system
// reads them each frame instead of walking the scene graph. Order is registration order except
// after removals (swap-remove); everything that depends on order sorts explicitly.
#include <vector>

namespace lap {
class MeshRenderer;
class Camera;
class Light;
class ParticleSystem;
class BlurEffect;
class RenderSettings;
}  // namespace lap

namespace lap::detail {

template <typename T>
class RegistryList {
public:
    void add(T* c) {
        if (c->registryIndex_ >= 0) return;
        c->registryIndex_ = static_cast<int>(items_.size());
        items_.push_back(c);
        ++serial_;
    }
    void remove(T* c) {
        const int i = c->registryIndex_;
        if (i < 0 || i >= static_cast<int>(items_.size()) || items_[static_cast<size_t>(i)] != c) return;
        T* last = items_.back();
        items_[static_cast<size_t>(i)] = last;
        last->registryIndex_ = i;
        items_.pop_back();
        c->registryIndex_ = -1;
        ++serial_;
    }
    const std::vector<T*>& items() const { return items_; }
    // Changes on every add/remove.
    unsigned long long serial() const { return serial_; }

private:
    std::vector<T*> items_;
    unsigned long long serial_ = 0;
};

struct RenderRegistry {
    RegistryList<MeshRenderer> renderers;
    RegistryList<Camera> cameras;
    RegistryList<Light> lights;
    RegistryList<ParticleSystem> particles;
    RegistryList<BlurEffect> blurs;
    RegistryList<RenderSettings> settings;
    bool blurPrepareAsked = false;  // BlurEffect::Prepare since the last frame
    // Registration counter for deterministic tie-breaks (creation order of enabling).
    unsigned long long enableCounter = 0;
};

RenderRegistry& Registry();

}  // namespace lap::detail
