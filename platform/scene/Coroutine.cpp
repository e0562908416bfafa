/*
 * Keeps suspended coroutines in a list and resumes each one when the wait it recorded is over. A
 * co_await fills the WaitState in the task's promise, and tick compares that record with the
 * clocks it is given. Stopping a task only clears its owner; resume, reap or tick then destroys
 * the coroutine, so a task that stops itself is not freed while its own body is running.
 */
#include "platform/scene/Coroutine.h"

#include "platform/core/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <exception>

namespace lap {

// Rethrows the exception in flight to learn its type, then swallows it. The coroutine goes on to
// its final suspend point, so resume sees done() and frees it like a task that ended normally.
void Task::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("delayed task ended by an exception: {}", e.what());
    } catch (...) {
        Log::Error("delayed task ended by an unknown exception");
    }
}

Task& Task::operator=(Task&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Task::~Task() {
    if (handle_) handle_.destroy();
}

namespace {
const TimeState& clock() { return Engine::current().time(); }
}  // namespace

// Turns the delay into a clock reading. At time 10.0 in frame 600, a wait of 0.5 s stores until =
// 10.5 and frame = 600, so ready needs a later frame with a time of at least 10.5.
void WaitForSeconds::await_suspend(Task::Handle h) const {
    WaitState& w = h.promise().wait;
    w.kind = WaitState::Kind::Seconds;
    w.until = clock().time + static_cast<double>(seconds);
    w.frame = clock().frameCount;
}

void WaitForSecondsRealtime::await_suspend(Task::Handle h) const {
    WaitState& w = h.promise().wait;
    w.kind = WaitState::Kind::Realtime;
    w.until = clock().unscaledTime + static_cast<double>(seconds);
    w.frame = clock().frameCount;
}

void NextFrame::await_suspend(Task::Handle h) const {
    WaitState& w = h.promise().wait;
    w.kind = WaitState::Kind::NextFrame;
    w.frame = clock().frameCount;
}

void WaitUntil::await_suspend(Task::Handle h) const {
    WaitState& w = h.promise().wait;
    w.kind = WaitState::Kind::Until;
    w.frame = clock().frameCount;
    w.predicate = predicate;
}

CoroutineScheduler::~CoroutineScheduler() {
    for (Entry& e : tasks_)
        if (e.handle) e.handle.destroy();
}

CoroutineId CoroutineScheduler::start(Behaviour* owner, Task task) {
    Task::Handle h = task.release();
    // Ids count up from 1, so 0 tells the caller that the task was empty and nothing was started.
    if (!h) return 0;
    const CoroutineId id = next_++;
    tasks_.push_back({id, owner, h});
    // Run to the first wait now, as a started task does.
    resume(h);
    reap();
    return id;
}

void CoroutineScheduler::resume(Task::Handle h) {
    // Drops the old wait, including its predicate, before the body can record a new one.
    h.promise().wait = WaitState{};
    Task::Handle outer = running_;
    running_ = h;
    h.resume();
    running_ = outer;
    // The body may have started tasks (reallocating tasks_) or stopped itself; find it again.
    for (Entry& x : tasks_)
        if (x.handle == h) {
            if (h.done() || x.owner == nullptr) {
                h.destroy();
                x.handle = {};
            }
            return;
        }
}

void CoroutineScheduler::reap() {
    // Erasing entries would shift the indices tick is walking; tick calls reap itself once its
    // loop is over.
    if (ticking_) return;
    for (Entry& e : tasks_)
        if (e.handle && e.owner == nullptr && !isRunning(e.handle)) {
            e.handle.destroy();
            e.handle = {};
        }
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const Entry& e) { return !e.handle; }), tasks_.end());
}

bool CoroutineScheduler::isRunning(Task::Handle h) const { return running_ == h; }

void CoroutineScheduler::stop(CoroutineId id) {
    for (Entry& e : tasks_)
        if (e.id == id) e.owner = nullptr;
    reap();
}

void CoroutineScheduler::stopOwner(const Behaviour* owner) {
    if (owner == nullptr) return;
    for (Entry& e : tasks_)
        if (e.owner == owner) e.owner = nullptr;
    reap();
}

bool CoroutineScheduler::ready(const WaitState& w, double gameTime, double realTime, uint64_t frame) const {
    switch (w.kind) {
        case WaitState::Kind::Ready: return true;
        case WaitState::Kind::NextFrame: return frame > w.frame;
        // The frame test makes even a wait of zero seconds last until the next frame.
        case WaitState::Kind::Seconds: return frame > w.frame && gameTime >= w.until;
        case WaitState::Kind::Realtime: return frame > w.frame && realTime >= w.until;
        case WaitState::Kind::Until: return frame > w.frame && (!w.predicate || w.predicate());
    }
    return true;
}

void CoroutineScheduler::tick(double gameTime, double realTime, uint64_t frame) {
    ticking_ = true;
    // Tasks started during this tick already ran to their first wait; they wait for next frame.
    const size_t count = tasks_.size();
    for (size_t i = 0; i < count && i < tasks_.size(); ++i) {
        Entry& e = tasks_[i];
        if (!e.handle) continue;
        // Owners are cleared (stopOwner) before a behaviour is deleted, so a non-null owner is alive.
        if (e.owner == nullptr || !e.owner->gameObject().activeInHierarchy()) {
            e.handle.destroy();
            e.handle = {};
            continue;
        }
        if (ready(e.handle.promise().wait, gameTime, realTime, frame)) resume(e.handle);
    }
    ticking_ = false;
    reap();
}

}  // namespace lap
