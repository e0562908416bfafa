#pragma once
// UiSystem: the UI's place in the frame (an EngineSystem; add it AFTER the input system, since
// systems run in the order they were added):
//   OnInputPoll  layout of every active canvas, then the EventSystem routes this frame's pointers
//                and keys, so widget callbacks and EventTrigger hooks run before Update and the
//                game sees them in the same frame;
//   OnRender     tints/pressed scales ease (unscaled time), layout again (Update may have moved or
//                shown things), then the draw list is rebuilt: canvases in sorting order, focus
//                ring, then the TextMesh labels into the world part - unless no frame will be
//                drawn from it (see SetWillDraw);
//   OnSceneUnloading  pointers and focus are dropped.
// The renderer reads drawList() after OnRender (add the render system after this one, or read it
// in your OnEndOfFrame); a headless run builds the same list, so tests can read it, unless told
// that nobody draws.
//
// Input comes from a UiInputSource: by default the platform input statics (touches - the mouse
// arrives as a touch - plus the mouse position for hover, arrow keys, Tab, Return/Space and the pad's
// d-pad, shoulders and A). Tests can feed frames through SetInputSource or call eventSystem() directly.
//
// The screen is the drawable size in device pixels (HiDPI: the GL drawable, not the window)
// with an optional safe rect (phone cut-outs) and the display density. Default 1920x1080, 160 dpi.
// No allocation per frame after warm-up. Main thread only.
#include "platform/core/Rect.h"
#include "platform/scene/EngineSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiDrawList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lap::ui {

class Canvas;
class UiPainter;

class UiInputSource {
public:
    virtual ~UiInputSource() = default;
    // Fills `frame` (already cleared) with this frame's pointers and key edges.
    virtual void Poll(UiInputFrame& frame) = 0;
};

// The default source over the platform input statics (no-op when the build has no input layer).
std::unique_ptr<UiInputSource> MakePlatformInputSource();

struct UiSystemOptions {
    int screenWidth = 1920;
    int screenHeight = 1080;
    float dpi = 160.0f;
    std::string fontDir;  // "" = the game's data/fonts
    bool usePlatformInput = true;
    // Asked at every input poll for the drawable size (a resized window, a turned phone); return
    // false (or a size of 0, a minimised window) to keep the current size. Empty: the size changes
    // only through SetScreenSize.
    std::function<bool(int& width, int& height)> screenSize;
};

class UiSystem final : public EngineSystem {
public:
    explicit UiSystem(UiSystemOptions options = {});
    ~UiSystem() override;

    // The most recently created UiSystem that is still alive (null when none).
    static UiSystem* Find();
    // Layout of every canvas now: with Find()'s screen, or 1920x1080 when there is no UiSystem.
    static void LayoutEverything();

    // --- screen ----------------------------------------------------------------------------
    // Drawable size in device px (non-positive values are ignored with a log line).
    void SetScreenSize(int width, int height);
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    // Safe rect in device px (bottom-left origin, y up); an empty rect means the whole screen.
    void SetSafeArea(const Rect& safe);
    Rect safeArea() const;
    void SetDpi(float dpi);
    float dpi() const { return dpi_; }

    // --- input -----------------------------------------------------------------------------
    void SetInputSource(std::unique_ptr<UiInputSource> source);
    EventSystem& eventSystem() { return events_; }
    const EventSystem& eventSystem() const { return events_; }

    // --- work (also callable directly, e.g. by tests) ---------------------------------------
    void Layout();
    void BuildDrawList();
    const UiDrawList& drawList() const { return drawList_; }
    // Unchanged widgets are copied from their last paint (see PaintCache.h); off paints every
    // widget afresh each frame. Counts of the last BuildDrawList: widgets copied / painted.
    void SetPaintCaching(bool on);
    int paintCacheHits() const;
    int paintCacheMisses() const;
    // Asked at every OnRender whether a frame will be drawn from the list; false (the headless
    // game, a minimised window) skips laying out again and painting it, while the layout of each
    // input poll, the widgets' texts and states stay current and the list keeps its last content.
    // Empty (default): always painted.
    void SetWillDraw(std::function<bool()> willDraw) { willDraw_ = std::move(willDraw); }
    FontLibrary& fonts() { return *fonts_; }
    // Draw-ordered hit candidates of the last layout.
    const std::vector<RaycastEntry>& raycastTargets() const { return targets_; }

    // EngineSystem.
    void OnInputPoll() override;
    void OnRender() override;
    void OnSceneUnloading(Scene& scene) override;
    // The hit candidates point at this frame's graphics: dropped before destroyed objects go.
    void OnEndOfFrame() override;

private:
    void paint();
    UiInputFrame inputFrame_;
    std::unique_ptr<UiInputSource> source_;
    std::unique_ptr<FontLibrary> fonts_;
    std::unique_ptr<UiPainter> painter_;
    EventSystem events_;
    UiDrawList drawList_;
    std::vector<Canvas*> canvases_;
    std::vector<RaycastEntry> targets_;
    int width_ = 1920, height_ = 1080;
    float dpi_ = 160.0f;
    Rect safe_{};
    std::function<bool(int&, int&)> screenSize_;
    std::function<bool()> willDraw_;
    uint64_t layoutCount_ = 0;
    UiSystem* previous_ = nullptr;
};

}  // namespace lap::ui
