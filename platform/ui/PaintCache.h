#pragma once
// PaintCache: the triangles a Graphic gave the draw list at its last paint, with everything they
// were made from, so an unchanged widget is copied into the next frame's list instead of being
// tessellated and laid out again (UiPainter; most of a HUD does not change from frame to frame).
//
// The inputs are compared in full every frame, never tracked by flags: the placement below
// (layout affine and rect, pressed scales, pixel snapping, group alpha, screen height, the glyph
// atlas and its generation) plus the graphic's own key (Image: every shape, fill, sprite, gradient,
// stroke and shadow field and the colours; Text: the string and every text field). Any
// difference re-paints the widget and records it again; a widget that changes at every paint
// (an animation) is painted without being recorded until it holds still. Main thread only.
#include "platform/core/Image.h"
#include "platform/core/Rect.h"
#include "platform/ui/UiDrawList.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lap::ui {

struct PaintPlacement {
    std::array<float, 6> affine{};  // the RectTransform's layout affine
    std::array<float, 6> visual{};  // pressed scales above it
    Rect rect;
    float alpha = 0.0f;
    float screenScale = 0.0f;
    bool snap = false;
    int screenHeight = 0;
    const lap::Image* atlas = nullptr;
    uint64_t atlasGeneration = 0;
    int atlasWidth = 0, atlasHeight = 0;
    bool operator==(const PaintPlacement&) const = default;
};

struct PaintCache {
    struct Span {
        const lap::Image* texture = nullptr;
        bool premultiplied = true;
        uint32_t indexCount = 0;
    };
    bool valid = false;         // the triangles below are those of `placement` and the key
    int changedPaints = 0;      // paints in a row whose inputs differed from the paint before
    PaintPlacement placement;   // of the last paint (also when its triangles were not kept)
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;  // relative to the first of `vertices`
    std::vector<Span> spans;        // consecutive index runs and their textures
};

}  // namespace lap::ui
