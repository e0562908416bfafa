#pragma once
// RenderSurface: where a GPU backend's frames go: the window's drawable (platform/window), or an
// offscreen context in tests. The GL context must be current on the main thread while the
// backend renders. Sizes are device pixels (HiDPI drawable, not window points).
//
// Closing: a surface whose context goes away first tells its users (NotifyClosing, from its
// destructor while the context is still current), so a backend can free its GPU objects in time
// and do nothing afterwards. Objects may therefore be destroyed in either order.
#include <functional>
#include <vector>

namespace lap {

class RenderSurface {
public:
    virtual ~RenderSurface() = default;
    virtual int drawableWidth() const = 0;
    virtual int drawableHeight() const = 0;
    // Shows the finished frame (swap buffers). Called once per presented frame.
    virtual void Present() = 0;

    // Called once, before the context goes away. Returns an id for RemoveClosingListener.
    int AddClosingListener(std::function<void()> f) {
        closing_.push_back({nextId_, std::move(f)});
        return nextId_++;
    }
    void RemoveClosingListener(int id) {
        for (size_t i = 0; i < closing_.size(); ++i)
            if (closing_[i].id == id) {
                closing_.erase(closing_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }

protected:
    // Implementations call this from their destructor while the context is still current.
    void NotifyClosing() {
        auto listeners = std::move(closing_);
        closing_.clear();
        for (auto& l : listeners) l.fn();
    }

private:
    struct Listener {
        int id;
        std::function<void()> fn;
    };
    std::vector<Listener> closing_;
    int nextId_ = 1;
};

}  // namespace lap
