/*
 * Each OnEnable takes the next value of a shared counter and joins the registry; active() scans
 * for the highest stamp.
 */
#include "platform/render/RenderSettings.h"

#include "platform/render/detail/RenderRegistry.h"

namespace lap {

RenderSettings* RenderSettings::active() {
    RenderSettings* best = nullptr;
    for (RenderSettings* s : detail::Registry().settings.items())
        if (best == nullptr || s->enableStamp_ > best->enableStamp_) best = s;
    return best;
}

void RenderSettings::OnEnable() {
    // A component enabled again gets a fresh stamp, so it outranks those enabled since.
    enableStamp_ = ++detail::Registry().enableCounter;
    detail::Registry().settings.add(this);
}
void RenderSettings::OnDisable() { detail::Registry().settings.remove(this); }
void RenderSettings::OnDestroy() { detail::Registry().settings.remove(this); }
RenderSettings::~RenderSettings() { detail::Registry().settings.remove(this); }

}  // namespace lap
