#pragma once
// UiEvent<Args...>: the listener list of a widget event (Button::onClick, Toggle::onValueChanged,
// Slider::onValueChanged, EventTrigger entries). Listeners run in the order they were added.
// A listener may add or remove listeners (or destroy the widget's object: removal is deferred to
// the end of the frame by the engine) while the event runs: listeners added during Invoke first
// run on the next Invoke; a listener removed during Invoke does not run after its removal.
// Main thread only.
#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

namespace lap::ui {

template <typename... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener fn) {
        const int id = nextId_++;
        listeners_.push_back({id, std::move(fn), true});
        return id;
    }
    void RemoveListener(int id) {
        for (auto& l : listeners_)
            if (l.id == id) l.alive = false;
        compact();
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_) l.alive = false;
        compact();
    }
    int listenerCount() const {
        int n = 0;
        for (const auto& l : listeners_)
            if (l.alive && l.fn) ++n;
        return n;
    }
    void Invoke(Args... args) {
        // A deque keeps entries in place while a listener appends, and removal only clears a flag
        // until no Invoke is running, so the function being called is never moved or destroyed.
        const size_t n = listeners_.size();
        ++depth_;
        for (size_t i = 0; i < n; ++i) {
            Entry& e = listeners_[i];
            if (e.alive && e.fn) e.fn(args...);
        }
        --depth_;
        compact();
    }

private:
    struct Entry {
        int id;
        Listener fn;
        bool alive;
    };
    void compact() {
        if (depth_ == 0) std::erase_if(listeners_, [](const Entry& e) { return !e.alive || !e.fn; });
    }
    std::deque<Entry> listeners_;
    int nextId_ = 1;
    int depth_ = 0;
};

}  // namespace lap::ui
