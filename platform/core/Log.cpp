/*
 * Filters messages by level and passes them to the installed sink, or to stderr when there is
 * none. The level is atomic and is tested before the mutex is taken, so dropped messages cost no
 * lock. LogCapture borrows the same global level and sink and puts both back when it ends.
 */
#include "platform/core/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace lap {

namespace {
std::atomic<LogLevel> gLevel{LogLevel::Info};
std::mutex gMutex;
Log::Sink gSink;

void stderrSink(LogLevel level, std::string_view message) {
    // A string_view need not end in a null byte, so the length is passed explicitly.
    std::fprintf(stderr, "[%s] %.*s\n", Log::LevelName(level), static_cast<int>(message.size()), message.data());
}
}  // namespace

void Log::SetLevel(LogLevel level) { gLevel = level; }
LogLevel Log::level() { return gLevel; }

Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard lock(gMutex);
    Sink old = std::move(gSink);
    gSink = std::move(sink);
    return old;
}

void Log::Write(LogLevel level, std::string_view message) {
    if (level < gLevel.load()) return;
    // The lock is held while the sink runs, which keeps messages whole and in turn; a sink that
    // logs or calls SetSink itself would deadlock.
    std::lock_guard lock(gMutex);
    if (gSink) gSink(level, message);
    else stderrSink(level, message);
}

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warn: return "warn";
        case LogLevel::Error: return "error";
        case LogLevel::Off: return "off";
    }
    return "?";
}

// The sink holds a pointer to this object, so nested captures must end in reverse order.
LogCapture::LogCapture() : previousLevel_(Log::level()) {
    Log::SetLevel(LogLevel::Debug);
    previous_ = Log::SetSink([this](LogLevel l, std::string_view m) {
        text_ += '[';
        text_ += Log::LevelName(l);
        text_ += "] ";
        text_.append(m);
        text_ += '\n';
    });
}

LogCapture::~LogCapture() {
    Log::SetSink(std::move(previous_));
    Log::SetLevel(previousLevel_);
}

int LogCapture::count(std::string_view needle) const {
    if (needle.empty()) return 0;
    int n = 0;
    // Skips past each hit, so matches do not overlap: "aa" occurs twice in "aaaa".
    for (size_t pos = text_.find(needle); pos != std::string::npos; pos = text_.find(needle, pos + needle.size())) ++n;
    return n;
}

}  // namespace lap
