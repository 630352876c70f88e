#pragma once

#include <ctime>

// CPU time of the calling thread, in seconds: what a benchmark costs, whatever else the machine runs.
inline double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
