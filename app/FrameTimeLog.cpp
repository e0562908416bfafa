/*
 * Writes frame durations to a text file, turning seconds into milliseconds. Opening closes any
 * earlier log first, and closing twice is harmless because the handle is cleared.
 */
#include "app/FrameTimeLog.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

namespace lap::app {

FrameTimeLog::~FrameTimeLog() { Close(nullptr); }

bool FrameTimeLog::Open(const std::string& path, std::string* error) {
    Close(nullptr);
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        if (error) *error = fmt::format("cannot write frame times to '{}': {}", path, std::strerror(errno));
        return false;
    }
    path_ = path;
    return true;
}

void FrameTimeLog::Record(double seconds) {
    if (file_ != nullptr) std::fprintf(file_, "%.3f\n", seconds * 1000.0);
}

bool FrameTimeLog::Close(std::string* error) {
    if (file_ == nullptr) return true;
    // Both results are taken before they are combined, so the file is closed even after a failed
    // write. Closing flushes the buffer, so a full disk may show up only there.
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!(written && closed) && error) *error = fmt::format("frame times in '{}' are incomplete: {}", path_, std::strerror(errno));
    return written && closed;
}

}  // namespace lap::app
