/*
 * Turns UI widgets into triangles in a shared draw list: images, text and focus rings go to the
 * screen stream, text meshes to a separate world stream. For a screen widget, beginWidget first
 * fixes the local-to-device map, then an outline or glyph layout is built in scratch vectors, and
 * a fill step appends vertices, indices and draw commands. Image and text paints pass through a
 * cache that replays stored geometry while the widget's inputs and placement are unchanged. Begin
 * must run before painting, because it empties the list and resets ctx, and End runs after it. The
 * scratch vectors are shared by the steps, so an outline lasts only until the next step that
 * writes the same vector.
 */
#include "platform/ui/UiPainter.h"

#include "platform/core/Mathf.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMesh.h"

#include <algorithm>
#include <cmath>

namespace lap::ui {

namespace {

// Positive when b lies counter-clockwise of a with y up: (1,0) and (0,1) give 1, swapped they give
// -1. The area, ray and winding code below all depend on this sign.
float cross2(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }

// Degrees run counter-clockwise from +x, so 0 points right and 90 points up in the y-up local and
// device spaces used here.
Vector2 dirDeg(float deg) { return {std::cos(deg * kDeg2Rad), std::sin(deg * kDeg2Rad)}; }

// Alpha is blended like the other channels. t is not clamped here; fillLocal saturates it before
// calling.
Color lerpColor(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one, 0 for no
// points. The modulo closes the outline, so the first point must not be repeated at the end. The
// unit square from (0,0) counter-clockwise sums to 2 and returns 1.
float signedArea(const Vector2* p, size_t n) {
    float a = 0.0f;
    for (size_t i = 0; i < n; ++i) a += cross2(p[i], p[(i + 1) % n]);
    return a * 0.5f;
}

// Changes ASCII letters only, so 'a' (97) becomes 'A' (65) while an accented or non-Latin letter
// passes through unchanged.
char32_t upper(char32_t c) { return (c >= U'a' && c <= U'z') ? c - 32 : c; }

}  // namespace

UiPainter::UiPainter(FontLibrary& fonts, UiDrawList& list) : fonts_(fonts), list_(list) {}

// Starts a new list for a w by h target. The clip is reset to the whole screen and the cache
// counters restart, so hits and misses count the paints since the last Begin.
void UiPainter::Begin(int w, int h) {
    width_ = w;
    height_ = h;
    list_.clear();
    list_.screenWidth = w;
    list_.screenHeight = h;
    list_.atlas = fonts_.atlas().get();
    ctx = PaintContext{};
    ctx.clip = {0, 0, w, h};
    cacheHits_ = cacheMisses_ = 0;
}

// --- cached paints ------------------------------------------------------------------------------

PaintPlacement UiPainter::placement(const RectTransform& rt) const {
    // Gathers state from outside the widget's own fields that its finished vertices depend on; a
    // difference in it makes paintThroughCache paint again. The clip is not part of it, because
    // replay sets its commands with the current ctx.clip, so scrolling a clip over a still widget
    // needs no repaint.
    PaintPlacement p;
    std::copy(rt.affine(), rt.affine() + 6, p.affine.begin());
    std::copy(ctx.visual, ctx.visual + 6, p.visual.begin());
    p.rect = rt.rect();
    p.alpha = ctx.alpha;
    p.screenScale = rt.screenScale();
    p.snap = ctx.snap;
    // Needed because emit flips y against the screen height, so stored vertices are only right for
    // the height they were made with.
    p.screenHeight = height_;
    const lap::Image* atlas = fonts_.atlas().get();
    p.atlas = atlas;
    // Stored texture coordinates are fractions of the atlas size and point at particular glyph
    // spots, so the atlas's identity, generation and size must all match before old quads may be
    // reused.
    p.atlasGeneration = fonts_.atlasGeneration();
    p.atlasWidth = atlas != nullptr ? atlas->width() : 0;
    p.atlasHeight = atlas != nullptr ? atlas->height() : 0;
    return p;
}

// Appends a stored paint to the screen stream. Vertices are copied as they are, since they already
// hold final positions and packed colours; only indices and commands must be fitted to their new
// place in the list.
bool UiPainter::replay(const PaintCache& cache) {
    const size_t base = list_.vertices.size();
    list_.vertices.resize(base + cache.vertices.size());
    std::copy(cache.vertices.begin(), cache.vertices.end(), list_.vertices.begin() + static_cast<std::ptrdiff_t>(base));
    const size_t first = list_.indices.size();
    list_.indices.resize(first + cache.indices.size());
    uint32_t* out = list_.indices.data() + first;
    const uint32_t* in = cache.indices.data();
    const uint32_t b = static_cast<uint32_t>(base);
    // Stored indices count from the widget's own first vertex. With 100 vertices already in the
    // list, a stored index 3 becomes 103.
    for (size_t j = 0, n = cache.indices.size(); j < n; ++j) out[j] = in[j] + b;
    // Commands: the spans' runs in order, merged with the list's last command where they can be.
    uint32_t at = static_cast<uint32_t>(first);
    // `at` tracks where each span's triangles begin, because all indices are already in the list
    // and its size no longer tells. With first = 300 and spans of 6 and 12 indices, the spans
    // start at 300 and 306.
    for (const PaintCache::Span& span : cache.spans) {
        setCommandAt(span.texture, span.premultiplied, at);
        // setCommandAt leaves a matching command at the back in each of its cases, so back()
        // exists and is the one to extend.
        list_.commands.back().indexCount += span.indexCount;
        at += span.indexCount;
    }
    ++cacheHits_;
    return true;
}

// Stores what was appended to the screen stream since mark `m`. `before` is the placement taken
// ahead of painting, so comparing the atlas with it shows whether the paint itself changed the
// atlas. The placement is kept even when the geometry is not, which lets the next paint see that
// nothing changed.
void UiPainter::record(PaintCache& cache, const Mark& m, const PaintPlacement& before, bool sameInputs) {
    ++cacheMisses_;
    cache.placement = before;
    // A first paint counts 1 and is stored; a change at the next recorded paint counts 2 and is
    // not. One paint with unchanged inputs sets the count to 0 and is stored, and the paint after
    // that can replay. A replay leaves the count as it is.
    cache.changedPaints = sameInputs ? 0 : cache.changedPaints + 1;
    // Glyphs added while painting move nothing already placed; a grown or cleared atlas means
    // this widget's quads may be stale (and its placement no longer matches): painted afresh
    // next time. A widget that changed at each of its last paints (an animation) is not copied:
    // the copy would not be used, and its growing size would keep allocating.
    cache.valid = fonts_.atlasGeneration() == before.atlasGeneration && fonts_.atlas().get() == before.atlas &&
                  cache.changedPaints < 2;
    // The old vertices may stay in the cache here; they are not read while valid is false.
    if (!cache.valid) return;
    // Room for twice the triangles: a fill bar's count changes a little with its amount, and
    // growing by a few vertices mid-race must not allocate again.
    const size_t nv = list_.vertices.size() - m.vertices, ni = list_.indices.size() - m.indices;
    // Reserving ahead of assign keeps assign from allocating the exact size. With capacity 60 and
    // 100 new vertices, 200 are reserved, so a later paint of 120 still fits.
    if (nv > cache.vertices.capacity()) cache.vertices.reserve(2 * std::max(nv, cache.vertices.capacity()));
    if (ni > cache.indices.capacity()) cache.indices.reserve(2 * std::max(ni, cache.indices.capacity()));
    cache.vertices.assign(list_.vertices.begin() + static_cast<std::ptrdiff_t>(m.vertices), list_.vertices.end());
    cache.indices.clear();
    const uint32_t base = static_cast<uint32_t>(m.vertices);
    // Made relative to the widget's first vertex, so replay can add whatever base the list has by
    // then.
    for (size_t i = m.indices; i < list_.indices.size(); ++i) cache.indices.push_back(list_.indices[i] - base);
    cache.spans.clear();
    const size_t end = list_.indices.size();
    // Starts one command before the mark, because this paint may have extended the command that
    // was last at that time. If that command covered indices 0 to 30 and now reaches 48, the max
    // with m.indices leaves only the 18 indices added here.
    for (size_t c = m.commands > 0 ? m.commands - 1 : 0; c < list_.commands.size(); ++c) {
        const UiDrawCommand& cmd = list_.commands[c];
        const size_t b = std::max<size_t>(cmd.firstIndex, m.indices);
        const size_t e = std::min<size_t>(static_cast<size_t>(cmd.firstIndex) + cmd.indexCount, end);
        // Commands with no triangles from this paint leave no span. The clip is not stored, since
        // replay applies the current one.
        if (e > b) cache.spans.push_back({cmd.texture, cmd.premultipliedTexture, static_cast<uint32_t>(e - b)});
    }
}

void UiPainter::End() {
    // The atlas may have grown while painting: every command of it must point at the current one.
    const lap::Image* atlas = fonts_.atlas().get();
    list_.atlas = atlas;
}

// Gives the centre of the atlas's white patch as 0..1 texture coordinates; a patch 4 px wide at x
// = 0 in a 512 px atlas gives u = 2/512. Solid shapes sample this point, so they use the same
// texture as glyphs and can share a draw command with them. The atlas must exist.
Vector2 UiPainter::whiteUv() const {
    const lap::Image& a = *fonts_.atlas();
    const Rect w = fonts_.whiteRect();
    return {(w.x + w.width * 0.5f) / static_cast<float>(a.width()), (w.y + w.height * 0.5f) / static_cast<float>(a.height())};
}

// Applies the inherited ctx.alpha, premultiplies the colour and packs it with red in the lowest
// byte and alpha in the highest. White at alpha 0.5 gives 127.5, rounded to 128 in each channel,
// so 0x80808080. Channels are clamped after the multiplication. A packed 0 is fully transparent,
// which the fringes below use for their outer edge.
UiColor32 UiPainter::pack(const Color& c) const {
    const float a = Saturate(c.a * ctx.alpha);
    const auto b = [](float v) { return static_cast<uint32_t>(std::lround(Saturate(v) * 255.0f)); };
    return b(c.r * a) | (b(c.g * a) << 8) | (b(c.b * a) << 16) | (b(a) << 24);
}

namespace {

// Continues the last command when it draws the same way, takes it over while it is still empty,
// else starts a new one at `firstIndex`.
void mergeOrPush(std::vector<UiDrawCommand>& cmds, const lap::Image* texture, bool premul, const UiClipRect& clip,
                 uint32_t firstIndex) {
    // Continuing a command is only right because new triangles directly follow the last command's
    // in the index list; its range is a start and a count, so it cannot skip indices.
    if (!cmds.empty()) {
        UiDrawCommand& last = cmds.back();
        if (last.texture == texture && last.premultipliedTexture == premul && last.clip == clip) return;
        // An empty command would draw nothing, so it is reused. Its firstIndex must move too, or
        // its range would begin at the wrong triangles.
        if (last.indexCount == 0) {
            last.texture = texture;
            last.premultipliedTexture = premul;
            last.clip = clip;
            last.firstIndex = firstIndex;
            return;
        }
    }
    // The count starts at 0; tri or replay adds to it as triangles arrive.
    cmds.push_back({texture, premul, clip, firstIndex, 0});
}

}  // namespace

// Call this before tri, which adds to the last command of the chosen stream. World commands get a
// default clip rect, so the ctx.clip of a screen widget does not reach them.
void UiPainter::setCommand(const lap::Image* texture, bool premul, bool world) {
    if (world)
        mergeOrPush(list_.worldCommands, texture, premul, UiClipRect{}, static_cast<uint32_t>(list_.worldIndices.size()));
    else
        setCommandAt(texture, premul, static_cast<uint32_t>(list_.indices.size()));
}

void UiPainter::setCommandAt(const lap::Image* texture, bool premul, uint32_t firstIndex) {
    // As setCommand, for a screen command whose triangles start at `firstIndex` (the cached
    // indices are already in the list when their commands are set).
    mergeOrPush(list_.commands, texture, premul, ctx.clip, firstIndex);
}

// Device space has y up while the list has y down, so y is flipped here and nowhere else for
// screen vertices: at height 1080, y = 1000 becomes 80. Returns the index of the new vertex for
// use with tri.
uint32_t UiPainter::emit(Vector2 p, Vector2 uv, UiColor32 c) {
    list_.vertices.push_back({{p.x, static_cast<float>(height_) - p.y}, uv, c});
    return static_cast<uint32_t>(list_.vertices.size() - 1);
}

// No flip here: world positions go in as given. The returned index counts in worldVertices and
// must only be used in tri calls with world = true.
uint32_t UiPainter::emitWorld(const Vector3& p, Vector2 uv, UiColor32 c) {
    list_.worldVertices.push_back({p, uv, c});
    return static_cast<uint32_t>(list_.worldVertices.size() - 1);
}

// Needs an earlier setCommand on the same stream, since back() of an empty command list is
// invalid. All three indices must come from the emit function of that stream.
void UiPainter::tri(uint32_t a, uint32_t b, uint32_t c, bool world) {
    auto& idx = world ? list_.worldIndices : list_.indices;
    idx.push_back(a);
    idx.push_back(b);
    idx.push_back(c);
    (world ? list_.worldCommands : list_.commands).back().indexCount += 3;
}

// --- mapping ---------------------------------------------------------------------------------

void UiPainter::beginWidget(const RectTransform& rt) {
    // Sets a_, the map from local units to device pixels: the rect's own affine first, then
    // ctx.visual on top. The six numbers mean x' = c0*x + c2*y + c4 and y' = c1*x + c3*y + c5. map
    // and mapScale use the result until the next beginWidget, so run this before generating or
    // filling any shape.
    const float* m = rt.affine();
    const float* v = ctx.visual;
    float c[6];
    c[0] = v[0] * m[0] + v[2] * m[1];
    c[1] = v[1] * m[0] + v[3] * m[1];
    c[2] = v[0] * m[2] + v[2] * m[3];
    c[3] = v[1] * m[2] + v[3] * m[3];
    c[4] = v[0] * m[4] + v[2] * m[5] + v[4];
    c[5] = v[1] * m[4] + v[3] * m[5] + v[5];
    // The tolerance for the cross terms scales with the main ones, so it works for tiny and huge
    // widgets alike. A quarter turn has near-zero c0 and c3 and therefore counts as not axis
    // aligned. The small constant keeps the test true for an all-zero matrix.
    const float scale = std::fabs(c[0]) + std::fabs(c[3]) + 1e-12f;
    axisAligned_ = std::fabs(c[1]) < 1e-5f * scale && std::fabs(c[2]) < 1e-5f * scale;
    if (ctx.snap && axisAligned_) {
        // Snap the rect's edges (not origin and size separately) to device pixels.
        const Rect& r = rt.rect();
        // Rounding both edges makes neighbours that share an edge meet on the same pixel. A rect
        // from 0 to 33.3 at scale 1 and offset 10.4 has edges 10.4 and 43.7, which become 10 and
        // 44, so c0 turns into 34/33.3. An empty side is skipped, as it would divide by zero.
        if (r.width > 0.0f) {
            const float x0 = std::round(c[0] * r.xMin() + c[4]);
            const float x1 = std::round(c[0] * r.xMax() + c[4]);
            c[0] = (x1 - x0) / r.width;
            c[4] = x0 - c[0] * r.xMin();
        }
        if (r.height > 0.0f) {
            const float y0 = std::round(c[3] * r.yMin() + c[5]);
            const float y1 = std::round(c[3] * r.yMax() + c[5]);
            c[3] = (y1 - y0) / r.height;
            c[5] = y0 - c[3] * r.yMin();
        }
        // The remaining cross terms are tiny but not zero, and across a wide rect they would pull
        // the snapped edges off their pixels.
        c[1] = c[2] = 0.0f;
    }
    std::copy(c, c + 6, a_);
}

Vector2 UiPainter::map(Vector2 p) const { return {a_[0] * p.x + a_[2] * p.y + a_[4], a_[1] * p.x + a_[3] * p.y + a_[5]}; }

// Device pixels per local unit, as the square root of the area scale: 2 by 8 gives 4. Rotation
// does not change it. It is 0 when the widget is squashed flat, and callers stop painting then.
float UiPainter::mapScale() const { return std::sqrt(std::fabs(a_[0] * a_[3] - a_[1] * a_[2])); }

// --- shapes ------------------------------------------------------------------------------------

void UiPainter::genRoundedRect(const Rect& r, float radius, int segs) {
    // Writes the outline to pts_ counter-clockwise (y up), starting at the bottom. A radius above
    // half the shorter side is cut to that half, which gives a pill or a circle. segs is the
    // number of steps per corner and must be at least 1, since the angle is divided by it.
    pts_.clear();
    radius = std::clamp(radius, 0.0f, 0.5f * std::min(r.width, r.height));
    if (radius <= 0.0f) {
        pts_.push_back({r.xMin(), r.yMin()});
        pts_.push_back({r.xMax(), r.yMin()});
        pts_.push_back({r.xMax(), r.yMax()});
        pts_.push_back({r.xMin(), r.yMax()});
        return;
    }
    // Corner centres. With the radius at half a side (a pill) the two centres on that side are one
    // point: computed separately they can land a rounding error apart in the wrong order, and the
    // outline then folds back on itself along the middle (a seam of double coverage).
    float cxMin = r.xMin() + radius, cxMax = r.xMax() - radius;
    float cyMin = r.yMin() + radius, cyMax = r.yMax() - radius;
    // Relative to the rect's size, because the rounding error of the centres grows with it.
    // Setting both centres to the same value also makes the exact == tests in the loop below
    // dependable.
    const float eps = 1e-4f * std::max(r.width, r.height);
    if (cxMax - cxMin <= eps) cxMin = cxMax = r.center().x;
    if (cyMax - cyMin <= eps) cyMin = cyMax = r.center().y;
    // Ordered bottom right, top right, top left, bottom left, to go with arcs that start at -90,
    // 0, 90 and 180 degrees.
    const Vector2 centres[4] = {{cxMax, cyMin}, {cxMax, cyMax}, {cxMin, cyMax}, {cxMin, cyMin}};
    for (int k = 0; k < 4; ++k) {
        const float a0 = -90.0f + 90.0f * static_cast<float>(k);
        // Where the side between two corners has no length, the first point of this arc is the
        // last of the previous one: leave it out (and the very last when it meets the first).
        const bool joinsPrevious = k == 0 ? false : (k % 2 == 1 ? cyMin == cyMax : cxMin == cxMax);
        // With segs = 4 a plain rounded rect has 4 * 5 = 20 points. A 100 by 40 pill with radius
        // 20 drops one point at each end and has 18; a full circle drops four and has 16. A
        // repeated point would make a zero-length edge with no normal.
        const bool joinsFirst = k == 3 && cxMin == cxMax;
        for (int i = joinsPrevious ? 1 : 0; i <= segs; ++i) {
            if (joinsFirst && i == segs) break;
            const Vector2 d = dirDeg(a0 + 90.0f * static_cast<float>(i) / static_cast<float>(segs));
            pts_.push_back(centres[k] + d * radius);
        }
    }
}

// n points counter-clockwise from the rightmost one. The last point stops one step short of the
// first, since users of the outline close it themselves.
void UiPainter::genEllipse(const Rect& r, int n) {
    pts_.clear();
    const Vector2 c = r.center();
    const float rx = r.width * 0.5f, ry = r.height * 0.5f;
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts_.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
}

// Leaves the outline in pts_ in local units. It needs beginWidget first, because mapScale decides
// how many points a curve gets. growPx is in device pixels and is above 0 only for shadow
// outlines.
void UiPainter::genShape(int kind, const Rect& r, float radius, float inset, float growPx) {
    const float s = mapScale();
    switch (static_cast<ShapeKind>(kind)) {
        case ShapeKind::Rect: genRoundedRect(r, 0.0f, 1); break;
        case ShapeKind::RoundedRect: {
            // Segments for the largest curve drawn from this outline (a shadow spreads it by growPx).
            const float rd = std::min(radius, 0.5f * std::min(r.width, r.height)) * s;
            // About one segment per 2.5 px of corner radius: radius 10 at scale 2 is 20 px, giving
            // 8 + 2 = 10. With growPx = 10 the curve counts as 30 px and gets 14.
            const int segs = rd > 0.0f ? static_cast<int>(std::ceil((rd + growPx) / 2.5f)) + 2 : 1;
            genRoundedRect(r, radius, std::clamp(segs, 2, growPx > 0.0f ? 48 : 24));
            break;
        }
        case ShapeKind::Circle:
        case ShapeKind::Ring: {
            // Approximates the perimeter as pi times the mean diameter, then adds the growth of a
            // circle pushed out by growPx. A 100 by 100 circle at scale 1 has about 314 px, so 62
            // + 12 = 74 points.
            const float per = kPi * (r.width + r.height) * 0.5f * s + 2.0f * kPi * growPx;
            const int n = growPx > 0.0f ? std::clamp(static_cast<int>(per / 4.0f) + 12, 24, 256)
                                        : std::clamp(static_cast<int>(per / 5.0f) + 12, 16, 192);
            genEllipse(r, n);
            break;
        }
        case ShapeKind::Star: {
            // radius = number of tips, inset = valley radius as a fraction of the tip radius.
            pts_.clear();
            const int n = std::clamp(static_cast<int>(radius), 3, 32);
            const float valley = Saturate(inset);
            const Vector2 c = r.center();
            // Even points are tips and odd ones valleys, beginning with a tip straight up at 90
            // degrees. Five tips make ten points 36 degrees apart.
            for (int i = 0; i < 2 * n; ++i) {
                const float k = (i % 2 == 0) ? 1.0f : valley;
                const Vector2 d = dirDeg(90.0f + 180.0f * static_cast<float>(i) / static_cast<float>(n));
                pts_.push_back({c.x + d.x * r.width * 0.5f * k, c.y + d.y * r.height * 0.5f * k});
            }
            break;
        }
        case ShapeKind::Triangle:
            pts_.clear();
            pts_.push_back({r.xMin(), r.yMin()});
            pts_.push_back({r.xMax(), r.yMin()});
            pts_.push_back({r.center().x, r.yMax()});
            break;
    }
}

// Moves each corner inward by d and writes one output point per input point in the same order,
// which lets band pair them by index. Fewer than three points give an empty result. `in` and `out`
// must be different vectors, because `out` is cleared first.
void UiPainter::insetPolygon(const std::vector<Vector2>& in, float d, std::vector<Vector2>& out) const {
    out.clear();
    const size_t n = in.size();
    if (n < 3) return;
    // Turns the edge normals outward for either winding, so a clockwise outline left by a
    // clockwise radial fill is also inset and not grown.
    const float sign = signedArea(in.data(), n) >= 0.0f ? 1.0f : -1.0f;
    for (size_t i = 0; i < n; ++i) {
        const Vector2 p0 = in[(i + n - 1) % n], p1 = in[i], p2 = in[(i + 1) % n];
        Vector2 e0 = p1 - p0, e1 = p2 - p1;
        Vector2 n0 = Vector2{e0.y, -e0.x}.normalized() * sign;
        Vector2 n1 = Vector2{e1.y, -e1.x}.normalized() * sign;
        // A repeated point makes an edge without direction; it takes the normal of the edge on its
        // other side.
        if (n0.sqrMagnitude() == 0.0f) n0 = n1;
        if (n1.sqrMagnitude() == 0.0f) n1 = n0;
        Vector2 vn = (n0 + n1).normalized();
        // Opposite normals cancel where the outline turns straight back on itself, so one of them
        // is used.
        if (vn.sqrMagnitude() == 0.0f) vn = n1;
        // Moving along the bisector needs a longer step to keep the distance to both edges. At a
        // square corner the dot is 0.707, so d = 2 moves the point 2.83 along the diagonal, which
        // is 2 from each edge. The 0.25 floor limits sharp tips to four times d.
        const float miter = 1.0f / std::max(Vector2::Dot(vn, n1), 0.25f);
        out.push_back(p1 - vn * (d * miter));
    }
}

// Cuts the polygon down to the side of the line that nrm points to, keeping the winding. nrm need
// not have unit length, since only signs and a ratio are used. The result is built in pts3_ and
// swapped in, so poly must not be pts3_ itself. It may come out empty, so check the size
// afterwards.
void UiPainter::clipHalfPlane(std::vector<Vector2>& poly, Vector2 point, Vector2 nrm) {
    pts3_.clear();
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        const Vector2 a = poly[i], b = poly[(i + 1) % n];
        const float da = Vector2::Dot(a - point, nrm), db = Vector2::Dot(b - point, nrm);
        if (da >= 0.0f) pts3_.push_back(a);
        if ((da >= 0.0f) != (db >= 0.0f)) {
            // The two distances have different signs here, so the divisor is not zero. With da = 3
            // and db = -1 the crossing is at t = 0.75 from a to b.
            const float t = da / (da - db);
            pts3_.push_back(a + (b - a) * t);
        }
    }
    poly.swap(pts3_);
}

// Cuts poly to the wedge at c that begins at angle `start` and turns by `sweep` degrees,
// counter-clockwise when positive. A full turn leaves it untouched.
void UiPainter::radialPolygon(std::vector<Vector2>& poly, Vector2 c, float start, float sweep) {
    const float span = std::fabs(sweep);
    if (span >= 359.999f || poly.size() < 3) return;
    if (span <= 180.0f) {
        // A convex wedge: two half-planes through the centre.
        const float sgn = sweep >= 0.0f ? 1.0f : -1.0f;
        const Vector2 s = dirDeg(start), e = dirDeg(start + sweep);
        // The first cut keeps what lies ahead of the start ray, the second what lies before the
        // end ray. For start 0 and sweep 90 these are y >= c.y and x >= c.x, the upper right
        // quarter. Two half-planes can only form a wedge of up to 180 degrees, hence the other
        // path below.
        clipHalfPlane(poly, c, Vector2{-s.y, s.x} * sgn);
        clipHalfPlane(poly, c, Vector2{e.y, -e.x} * sgn);
        return;
    }
    // More than half a turn (Radial360, centre inside the shape): the boundary seen from the centre.
    const float sgn = sweep >= 0.0f ? 1.0f : -1.0f;
    // Degrees from the start ray to p, measured in the direction of the fill, from 0 up to 360.
    // For a clockwise fill from 90, a point at angle 0 has offset 90.
    const auto offsetOf = [&](Vector2 p) {
        const Vector2 d = p - c;
        float a = std::atan2(d.y, d.x) * kRad2Deg;
        float o = std::fmod((a - start) * sgn, 360.0f);
        if (o < 0.0f) o += 360.0f;
        return o;
    };
    // Finds where the ray from c leaves the outline, by solving c + t*d = a + u*e for each edge
    // and keeping the farthest hit. The small slack on u stops a ray through a corner from
    // slipping between both edges by rounding. With no hit it returns c.
    const auto rayHit = [&](float deg) {
        const Vector2 d = dirDeg(deg);
        float best = 0.0f;
        const size_t n = poly.size();
        for (size_t i = 0; i < n; ++i) {
            const Vector2 a = poly[i], b = poly[(i + 1) % n];
            const Vector2 e = b - a;
            const float den = cross2(d, e);
            if (std::fabs(den) < 1e-12f) continue;
            const float t = cross2(a - c, e) / den;
            const float u = cross2(a - c, d) / den;
            if (t > 0.0f && u >= -1e-4f && u <= 1.0001f) best = std::max(best, t);
        }
        return c + d * best;
    };
    angles_.clear();
    for (const Vector2& p : poly) {
        // Strictly between the rays: a corner lying on either ray is already supplied by rayHit
        // and would come out twice.
        const float o = offsetOf(p);
        if (o > 0.0f && o < span) angles_.push_back({o, p});
    }
    // The outline's own order cannot be used, because the fill may start in the middle of it and
    // may run against its winding.
    std::sort(angles_.begin(), angles_.end(), [](const Angle& a, const Angle& b) { return a.offset < b.offset; });
    // The result is the centre, the start hit, the corners in fill order and the end hit. A
    // clockwise fill yields a clockwise polygon, which the fill steps handle through the winding
    // sign.
    pts3_.clear();
    pts3_.push_back(c);
    pts3_.push_back(rayHit(start));
    for (const Angle& a : angles_) pts3_.push_back(a.p);
    pts3_.push_back(rayHit(start + sweep));
    poly.swap(pts3_);
}

// --- filling -----------------------------------------------------------------------------------

float UiPainter::windingSign(const std::vector<Vert>& poly) {
    // Returns 1 for counter-clockwise, -1 for clockwise and 0 for an outline too small or flat to
    // draw. It also copies the positions into pts2_, and fillDevice and fillShadow read them from
    // there afterwards, so this call must stay ahead of their normals.
    if (poly.size() < 3) return 0.0f;
    pts2_.clear();
    for (const Vert& v : poly) pts2_.push_back(v.p);
    const float area = signedArea(pts2_.data(), poly.size());
    if (std::fabs(area) < 1e-3f) return 0.0f;
    return area > 0.0f ? 1.0f : -1.0f;
}

// Draws a device-space polygon as a triangle fan around a centre, with a fringe `feather` px wide
// that fades to transparent for smooth edges. Each corner must be visible from the centre, as in
// convex outlines and stars. A null tex means a solid fill through the atlas's white patch, which
// is treated as premultiplied.
void UiPainter::fillDevice(const std::vector<Vert>& poly, const lap::Image* tex, bool premul, float feather,
                           bool hasCentre, const Vert& centre) {
    const size_t n = poly.size();
    const float sign = windingSign(poly);
    if (sign == 0.0f) return;
    setCommand(tex != nullptr ? tex : fonts_.atlas().get(), tex != nullptr ? premul : true, false);

    // Centre of the fan.
    Vert ctr = centre;
    // Averages position, texture coordinates and colour alike, so the centre carries the same
    // picture position and blend as its corners imply.
    if (!hasCentre) {
        ctr = Vert{{0, 0}, {0, 0}, {0, 0, 0, 0}};
        for (const Vert& v : poly) {
            ctr.p += v.p;
            ctr.uv += v.uv;
            ctr.c = ctr.c + v.c;
        }
        const float inv = 1.0f / static_cast<float>(n);
        ctr.p *= inv;
        ctr.uv *= inv;
        ctr.c = ctr.c * inv;
    }
    const uint32_t ci = emit(ctr.p, ctr.uv, pack(ctr.c));

    // Hard edges: n + 1 vertices and n triangles. Sliced sprites use this, as a fringe on each
    // patch would show as seams between them.
    if (feather <= 0.0f) {
        const uint32_t first = static_cast<uint32_t>(list_.vertices.size());
        for (const Vert& v : poly) emit(v.p, v.uv, pack(v.c));
        for (size_t i = 0; i < n; ++i) tri(ci, first + static_cast<uint32_t>(i), first + static_cast<uint32_t>((i + 1) % n), false);
        return;
    }

    // Edge normals (outward), vertex normals with a limited miter.
    normals_.clear();
    // normals_[i] belongs to the edge from point i to point i + 1, so point i sits between normals
    // i - 1 and i.
    for (size_t i = 0; i < n; ++i) {
        const Vector2 e = pts2_[(i + 1) % n] - pts2_[i];
        normals_.push_back(Vector2{e.y, -e.x}.normalized() * sign);
    }
    // A zero-length edge takes the previous edge's normal. Going in index order passes a normal on
    // through a run of repeated points.
    for (size_t i = 0; i < n; ++i)
        if (normals_[i].sqrMagnitude() == 0.0f) normals_[i] = normals_[(i + n - 1) % n];
    // The inset half may not pass the centre (small shapes, big shadow blur).
    float hIn = feather * 0.5f;
    const float hOut = feather * 0.5f;
    // Measures from the centre to each edge's line and allows the inner half 90% of the smallest
    // distance. A bar 0.6 px high has its centre 0.3 px from the long edges, so hIn drops from 0.5
    // to 0.27; otherwise inner points would cross over and triangles would overlap.
    for (size_t i = 0; i < n; ++i) {
        const float d = std::fabs(Vector2::Dot(ctr.p - pts2_[i], normals_[i]));
        if (normals_[i].sqrMagnitude() > 0.0f) hIn = std::min(hIn, d * 0.9f);
    }
    const uint32_t first = static_cast<uint32_t>(list_.vertices.size());
    for (size_t i = 0; i < n; ++i) {
        const Vector2 n0 = normals_[(i + n - 1) % n], n1 = normals_[i];
        Vector2 vn = (n0 + n1).normalized();
        if (vn.sqrMagnitude() == 0.0f) vn = n1;
        const float miter = 1.0f / std::max(Vector2::Dot(vn, n1), 0.25f);
        emit(pts2_[i] - vn * (hIn * miter), poly[i].uv, pack(poly[i].c));
        // Both vertices keep the corner's texture coordinates, so the fringe repeats the picture's
        // edge instead of sampling past it. The 0 colour fades premultiplied colour and alpha
        // together.
        emit(pts2_[i] + vn * (hOut * miter), poly[i].uv, 0u);
    }
    // Each side takes one triangle to the centre and two for its fringe; inner and outer vertices
    // alternate, so point i starts at first + 2 * i.
    for (size_t i = 0; i < n; ++i) {
        const uint32_t in0 = first + static_cast<uint32_t>(2 * i), out0 = in0 + 1;
        const uint32_t in1 = first + static_cast<uint32_t>(2 * ((i + 1) % n)), out1 = in1 + 1;
        tri(ci, in0, in1, false);
        tri(in0, out0, out1, false);
        tri(in0, out1, in1, false);
    }
}

void UiPainter::fillShadow(const std::vector<Vert>& poly, float blur) {
    // A soft shadow: rings offset from the outline, from inside it (at most to near the centre) to
    // half the blur outside, with alpha 1 - smoothstep(-sigma, sigma, d) of the signed distance d.
    // Several rings keep the falloff smooth and round; one wide fringe interpolated linearly over
    // long thin quads shows their diagonals. A shape smaller than the blur gets a fainter core,
    // as a blurred small shape does.
    const size_t n = poly.size();
    // Besides the sign, this fills pts2_, which the normals and rings below are built from.
    const float sign = windingSign(poly);
    if (sign == 0.0f) return;
    setCommand(fonts_.atlas().get(), true, false);

    Vector2 ctr{0.0f, 0.0f};
    Color cc{0, 0, 0, 0};
    for (const Vert& v : poly) {
        ctr += v.p;
        cc = cc + v.c;
    }
    ctr *= 1.0f / static_cast<float>(n);
    cc = cc * (1.0f / static_cast<float>(n));

    normals_.clear();
    for (size_t i = 0; i < n; ++i) {
        const Vector2 e = pts2_[(i + 1) % n] - pts2_[i];
        normals_.push_back(Vector2{e.y, -e.x}.normalized() * sign);
    }
    for (size_t i = 0; i < n; ++i)
        if (normals_[i].sqrMagnitude() == 0.0f) normals_[i] = normals_[(i + n - 1) % n];
    // Distance from the centre to the nearest edge line. It limits how far the rings go inward and
    // sets how dark the core is.
    float inradius = 1e30f;
    for (size_t i = 0; i < n; ++i)
        if (normals_[i].sqrMagnitude() > 0.0f) inradius = std::min(inradius, std::fabs(Vector2::Dot(ctr - pts2_[i], normals_[i])));
    const float sigma = blur * 0.5f;
    // At 95% of the inradius the innermost ring stays short of the centre, even when the blur is
    // larger than the shape.
    const float dIn = std::min(sigma, inradius * 0.95f);
    // Alpha factor by signed distance from the outline, negative inside: 1 at -sigma, 0.5 on the
    // outline, 0 at sigma. sigma is above zero because fillLocal comes here only for a feather
    // over 1.5.
    const auto profile = [sigma](float d) {
        const float t = Saturate((d + sigma) / (2.0f * sigma));
        return 1.0f - t * t * (3.0f - 2.0f * t);
    };
    // About one ring per 3 px of falloff: a blur of 20 on a large shape spans 10 + 10 px, giving 7
    // steps and 8 vertices for each outline point.
    const int rings = std::clamp(static_cast<int>(std::ceil((dIn + sigma) / 3.0f)), 2, 12);
    const auto withAlpha = [](Color c, float k) {
        c.a *= k;
        return c;
    };
    // With an inradius of at least sigma the core has full strength. With inradius 5 and sigma 10
    // the factor is about 0.84.
    const uint32_t ci = emit(ctr, whiteUv(), pack(withAlpha(cc, profile(-inradius))));
    const Vector2 uv = whiteUv();
    const uint32_t first = static_cast<uint32_t>(list_.vertices.size());
    for (size_t i = 0; i < n; ++i) {
        const Vector2 n0 = normals_[(i + n - 1) % n], n1 = normals_[i];
        Vector2 vn = (n0 + n1).normalized();
        if (vn.sqrMagnitude() == 0.0f) vn = n1;
        const float miter = 1.0f / std::max(Vector2::Dot(vn, n1), 0.25f);
        // k runs from the inside out, from d = -dIn to d = sigma. The last ring is written as
        // plain 0, so the shadow ends exactly transparent.
        for (int k = 0; k <= rings; ++k) {
            const float d = -dIn + (dIn + sigma) * static_cast<float>(k) / static_cast<float>(rings);
            emit(pts2_[i] + vn * (d * miter), uv, k == rings ? 0u : pack(withAlpha(poly[i].c, profile(d))));
        }
    }
    // Vertex k of point i is at first + i * stride + k. Each side gets one triangle from the
    // centre to the innermost ring, then two between each pair of rings.
    const uint32_t stride = static_cast<uint32_t>(rings + 1);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t a = first + static_cast<uint32_t>(i) * stride;
        const uint32_t b = first + static_cast<uint32_t>((i + 1) % n) * stride;
        tri(ci, a, b, false);
        for (uint32_t k = 0; k < stride - 1; ++k) {
            tri(a + k, a + k + 1, b + k + 1, false);
            tri(a + k, b + k + 1, b + k, false);
        }
    }
}

