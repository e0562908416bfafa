#pragma once
// UiPainter: turns graphics into draw-list triangles (the draw pass of UiSystem; Graphic::Paint
// implementations call it). Shapes are convex polygons in a widget's local reference px,
// transformed to device px, filled with an anti-aliasing fringe of one device pixel.
// Reuses its scratch buffers: nothing is allocated per frame after warm-up. Main thread only.
#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/core/Rect.h"
#include "platform/core/Vector2.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiDrawList.h"

#include <vector>

namespace lap::ui {

class Canvas;
class RectTransform;
class Text;
class TextMesh;
class Image;

struct PaintContext {
    const RectTransform* rect = nullptr;
    const Canvas* canvas = nullptr;
    float alpha = 1.0f;             // CanvasGroup alpha above
    float visualScale = 1.0f;       // pressed scale of selectables above (about their pivots)
    Vector2 scaleCentre;            // screen px, y up, centre of the visual scale
    UiClipRect clip;
    bool snap = true;
};

class UiPainter {
public:
    UiPainter(FontLibrary& fonts, UiDrawList& list);

    void Begin(int screenWidth, int screenHeight);
    void End();

    // The graphic being painted (set by UiSystem before Graphic::Paint).
    PaintContext ctx;
    FontLibrary& fonts() { return fonts_; }

    // --- primitives in the current widget's local reference px ---------------------------------
    // Convex polygon (counter-clockwise or clockwise) with per-vertex colours and uvs into
    // `texture` (null = the atlas white texel; uvs ignored). feather: fringe width in device px
    // (1 = anti-aliasing, larger = soft shadow).
    void FillConvex(const Vector2* pts, const Color* colors, const Vector2* uvs, int count, const lap::Image* texture,
                    bool premultipliedTexture, float feather = 1.0f);
    // Closed stroke band between two polylines (outer and inner, same count), both convex
    // loops; anti-aliased on both edges.
    void FillBand(const Vector2* outer, const Vector2* inner, int count, const Color& color, bool closed);
    // A textured quad in device px (y up), axis-aligned; uv rect in texture pixels.
    void GlyphQuad(Vector2 minPx, Vector2 maxPx, const Rect& atlasPx, const Color& color);

    // Widget paint helpers.
    void PaintImage(const Image& img);
    void PaintText(const Text& text);
    void PaintFocusRing(const RectTransform& rt, float radiusRp);
    void PaintTextMesh(const TextMesh& tm);

    // Local reference px -> device px of the draw list (top-left origin, y down).
    Vector2 ToDevice(Vector2 local) const;

private:
    void setCommand(const lap::Image* texture, bool premultiplied, bool world);
    uint32_t vertex(Vector2 devicePos, Vector2 uv, UiColor32 c);
    UiColor32 premul(const Color& c) const;

    FontLibrary& fonts_;
    UiDrawList& list_;
    int width_ = 0, height_ = 0;
    // scratch
    std::vector<Vector2> pts_, pts2_, uvs_, dev_, normals_;
    std::vector<Color> cols_;
    std::vector<char32_t> chars_;
    struct LineInfo {
        size_t begin, end;  // indices into chars_
        float width;
    };
    std::vector<LineInfo> lines_;
};

}  // namespace lap::ui
