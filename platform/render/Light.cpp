/*
 * Registers the light while it is enabled; disable, destroy and the destructor each take it out
 * again.
 */
#include "platform/render/Light.h"

#include "platform/render/detail/RenderRegistry.h"

namespace lap {

void Light::OnEnable() { detail::Registry().lights.add(this); }
void Light::OnDisable() { detail::Registry().lights.remove(this); }
void Light::OnDestroy() { detail::Registry().lights.remove(this); }
Light::~Light() { detail::Registry().lights.remove(this); }

}  // namespace lap
