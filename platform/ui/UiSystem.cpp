/*
 * Lays out the active canvases, routes input against that layout and paints the result into a draw
 * list. LayoutPass walks each root canvas depth first, stores a rect and an affine on every
 * RectTransform it meets, and collects hit candidates in draw order. PaintPass walks the same
 * canvases again and hands each enabled graphic to the painter, with alpha and pressed scale
 * inherited from above. Both walks share canvases_, which Layout() fills, and the component census
 * cached on each RectTransform. Layout() therefore has to run before events are processed and
 * before BuildDrawList().
 */
#include "platform/ui/UiSystem.h"

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/TextMesh.h"
#include "platform/ui/UiPainter.h"
#include "platform/ui/UiStyle.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace lap::ui {

namespace {

// Head of a chain of live systems: each one remembers the system it replaced in previous_.
UiSystem* gCurrent = nullptr;
// Raised before each layout pass, with or without a UiSystem, so no two passes stamp their results
// with the same number and 0 is never a stamp.
uint64_t gLayoutFrame = 0;

// a = p * m (2D affines in the RectTransform layout: x' = a0 x + a2 y + a4, y' = a1 x + a3 y + a5).
void compose(const float p[6], const float m[6], float out[6]) {
    // m applies first, then p: with p scaling by 2 and moving x by 10, and m moving x by 3, out[4]
    // is 2 * 3 + 10 = 16. out must not be p or m, since their elements are read again after out[0]
    // is written.
    out[0] = p[0] * m[0] + p[2] * m[1];
    out[1] = p[1] * m[0] + p[3] * m[1];
    out[2] = p[0] * m[2] + p[2] * m[3];
    out[3] = p[1] * m[2] + p[3] * m[3];
    out[4] = p[0] * m[4] + p[2] * m[5] + p[4];
    out[5] = p[1] * m[4] + p[3] * m[5] + p[5];
}

// Turns the unit x and y axes by the rotation and keeps only their x and y parts, so a turn about
// the x or y axis shows as foreshortening. z plays no part.
void localAffine(const Transform& t, float out[6]) {
    const Quaternion& q = t.localRotation();
    const Vector3 ax = q * Vector3{1.0f, 0.0f, 0.0f};
    const Vector3 ay = q * Vector3{0.0f, 1.0f, 0.0f};
    const Vector3& s = t.localScale();
    const Vector3& p = t.localPosition();
    out[0] = ax.x * s.x;
    out[1] = ax.y * s.x;
    out[2] = ay.x * s.y;
    out[3] = ay.y * s.y;
    out[4] = p.x;
    out[5] = p.y;
}

// The object's RectTransform: the class is final, so an exact type match is GetComponent's answer.
RectTransform* rectOf(const GameObject& go) {
    for (const auto& c : go.components())
        if (typeid(*c) == typeid(RectTransform)) return static_cast<RectTransform*>(c.get());
    return nullptr;
}

// The object's UI components, classified again only when its component list changed (another
// component at an address, or another type at the same address).
const UiComponentCensus& censusOf(const GameObject& go, const RectTransform& rt) {
    // The census lives on the RectTransform. Old pointers in it are only compared, not followed,
    // because their components may be gone by now.
    UiComponentCensus& c = rt.census();
    const auto& comps = go.components();
    bool same = comps.size() == c.components.size();
    for (size_t i = 0; same && i < comps.size(); ++i) same = comps[i].get() == c.components[i] && &typeid(*comps[i]) == c.types[i];
    if (same) return c;
    c.components.clear();
    c.types.clear();
    c.graphics.clear();
    c.groups.clear();
    c.selectable = nullptr;
    for (const auto& comp : comps) {
        Component* p = comp.get();
        c.components.push_back(p);
        c.types.push_back(&typeid(*p));
        if (auto* g = dynamic_cast<Graphic*>(p)) c.graphics.push_back(g);
        if (auto* g = dynamic_cast<CanvasGroup*>(p)) c.groups.push_back(g);
        // Graphics and groups keep component order, which is also their paint and alpha order; of
        // several Selectables only the first counts.
        if (c.selectable == nullptr) c.selectable = dynamic_cast<Selectable*>(p);
    }
    return c;
}

// The search starts at the parent, so a canvas does not find itself. A nested canvas is left out
// of the root list and is laid out and painted as an ordinary child of the outer one.
bool hasCanvasAncestor(const Canvas& c) {
    for (const Transform* t = c.transform().parent(); t != nullptr; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>() != nullptr) return true;
    return false;
}

// One layout walk over the screen given by width, height and safe. A null targets skips collecting
// hit candidates; canvas and canvasOrder are set by run() before it enters each tree.
struct LayoutPass {
    int width, height;
    Rect safe;
    std::vector<RaycastEntry>* targets;
    uint64_t frame;
    int canvasOrder = 0;
    Canvas* canvas = nullptr;

