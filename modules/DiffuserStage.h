#pragma once

#include "engine/Input.h"
#include "modules/ModulatedDelayLine.h"
#include "modules/SineLFO.h"

#include <atomic>
#include <cstdint>

// Second-order all-pass (audio-EQ cookbook), transposed direct form II, stereo.
struct AllpassBiquad
{
    bool dirty = false;
    float cutoff = 1000.0f;
    float q = 1.0f;
    float sampleRate = 44100.0f;
    float c0 = 0.0f;
    float c1 = 0.0f;
    StereoSample s1;
    StereoSample s2;

    AllpassBiquad() { update(); }

    // The corner is held below 0.49 times the sample rate: at the Nyquist frequency the poles
    // would sit on the unit circle.
    void update() noexcept;

    // Takes a corner and quality, recomputing the coefficients when either changed.
    void tune(float newCutoff, float newQ) noexcept
    {
        if (newCutoff != cutoff)
        {
            cutoff = newCutoff;
            dirty = true;
        }
        if (newQ != q)
        {
            q = newQ;
            dirty = true;
        }
        if (dirty)
            update();
    }

    StereoSample process(StereoSample x) noexcept
    {
        const float yl = c0 * x.left + s1.left;
        const float yr = c0 * x.right + s1.right;
        s1 = {s2.left + c1 * (x.left - yl), s2.right + c1 * (x.right - yr)};
        s2 = {x.left - c0 * yl, x.right - c0 * yr};
        return {yl, yr};
    }
};

// The xorshift32 generator (shifts 13, 17, 5) that draws the diffusers' shuffles.
struct ShuffleGenerator
{
    static constexpr uint32_t seed = 2463534242u;
    uint32_t state = seed;

    uint32_t next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // Takes the next `count` values of the one generator every reverb of the process shares,
    // as a private generator positioned at their start: lock-free, and two resets running at
    // once never interleave their draws.
    static ShuffleGenerator reserveShared(int count) noexcept;
};

// The orthonormal-up-to-scale 8-point Hadamard transform (Sylvester order), left and right apart.
void hadamard8(StereoSample x[8]) noexcept;

// One of the reverb's diffuser stages: per lane, eight short modulated delays, a shuffle with
// sign flips, eight all-pass filters and a Hadamard mix. Adds density, not gain.
class DiffuserStage
{
  public:
    static constexpr int numChannels = 8;
    static constexpr float maxDelay = 0.03f;
    static constexpr float modulationDepth = 0.0005f;

    ModulatedDelayLine lines[numLanes][numChannels];
    uint64_t permutation[numChannels] = {};
    bool polarity[numChannels] = {};
    AllpassBiquad allpasses[numLanes][numChannels];
    SineLFO lfos[numChannels];
    // Written by the reverb's Parameter listener on the setting thread.
    std::atomic<bool> modulate{true};
    // Delay of each channel in seconds before modulation; every lane uses the same delays.
    float baseDelays[numChannels] = {};

    DiffuserStage();

    // Diffuses one lane's signal over the frames of a run, in place: `delays` holds each frame's
    // delay per channel (modulation included), `apCutoffs` and `apQs` each frame's all-pass setting
    // (only the first frame's when `settingsVary` is false).
    void processLane(StereoSample (*x)[numChannels], int count, int lane, const float (*delays)[numChannels],
                     const float* apCutoffs, const float* apQs, bool settingsVary) noexcept;
    void drawShuffle(ShuffleGenerator& generator) noexcept;
    // Base delays, line rates, all-pass settings (their states are kept), a new shuffle and the
    // modulation oscillators restarted one eighth of a cycle apart.
    void reset(float sampleRate, bool modulateDelays, const float* channelDelays, float apCutoff, float apQ,
               ShuffleGenerator& generator);
};
