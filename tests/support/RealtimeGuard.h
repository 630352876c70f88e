#pragma once

#include <cstdint>

// Counts heap allocations, frees and mutex locks made by the current thread while a
// ScopedRealtimeCheck is alive. The executable that holds it (the tests, the VST3 host check)
// replaces the malloc family (malloc, calloc, realloc, free, posix_memalign, aligned_alloc,
// memalign), which operator new and delete reach through libstdc++, and interposes
// pthread_mutex_lock to do the counting, for the shared libraries it loads as well; other
// threads are never counted.
class ScopedRealtimeCheck
{
public:
    ScopedRealtimeCheck();
    ~ScopedRealtimeCheck();

    int64_t allocations() const;
    int64_t frees() const;
    int64_t locks() const;

    // False in builds whose sanitizer owns the allocation functions.
    static bool isAvailable();
};
