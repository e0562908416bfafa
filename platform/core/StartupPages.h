#pragma once
// StartupPages: hands back the pages of loaded libraries that only start-up used.
//
// A library's static initialisers and one-time set-up touch much of its code (the GL driver's
// shader compiler touches some 40 MiB when the context is made), and every page touched stays
// in the process's resident set for the rest of the run. Release() drops those pages from this
// process's mappings; code that runs again faults its pages back in from the page cache at the
// cost of a minor fault, so only what is really used keeps counting.
//
// Only mappings that are backed by a file, private, not writable and hold no page of their own
// (no copy-on-write page: relocated read-only data keeps its pages) are dropped, so nothing the
// process wrote is ever lost. Linux only; elsewhere it does nothing.
// Any thread, but best called from the main thread at a point where no library is being loaded.
#include <cstddef>

namespace lap::StartupPages {

struct Released {
    size_t bytes = 0;  // resident bytes the dropped mappings held
    int mappings = 0;  // mappings dropped
};

Released Release();

}  // namespace lap::StartupPages
