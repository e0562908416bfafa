/*
 * Forwards to the free function; `game::` keeps it from calling itself.
 */
#include "game/menu/FormatSecondsScript.h"

#include "game/common/FormatSeconds.h"

namespace lap::game {

std::string FormatSecondsScript::FormatSeconds(float elapsed) const { return game::FormatSeconds(elapsed); }

}  // namespace lap::game
