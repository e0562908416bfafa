/*
 * Hands start-up's memory pages back at construction and again each time a loaded scene's frame
 * countdown runs out.
 */
#include "app/ResidentTrim.h"

#include "platform/core/Log.h"
#include "platform/core/StartupPages.h"

namespace lap::app {

ResidentTrim::ResidentTrim() { release("the renderer is made"); }

void ResidentTrim::OnEndOfFrame() {
    // The counter then rests at 0, so later frames release nothing.
    if (framesLeft_ > 0 && --framesLeft_ == 0) release("the scene is warm");
}

void ResidentTrim::release(const char* when) {
    const StartupPages::Released r = StartupPages::Release();
    Log::Info("start-up pages handed back once {}: {:.1f} MiB in {} mappings", when,
               static_cast<double>(r.bytes) / 1048576.0, r.mappings);
}

}  // namespace lap::app
