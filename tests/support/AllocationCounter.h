#pragma once
// Counts heap allocations made through the global operator new while armed: the check that a
// frame allocates nothing after warm-up. Include in exactly one source file of a test binary:
//
//   lap::testing::CountAllocations count;   // arms and zeroes the counter
//   ... frames ...
//   EXPECT_EQ(count.allocations(), 0);
// Every non-aligned form of new and delete is replaced so that
// memory from any of them (ours, the standard library's, the GL driver's C++ parts) is freed by
// the matching form: with only some forms replaced, a sanitizer reports new/free mismatches.
#include <atomic>
#include <cstdlib>
#include <new>

namespace lap::testing {
inline std::atomic<bool> gCountAllocs{false};
inline std::atomic<long> gAllocs{0};

inline void* CountedAlloc(std::size_t n) {
    if (gCountAllocs.load(std::memory_order_relaxed)) gAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}

// Counts from construction until destruction (or stop()).
class CountAllocations {
public:
    CountAllocations() {
        gAllocs = 0;
        gCountAllocs = true;
    }
    ~CountAllocations() { stop(); }
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
    void stop() { gCountAllocs = false; }
    long allocations() const { return gAllocs.load(); }
};
}  // namespace lap::testing

void* operator new(std::size_t n) {
    if (void* p = lap::testing::CountedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = lap::testing::CountedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return lap::testing::CountedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return lap::testing::CountedAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