    // Places the children of go, parents before their own children. parentRect is in go's local
    // space with go's pivot at the origin, and parentAffine takes that space to device pixels.
    void node(GameObject& go, const Rect& parentRect, const float parentAffine[6]) {
        const auto& kids = go.transform().children();
        for (size_t i = 0; i < kids.size(); ++i) {
            GameObject& child = kids[i]->gameObject();
            // An inactive child is skipped with its whole subtree; the results of its last layout
            // stay as they were, under an older frame stamp.
            if (!child.activeInHierarchy()) continue;
            RectTransform* rt = rectOf(child);
            const UiComponentCensus* census = rt != nullptr ? &censusOf(child, *rt) : nullptr;
            Selectable* sel = census != nullptr ? census->selectable : child.GetComponent<Selectable>();
            if (sel != nullptr && sel->isEnabledState()) sel->UpdateVisuals();
            Rect rect = parentRect;
            if (rt != nullptr) {
                const Vector2 pmin{parentRect.xMin(), parentRect.yMin()};
                const Vector2 psize{parentRect.width, parentRect.height};
                // The anchors pick a span of the parent and sizeDelta is added to its size. With a
                // parent from -500 to 500, anchors 0 and 1, sizeDelta -100 and pivot 0.5, the
                // width is 1000 - 100 = 900 and the pivot lands at 0. Equal anchors make the size
                // just sizeDelta.
                const Vector2 aMin{pmin.x + psize.x * rt->anchorMin.x, pmin.y + psize.y * rt->anchorMin.y};
                const Vector2 aMax{pmin.x + psize.x * rt->anchorMax.x, pmin.y + psize.y * rt->anchorMax.y};
                const Vector2 size{aMax.x - aMin.x + rt->sizeDelta.x, aMax.y - aMin.y + rt->sizeDelta.y};
                const Vector2 pivotPos{aMin.x + (aMax.x - aMin.x) * rt->pivot.x + rt->anchoredPosition.x,
                                       aMin.y + (aMax.y - aMin.y) * rt->pivot.y + rt->anchoredPosition.y};
                // The rect is measured from the object's own pivot, so the example above gives
                // -450 to 450, and the children's anchors work in that space.
                rect = Rect(-size.x * rt->pivot.x, -size.y * rt->pivot.y, size.x, size.y);
                const Vector3& lp = child.transform().localPosition();
                // Local x and y are results of the layout: values set by hand are overwritten
                // here, while z is kept. This must come before localAffine(), which reads the
                // position.
                if (lp.x != pivotPos.x || lp.y != pivotPos.y) child.transform().setLocalPosition({pivotPos.x, pivotPos.y, lp.z});
            } else {
                // No RectTransform: a plain group over its parent's rect.
                const Vector3& lp = child.transform().localPosition();
                // Moving the rect back by the group's own position keeps it over the parent: a
                // left edge of -500 under a group at x 100 becomes -600, which the group's affine
                // brings back to -500.
                rect = Rect(parentRect.x - lp.x, parentRect.y - lp.y, parentRect.width, parentRect.height);
            }
            float local[6], affine[6];
            localAffine(child.transform(), local);
            compose(parentAffine, local, affine);
            if (rt != nullptr) rt->setLayoutResult(rect, affine, canvas, frame);
            // Graphics are added before the recursion, so a parent comes before its children, just
            // as it is painted.
            if (targets != nullptr) {
                if (census != nullptr) {
                    for (Graphic* g : census->graphics)
                        if (g->isEnabledState() && g->raycastTarget) targets->push_back({g, canvasOrder});
                } else {
                    // Without a RectTransform there is no census to cache in, so the components
                    // are cast again at every pass.
                    for (const auto& c : child.components())
                        if (auto* g = dynamic_cast<Graphic*>(c.get()); g != nullptr && g->isEnabledState() && g->raycastTarget)
                            targets->push_back({g, canvasOrder});
                }
            }
            node(child, rect, affine);
        }
    }