// Takes an outline from local to device space and gives each point its texture coordinates and
// colour before filling. Both are computed against the whole rect r, not the outline's bounds, so
// a partly filled image shows the matching part of the picture. `offset` moves positions only. A
// shadow ignores the sprite and the gradient.
void UiPainter::fillLocal(const std::vector<Vector2>& poly, const Image& img, const Rect& r, const Color& base,
                          float feather, Vector2 offset, bool shadow) {
    verts_.clear();
    const bool textured = !shadow && img.sprite && img.sprite->valid();
    const Vector2 white = whiteUv();
    float u0 = 0, u1 = 0, vTop = 0, vBottom = 0;
    Rect dr = r;
    if (textured) {
        const Sprite& sp = *img.sprite;
        const float tw = static_cast<float>(sp.texture->width()), th = static_cast<float>(sp.texture->height());
        u0 = sp.rect.x / tw;
        u1 = (sp.rect.x + sp.rect.width) / tw;
        // Texture rows run downward, so the sprite's top edge has the smaller v, while local y
        // grows upward.
        vTop = sp.rect.y / th;
        vBottom = (sp.rect.y + sp.rect.height) / th;
    }
    // Gradient axis.
    Vector2 gdir = dirDeg(img.gradientAngle);
    float gmin = 0.0f, gmax = 1.0f;
    // Projects the four corners on the gradient direction to find its range, so the gradient spans
    // the rect at any angle. A 100 by 50 rect at the origin with angle 90 gives about 0 to 50.
    if (img.useGradient && !shadow) {
        const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMax(), r.yMin()}, {r.xMax(), r.yMax()}, {r.xMin(), r.yMax()}};
        gmin = gmax = Vector2::Dot(corners[0], gdir);
        for (const Vector2& c : corners) {
            gmin = std::min(gmin, Vector2::Dot(c, gdir));
            gmax = std::max(gmax, Vector2::Dot(c, gdir));
        }
    }
    for (const Vector2& p : poly) {
        Vert v;
        v.p = map(p + offset);
        v.uv = white;
        if (textured && dr.width > 0.0f && dr.height > 0.0f) {
            const float s = (p.x - dr.xMin()) / dr.width, t = (p.y - dr.yMin()) / dr.height;
            v.uv = {u0 + (u1 - u0) * s, vBottom + (vTop - vBottom) * t};
        }
        v.c = base;
        // Blends from base at the low end to gradientColor at the high end, both carrying the
        // state tint. The range test prevents a division by zero.
        if (img.useGradient && !shadow && gmax > gmin) {
            const float t = (Vector2::Dot(p, gdir) - gmin) / (gmax - gmin);
            v.c = lerpColor(base, img.gradientColor * img.stateTint(), Saturate(t));
        }
        verts_.push_back(v);
    }
    // A narrow feather is smooth enough with the single fringe of fillDevice; a wider one needs
    // the rings.
    if (shadow && feather > 1.5f)
        fillShadow(verts_, feather);
    else
        fillDevice(verts_, textured ? img.sprite->texture.get() : nullptr, false, feather, false, Vert{});
}

