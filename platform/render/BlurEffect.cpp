/*
 * Enters a blur in the shared render registry while it is enabled; the three removal paths can
 * overlap, so remove() may run repeatedly for one object.
 */
#include "platform/render/BlurEffect.h"

#include "platform/render/detail/RenderRegistry.h"

namespace lap {

void BlurEffect::Prepare() { detail::Registry().blurPrepareAsked = true; }
void BlurEffect::OnEnable() { detail::Registry().blurs.add(this); }
void BlurEffect::OnDisable() { detail::Registry().blurs.remove(this); }
void BlurEffect::OnDestroy() { detail::Registry().blurs.remove(this); }
BlurEffect::~BlurEffect() { detail::Registry().blurs.remove(this); }

}  // namespace lap