    // Finds the root canvases, sorts them back to front and lays out each tree. The sorted list
    // stays with the caller, and paint() draws in the same order.
    void run(std::vector<Canvas*>& canvases) {
        canvases.clear();
        for (Canvas* c : Canvas::all())
            if (c->gameObject().activeInHierarchy() && !hasCanvasAncestor(*c)) canvases.push_back(c);
        std::sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
            if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
            // std::sort is not stable, so equal sorting orders need this tie-break to keep the
            // same order from frame to frame.
            return a->creationIndex() < b->creationIndex();
        });
        if (targets != nullptr) targets->clear();
        canvasOrder = 0;
        for (Canvas* c : canvases) {
            canvas = c;
            Rect area{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
            if (c->useSafeArea && safe.width > 0.0f && safe.height > 0.0f) area = safe;
            // The scale comes from the full screen even when the safe rect is used; only the size
            // shrinks. A safe width of 1800 at scale 1.5 gives a canvas 1200 units wide.
            const float s = c->ComputeScale(static_cast<float>(width), static_cast<float>(height));
            const Vector2 size{area.width / s, area.height / s};
            c->setLayoutResult(s, size);
            Transform& t = c->transform();
            const Vector3 centre{area.x + area.width * 0.5f, area.y + area.height * 0.5f, 0.0f};
            if (t.localPosition() != centre) t.setLocalPosition(centre);
            if (!(t.localRotation() == Quaternion::identity())) t.setLocalRotation(Quaternion::identity());
            if (t.localScale() != Vector3{s, s, 1.0f}) t.setLocalScale({s, s, 1.0f});
            const float affine[6] = {s, 0.0f, 0.0f, s, centre.x, centre.y};
            const Rect rect{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
            if (RectTransform* rt = c->rectTransform()) {
                // The root's anchors, pivot, position and size are outputs, overwritten at each
                // pass to match the canvas area.
                rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
                rt->anchoredPosition = {0.0f, 0.0f};
                rt->sizeDelta = size;
                rt->setLayoutResult(rect, affine, c, frame);
            }
            // node() handles only children, so the canvas object's own graphics are added here,
            // ahead of everything inside it.
            if (targets != nullptr)
                for (const auto& comp : c->gameObject().components())
                    if (auto* g = dynamic_cast<Graphic*>(comp.get()); g != nullptr && g->isEnabledState() && g->raycastTarget)
                        targets->push_back({g, canvasOrder});
            node(c->gameObject(), rect, affine);
            ++canvasOrder;
        }
    }
};

}  // namespace

// Sizes and density that are not positive fall back to the defaults. fonts_ is declared before
// painter_, so it exists when the painter is built and is destroyed after it.
UiSystem::UiSystem(UiSystemOptions options)
    : fonts_(std::make_unique<FontLibrary>(options.fontDir.empty() ? FontLibrary::DefaultFontDir() : options.fontDir)),
      painter_(std::make_unique<UiPainter>(*fonts_, drawList_)),
      width_(options.screenWidth > 0 ? options.screenWidth : 1920),
      height_(options.screenHeight > 0 ? options.screenHeight : 1080),
      dpi_(options.dpi > 0.0f ? options.dpi : 160.0f),
      previous_(gCurrent) {
    if (options.usePlatformInput) source_ = MakePlatformInputSource();
    screenSize_ = std::move(options.screenSize);
    // previous_ took the old value in the initialiser list, so the destructor can put it back.
    gCurrent = this;
}