// Draws the strip between two local-space outlines whose points correspond by index; surplus
// points of the longer one are ignored. `closed` joins the last pair to the first, as for a
// stroke; an arc leaves it open. Each pair makes four vertices: outer fade, outer solid, inner
// solid, inner fade.
void UiPainter::band(const std::vector<Vector2>& outer, const std::vector<Vector2>& inner, const Color& c, bool closed) {
    const size_t n = std::min(outer.size(), inner.size());
    if (n < 2) return;
    setCommand(fonts_.atlas().get(), true, false);
    const Vector2 uv = whiteUv();
    const uint32_t first = static_cast<uint32_t>(list_.vertices.size());
    for (size_t i = 0; i < n; ++i) {
        const Vector2 o = map(outer[i]), in = map(inner[i]);
        Vector2 d = o - in;
        const float w = d.magnitude();
        d = w > 1e-6f ? d / w : Vector2{0, 0};
        Color col = c;
        // The solid part is pulled in by half a pixel on each side and the fade reaches half a
        // pixel out. A 4 px band is 3 px solid plus two 1 px fades, which together cover as much
        // as 4 px.
        Vector2 oi = o - d * 0.5f, ii = in + d * 0.5f;
        if (w < 1.0f) {  // thinner than a pixel: a hairline at reduced opacity
            const Vector2 mid = (o + in) * 0.5f;
            oi = ii = mid;
            // A 0.4 px band becomes a line at 40% alpha. At exactly 1 px the solid edges already
            // meet in the middle, so the two cases join without a jump.
            col.a *= std::max(w, 0.0f);
        }
        emit(o + d * 0.5f, uv, 0u);
        emit(oi, uv, pack(col));
        emit(ii, uv, pack(col));
        emit(in - d * 0.5f, uv, 0u);
    }
    const size_t segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs; ++i) {
        // Four vertices per pair make three quads per segment: the outer fade, the solid middle
        // and the inner fade.
        const uint32_t a = first + static_cast<uint32_t>(4 * i);
        const uint32_t b = first + static_cast<uint32_t>(4 * ((i + 1) % n));
        for (uint32_t k = 0; k < 3; ++k) {
            tri(a + k, b + k, b + k + 1, false);
            tri(a + k, b + k + 1, a + k + 1, false);
        }
    }
}

