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
    // frame f as [t][f]. The lane's LFOs and smoothed times end as after the run.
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

        for (int i = 0; i < lanesDone; ++i)
            if (lanes[i].startsAs(lfos, smoothed, r, d, count))
            {
                lanes[i].end(lfos, smoothed);
                return *lanes[i].times;
            }

        Done& done = lanes[lanesDone++];
        done.rates = r;
        done.depths = d;
        const float* values[tapCount];
        for (int t = 0; t < taps; ++t)
        {
            done.startLfos[t] = lfos[t];
            done.startTimes[t] = smoothed[t];
            values[t] = lfoRuns[t].step(lfos[t], r, count, lfoValues[lane][t]);
        }

        float s[tapCount];
        for (int t = 0; t < taps; ++t)
            s[t] = smoothed[t];
        Times& out = times[lane];
        for (int f = 0; f < count; ++f)
            for (int t = 0; t < taps; ++t)
            {
                const float target = values[t][f] * shape.swing * d[f] + shape.centre;
                const float next = s[t] + (target - s[t]) * 0.015f;
                // A NaN or overflowing depth must not poison the slew for good.
                s[t] = (next - next) == 0.0f ? next : s[t];
                out[t][f] = clampFinite(s[t], shape.shortest, shape.longest);
            }
        for (int t = 0; t < taps; ++t)
        {
            smoothed[t] = done.endTimes[t] = s[t];
            done.endLfos[t] = lfos[t];
        }
        done.times = &out;
        return out;
    }

  private:
    // SineLFO owners hold the rate at 0 from below.
    void clampRates(const float* in, float* out) const noexcept
    {
        for (int f = 0; f < count; ++f)
            out[f] = in[f] > 0.0f ? in[f] : 0.0f;
    }

    // A lane computed in this run: where it started, and where it ended. A lane starting in the
    // same state with the same rates and depths goes through the same run.
    struct Done
    {
        const float* rates;
        const float* depths;
        SineLFO startLfos[tapCount];
        SineLFO endLfos[tapCount];
        float startTimes[tapCount];
        float endTimes[tapCount];
        const Times* times;

        bool startsAs(const SineLFO* lfos, const float* smoothed, const float* r, const float* d,
                      int count) const noexcept
        {
            for (int t = 0; t < taps; ++t)
                if (!lfos[t].sameState(startLfos[t]) || !sameBits(smoothed[t], startTimes[t]))
                    return false;
            const size_t bytes = static_cast<size_t>(count) * sizeof(float);
            return (rates == r || std::memcmp(rates, r, bytes) == 0) &&
                   (depths == d || std::memcmp(depths, d, bytes) == 0);
        }

        void end(SineLFO* lfos, float* smoothed) const noexcept
        {
            for (int t = 0; t < taps; ++t)
            {
                lfos[t] = endLfos[t];
                smoothed[t] = endTimes[t];
            }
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
