/*
 * Passes enabling and delayed-task calls on to the current engine. setEnabled stores the flag
 * first because Engine::refreshEnabled reads it to choose between OnEnable and OnDisable; without
 * an engine only the flag changes.
 */
#include "platform/scene/Behaviour.h"

#include "platform/scene/Engine.h"

namespace lap {

void Behaviour::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (Engine* e = Engine::currentOrNull()) e->refreshEnabled(this);
}

bool Behaviour::isActiveAndEnabled() const { return isEnabledState(); }

CoroutineId Behaviour::StartCoroutine(Task task) { return Engine::current().coroutines().start(this, std::move(task)); }
void Behaviour::StopCoroutine(CoroutineId id) { Engine::current().coroutines().stop(id); }
void Behaviour::StopAllCoroutines() { Engine::current().coroutines().stopOwner(this); }

}  // namespace lap