// Draws one glyph box. atlasPx is in atlas pixels and is divided by the atlas size read at this
// call, since the glyph lookup just before may have made the atlas grow.
void UiPainter::quad(const Vector2 corners[4], const Rect& atlasPx, const Color& c) {
    const lap::Image& a = *fonts_.atlas();
    setCommand(&a, true, false);
    const float iw = 1.0f / static_cast<float>(a.width()), ih = 1.0f / static_cast<float>(a.height());
    const float u0 = atlasPx.x * iw, u1 = (atlasPx.x + atlasPx.width) * iw;
    const float v0 = atlasPx.y * ih, v1 = (atlasPx.y + atlasPx.height) * ih;
    const UiColor32 col = pack(c);
    // corners: top-left, top-right, bottom-right, bottom-left (device, y up)
    const uint32_t i0 = emit(corners[0], {u0, v0}, col);
    const uint32_t i1 = emit(corners[1], {u1, v0}, col);
    const uint32_t i2 = emit(corners[2], {u1, v1}, col);
    const uint32_t i3 = emit(corners[3], {u0, v1}, col);
    tri(i0, i1, i2, false);
    tri(i0, i2, i3, false);
}

// Replays the cache when it is valid and both placement and key match, else paints and records.
// The placement is read before painting so that record can notice an atlas change during it.
// `keep` stores the new key even if record then declines the geometry; without that the next paint
// could not be recognised as unchanged.
template <class SameKey, class Paint, class Keep>
void UiPainter::paintThroughCache(PaintCache& cache, SameKey sameKey, Paint paint, Keep keep) {
    if (!caching_) {  // painted afresh, the cache left as it is
        ++cacheMisses_;
        paint();
        return;
    }
    const PaintPlacement place = placement(*ctx.rect);
    const bool same = cache.placement == place && sameKey();
    if (cache.valid && same) {
        replay(cache);
        return;
    }
    // Remembers the ends of the screen lists so record can tell this widget's output from earlier
    // ones. paint must therefore only append to them.
    const Mark m = mark();
    paint();
    keep();
    record(cache, m, place, same);
}

