#include "platform/core/StartupPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kPages = 64;

// A file of kPages pages, each filled with its own index, mapped private.
class MappedFile {
public:
    explicit MappedFile(int prot) {
        char name[] = "/tmp/lapline-startup-pages-XXXXXX";
        fd_ = mkstemp(name);
        if (fd_ < 0) return;
        unlink(name);
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        std::string page(page_, '\0');
        for (size_t i = 0; i < kPages; ++i) {
            std::memset(page.data(), static_cast<int>(i), page_);
            if (write(fd_, page.data(), page_) != static_cast<ssize_t>(page_)) return;
        }
        void* p = mmap(nullptr, kPages * page_, prot, MAP_PRIVATE, fd_, 0);
        if (p != MAP_FAILED) base_ = static_cast<unsigned char*>(p);
    }
    ~MappedFile() {
        if (base_ != nullptr) munmap(base_, kPages * page_);
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return base_ != nullptr; }
    unsigned char* base() { return base_; }
    size_t bytes() const { return kPages * page_; }
    size_t page() const { return page_; }
    unsigned sum() {
        unsigned s = 0;
        for (size_t i = 0; i < kPages; ++i) s += base_[i * page_];
        return s;
    }

private:
    int fd_ = -1;
    size_t page_ = 4096;
    unsigned char* base_ = nullptr;
};

}  // namespace

// What a mapping holds resident for this process (mincore would tell the page cache instead).
static size_t rssKb(const void* at) {
    FILE* f = std::fopen("/proc/self/smaps", "r");
    if (f == nullptr) return 0;
    char line[512];
    bool inside = false;
    size_t kb = 0;
    const auto addr = reinterpret_cast<uintptr_t>(at);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        unsigned long long b = 0, e = 0;
        char perms[8];
        if (std::sscanf(line, "%llx-%llx %7s", &b, &e, perms) == 3 && std::strchr(line, '-') < std::strchr(line, ' ')) {
            inside = addr >= b && addr < e;
            continue;
        }
        if (inside && std::sscanf(line, "Rss: %zu kB", &kb) == 1) break;
    }
    std::fclose(f);
    return inside ? kb : 0;
}

TEST(StartupPages, ReadOnlyFilePagesLeaveTheResidentSetAndReadTheSame) {
    MappedFile file(PROT_READ);
    ASSERT_TRUE(file.ok());
    const unsigned before = file.sum();  // touches every page
    ASSERT_GE(rssKb(file.base()) * 1024, file.bytes());
    const lap::StartupPages::Released r = lap::StartupPages::Release();
    EXPECT_GE(r.bytes, file.bytes());
    EXPECT_GE(r.mappings, 1);
    EXPECT_EQ(rssKb(file.base()), 0u);
    EXPECT_EQ(file.sum(), before);  // faulted back in from the file
}

// The cases that must keep their pages: what the process wrote (a private copy of a file page,
// as the loader's relocated read-only data is) would be lost for the file's bytes.
TEST(StartupPages, WrittenPagesAreKept) {
    struct Case {
        const char* name;
        int prot;         // protection while writing
        int finalProt;    // protection when Release runs
    };
    const Case cases[] = {
        {"written, then made read-only", PROT_READ | PROT_WRITE, PROT_READ},
        {"written and still writable", PROT_READ | PROT_WRITE, PROT_READ | PROT_WRITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MappedFile file(c.prot);
        ASSERT_TRUE(file.ok());
        file.base()[3 * file.page()] = 200;  // page 3 holds 3s in the file
        ASSERT_EQ(mprotect(file.base(), file.bytes(), c.finalProt), 0);
        (void)file.sum();
        lap::StartupPages::Release();
        EXPECT_EQ(file.base()[3 * file.page()], 200);
        EXPECT_GT(rssKb(file.base()), 0u);
    }
}

TEST(StartupPages, AnonymousMemoryIsKept) {
    const size_t bytes = 1 << 20;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    std::memset(p, 7, bytes);
    ASSERT_EQ(mprotect(p, bytes, PROT_READ), 0);
    lap::StartupPages::Release();
    EXPECT_EQ(static_cast<unsigned char*>(p)[bytes - 1], 7);
    EXPECT_GE(rssKb(p) * 1024, bytes);
    munmap(p, bytes);
}
