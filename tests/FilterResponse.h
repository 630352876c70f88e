#pragma once

#include <cmath>
#include <functional>

// Measures the steady-state gain of a filter at one frequency: feeds a unit sine, lets the
// transient settle, then correlates the output with sine and cosine over whole periods.
inline double measureGain(const std::function<float(float)>& filter, double frequency, double sampleRate,
                          double settleSeconds = 0.5, double measureSeconds = 0.5)
{
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const long settle = static_cast<long>(settleSeconds * sampleRate);
    const double periods = std::ceil(measureSeconds * frequency);
    const long n = static_cast<long>(std::llround(periods * sampleRate / frequency));
    long t = 0;
    for (; t < settle; ++t)
        filter(static_cast<float>(std::sin(w * static_cast<double>(t))));
    double s = 0.0, c = 0.0;
    for (long i = 0; i < n; ++i, ++t)
    {
        const double y = filter(static_cast<float>(std::sin(w * static_cast<double>(t))));
        s += y * std::sin(w * static_cast<double>(t));
        c += y * std::cos(w * static_cast<double>(t));
    }
    return 2.0 * std::sqrt(s * s + c * c) / static_cast<double>(n);
}

inline double toDb(double gain)
{
    return 20.0 * std::log10(gain);
}
