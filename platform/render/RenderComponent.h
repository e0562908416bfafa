#pragma once
// RenderComponent: the base of the render components (MeshRenderer, Camera, Light,
// ParticleSystem, BlurEffect, RenderSettings). It adds the `enabled` switch that a plain
// Component lacks, with the same lifecycle as Behaviour: OnEnable/OnDisable run as the component
// becomes active-and-enabled or stops being so. The renderer only sees components that are
// active-and-enabled (they register themselves in OnEnable and leave in OnDisable/destruction),
// so it never walks the scene graph per frame. Main thread only.
#include "platform/scene/Component.h"

namespace lap {

class RenderComponent : public Component {
public:
    ~RenderComponent() override = default;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and its object active in the hierarchy (what the renderer draws).
    bool isActiveAndEnabled() const { return isEnabledState(); }

protected:
    bool wantsEnabled() const override { return enabled_; }

private:
    bool enabled_ = true;
};

}  // namespace lap
