#pragma once
// Texture: a picture the renderer samples, made from an Image (RGBA8, row 0 on top). An asset
// shared by materials (TexturePtr), not a component.
//
// Colour textures hold sRGB-encoded albedo; the shader decodes them (c*c) so they stay plain
// RGBA8 on every GL (see render notes). The GPU copy is keyed on id() and re-uploaded when the
// image's own id changes (Image::touch()), so editing pixels and calling touch() is enough.
// An empty image samples as opaque white (and is logged once by the renderer).
// Main thread only.
#include "platform/core/Image.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lap {

enum class FilterMode {
    Point,      // nearest texel, no mipmaps
    Bilinear,   // linear within the nearest mip level
    Trilinear,  // linear between mip levels (high quality only; lower levels fall back to Bilinear)
};

enum class TextureWrapMode { Repeat, Clamp };

class Texture {
public:
    Texture();
    explicit Texture(ImagePtr image, std::string name = {});
    // Copies `image` into a new texture.
    static std::shared_ptr<Texture> FromImage(const Image& image, std::string name = {});

    std::string name;
    ImagePtr image;                          // may be null (samples as white)
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    bool mipmaps = true;                     // build a mip chain on upload
    int anisoLevel = 1;                      // 1..16; the quality level caps it

    int width() const { return image ? image->width() : 0; }
    int height() const { return image ? image->height() : 0; }
    // Stable for this texture's life; the renderer's cache key.
    uint64_t id() const { return id_; }

private:
    uint64_t id_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace lap
