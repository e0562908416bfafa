#pragma once
// Delayed tasks as C++20 coroutines on the main thread:
//
//   Task GameUI::LoadLevelGame(float waitTime, int number) {
//       co_await WaitForSeconds{waitTime};     // scaled game time: frozen while time scale is 0
//       StartCoroutine(LoadLevelAsync(number));
//   }
//
// A task is owned by the Behaviour that started it (Behaviour::StartCoroutine). The scheduler
// resumes ready tasks once per frame between Update and LateUpdate, and destroys a task without
// resuming it when its owner is destroyed or its object is deactivated, so a task never writes
// into a dead object. Member coroutines capture `this`; that is safe for exactly this reason.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <vector>

namespace lap {

using CoroutineId = uint64_t;
class Behaviour;

struct WaitState {
    enum class Kind { Ready, NextFrame, Seconds, Realtime, Until };
    Kind kind = Kind::Ready;
    double until = 0.0;  // game or real clock reading at which to resume
    uint64_t frame = 0;  // frame count at which the wait began
    std::function<bool()> predicate;
};

class Task {
public:
    struct promise_type {
        WaitState wait;
        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_{};
};

// Resume after `seconds` of scaled game time (never while the time scale is 0).
struct WaitForSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// Resume after `seconds` of real (unscaled) time.
struct WaitForSecondsRealtime {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// Resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// Resume in the first frame (from the next one on) in which `predicate` returns true.
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// The per-engine list of running tasks. Engine owns one; game code uses Behaviour's methods.
class CoroutineScheduler {
public:
    ~CoroutineScheduler();
    CoroutineId start(Behaviour* owner, Task task);
    void stop(CoroutineId id);
    void stopOwner(const Behaviour* owner);
    // Resumes every task whose wait is over; drops tasks of dead or inactive owners.
    void tick(double gameTime, double realTime, uint64_t frame);
    size_t running() const { return tasks_.size(); }

private:
    struct Entry {
        CoroutineId id;
        Behaviour* owner;
        Task::Handle handle;
    };
    bool ready(const WaitState& w, double gameTime, double realTime, uint64_t frame) const;
    void resume(Task::Handle h);
    void reap();
    bool isRunning(Task::Handle h) const;
    Task::Handle running_{};
    std::vector<Entry> tasks_;
    CoroutineId next_ = 1;
    bool ticking_ = false;
};

}  // namespace lap
