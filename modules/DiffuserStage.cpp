/*
 * Runs the reverb's diffuser stages: all-pass coefficients, a process-wide shuffle generator, the
 * 8-point Hadamard mix and per-lane diffusion. reset prepares every lane's delay lines and
 * filters, draws a new shuffle from the generator it is given and restarts the oscillators.
 * processLane then carries one lane's signal frame by frame through delay, shuffle with sign
 * flips, all-pass and mix, keeping each line's state across runs.
 */
#include "modules/DiffuserStage.h"

#include <cmath>
#include <utility>

namespace
{
// The one state that reserveShared advances, shared by every stage in the process.
std::atomic<uint32_t> sharedShuffleState{ShuffleGenerator::seed};

constexpr float lfoRates[DiffuserStage::numChannels] = {1.0f, 1.3f, 1.7f, 2.3f, 2.9f, 3.7f, 4.3f, 5.1f};

inline void hadamard4(StereoSample& u0, StereoSample& u1, StereoSample& u2, StereoSample& u3) noexcept
{
    const StereoSample a0{u0.left + u1.left, u0.right + u1.right};
    const StereoSample a1{u0.left - u1.left, u0.right - u1.right};
    const StereoSample a2{u2.left + u3.left, u2.right + u3.right};
    const StereoSample a3{u2.left - u3.left, u2.right - u3.right};
    u0 = {a0.left + a2.left, a0.right + a2.right};
    u1 = {a1.left + a3.left, a1.right + a3.right};
    u2 = {a0.left - a2.left, a0.right - a2.right};
    u3 = {a1.left - a3.left, a1.right - a3.right};
}
} // namespace

void AllpassBiquad::update() noexcept
{
    // At 44100 a cutoff of 30000 is held to 21609.
    const float limit = 0.49f * sampleRate;
    const float fc = cutoff < limit ? cutoff : limit;
    const float w =
        static_cast<float>(2.0 * 3.141592653589793 * static_cast<double>(fc) / static_cast<double>(sampleRate));
    // Only two coefficients are kept. For the cookbook all-pass b0 equals a2 and b1 equals a1, so
    // process uses c0 and c1 in both roles, all divided by a0 = 1 + alpha.
    const float alpha = std::sin(w) / (2.0f * q);
    const float k = 1.0f / (1.0f + alpha);
    c0 = (1.0f - alpha) * k;
    c1 = -2.0f * std::cos(w) * k;
    dirty = false;
}

ShuffleGenerator ShuffleGenerator::reserveShared(int count) noexcept
{
    uint32_t start = sharedShuffleState.load(std::memory_order_relaxed);
    for (;;)
    {
        ShuffleGenerator g;
        g.state = start;
        for (int i = 0; i < count; ++i)
            g.next();
        // If another reset moved the state meanwhile, start is reloaded and the draws are redone;
        // a spurious failure just repeats the loop.
        if (sharedShuffleState.compare_exchange_weak(start, g.state, std::memory_order_relaxed))
            break;
    }
    ShuffleGenerator reserved;
    reserved.state = start;
    return reserved;
}

void hadamard8(StereoSample x[8]) noexcept
{
    hadamard4(x[0], x[1], x[2], x[3]);
    hadamard4(x[4], x[5], x[6], x[7]);
    for (int k = 0; k < 4; ++k)
    {
        const StereoSample p = x[k];
        const StereoSample r = x[k + 4];
        x[k] = {p.left + r.left, p.right + r.right};
        x[k + 4] = {p.left - r.left, p.right - r.right};
    }
}

DiffuserStage::DiffuserStage()
{
    for (auto& lane : lines)
        for (auto& line : lane)
            line.initialise(maxDelay);
}

void DiffuserStage::processLane(StereoSample (*x)[numChannels], int count, int lane, const float (*delays)[numChannels],
                                const float* apCutoffs, const float* apQs, bool settingsVary) noexcept
{
    ModulatedDelayLine* laneLines = lines[lane];
    ModulatedDelayLine::Cursor cursors[numChannels];
    for (int i = 0; i < numChannels; ++i)
        cursors[i] = laneLines[i].cursor();
    AllpassBiquad* filters = allpasses[lane];
    if (!settingsVary)
        for (int i = 0; i < numChannels; ++i)
            filters[i].tune(apCutoffs[0], apQs[0]);
    // Undoes the gain of hadamard8, which scales the norm of a vector by the square root of eight.
    constexpr float norm = 0.35355338f;
    for (int f = 0; f < count; ++f)
    {
        StereoSample* s = x[f];
        for (int i = 0; i < numChannels; ++i)
            s[i] = cursors[i].step(s[i], delays[f][i]);

        StereoSample y[numChannels];
        for (int k = 0; k < numChannels; ++k)
        {
            // The mask keeps the index within the eight channels.
            const StereoSample v = s[permutation[k] & 7u];
            y[k] = polarity[k] ? StereoSample{-v.left, -v.right} : v;
        }

        if (settingsVary)
            for (int i = 0; i < numChannels; ++i)
                filters[i].tune(apCutoffs[f], apQs[f]);
        for (int i = 0; i < numChannels; ++i)
            s[i] = filters[i].process(y[i]);

        hadamard8(s);
        for (int i = 0; i < numChannels; ++i)
            s[i] = {s[i].left * norm, s[i].right * norm};
    }
    for (int i = 0; i < numChannels; ++i)
    {
        // The last frame's delay is kept as the line's time, so count must be at least 1.
        laneLines[i].store(cursors[i]);
        laneLines[i].delayTime = delays[count - 1][i];
    }
}

void DiffuserStage::drawShuffle(ShuffleGenerator& generator) noexcept
{
    for (int i = 0; i < numChannels; ++i)
        permutation[i] = static_cast<uint64_t>(i);
    // A Fisher–Yates shuffle from the identity: with eight channels it takes 7 draws, and the
    // signs take 8 more, 15 per stage.
    for (int i = numChannels - 1; i >= 1; --i)
    {
        const uint32_t j = generator.next() % static_cast<uint32_t>(i + 1);
        std::swap(permutation[i], permutation[j]);
    }
    for (int k = 0; k < numChannels; ++k)
        polarity[k] = (generator.next() & 1u) == 1u;
}

void DiffuserStage::reset(float sampleRate, bool modulateDelays, const float* channelDelays, float apCutoff, float apQ,
                          ShuffleGenerator& generator)
{
    modulate.store(modulateDelays, std::memory_order_relaxed);
    for (int i = 0; i < numChannels; ++i)
        baseDelays[i] = channelDelays[i];
    for (int v = 0; v < numLanes; ++v)
    {
        for (int i = 0; i < numChannels; ++i)
        {
            lines[v][i].prepare(sampleRate);
            lines[v][i].delayTime = channelDelays[i];
            AllpassBiquad& ap = allpasses[v][i];
            // Marked dirty so the next tune recomputes the coefficients for the new rate, even
            // when cutoff and Q are unchanged.
            ap.dirty = true;
            ap.sampleRate = sampleRate;
            ap.cutoff = apCutoff;
            ap.q = apQ;
        }
    }
    drawShuffle(generator);
    for (int i = 0; i < numChannels; ++i)
    {
        // Channel 3, for instance, gets 0.1 × 2.3 = 0.23.
        const float r = 0.1f * lfoRates[i];
        lfos[i] = {sampleRate, r > 0.0f ? r : 0.0f, static_cast<float>(i) / 8.0f};
    }
}