// --- Image -------------------------------------------------------------------------------------

void UiPainter::PaintImage(const Image& img) {
    if (ctx.rect == nullptr) return;
    // Holds the inputs that paintImageGeometry reads. When the geometry starts to depend on
    // another Image or Sprite field, add it here too, or an image whose other inputs stay the same
    // keeps replaying its old quads.
    ImagePaintKey key;
    if (img.sprite) {
        const Sprite& sp = *img.sprite;
        key.sprite = &sp;
        // The sprite's contents are compared as well as its address, because they can change in
        // place. The texture size counts because texture coordinates are fractions of it.
        key.texture = sp.texture.get();
        key.textureWidth = sp.texture ? sp.texture->width() : 0;
        key.textureHeight = sp.texture ? sp.texture->height() : 0;
        key.spriteRect = sp.rect;
        key.border[0] = sp.border.left;
        key.border[1] = sp.border.bottom;
        key.border[2] = sp.border.right;
        key.border[3] = sp.border.top;
        key.pixelsPerUnit = sp.pixelsPerUnit;
    }
    key.type = img.type;
    key.fillMethod = img.fillMethod;
    key.fillAmount = img.fillAmount;
    key.fillOrigin = img.fillOrigin;
    key.fillClockwise = img.fillClockwise;
    key.preserveAspect = img.preserveAspect;
    key.shape = img.shape;
    key.cornerRadius = img.cornerRadius;
    key.ringThickness = img.ringThickness;
    key.starPoints = img.starPoints;
    key.starInnerRatio = img.starInnerRatio;
    key.useGradient = img.useGradient;
    key.gradientColor = img.gradientColor;
    key.gradientAngle = img.gradientAngle;
    key.strokeWidth = img.strokeWidth;
    key.strokeColor = img.strokeColor;
    key.shadowColor = img.shadowColor;
    key.shadowOffset = img.shadowOffset;
    key.shadowBlur = img.shadowBlur;
    key.color = img.color;
    key.tint = img.stateTint();
    paintThroughCache(
        img.paintCache_, [&] { return img.paintKey_ == key; }, [&] { paintImageGeometry(img); },
        [&] { img.paintKey_ = key; });
}

void UiPainter::paintImageGeometry(const Image& img) {
    beginWidget(*ctx.rect);
    Rect r = ctx.rect->rect();
    // Written as negated comparisons so that a NaN size also stops here.
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
    const bool textured = img.sprite && img.sprite->valid();
    if (textured && img.preserveAspect) {
        const float sa = img.sprite->rect.width / img.sprite->rect.height;
        const float ra = r.width / r.height;
        // Shrinks the longer direction and keeps the rect centred. A square sprite in a 200 by 100
        // rect has sa = 1 and ra = 2, so it gets a width of 100 with 50 free on each side.
        if (ra > sa) {
            const float w = r.height * sa;
            r = {r.center().x - w * 0.5f, r.y, w, r.height};
        } else {
            const float h = r.width / sa;
            r = {r.x, r.center().y - h * 0.5f, r.width, h};
        }
    }
    const Color base = img.color * img.stateTint();
    if (!(mapScale() > 0.0f)) return;
    // A NaN or infinite fill amount counts as full; finite ones are limited to 0..1.
    const float fill = Saturate(std::isfinite(img.fillAmount) ? img.fillAmount : 1.0f);
    const bool filled = img.type == ImageType::Filled;
    if (filled && fill <= 0.0f) return;

    // Sliced sprite: nine patches, no fringe (the picture carries its own edges).
    if (textured && img.type == ImageType::Sliced && img.shape == ShapeKind::Rect) {
        paintSliced(*img.sprite, r, base);
        return;
    }
    // Computed for both shapes; for an image that is not a radial fill it is just a full turn
    // about the centre.
    const RadialFill radial = radialFill(img, r, filled, fill);
    if (img.shape == ShapeKind::Ring) paintRing(img, r, base, radial, filled);
    else paintShape(img, r, base, radial, filled, fill);
}

// Cuts the sprite into a 3 by 3 grid: corners keep their border size, edges stretch one way and
// the middle both ways. Borders are sprite pixels, turned into local units through pixelsPerUnit.
void UiPainter::paintSliced(const Sprite& sp, const Rect& r, const Color& base) {
    const float ppu = sp.pixelsPerUnit > 0.0f ? sp.pixelsPerUnit : 1.0f;
    float bl = sp.border.left / ppu, br = sp.border.right / ppu, bb = sp.border.bottom / ppu, bt = sp.border.top / ppu;
    // Borders too wide for the rect shrink together: 30 + 30 in a width of 40 gives k = 2/3 and 20
    // each, leaving an empty middle column.
    if (bl + br > r.width && bl + br > 0.0f) {
        const float k = r.width / (bl + br);
        bl *= k;
        br *= k;
    }
    if (bb + bt > r.height && bb + bt > 0.0f) {
        const float k = r.height / (bb + bt);
        bb *= k;
        bt *= k;
    }
    const float tw = static_cast<float>(sp.texture->width()), th = static_cast<float>(sp.texture->height());
    const float xs[4] = {r.xMin(), r.xMin() + bl, r.xMax() - br, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bb, r.yMax() - bt, r.yMax()};
    // The texture cuts use the unscaled borders, so a squeezed corner still shows its whole
    // picture.
    const float us[4] = {sp.rect.x / tw, (sp.rect.x + sp.border.left) / tw, (sp.rect.x + sp.rect.width - sp.border.right) / tw,
                         (sp.rect.x + sp.rect.width) / tw};
    // v grows downward in the texture; local y grows upward.
    const float vs[4] = {(sp.rect.y + sp.rect.height) / th, (sp.rect.y + sp.rect.height - sp.border.bottom) / th,
                         (sp.rect.y + sp.border.top) / th, sp.rect.y / th};
    for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi) {
            // Skips cells without area, such as zero borders or the empty middle of a squeezed
            // rect.
            if (xs[xi + 1] <= xs[xi] || ys[yi + 1] <= ys[yi]) continue;
            verts_.clear();
            verts_.push_back({map({xs[xi], ys[yi]}), {us[xi], vs[yi]}, base});
            verts_.push_back({map({xs[xi + 1], ys[yi]}), {us[xi + 1], vs[yi]}, base});
            verts_.push_back({map({xs[xi + 1], ys[yi + 1]}), {us[xi + 1], vs[yi + 1]}, base});
            verts_.push_back({map({xs[xi], ys[yi + 1]}), {us[xi], vs[yi + 1]}, base});
            fillDevice(verts_, sp.texture.get(), false, 0.0f, false, Vert{});
        }
}

