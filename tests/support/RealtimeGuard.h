#pragma once

#include <cstdint>

// Counts heap allocations, frees and mutex locks made by the current thread while a
// ScopedRealtimeCheck is alive. The test executable replaces the global allocation functions
// and interposes pthread_mutex_lock to do the counting; other threads are never counted.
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
