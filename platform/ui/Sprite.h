#pragma once
// Sprite: a picture for a UI Image: a texture (core Image, straight alpha RGBA8) and the pixel
// rect of it to show, with optional 9-slice borders (pixels of the texture: left, bottom,
// right, top) for ImageType::Sliced. Rect y counts from the texture's TOP row (Image row 0).
// Main thread only.
#include "platform/core/Image.h"
#include "platform/core/Rect.h"

#include <memory>

namespace lap::ui {

struct SpriteBorder {
    float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
};

struct Sprite {
    ImagePtr texture;
    Rect rect;            // pixels of the texture
    SpriteBorder border;  // 9-slice borders, pixels of the texture
    // Texture pixels per reference px when sliced (1: borders keep their pixel size).
    float pixelsPerUnit = 1.0f;

    // A sprite over the whole texture. Null texture or an empty picture gives null.
    static std::shared_ptr<Sprite> Create(ImagePtr texture);
    static std::shared_ptr<Sprite> Create(ImagePtr texture, const Rect& rect, SpriteBorder border = {});
    bool valid() const { return texture && !texture->empty() && rect.width > 0 && rect.height > 0; }
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace lap::ui