// Radial parameters shared by shapes and rings: where the fill starts, how far it turns (degrees,
// signed) and about which point.
UiPainter::RadialFill UiPainter::radialFill(const Image& img, const Rect& r, bool filled, float fill) {
    RadialFill f{0.0f, 360.0f, r.center()};
    if (filled && (img.fillMethod == FillMethod::Radial90 || img.fillMethod == FillMethod::Radial180 ||
                   img.fillMethod == FillMethod::Radial360)) {
        const float cw = img.fillClockwise ? -1.0f : 1.0f;
        // Wraps any origin into 0..3 so it can index the tables; -1 becomes 3. A plain % would
        // leave it negative.
        const int o = ((img.fillOrigin % 4) + 4) % 4;
        if (img.fillMethod == FillMethod::Radial360) {
            const float starts[4] = {-90.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
            // Origin 2 with a clockwise fill of 0.25 starts at 90 and sweeps -90, covering the
            // quarter from the top to the right.
            f.start = starts[o];
            f.sweep = 360.0f * fill * cw;
        } else if (img.fillMethod == FillMethod::Radial180) {
            // Centre on the origin edge; the half-turn spans the inside.
            const Vector2 mids[4] = {{r.center().x, r.yMin()}, {r.xMin(), r.center().y}, {r.center().x, r.yMax()},
                                     {r.xMax(), r.center().y}};
            const float inward[4] = {90.0f, 0.0f, -90.0f, 180.0f};
            f.centre = mids[o];
            // Starts a quarter turn away from the inward direction. From the bottom edge,
            // clockwise, that is 90 + 90 = 180: the fill begins at the left, passes over the top
            // and ends at the right.
            f.start = inward[o] - 90.0f * cw;
            f.sweep = 180.0f * fill * cw;
        } else {
            const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
            // The smaller angle of the quarter that lies inside the rect at each corner, bottom
            // left being 0 to 90. A counter-clockwise fill starts there; a clockwise one starts 90
            // degrees later and comes back.
            const float lower[4] = {0.0f, -90.0f, 180.0f, 90.0f};
            f.centre = corners[o];
            f.start = img.fillClockwise ? lower[o] + 90.0f : lower[o];
            f.sweep = 90.0f * fill * cw;
        }
    }
    return f;
}

// Draws the ring as a band between two ellipses in a plain colour, without the sprite or gradient.
// Thickness is limited to half the shorter side, where the hole closes.
void UiPainter::paintRing(const Image& img, const Rect& r, const Color& base, const RadialFill& fill, bool filled) {
    const float s = mapScale();
    const float aa = 1.0f;
    const float start = fill.start, sweep = fill.sweep;
    const float th = std::clamp(img.ringThickness, 0.0f, 0.5f * std::min(r.width, r.height));
    const Rect ri{r.x + th, r.y + th, r.width - 2 * th, r.height - 2 * th};
    const bool radial = filled && img.fillMethod != FillMethod::Horizontal && img.fillMethod != FillMethod::Vertical;
    const float per = kPi * (r.width + r.height) * 0.5f * s;
    int n = std::clamp(static_cast<int>(per / 5.0f) + 12, 16, 192);
    outer_.clear();
    inner_.clear();
    const Vector2 c = r.center();
    if (radial && std::fabs(sweep) < 359.999f) {
        // A ring's radial fill is an arc about the ring's centre.
        const float a0 = start;
        // An arc gets its share of the full ring's segments: with n = 74, a sweep of 90 gives 18 +
        // 2 = 20. The loop includes i = n, because an open arc needs a point at both ends.
        n = std::max(2, static_cast<int>(static_cast<float>(n) * std::fabs(sweep) / 360.0f) + 2);
        for (int i = 0; i <= n; ++i) {
            const Vector2 d = dirDeg(a0 + sweep * static_cast<float>(i) / static_cast<float>(n));
            outer_.push_back({c.x + d.x * r.width * 0.5f, c.y + d.y * r.height * 0.5f});
            inner_.push_back({c.x + d.x * ri.width * 0.5f, c.y + d.y * ri.height * 0.5f});
        }
        band(outer_, inner_, base, false);  // no shadow under a partial ring
        return;
    }
    for (int i = 0; i < n; ++i) {
        const Vector2 d = dirDeg(360.0f * static_cast<float>(i) / static_cast<float>(n));
        outer_.push_back({c.x + d.x * r.width * 0.5f, c.y + d.y * r.height * 0.5f});
        inner_.push_back({c.x + d.x * ri.width * 0.5f, c.y + d.y * ri.height * 0.5f});
    }
    // Drawn ahead of the band so that it lies beneath. genShape writes pts_ only, so outer_ and
    // inner_ built above stay intact. The shadow is that of a full disc, hole included.
    if (img.shadowColor.a > 0.0f) {
        const float blur = std::max(img.shadowBlur * s, aa);
        genShape(static_cast<int>(ShapeKind::Circle), r, 0.0f, 0.0f, 0.5f * blur);
        fillLocal(pts_, img, r, img.shadowColor, blur, img.shadowOffset, true);
    }
    band(outer_, inner_, base, true);
}

// Paints shadow, fill and stroke in that order, each over the one before. All work from pts_, the
// outline in local units, cut down first when the image is partly filled.
void UiPainter::paintShape(const Image& img, const Rect& r, const Color& base, const RadialFill& radial, bool filled, float fill) {
    const float s = mapScale();
    const float aa = 1.0f;
    // A shadow spreads the outline by half its blur: round shapes get the segments of that larger
    // curve, or the falloff shows the corners of a coarse polygon as spokes.
    const float shadowBlur = std::max(img.shadowBlur * s, aa);
    const bool shadowOwnOutline = img.shadowColor.a > 0.0f && !(filled && fill < 1.0f) &&
                                  (img.shape == ShapeKind::Circle || img.shape == ShapeKind::RoundedRect);
    // Uses a finer outline only for the shadow; pts_ is generated again below for the fill. A
    // partly filled shape does not come here, since its shadow must follow the cut outline.
    if (shadowOwnOutline) {
        genShape(static_cast<int>(img.shape), r, img.cornerRadius, 0.0f, 0.5f * shadowBlur);
        fillLocal(pts_, img, r, img.shadowColor, shadowBlur, img.shadowOffset, true);
    }

    // Filled shapes: the outline polygon, clipped for a fill.
    if (img.shape == ShapeKind::Star)
        genShape(static_cast<int>(ShapeKind::Star), r, static_cast<float>(img.starPoints), img.starInnerRatio);
    else
        genShape(static_cast<int>(img.shape), r, img.cornerRadius, 0.0f);
    if (filled && fill < 1.0f) {
        switch (img.fillMethod) {
            case FillMethod::Horizontal: {
                // For a rect from 0 to 200 and fill 0.25, origin 1 keeps x >= 150 and any other
                // origin keeps x <= 50.
                const float x = img.fillOrigin == 1 ? r.xMax() - r.width * fill : r.xMin() + r.width * fill;
                clipHalfPlane(pts_, {x, 0.0f}, {img.fillOrigin == 1 ? 1.0f : -1.0f, 0.0f});
                break;
            }
            case FillMethod::Vertical: {
                const float y = img.fillOrigin == 1 ? r.yMax() - r.height * fill : r.yMin() + r.height * fill;
                clipHalfPlane(pts_, {0.0f, y}, {0.0f, img.fillOrigin == 1 ? 1.0f : -1.0f});
                break;
            }
            default: radialPolygon(pts_, radial.centre, radial.start, radial.sweep); break;
        }
        // Nothing is left after the cut, so there is no shadow, fill or stroke to draw.
        if (pts_.size() < 3) return;
    }
    if (img.shadowColor.a > 0.0f && !shadowOwnOutline) fillLocal(pts_, img, r, img.shadowColor, shadowBlur, img.shadowOffset, true);
    // A transparent base is skipped while the stroke below still draws, so an image can be an
    // outline only.
    if (base.a > 0.0f) fillLocal(pts_, img, r, base, aa, {0.0f, 0.0f}, false);
    if (img.strokeWidth > 0.0f && img.strokeColor.a > 0.0f) {
        // Copied because inner_ is derived from it and band needs both. The stroke lies inside the
        // outline, and on a partly filled shape it also follows the cut edges.
        outer_ = pts_;
        insetPolygon(outer_, img.strokeWidth, inner_);
        band(outer_, inner_, img.strokeColor * img.stateTint(), true);
    }
}

// --- Text --------------------------------------------------------------------------------------

void UiPainter::PaintText(const Text& t) {
    if (ctx.rect == nullptr || t.text.empty()) {
        t.lastLayout_.clear();
        t.paintCache_.valid = false;  // its quads no longer match lastLayout_
        t.paintCache_.placement = PaintPlacement{};
        return;
    }
    // Holds the inputs of paintTextGeometry, apart from the string, which is compared separately.
    // A new Text field that affects the geometry must be added here, or a change of that field
    // alone would replay old quads.
    TextPaintKey::Fields f;
    f.fontSize = t.fontSize;
    f.face = t.face;
    f.alignment = t.alignment;
    f.lineSpacing = t.lineSpacing;
    f.tracking = t.tracking;
    f.upperCase = t.upperCase;
    f.horizontalOverflow = t.horizontalOverflow;
    f.verticalOverflow = t.verticalOverflow;
    f.bestFit = t.bestFit;
    f.minFontSize = t.minFontSize;
    f.outlineWidth = t.outlineWidth;
    f.outlineColor = t.outlineColor;
    f.shadowColor = t.shadowColor;
    f.shadowOffset = t.shadowOffset;
    f.color = t.color;
    f.tint = t.stateTint();
    // lastLayout_ still describes the cached quads when nothing changed.
    paintThroughCache(
        t.paintCache_, [&] { return t.paintKey_.fields == f && t.paintKey_.text == t.text; },
        [&] { paintTextGeometry(t); },
        [&] {
            t.paintKey_.fields = f;
            // assign can reuse the string's existing buffer, so text that changes often need not
            // allocate each time.
            t.paintKey_.text.assign(t.text);
        });
}

// Chooses a raster size, splits the text into lines at that size, shrinks it for bestFit, then
// emits quads in up to three passes. Measuring is in raster pixels with y down from the rect's
// top; quads go back to local units through 1/ks and then through map.
void UiPainter::paintTextGeometry(const Text& t) {
    t.lastLayout_.clear();
    beginWidget(*ctx.rect);
    const Rect r = ctx.rect->rect();
    const float k = ctx.rect->screenScale();  // device px per local unit, before pressed scales
    if (!(k > 0.0f) || !fonts_.hasFace(t.face)) return;
    // Raster size. Text at its canvas's scale is rasterised at its exact device size. Text under
    // a Transform scale (a digit popping in) is rasterised at the next quarter-octave step at or
    // above that size and its quads are scaled down to it, so an animation asks the atlas for a
    // few sizes instead of a new one every frame. Layout below is in raster px; `ks` maps local
    // units to them.
    const Canvas* canvas = ctx.rect->canvas();
    // Without a usable canvas scale base equals k, so rel is 1 and the text is rasterised at its
    // exact size.
    const float base = canvas != nullptr && canvas->scale() > 0.0f ? canvas->scale() : k;
    const float rel = k / base;
    const bool stepped = std::fabs(rel - 1.0f) > 1e-3f;
    // With base 1 and rel 0.6, log2 * 4 is about -2.95 and rounds up to -2, a scale of 0.707:
    // 30-unit text is rasterised at 21 px and drawn at 18. The small subtraction keeps rounding
    // noise on a step from jumping to the next one.
    const float stepScale = stepped ? base * std::exp2(std::ceil(std::log2(rel) * 4.0f - 1e-3f) * 0.25f) : k;
    const auto rasterPx = [&](int size) {
        return std::clamp(static_cast<int>(std::lround(static_cast<float>(size) * stepScale)), 1, 1024);
    };
    // In the stepped case the scale comes from the rounded px, 21/30 = 0.7 in that example, so the
    // rounding does not alter the size on screen.
    const auto rasterScale = [&](int size, int px) { return stepped ? static_cast<float>(px) / static_cast<float>(size) : k; };

    // Code points (capitals when asked).
    chars_.clear();
    // DecodeUtf8 advances i itself, so the loop has no increment. Dropping '\r' makes "\r\n" a
    // single line break.
    for (size_t i = 0; i < t.text.size();) {
        char32_t c = DecodeUtf8(t.text, i);
        if (c == U'\r') continue;
        chars_.push_back(t.upperCase ? upper(c) : c);
    }

    // Breaks chars_ into lines_, each a half-open range with its width in raster px. Wrapping is
    // greedy at spaces. It runs again for each size bestFit tries and leaves the result of the
    // last run.
    const auto layout = [&](int px, float ks) {
        lines_.clear();
        const float wrapW = r.width * ks;
        const bool wrap = t.horizontalOverflow == HorizontalWrapMode::Wrap && wrapW > 0.0f;
        const float track = t.tracking * static_cast<float>(px);
        size_t lineStart = 0;
        float w = 0.0f;
        size_t lastSpace = SIZE_MAX;
        float widthAtSpace = 0.0f;
        char32_t prev = 0;
        for (size_t i = 0; i < chars_.size(); ++i) {
            const char32_t c = chars_[i];
            if (c == U'\n') {
                lines_.push_back({lineStart, i, w});
                lineStart = i + 1;
                w = 0.0f;
                lastSpace = SIZE_MAX;
                prev = 0;
                continue;
            }
            float adv = fonts_.Glyph(t.face, px, c).advance;
            // Kerning and tracking apply between two characters, never before the first of a line.
            // The drawing loop adds them by the same rule; if the two differ, centred and
            // right-aligned lines shift.
            if (prev != 0) adv += fonts_.Kerning(t.face, px, prev, c) + track;
            // Allows half a pixel for rounding. A space does not start a new line but may hang
            // over the edge, and a word with no earlier space on its line is left to overflow.
            if (wrap && w + adv > wrapW + 0.5f && c != U' ' && lastSpace != SIZE_MAX && lastSpace > lineStart) {
                // The space at the break belongs to neither line, and widthAtSpace was taken
                // before its advance was added.
                lines_.push_back({lineStart, lastSpace, widthAtSpace});
                // Restart the measure after the space.
                lineStart = lastSpace + 1;
                w = 0.0f;
                prev = 0;
                // Measures again the part of the word already passed, since it now begins a line
                // and its first character loses kerning and tracking.
                for (size_t j = lineStart; j < i; ++j) {
                    float a2 = fonts_.Glyph(t.face, px, chars_[j]).advance;
                    if (prev != 0) a2 += fonts_.Kerning(t.face, px, prev, chars_[j]) + track;
                    w += a2;
                    prev = chars_[j];
                }
                // The break was at the latest space, so the new line has none yet. c's advance is
                // then redone for its new predecessor.
                lastSpace = SIZE_MAX;
                adv = fonts_.Glyph(t.face, px, c).advance;
                if (prev != 0) adv += fonts_.Kerning(t.face, px, prev, c) + track;
            }
            if (c == U' ') {
                lastSpace = i;
                widthAtSpace = w;
            }
            w += adv;
            prev = c;
        }
        // Always adds a last line, even an empty one, so lines_.size() - 1 below cannot wrap
        // around.
        lines_.push_back({lineStart, chars_.size(), w});
    };

    int size = std::max(t.fontSize, 1);
    int px = rasterPx(size);
    float ks = rasterScale(size, px);
    layout(px, ks);
    if (t.bestFit) {
        // Tries one size less each time until the text fits or the minimum is reached, where it
        // stays even if too big. The layout is redone after each step, so size, px, ks and lines_
        // agree when the loop ends.
        const int minSize = std::clamp(t.minFontSize, 1, size);
        while (size > minSize) {
            const FontMetrics fm = fonts_.Metrics(t.face, px);
            const float lineH = fm.lineHeight * t.lineSpacing;
            float widest = 0.0f;
            for (const Line& l : lines_) widest = std::max(widest, l.width);
            // The first line counts from ascender to descender, each further one adds lineH: 16 +
            // 4 with two more lines of 24 makes 68.
            const float h = fm.ascender + fm.descender + lineH * static_cast<float>(lines_.size() - 1);
            const bool fitsW = t.horizontalOverflow == HorizontalWrapMode::Overflow ? widest <= r.width * ks + 0.5f : true;
            // The widest line is checked for wrapped text too, because a single long word is not
            // broken.
            if (h <= r.height * ks + 0.5f && fitsW && widest <= r.width * ks + 0.5f) break;
            --size;
            px = rasterPx(size);
            ks = rasterScale(size, px);
            layout(px, ks);
        }
    }

    const FontMetrics fm = fonts_.Metrics(t.face, px);
    const float lineH = fm.lineHeight * t.lineSpacing;
    const float Wpx = r.width * ks, Hpx = r.height * ks;
    size_t lineCount = lines_.size();
    if (t.verticalOverflow == VerticalWrapMode::Truncate) {
        // Keep the lines that fit (always the first).
        while (lineCount > 1 && fm.ascender + fm.descender + lineH * static_cast<float>(lineCount - 1) > Hpx + 0.5f) --lineCount;
    }
    // Alignment values run row by row, left to right: 4 is row 1, column 1, the middle centre.
    const int row = static_cast<int>(t.alignment) / 3, col = static_cast<int>(t.alignment) % 3;
    float baseline0 = fm.ascender;  // px from the rect's top, y down
    const float extra = lineH * static_cast<float>(lineCount - 1);
    // With Hpx = 40, capHeight = 14 and one line, the baseline is 13 + 14 = 27 px below the top.
    if (row == 1) baseline0 = (Hpx - (fm.capHeight + extra)) * 0.5f + fm.capHeight;  // centred on cap height
    else if (row == 2) baseline0 = Hpx - fm.descender - extra;

    const int outlinePx = t.outlineWidth > 0.0f ? std::max(1, static_cast<int>(std::lround(t.outlineWidth * ks))) : 0;
    const float track = t.tracking * static_cast<float>(px);
    const float inv = 1.0f / ks;
    const Color fillColor = t.color * t.stateTint();
    // Outline and shadow alpha are multiplied by the fill's alpha, so the text fades as one.
    const Color outlineColor = {t.outlineColor.r, t.outlineColor.g, t.outlineColor.b, t.outlineColor.a * fillColor.a};
    const Color shadowColor = {t.shadowColor.r, t.shadowColor.g, t.shadowColor.b, t.shadowColor.a * fillColor.a};

    // Passes: shadow, outline, fill.
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 0 && !(t.shadowColor.a > 0.0f)) continue;
        if (pass == 1 && outlinePx == 0) continue;
        // Each pass covers the whole text before the next begins, so one letter's outline or
        // shadow cannot cover its neighbour's fill.
        const int ol = pass == 1 ? outlinePx : 0;
        const Color& ink = pass == 0 ? shadowColor : (pass == 1 ? outlineColor : fillColor);
        const Vector2 off = pass == 0 ? t.shadowOffset : Vector2{0.0f, 0.0f};
        for (size_t li = 0; li < lineCount; ++li) {
            const Line& line = lines_[li];
            float pen = 0.0f;
            if (col == 1) pen = (Wpx - line.width) * 0.5f;
            else if (col == 2) pen = Wpx - line.width;
            const float baseline = baseline0 + lineH * static_cast<float>(li);
            char32_t prev = 0;
            for (size_t i = line.begin; i < line.end; ++i) {
                const char32_t c = chars_[i];
                if (prev != 0) pen += fonts_.Kerning(t.face, px, prev, c) + track;
                const GlyphInfo& g0 = fonts_.Glyph(t.face, px, c);
                // The pen moves by the plain glyph's advance in each pass, so outline and shadow
                // stay aligned with the fill.
                const float advance = g0.advance;
                const GlyphInfo& g = ol > 0 ? fonts_.Glyph(t.face, px, c, ol) : g0;
                // A glyph with no pixels draws nothing, but the pen still moves on below.
                if (g.valid && g.width > 0 && g.height > 0) {
                    // Glyph box in px from the rect's top-left (y down), then local units.
                    float gx = pen + static_cast<float>(g.left);
                    float gy = baseline - static_cast<float>(g.top);
                    // y changes direction here: layout counts down from the top, local space
                    // counts up, hence yMax minus the offset.
                    Vector2 tl = map({r.xMin() + gx * inv + off.x, r.yMax() - gy * inv + off.y});
                    // Snapping the rect is not enough, since pen positions within it are
                    // fractional.
                    if (axisAligned_ && ctx.snap) tl = {std::round(tl.x), std::round(tl.y)};
                    // Edge vectors of the glyph box on screen.
                    const Vector2 ex{a_[0] * inv * static_cast<float>(g.width), a_[1] * inv * static_cast<float>(g.width)};
                    const Vector2 ey{-a_[2] * inv * static_cast<float>(g.height), -a_[3] * inv * static_cast<float>(g.height)};
                    Vector2 q[4] = {tl, tl + ex, tl + ex + ey, tl + ey};
                    if (axisAligned_ && ctx.snap && std::fabs(a_[0] * inv - 1.0f) < 1e-3f && std::fabs(a_[3] * inv - 1.0f) < 1e-3f) {
                        // 1:1 on screen: whole pixels, so the glyph is not resampled.
                        q[1] = {tl.x + static_cast<float>(g.width), tl.y};
                        q[2] = {tl.x + static_cast<float>(g.width), tl.y - static_cast<float>(g.height)};
                        q[3] = {tl.x, tl.y - static_cast<float>(g.height)};
                    }
                    quad(q, g.atlasRect, ink);
                    // Only the fill pass records boxes, so each visible character appears once.
                    // They are bounds in device pixels with y up, before emit's flip, and for
                    // rotated text they enclose the turned quad.
                    if (pass == 2) {
                        float x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
                        for (const Vector2& v : q) {
                            x0 = std::min(x0, v.x);
                            x1 = std::max(x1, v.x);
                            y0 = std::min(y0, v.y);
                            y1 = std::max(y1, v.y);
                        }
                        t.lastLayout_.push_back({Rect(x0, y0, x1 - x0, y1 - y0), c});
                    }
                }
                pen += advance;
                prev = c;
            }
        }
    }
}

