/*
 * Keeps one process-wide tap function and lets it read or change a step's inputs in place.
 */
#include "game/vehicle/DriverInputs.h"

namespace lap::game {

namespace {
DriverInputTap::Fn& tap() {
    static DriverInputTap::Fn fn;
    return fn;
}
}  // namespace

void DriverInputTap::Set(Fn fn) { tap() = std::move(fn); }

bool DriverInputTap::Apply(DriverInputs& inputs) {
    if (!tap()) return false;
    tap()(inputs);
    return true;
}

}  // namespace lap::game
