#pragma once
// UiPainter: turns graphics into draw-list triangles (the draw pass of UiSystem; Graphic::Paint
// implementations call it). Shapes are polygons in a widget's local reference px, mapped to
// device px by the widget's layout affine (times the pressed scale of selectables above it;
// snapped to whole device pixels when unrotated), and filled with an anti-aliasing fringe one
// device pixel wide whose outer edge is transparent.
// An Image or Text whose inputs are all as at its last paint is copied from that paint instead
// (PaintCache.h); anything else is painted afresh and recorded.
// Reuses its scratch buffers: nothing is allocated per frame after warm-up. Main thread only.
#include "platform/core/Color.h"
#include "platform/core/Image.h"
#include "platform/core/Rect.h"
#include "platform/core/Vector2.h"
#include "platform/ui/Font.h"
#include "platform/ui/PaintCache.h"
#include "platform/ui/UiDrawList.h"

#include <vector>

namespace lap::ui {

class Canvas;
class RectTransform;
class Text;
class TextMesh;
class Image;
struct Sprite;

struct PaintContext {
    const RectTransform* rect = nullptr;
    float alpha = 1.0f;         // CanvasGroup alpha above
    float visual[6] = {1, 0, 0, 1, 0, 0};  // screen -> screen affine of pressed scales above
    UiClipRect clip;
    bool snap = true;
};

class UiPainter {
public:
    UiPainter(FontLibrary& fonts, UiDrawList& list);

    void Begin(int screenWidth, int screenHeight);
    void End();

    // The widget being painted (set by UiSystem before Graphic::Paint).
    PaintContext ctx;
    FontLibrary& fonts() { return fonts_; }

    void PaintImage(const Image& img);
    void PaintText(const Text& text);
    // The focus ring around a rect: `gap` outside it, `width` wide, corners of `radius` + gap
    // (reference px), in `color`.
    void PaintFocusRing(const RectTransform& rt, float radius, float gap, float width, const Color& color);
    void PaintTextMesh(const TextMesh& tm);

    // Reuse of unchanged widgets' triangles (on by default; off paints everything afresh, for
    // checks that the reuse changes nothing).
    void SetCaching(bool on) { caching_ = on; }
    bool caching() const { return caching_; }
    // Widgets copied from their cache / painted afresh since Begin.
    int cacheHits() const { return cacheHits_; }
    int cacheMisses() const { return cacheMisses_; }

private:
    struct Vert {
        Vector2 p;   // device px, y up
        Vector2 uv;
        Color c;     // straight colour, before alpha
    };
    // Cached paints (PaintCache.h).
    struct Mark {
        size_t vertices, indices, commands;
    };
    PaintPlacement placement(const RectTransform& rt) const;
    bool replay(const PaintCache& cache);
    Mark mark() const { return {list_.vertices.size(), list_.indices.size(), list_.commands.size()}; }
    void record(PaintCache& cache, const Mark& m, const PaintPlacement& before, bool sameInputs);
    // The one reuse decision of Image and Text: replay `cache` when the widget's placement and its
    // inputs (`sameKey()`) are unchanged, else `paint()` afresh and `keep()` the new inputs.
    template <class SameKey, class Paint, class Keep>
    void paintThroughCache(PaintCache& cache, SameKey sameKey, Paint paint, Keep keep);
    void paintImageGeometry(const Image& img);
    struct RadialFill {
        float start, sweep;  // degrees; the sweep's sign is the direction
        Vector2 centre;
    };
    static RadialFill radialFill(const Image& img, const Rect& r, bool filled, float fill);
    void paintSliced(const Sprite& sprite, const Rect& r, const Color& base);
    void paintRing(const Image& img, const Rect& r, const Color& base, const RadialFill& fill, bool filled);
    void paintShape(const Image& img, const Rect& r, const Color& base, const RadialFill& radial, bool filled, float fill);
    void paintTextGeometry(const Text& text);

    // Per-widget mapping.
    void beginWidget(const RectTransform& rt);
    Vector2 map(Vector2 local) const;
    float mapScale() const;  // device px per local unit
    // Geometry in local units into pts_.
    // growPx: device px a shadow spreads the outline by (more segments on curves).
    void genShape(int kind, const Rect& r, float radius, float inset, float growPx = 0.0f);
    void genRoundedRect(const Rect& r, float radius, int segs);
    void genEllipse(const Rect& r, int n);
    // Polygon pts_ (local) -> filled with colour function, texture mapping and fringe.
    void fillLocal(const std::vector<Vector2>& poly, const Image& img, const Rect& r, const Color& base,
                   float feather, Vector2 offset, bool shadow);
    void fillDevice(const std::vector<Vert>& poly, const lap::Image* tex, bool premul, float feather, bool hasCentre,
                    const Vert& centre);
    void fillShadow(const std::vector<Vert>& poly, float blur);
    // +1 or -1 for the outline's winding; 0 for fewer than three points or no area. Leaves the
    // outline's points in pts2_.
    float windingSign(const std::vector<Vert>& poly);
    void band(const std::vector<Vector2>& outer, const std::vector<Vector2>& inner, const Color& c, bool closed);
    void quad(const Vector2 corners[4], const Rect& atlasPx, const Color& c);
    void clipHalfPlane(std::vector<Vector2>& poly, Vector2 point, Vector2 inwardNormal);
    void radialPolygon(std::vector<Vector2>& poly, Vector2 centre, float startDeg, float sweepDeg);
    void insetPolygon(const std::vector<Vector2>& in, float d, std::vector<Vector2>& out) const;

    void setCommand(const lap::Image* texture, bool premultiplied, bool world);
    void setCommandAt(const lap::Image* texture, bool premultiplied, uint32_t firstIndex);
    uint32_t emit(Vector2 deviceYUp, Vector2 uv, UiColor32 c);
    uint32_t emitWorld(const Vector3& p, Vector2 uv, UiColor32 c);
    void tri(uint32_t a, uint32_t b, uint32_t c, bool world);
    UiColor32 pack(const Color& c) const;  // premultiplied with ctx alpha
    Vector2 whiteUv() const;

    FontLibrary& fonts_;
    UiDrawList& list_;
    bool caching_ = true;
    int cacheHits_ = 0, cacheMisses_ = 0;
    int width_ = 0, height_ = 0;
    float a_[6] = {1, 0, 0, 1, 0, 0};
    bool axisAligned_ = true;
    // scratch
    std::vector<Vector2> pts_, pts2_, pts3_;
    std::vector<Vert> verts_;
    std::vector<Vector2> inner_, outer_, normals_;
    std::vector<char32_t> chars_;
    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines_;
    struct Angle {
        float offset;
        Vector2 p;
    };
    std::vector<Angle> angles_;
};

}  // namespace lap::ui
