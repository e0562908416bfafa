/*
 * Holds a single callback and runs it inside Emit, before Emit returns; a later Listen replaces
 * the earlier callback.
 */
#include "game/race/RaceActions.h"

namespace lap::game {

namespace {
RaceActions::Fn& listener() {
    static RaceActions::Fn fn;
    return fn;
}
}  // namespace

void RaceActions::Listen(Fn fn) { listener() = std::move(fn); }

void RaceActions::Emit(RaceAction action) {
    if (listener()) listener()(action);
}

}  // namespace lap::game
