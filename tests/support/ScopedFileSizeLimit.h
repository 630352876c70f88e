#pragma once

#include <csignal>
#include <sys/resource.h>

// A nearly full disk, for the lifetime of the object: no file of this process grows past `bytes`.
// write(2) then writes what fits and stops short, and the next write fails, exactly as on a disk
// with that much space left. SIGXFSZ is ignored meanwhile, so the process is not killed for it.
// The limit and the signal's handling are put back afterwards.
class ScopedFileSizeLimit
{
  public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &savedAction);

        ::getrlimit(RLIMIT_FSIZE, &savedLimit);
        auto limit = savedLimit;
        limit.rlim_cur = bytes < savedLimit.rlim_max ? bytes : savedLimit.rlim_max;
        active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur == bytes;
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &savedLimit);
        ::sigaction(SIGXFSZ, &savedAction, nullptr);
    }

    // False when the limit could not be set (a hard limit below it).
    bool isActive() const { return active; }

    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  private:
    struct sigaction savedAction
    {
    };
    struct rlimit savedLimit
    {
    };
    bool active = false;
};