// --- focus ring --------------------------------------------------------------------------------

void UiPainter::PaintFocusRing(const RectTransform& rt, float radius, float gap, float width, const Color& color) {
    // Draws around any rect without the cache, and does not need ctx.rect. It replaces the current
    // a_, so paint it between widgets, not in the middle of one.
    beginWidget(rt);
    const Rect r = rt.rect();
    const float s = mapScale();
    if (!(s > 0.0f)) return;
    const Rect ro{r.x - gap - width, r.y - gap - width, r.width + 2 * (gap + width), r.height + 2 * (gap + width)};
    const Rect ri{r.x - gap, r.y - gap, r.width + 2 * gap, r.height + 2 * gap};
    // Both radii grow with the distance from the widget, which keeps the ring equally wide around
    // corners. Radius 8, gap 2 and width 3 give an inner radius of 10 and an outer one of 13.
    const float rad = std::max(radius, 0.0f) + gap;
    // One segment count for both outlines, taken from the larger curve, so that their points
    // correspond.
    const int segs = std::clamp(static_cast<int>(std::ceil((rad + width) * s / 2.5f)) + 2, 2, 24);
    genRoundedRect(ro, rad + width, segs);
    outer_ = pts_;
    genRoundedRect(ri, rad, segs);
    inner_ = pts_;
    // band pairs points by index, so equal counts are required; they would differ if
    // genRoundedRect merged corner centres in only one of the outlines.
    if (outer_.size() == inner_.size()) band(outer_, inner_, color, true);
}

