#pragma once
// Lines drawn into a small CPU picture (the minimap's outline, the results chart): anti-aliased,
// of a given width in pixels, blended over what is there. Main thread only.
#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/core/Vector2.h"

namespace lap::game {

void DrawLine(Image& img, Vector2 a, Vector2 b, float width, Color c);

}  // namespace lap::game
