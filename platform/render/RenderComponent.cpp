/*
 * Stores a component's enabled flag, telling the engine only on a real change and if one exists,
 * and owns the single render registry.
 */
#include "platform/render/RenderComponent.h"

#include "platform/render/detail/RenderRegistry.h"
#include "platform/scene/Engine.h"

namespace lap {

void RenderComponent::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (Engine* e = Engine::currentOrNull()) e->refreshEnabled(this);
}

namespace detail {
RenderRegistry& Registry() {
    static RenderRegistry registry;
    return registry;
}
}  // namespace detail

}  // namespace lap
