#include "modules/StereoSVF.h"

#include <algorithm>

void StereoSVF::update() noexcept
{
    // At exactly half the rate tan() overflows or turns negative in single precision, so the
    // coefficients come from a cutoff just below it; the stored cutoff stays as clamped.
    const double rate = static_cast<double>(sampleRate);
    const double fc = std::fmin(static_cast<double>(cutoff), 0.49 * rate);
    float g = static_cast<float>(std::tan(3.141592653589793 * fc / rate));

    if (mode < svfLowPass || mode > svfBell)
        return;

    const float k = static_cast<float>(1.0 / static_cast<double>(Q));

    float A = 1.0f;
    if (mode == svfLowShelf || mode == svfHighShelf || mode == svfBell)
    {
        A = std::pow(10.0f, gainDb / 40.0f);
        A = A > 100.0f ? 100.0f : (A < 1e-8f ? 1e-8f : A);
        // The shelves warp their cutoff; the bell keeps it at its centre.
        if (mode != svfBell)
            g = g / std::sqrt(A);
        a1 = 1.0f / std::max(1e-10f, 1.0f + g * (g + k));
    }
    else
    {
        a1 = 1.0f / (1.0f + g * (g + k));
    }
    a2 = g * a1;
    a3 = g * a2;

    switch (mode)
    {
    case svfLowPass:
        m0 = 0.0f;
        m1 = 0.0f;
        m2 = 1.0f;
        break;
    case svfBandPass:
        m0 = 0.0f;
        m1 = 1.0f;
        m2 = 0.0f;
        break;
    case svfHighPass:
        m0 = 1.0f;
        m1 = -k;
        m2 = -1.0f;
        break;
    case svfLowShelf:
        m0 = 1.0f;
        m1 = k * (A - 1.0f);
        m2 = A * A - 1.0f;
        break;
    case svfHighShelf:
        m0 = A * A;
        m1 = k * (1.0f - A) * A;
        m2 = 1.0f - A * A;
        break;
    case svfBell:
        m0 = 1.0f;
        m1 = k * (A * A - 1.0f);
        m2 = 0.0f;
        break;
    default:
        m0 = 1.0f;
        m1 = -k;
        m2 = -2.0f;
        break;
    }
}
