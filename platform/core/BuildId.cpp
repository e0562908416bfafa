/*
 * Finds the GNU build-id note in the program headers that are mapped into the running process and
 * turns its bytes into hex. The search runs once, on the first call, and later calls copy the kept
 * string.
 */
#include "platform/core/BuildId.h"

#include <cstring>
#include <elf.h>
#include <link.h>

namespace lap {

namespace {
int findNote(dl_phdr_info* info, size_t, void* out) {
    // The first object listed is the executable itself.
    auto* id = static_cast<std::string*>(out);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        // p_vaddr is relative to the object's load address, so dlpi_addr has to be added.
        const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
        const char* end = p + ph.p_memsz;
        while (p + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) n;
            std::memcpy(&n, p, sizeof n);
            const char* name = p + sizeof n;
            // Name and descriptor are each padded to 4 bytes: a length of 5 takes 8, a length of
            // 20 stays 20.
            const char* desc = name + ((n.n_namesz + 3) & ~3u);
            const char* next = desc + ((n.n_descsz + 3) & ~3u);
            if (next > end) break;
            // The name length of 4 counts the terminating zero of "GNU", which memcmp compares
            // too.
            if (n.n_type == NT_GNU_BUILD_ID && n.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                static const char* hex = "0123456789abcdef";
                for (size_t k = 0; k < n.n_descsz; ++k) {
                    const auto b = static_cast<unsigned char>(desc[k]);
                    id->push_back(hex[b >> 4]);
                    id->push_back(hex[b & 15]);
                }
                return 1;
            }
            p = next;
        }
    }
    // A nonzero result ends dl_iterate_phdr, so shared libraries with build ids of their own are
    // not looked at.
    return 1;  // only the executable is of interest
}
}  // namespace

std::string ExecutableBuildId() {
    // Initialisation of a local static runs once even when several threads make the first call
    // together.
    static const std::string id = [] {
        std::string out;
        dl_iterate_phdr(findNote, &out);
        return out;
    }();
    return id;
}

}  // namespace lap
