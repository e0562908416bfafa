#pragma once
// RenderSurface: where a GPU backend's frames go: the window's drawable (platform/window), or an
// offscreen context in tests. The GL context must be current on the main thread while the
// backend renders. Sizes are device pixels (HiDPI drawable, not window points).
namespace lap {

class RenderSurface {
public:
    virtual ~RenderSurface() = default;
    virtual int drawableWidth() const = 0;
    virtual int drawableHeight() const = 0;
    // Shows the finished frame (swap buffers). Called once per presented frame.
    virtual void Present() = 0;
};

}  // namespace lap
