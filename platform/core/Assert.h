#pragma once
// LAP_ASSERT catches a caller's bug at an API edge: it logs the condition with the values given and
// aborts. Bad data from disk or the network is never asserted on; it is returned and logged.
// Any thread (the log it writes to is thread-safe).
#include "platform/core/Log.h"

#include <cstdlib>

#define LAP_ASSERT(cond, ...)                                                                      \
    do {                                                                                           \
        if (!(cond)) [[unlikely]] {                                                                \
            ::lap::Log::Error("assertion failed: {} ({}:{}): {}", #cond, __FILE__, __LINE__,       \
                              ::fmt::format(__VA_ARGS__));                                         \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
