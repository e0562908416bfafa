#pragma once
// A scene load in the background. progress() climbs to 0.9 while the scene is prepared and
// stops there until allowSceneActivation is true; the switch then happens at the end of a frame
// and isDone() becomes true (progress 1).
// Main thread only: the engine prepares the scene on its loader thread and hands the result
// over between frames; progress, isDone and allowSceneActivation are read and set on the main
// thread.
#include <atomic>

namespace lap {

class AsyncOperation {
public:
    explicit AsyncOperation(int buildIndex) : buildIndex_(buildIndex) {}
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    int buildIndex() const { return buildIndex_; }
    bool allowSceneActivation = true;

private:
    friend class Engine;
    int buildIndex_;
    float progress_ = 0.0f;
    bool done_ = false;
    std::atomic<bool> prepared_{false};
};

}  // namespace lap