// --- TextMesh ----------------------------------------------------------------------------------

void UiPainter::PaintTextMesh(const TextMesh& tm) {
    // Writes text to the world stream, uncached and without wrapping: only '\n' starts a line.
    // Layout is in raster pixels with y up, scaled to the size from emSize and placed by the
    // object's transform.
    if (tm.text.empty() || !fonts_.hasFace(tm.face)) return;
    const int nominal = tm.fontSize > 0 ? tm.fontSize : 13;
    const int px = std::clamp(nominal, 32, 128);  // raster size; the world size comes from emSize
    // Dividing by the clamped px makes the raster size affect sharpness only: emSize 0.64 at 32 px
    // gives 0.02 per pixel, and at 64 px half of that.
    const float metresPerPx = tm.emSize() / static_cast<float>(px);
    if (!(metresPerPx > 0.0f) || !std::isfinite(metresPerPx)) return;
    const FontMetrics fm = fonts_.Metrics(tm.face, px);
    const float lineH = fm.lineHeight * tm.lineSpacing;

    chars_.clear();
    for (size_t i = 0; i < tm.text.size();) {
        const char32_t c = DecodeUtf8(tm.text, i);
        if (c != U'\r') chars_.push_back(c);
    }
    lines_.clear();
    size_t start = 0;
    float w = 0.0f;
    char32_t prev = 0;
    for (size_t i = 0; i < chars_.size(); ++i) {
        if (chars_[i] == U'\n') {
            lines_.push_back({start, i, w});
            start = i + 1;
            w = 0.0f;
            prev = 0;
            continue;
        }
        if (prev != 0) w += fonts_.Kerning(tm.face, px, prev, chars_[i]);
        w += fonts_.Glyph(tm.face, px, chars_[i]).advance;
        prev = chars_[i];
    }
    lines_.push_back({start, chars_.size(), w});
    float widest = 0.0f;
    for (const Line& l : lines_) widest = std::max(widest, l.width);
    const float blockH = fm.ascender + fm.descender + lineH * static_cast<float>(lines_.size() - 1);
    const int row = static_cast<int>(tm.anchor) / 3, col = static_cast<int>(tm.anchor) % 3;
    // Block top-left relative to the origin, px, y up.
    const float left = col == 0 ? 0.0f : (col == 1 ? -widest * 0.5f : -widest);
    // Row 0 hangs the block below the origin, row 1 centres it and row 2 sets it above. A block 60
    // px high in row 1 has its top at 30.
    const float top = row == 0 ? 0.0f : (row == 1 ? blockH * 0.5f : blockH);
    const Matrix4x4& m = tm.transform().localToWorldMatrix();
    const lap::Image& atlas = *fonts_.atlas();
    const float iw = 1.0f / static_cast<float>(atlas.width()), ih = 1.0f / static_cast<float>(atlas.height());
    const int outlinePx = tm.outline > 0.0f ? std::max(1, static_cast<int>(std::lround(tm.outline * static_cast<float>(px)))) : 0;
    const float savedAlpha = ctx.alpha;
    // pack multiplies by ctx.alpha, which belongs to the screen widget painted last; world text
    // must not fade with it. The old value is put back at the end.
    ctx.alpha = 1.0f;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0 && outlinePx == 0) continue;
        const Color c = pass == 0 ? Color{tm.outlineColor.r, tm.outlineColor.g, tm.outlineColor.b, tm.outlineColor.a * tm.color.a}
                                  : tm.color;
        const UiColor32 packed = pack(c);
        for (size_t li = 0; li < lines_.size(); ++li) {
            const Line& line = lines_[li];
            // The pen starts from the block's left edge, so shorter lines are centred or pushed
            // right within the widest line.
            float pen = col == 0 ? 0.0f : (col == 1 ? (widest - line.width) * 0.5f : widest - line.width);
            const float baseline = top - fm.ascender - lineH * static_cast<float>(li);  // y up
            char32_t pv = 0;
            for (size_t i = line.begin; i < line.end; ++i) {
                const char32_t ch = chars_[i];
                if (pv != 0) pen += fonts_.Kerning(tm.face, px, pv, ch);
                const float adv = fonts_.Glyph(tm.face, px, ch).advance;
                const GlyphInfo& g = fonts_.Glyph(tm.face, px, ch, pass == 0 ? outlinePx : 0);
                if (g.valid && g.width > 0 && g.height > 0) {
                    // Set for each glyph, since the lookup just before may have changed the atlas;
                    // while nothing changes this merely continues the last world command.
                    setCommand(fonts_.atlas().get(), true, true);
                    const float x0 = (left + pen + static_cast<float>(g.left)) * metresPerPx;
                    const float y0 = (baseline + static_cast<float>(g.top)) * metresPerPx;
                    const float x1 = x0 + static_cast<float>(g.width) * metresPerPx;
                    const float y1 = y0 - static_cast<float>(g.height) * metresPerPx;
                    const float u0 = g.atlasRect.x * iw, u1 = (g.atlasRect.x + g.atlasRect.width) * iw;
                    const float v0 = g.atlasRect.y * ih, v1 = (g.atlasRect.y + g.atlasRect.height) * ih;
                    // The glyph box lies in the object's z = 0 plane, and each corner is
                    // transformed on its own, so rotation and scale of the object apply to it.
                    const uint32_t a = emitWorld(m.MultiplyPoint3x4({x0, y0, 0.0f}), {u0, v0}, packed);
                    const uint32_t b = emitWorld(m.MultiplyPoint3x4({x1, y0, 0.0f}), {u1, v0}, packed);
                    const uint32_t cc = emitWorld(m.MultiplyPoint3x4({x1, y1, 0.0f}), {u1, v1}, packed);
                    const uint32_t d = emitWorld(m.MultiplyPoint3x4({x0, y1, 0.0f}), {u0, v1}, packed);
                    tri(a, b, cc, true);
                    tri(a, cc, d, true);
                }
                pen += adv;
                pv = ch;
            }
        }
    }
    ctx.alpha = savedAlpha;
}

}  // namespace lap::ui
