/*
 * Counts heap allocations, frees and mutex locks made on the current thread while a
 * ScopedRealtimeCheck is active. It replaces the malloc family and pthread_mutex_lock with
 * versions that count, call morvaneRealtimeViolation and then forward to glibc's internal
 * allocator or to the next pthread_mutex_lock in the lookup chain. The counters are thread_local,
 * so work on other threads is never counted. Under the thread or address sanitizer the
 * replacements are compiled out, and isAvailable then reports false.
 */
#include "RealtimeGuard.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define MORVANE_REALTIME_HOOKS 0
#else
#define MORVANE_REALTIME_HOOKS 1
#endif

namespace
{
struct Counters
{
    bool active = false;
    int64_t allocations = 0;
    int64_t frees = 0;
    int64_t locks = 0;
};

thread_local Counters counters;
} // namespace

// Called on every counted event: a place for a debugger breakpoint that shows the offending stack.
extern "C" __attribute__((noinline)) void morvaneRealtimeViolation()
{
    // The empty asm keeps the call from being optimised away.
    asm volatile("");
}

ScopedRealtimeCheck::ScopedRealtimeCheck()
{
    // Each check starts from zero counts.
    counters = Counters {};
    counters.active = true;
}

ScopedRealtimeCheck::~ScopedRealtimeCheck() { counters.active = false; }
int64_t ScopedRealtimeCheck::allocations() const { return counters.allocations; }
int64_t ScopedRealtimeCheck::frees() const { return counters.frees; }
int64_t ScopedRealtimeCheck::locks() const { return counters.locks; }
bool ScopedRealtimeCheck::isAvailable() { return MORVANE_REALTIME_HOOKS != 0; }

#if MORVANE_REALTIME_HOOKS
#include <dlfcn.h>
#include <pthread.h>

extern "C"
{
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t size)
{
    if (counters.active)
        { ++counters.allocations; morvaneRealtimeViolation(); }
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size)
{
    if (counters.active)
        { ++counters.allocations; morvaneRealtimeViolation(); }
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size)
{
    if (counters.active)
        { ++counters.allocations; morvaneRealtimeViolation(); }
    return __libc_realloc(p, size);
}

void free(void* p)
{
    // free(nullptr) is not counted.
    if (p != nullptr && counters.active)
        { ++counters.frees; morvaneRealtimeViolation(); }
    __libc_free(p);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    if (counters.active)
        { ++counters.allocations; morvaneRealtimeViolation(); }
    // Failure is reported as an error code with *out left unchanged, as posix_memalign requires.
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void* aligned_alloc(size_t alignment, size_t size)
{
    if (counters.active)
        { ++counters.allocations; morvaneRealtimeViolation(); }
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size)
{
    // Forwarding through aligned_alloc counts each call once.
    return aligned_alloc(alignment, size);
}

int pthread_mutex_lock(pthread_mutex_t* m)
{
    using Lock = int (*)(pthread_mutex_t*);
    // Resolved on the first call only; RTLD_NEXT finds the definition this one hides.
    static Lock real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (counters.active)
        { ++counters.locks; morvaneRealtimeViolation(); }
    return real(m);
}
}
#endif
