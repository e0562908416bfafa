#pragma once
// FrameTimeLog: the duration of every frame the game runs, written as it goes to the file given
// with --frame-times, one line per frame in milliseconds ("16.667"), for players reporting
// stutter and for the windowed benchmarks. A frame's duration is the wall time from the end of
// the previous frame (or the start of the loop) to the end of this one, presentation included.
//
// Writes through a buffered stream opened once: nothing is allocated per frame. A file that
// cannot be opened is reported by Open() before the game starts, so no run loses its log
// silently. Main thread only.
#include <cstdio>
#include <string>

namespace lap::app {

class FrameTimeLog {
public:
    FrameTimeLog() = default;
    ~FrameTimeLog();
    FrameTimeLog(const FrameTimeLog&) = delete;
    FrameTimeLog& operator=(const FrameTimeLog&) = delete;

    // Creates (or truncates) `path`; false with the reason in `error` when it cannot.
    bool Open(const std::string& path, std::string* error);
    bool isOpen() const { return file_ != nullptr; }
    // One frame's duration in seconds; does nothing when no file is open.
    void Record(double seconds);
    // Flushes and closes; false with the reason when the data did not all reach the file
    // (a full disk). Called by the destructor too, silently.
    bool Close(std::string* error);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

}  // namespace lap::app
