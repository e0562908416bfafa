#pragma once
// SwatchPictures: what the paint shop's round buttons show. A body texture is shown as it is
// (its stripes, roundel or flames read well in a circle); a wheel texture (tyre rows on top, rim
// finish below, see content/textures/ProceduralTextures.h) is wrapped into a small wheel seen from
// the side: the tyre's sidewall around the outside, the rim's finish inside with five spoke
// openings. Made once per texture and kept (main thread only).
#include "platform/core/Image.h"

namespace lap::content::menu {

ImagePtr SwatchPicture(const ImagePtr& texture, bool wheel);

}  // namespace lap::content::menu
