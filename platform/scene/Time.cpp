/*
 * Answers every query from the TimeState of whichever engine is current at the moment of the call,
 * so nothing is cached here and a change of engine shows at once. Only setTimeScale writes to that
 * state.
 */
#include "platform/scene/Time.h"

#include "platform/scene/Engine.h"

#include <cmath>

namespace lap {

namespace {
const TimeState& ts() { return Engine::current().time(); }
}  // namespace

float Time::deltaTime() { return ts().inFixedStep ? ts().fixedDeltaTime : ts().deltaTime; }
float Time::unscaledDeltaTime() { return ts().inFixedStep ? ts().fixedDeltaTime : ts().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return ts().fixedDeltaTime; }
// Follows the step clock inside a fixed step, in line with deltaTime; the double narrows to float
// only on return.
float Time::time() { return static_cast<float>(ts().inFixedStep ? ts().fixedTime : ts().time); }
float Time::unscaledTime() { return static_cast<float>(ts().unscaledTime); }
float Time::fixedTime() { return static_cast<float>(ts().fixedTime); }
float Time::timeSinceLevelLoad() { return static_cast<float>(ts().time - ts().levelLoadTime); }
float Time::timeScale() { return ts().timeScale; }
float Time::interpolationFactor() { return ts().interpolationFactor; }
// Positive infinity also becomes 0, while finite positive scales have no upper limit.
void Time::setTimeScale(float scale) { Engine::current().time().timeScale = (std::isfinite(scale) && scale > 0.0f) ? scale : 0.0f; }
uint64_t Time::frameCount() { return ts().frameCount; }
float Time::realtimeSinceStartup() { return static_cast<float>(ts().unscaledTime); }

}  // namespace lap
