#pragma once
// The engine's log. Levels filter what reaches the sink; the default sink writes one line per
// message to stderr ("[warn] message"). Tests install a capturing sink. Thread-safe: backends on
// worker threads may log.
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace lap {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void SetLevel(LogLevel level);
    static LogLevel level();
    // Replaces the sink; an empty function restores the stderr sink. Returns the previous sink.
    static Sink SetSink(Sink sink);
    static void Write(LogLevel level, std::string_view message);

    template <typename... Args>
    static void Debug(fmt::format_string<Args...> f, Args&&... args) { emit(LogLevel::Debug, f, std::forward<Args>(args)...); }
    template <typename... Args>
    static void Info(fmt::format_string<Args...> f, Args&&... args) { emit(LogLevel::Info, f, std::forward<Args>(args)...); }
    template <typename... Args>
    static void Warn(fmt::format_string<Args...> f, Args&&... args) { emit(LogLevel::Warn, f, std::forward<Args>(args)...); }
    template <typename... Args>
    static void Error(fmt::format_string<Args...> f, Args&&... args) { emit(LogLevel::Error, f, std::forward<Args>(args)...); }

    static const char* LevelName(LogLevel level);

private:
    template <typename... Args>
    static void emit(LogLevel l, fmt::format_string<Args...> f, Args&&... args) {
        if (l < level()) return;
        Write(l, fmt::format(f, std::forward<Args>(args)...));
    }
};

// Captures log lines for the lifetime of the object (tests). Restores the previous sink after.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::string& text() const { return text_; }
    bool contains(std::string_view needle) const { return text_.find(needle) != std::string::npos; }
    int count(std::string_view needle) const;
    void clear() { text_.clear(); }

private:
    std::string text_;
    Log::Sink previous_;
    LogLevel previousLevel_;
};

}  // namespace lap
