/*
 * Reads the process's own mapping table into a list with resident and anonymous sizes, then asks
 * the kernel to drop the pages of those that qualify and totals what went. The table is read to
 * its end and closed before the first mapping is dropped. Where the table can't be opened the list
 * is empty, so the result is zero.
 */
#include "platform/core/StartupPages.h"

#if defined(__linux__)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <vector>
#endif

namespace lap::StartupPages {

#if defined(__linux__)
namespace {

struct Mapping {
    uintptr_t begin = 0, end = 0;
    bool candidate = false;  // file-backed, private, read-only
    size_t rssKb = 0, anonKb = 0;
};

// /proc/self/smaps: a header line per mapping ("begin-end perms offset dev inode path"), then
// "Key: value kB" lines. Only smaps tells which mappings hold copy-on-write pages.
std::vector<Mapping> readMappings() {
    std::vector<Mapping> out;
    FILE* f = std::fopen("/proc/self/smaps", "re");
    if (f == nullptr) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        unsigned long long b = 0, e = 0, inode = 0;
        char perms[8] = {};
        int pathAt = 0;
        // A header line yields 4 because %n is not counted; it stores where the path starts.
        // "Anonymous: 8 kB" yields 1, as its A reads as hex and the dash then fails.
        if (std::sscanf(line, "%llx-%llx %7s %*s %*s %llu %n", &b, &e, perms, &inode, &pathAt) == 4 && std::strlen(perms) == 4) {
            Mapping m;
            m.begin = static_cast<uintptr_t>(b);
            m.end = static_cast<uintptr_t>(e);
            const char* path = line + pathAt;
            m.candidate = inode != 0 && path[0] == '/' && perms[1] == '-' && perms[3] == 'p';
            out.push_back(m);
            continue;
        }
        if (out.empty()) continue;
        size_t kb = 0;
        if (std::sscanf(line, "Rss: %zu kB", &kb) == 1) out.back().rssKb = kb;
        else if (std::sscanf(line, "Anonymous: %zu kB", &kb) == 1) out.back().anonKb = kb;
    }
    std::fclose(f);
    return out;
}

}  // namespace

Released Release() {
    Released r;
    for (const Mapping& m : readMappings()) {
        if (!m.candidate || m.rssKb == 0 || m.anonKb != 0) continue;
        if (madvise(reinterpret_cast<void*>(m.begin), m.end - m.begin, MADV_DONTNEED) != 0) continue;
        // The size was read before the drop: 40 kB resident adds 40960 bytes.
        r.bytes += m.rssKb * 1024;
        ++r.mappings;
    }
    return r;
}
#else
Released Release() { return {}; }
#endif

}  // namespace lap::StartupPages
