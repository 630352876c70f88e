#pragma once

#include "modules/InputRows.h"
#include "modules/SineLFO.h"
#include "modules/TempoSync.h"

#include <cstddef>
#include <cstring>

// The LFO-swept delay times of the chorus and the flanger over a run, lane by lane: each tap's
// sine, scaled by the lane's depth around a centre time, is the target its smoothed time slews
// toward by 1.5 % a sample; the line reads the smoothed time held within its limits. The LFOs and
// the smoothing run on whether or not a lane is heard. Lanes in step (the same LFO values, depth
// and smoothed times, as without retrigger or modulation) are computed once.
template <int taps> class DelaySweep
{
    // Array bounds, unsigned.
    static constexpr size_t tapCount = taps;

  public:
    using Times = float[tapCount][maxRunLength];

    struct Shape
    {
        float swing;
        float centre;
        float shortest;
        float longest;
    };

    explicit DelaySweep(Shape s) noexcept : shape(s) {}

    // Starts a run: every lane's LFO rate is `rate` plus the rate input (held at 0 from below),
    // its depth `depth` plus the depth input.
    void begin(const Input& rateIn, float rate, const Input& depthIn, float depth, const SampleRun& run) noexcept
    {
        rates.begin(rateIn, rate, run);
        depths.begin(depthIn, depth, run);
        count = run.count;
        clampRates(rates.unreached(), unreachedRates);
        for (auto& l : lfoRuns)
            l.clear();
        lanesDone = 0;
    }

    // Steps a lane's LFOs and slews its delay times through the run; returns the time of tap t at
    // frame f as [t][f]. The lane's LFOs, smoothed times and lines' delay times end as after the run.
    const Times& advance(int lane, SineLFO* lfos, float* smoothed) noexcept
    {
        const float* r = unreachedRates;
        if (rates.reaches(lane))
        {
            float raw[maxRunLength];
            clampRates(rates.lane(lane, raw), rateRows[lane]);
            r = rateRows[lane];
        }
        const float* d = depths.lane(lane, depthRows[lane]);

        Done& done = lanes[lanesDone];
        for (int t = 0; t < taps; ++t)
        {
            done.values[t] = lfoRuns[t].step(lfos[t], r, count, lfoValues[lane][t]);
            done.start[t] = smoothed[t];
        }
        done.depths = d;

        for (int i = 0; i < lanesDone; ++i)
            if (lanes[i].sameStart(done, count))
            {
                std::memcpy(smoothed, lanes[i].end, sizeof(lanes[i].end));
                return *lanes[i].times;
            }

        float s[tapCount];
        for (int t = 0; t < taps; ++t)
            s[t] = smoothed[t];
        Times& out = times[lane];
        for (int f = 0; f < count; ++f)
            for (int t = 0; t < taps; ++t)
            {
                const float target = done.values[t][f] * shape.swing * d[f] + shape.centre;
                const float next = s[t] + (target - s[t]) * 0.015f;
                // A NaN or overflowing depth must not poison the slew for good.
                s[t] = (next - next) == 0.0f ? next : s[t];
                out[t][f] = clampFinite(s[t], shape.shortest, shape.longest);
            }
        for (int t = 0; t < taps; ++t)
            smoothed[t] = done.end[t] = s[t];
        done.times = &out;
        ++lanesDone;
        return out;
    }

  private:
    // SineLFO owners hold the rate at 0 from below.
    void clampRates(const float* in, float* out) const noexcept
    {
        for (int f = 0; f < count; ++f)
            out[f] = in[f] > 0.0f ? in[f] : 0.0f;
    }

    // A lane computed in this run: where it started, and what it went through.
    struct Done
    {
        const float* values[tapCount];
        const float* depths;
        float start[tapCount];
        float end[tapCount];
        const Times* times;

        bool sameStart(const Done& o, int count) const noexcept
        {
            return std::memcmp(values, o.values, sizeof(values)) == 0 &&
                   std::memcmp(start, o.start, sizeof(start)) == 0 &&
                   (depths == o.depths ||
                    std::memcmp(depths, o.depths, static_cast<size_t>(count) * sizeof(float)) == 0);
        }
    };

    Shape shape;
    InputRows rates;
    InputRows depths;
    int count = 0;
    float unreachedRates[maxRunLength];
    float rateRows[numLanes][maxRunLength];
    float depthRows[numLanes][maxRunLength];
    float lfoValues[numLanes][tapCount][maxRunLength];
    Times times[numLanes];
    SharedSineLFORun lfoRuns[tapCount];
    Done lanes[numLanes];
    int lanesDone = 0;
};