UiSystem::~UiSystem() {
    if (gCurrent == this) gCurrent = previous_;
}

UiSystem* UiSystem::Find() { return gCurrent; }

// With a live system this is its full Layout(), hit candidates included. Otherwise a bare pass
// runs with no safe rect and no candidates; the static list keeps its storage between calls.
void UiSystem::LayoutEverything() {
    if (UiSystem* ui = Find()) {
        ui->Layout();
        return;
    }
    static std::vector<Canvas*> canvases;
    LayoutPass pass{1920, 1080, Rect{}, nullptr, ++gLayoutFrame};
    pass.run(canvases);
}

// The pair is taken or refused as a whole: 0x1080 changes neither value. A new size shows from the
// next Layout().
void UiSystem::SetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::Warn("UI: screen size {}x{} ignored", width, height);
        return;
    }
    width_ = width;
    height_ = height;
}

void UiSystem::SetSafeArea(const Rect& safe) { safe_ = safe; }

// The fallback is worked out at each call, so without a safe rect the result follows later screen
// size changes.
Rect UiSystem::safeArea() const {
    if (safe_.width > 0.0f && safe_.height > 0.0f) return safe_;
    return {0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_)};
}

void UiSystem::SetDpi(float dpi) {
    if (std::isfinite(dpi) && dpi > 0.0f) dpi_ = dpi;
}

// A null source is allowed: OnInputPoll() then processes an empty input frame.
void UiSystem::SetInputSource(std::unique_ptr<UiInputSource> source) { source_ = std::move(source); }

void UiSystem::Layout() {
    LayoutPass pass{width_, height_, safe_, &targets_, ++gLayoutFrame};
    pass.run(canvases_);
    ++layoutCount_;
}

// Size, layout, input and events run in this order so that pointers are tested against rects of
// this frame's screen.
void UiSystem::OnInputPoll() {
    if (screenSize_) {
        int w = width_, h = height_;
        // A minimised window reports 0: keep the last real size, quietly.
        if (screenSize_(w, h) && w > 0 && h > 0 && (w != width_ || h != height_)) SetScreenSize(w, h);
    }
    Layout();
    inputFrame_.clear();
    if (source_) source_->Poll(inputFrame_);
    events_.Process(inputFrame_, targets_);
}

void UiSystem::OnRender() {
    const float dt = Time::unscaledDeltaTime();
    const auto& sels = Selectable::all();
    // Runs before the willDraw_ check, so tints and scales keep moving while nothing is drawn.
    for (size_t i = 0; i < sels.size(); ++i) sels[i]->TickVisuals(dt);
    // Laid out again for the picture (Update may have moved or shown things); with no picture to
    // make, the layout of the next input poll is soon enough.
    if (willDraw_ && !willDraw_()) return;
    Layout();
    BuildDrawList();
}

void UiSystem::OnSceneUnloading(Scene&) {
    events_.Reset();
    targets_.clear();
}

// OnInputPoll() lays out before it routes events, so the next frame's pointers find a filled list
// again.
void UiSystem::OnEndOfFrame() { targets_.clear(); }

namespace {

// One paint walk over trees already laid out. focused is null when no focus ring is to be shown.
struct PaintPass {
    UiPainter& painter;
    const EventSystem& events;
    const Selectable* focused;

