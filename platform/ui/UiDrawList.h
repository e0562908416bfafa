#pragma once
// UiDrawList: everything the UI wants drawn this frame, as triangles, built by UiSystem in
// OnRender and drawn by the renderer last (after the blur), in command order.
//
// Screen part (canvases):
//   - vertices: position in DEVICE PIXELS, origin at the TOP-LEFT of the drawable, y DOWN;
//     uv in [0, 1] of the command's texture (v = 0 is the texture's row 0, its top row);
//     colour as premultiplied RGBA8 (UiColor32, bytes r, g, b, a in memory).
//   - indices: 32-bit, three per triangle, absolute into `vertices` (no base vertex).
//   - commands: {texture, clip, firstIndex, indexCount}; a new command starts only when the
//     texture or the clip rect changes, so a screen is a handful of draws.
//   Pixel = texture(uv) * colour, blended premultiplied: (GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
//   Depth test and face culling off (both windings occur).
//   Anti-aliasing is in the geometry: shapes carry a 1-px fringe whose outer vertices have
//   alpha 0, so no MSAA or special shader is needed, also under rotation.
//
// World part (3D text labels, TextMesh): the same layout with world-space positions (metres),
//   drawn in the 3D pass with the camera's view-projection, depth test on, depth write off,
//   after opaque geometry. Same texture rules.
//
// Textures: `texture` points at an Image that stays alive until the next BuildDrawList. The
// glyph/shape atlas (glyphs, a white texel, nothing else) is premultiplied; sprite images are
// straight alpha as decoded; `premultipliedTexture` says which, so the shader can multiply rgb
// by a for the straight ones. Re-upload a texture when its Image::id() changed (the atlas grows
// and gains glyphs at run time; its id changes each time).
//
// Lifetime: the list is rebuilt every frame into the same buffers (capacity kept: no allocation
// after warm-up). Read it after Engine's OnRender of UiSystem, before the next frame starts.
// Main thread only.
#include "platform/core/Image.h"
#include "platform/core/Vector2.h"
#include "platform/core/Vector3.h"

#include <cstdint>
#include <vector>

namespace lap::ui {

// Premultiplied RGBA8, r in the lowest byte (same packing as Color::rgba8()).
using UiColor32 = uint32_t;

struct UiVertex {
    Vector2 pos;        // device pixels, top-left origin, y down
    Vector2 uv;         // texture coordinates
    UiColor32 color;    // premultiplied RGBA8
};

struct UiWorldVertex {
    Vector3 pos;        // world space, metres
    Vector2 uv;
    UiColor32 color;
};

// Integer scissor rectangle in device pixels, top-left origin, y down (flip for GL scissor).
struct UiClipRect {
    int x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const UiClipRect&) const = default;
};

struct UiDrawCommand {
    const Image* texture = nullptr;  // never null in a built list
    bool premultipliedTexture = true;
    UiClipRect clip;                 // screen part only; the whole drawable when unclipped
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct UiDrawList {
    int screenWidth = 0;   // drawable size in device pixels the list was built for
    int screenHeight = 0;

    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<UiDrawCommand> commands;

    std::vector<UiWorldVertex> worldVertices;
    std::vector<uint32_t> worldIndices;
    std::vector<UiDrawCommand> worldCommands;

    // The atlas holding glyphs and the white texel (also referenced by the commands).
    const Image* atlas = nullptr;

    void clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
        worldVertices.clear();
        worldIndices.clear();
        worldCommands.clear();
    }
    bool empty() const { return commands.empty() && worldCommands.empty(); }
    size_t triangleCount() const { return (indices.size() + worldIndices.size()) / 3; }
};

}  // namespace lap::ui