    // Paints go's own graphics, then its children, then the focus ring. alpha, visual and clip
    // pass down; what a child changes does not reach its siblings.
    void node(GameObject& go, float alpha, const float visual[6], const UiClipRect& clip, bool snap) {
        const RectTransform* rt = rectOf(go);
        const UiComponentCensus* census = rt != nullptr ? &censusOf(go, *rt) : nullptr;
        // Groups on this object.
        if (census != nullptr) {
            // Alphas multiply: 0.5 from above and 0.5 here give 0.25. With ignoreParentGroups the
            // group's own 0.5 stands, which also drops earlier groups on this same object.
            for (const CanvasGroup* g : census->groups)
                if (g->isEnabledState()) alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
        } else {
            for (const auto& c : go.components())
                if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g != nullptr && g->isEnabledState())
                    alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
        }
        // Stops at zero and at NaN. The whole subtree goes, even a group inside it that ignores
        // its parents, and so does the focus ring.
        if (!(alpha > 0.0f)) return;
        float vis[6];
        std::copy(visual, visual + 6, vis);
        if (census != nullptr)
            if (const Selectable* sel = census->selectable; sel != nullptr && sel->visualScale() != 1.0f) {
                const float k = sel->visualScale();
                const Vector2 c = rt->screenRect().center();
                // Scales about the centre: with k 0.95 and c.x 200, x 200 stays at 190 + 10 = 200
                // and x 100 moves to 105. Only the picture changes; the stored layout keeps its
                // full size.
                const float s[6] = {k, 0.0f, 0.0f, k, c.x * (1.0f - k), c.y * (1.0f - k)};
                compose(visual, s, vis);
            }
        if (census != nullptr)
            for (const Graphic* g : census->graphics) {
                if (!g->isEnabledState()) continue;
                // The context is shared by the whole walk, so it is filled anew for each graphic.
                painter.ctx.rect = rt;
                painter.ctx.alpha = alpha;
                std::copy(vis, vis + 6, painter.ctx.visual);
                painter.ctx.clip = clip;
                painter.ctx.snap = snap;
                g->Paint(painter);
            }
        const auto& kids = go.transform().children();
        for (size_t i = 0; i < kids.size(); ++i) {
            GameObject& child = kids[i]->gameObject();
            if (child.activeInHierarchy()) node(child, alpha, vis, clip, snap);
        }
        if (focused != nullptr && rt != nullptr && &focused->gameObject() == &go) {
            float radius = 0.0f;
            if (const auto* img = dynamic_cast<const Image*>(focused->targetGraphic.get())) {
                if (img->shape == ShapeKind::RoundedRect) radius = img->cornerRadius;
                // A round button gets a round ring (a square one sat around the garage's arrows).
                if (img->shape == ShapeKind::Circle || img->shape == ShapeKind::Ring)
                    radius = 0.5f * std::min(rt->rect().width, rt->rect().height);
            }
            // The children have overwritten the context by now. Alpha is set to 1 so the ring
            // stays fully visible on a widget in a faded group.
            painter.ctx.alpha = 1.0f;
            std::copy(vis, vis + 6, painter.ctx.visual);
            painter.ctx.clip = clip;
            painter.ctx.snap = snap;
            painter.PaintFocusRing(*rt, radius, style::focusRingGap, style::focusRingWidth, style::info);
        }
    }
};

}  // namespace

// Draws the canvases of the last Layout(), so their objects must still exist. The visual transform
// starts as identity because the layout affines already lead to device pixels.
void UiSystem::paint() {
    painter_->Begin(width_, height_);
    const Selectable* focused = events_.focusVisible() ? events_.currentSelected() : nullptr;
    PaintPass pass{*painter_, events_, focused};
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    const UiClipRect full{0, 0, width_, height_};
    for (Canvas* c : canvases_) pass.node(c->gameObject(), 1.0f, identity, full, c->pixelPerfect);
    for (const TextMesh* tm : TextMesh::all()) painter_->PaintTextMesh(*tm);
    painter_->End();
}

void UiSystem::SetPaintCaching(bool on) { painter_->SetCaching(on); }
int UiSystem::paintCacheHits() const { return painter_->cacheHits(); }
int UiSystem::paintCacheMisses() const { return painter_->cacheMisses(); }

void UiSystem::BuildDrawList() {
    // The previous list is about to be replaced: atlases only it referred to can go.
    fonts_->ReleaseRetiredAtlases();
    // The count is compared rather than a flag, and the repaint happens at most once, so a frame
    // costs two paints at worst.
    const int resetsBefore = fonts_->atlasResets();
    paint();
    // The glyph atlas was cleared while painting: earlier quads point at stale glyphs. Once more.
    if (fonts_->atlasResets() != resetsBefore) paint();
}

}  // namespace lap::ui
