#include "modules/StereoDelay.h"

#include "engine/ColourHex.h"
#include "modules/LaneSelects.h"
#include "modules/MergedLanes.h"
#include "modules/ParameterState.h"

#include <cmath>

namespace
{
// clampFinite's result with both comparisons made unconditionally, so a pass over the lanes has
// no branch and vectorises.
MORVANE_LANE_SELECTS inline float clampLane(float x, float lo, float hi) noexcept
{
    const float lower = x >= lo ? x : lo;
    return x > hi ? hi : lower;
}

// x moved by one ring length back into [0, L) when it left it by less than that; both candidates
// are computed up front so the choice is a select, not a branch.
MORVANE_LANE_SELECTS inline float wrapOnce(float x, float L) noexcept
{
    const float up = x + L;
    const float down = x - L;
    return x < 0.0f ? up : (x >= L ? down : x);
}
} // namespace

void StereoDelay::OnePole::setCutoff(float fc, float sr) noexcept
{
    cutoff = fc;
    b = static_cast<float>(std::exp(-2.0 * 3.141592653589793 * static_cast<double>(fc) / static_cast<double>(sr)));
    a = 1.0f - b;
}

void StereoDelay::TimeSmoother::setCutoff(float fc, float sr) noexcept
{
    b = std::exp(-2.0 * 3.141592653589793 * static_cast<double>(fc) / static_cast<double>(sr));
    a = 1.0 - b;
}

StereoDelay::StereoDelay()
{
    resetLanes();
    loopFilter.setCutoff(5000.0f, sampleRate);
    timeSmootherL.setCutoff(5.0f, sampleRate);
    timeSmootherR.setCutoff(5.0f, sampleRate);

    inputs.push_back(makeInput("Main", "Main", false, this));
    inputs.push_back(makeInput("Feedback", "Fdbk", true, this));
    inputs.push_back(makeInput("Feedback L", "Fdbk L", true, this));
    inputs.push_back(makeInput("Feedback R", "Fdbk R", true, this));
    inputs.push_back(makeInput("Time", "Time", true, this));
    inputs.push_back(makeInput("Time L", "Time L", true, this));
    inputs.push_back(makeInput("Time R", "Time R", true, this));
    inputs.push_back(makeMixInput(true, this));

    name = "Stereo Delay";
    abbreviatedName = "Delay";
    polyphonyMode.store(Poly);
    colour = colourFromHex("#510fde");
}

void StereoDelay::resetLanes() noexcept
{
    for (int v = 0; v < numLanes; ++v)
    {
        writeFrame[v] = 0;
        framesWritten[v] = 0;
        firstValid[v] = 1;
        lastValid[v] = 0;
        for (int c = 0; c < 2; ++c)
        {
            readPosition[c][v] = static_cast<float>(c);
            filterState[c][v] = 0.0f;
        }
    }
}

void StereoDelay::reset()
{
    sampleRate = static_cast<float>(getSampleRate());
    const double positions = std::floor(20.0 * static_cast<double>(sampleRate));
    // Even, so each channel keeps its parity around the ring.
    length = positions >= 4.0 && positions < 1.0e9 ? static_cast<int32_t>(positions) & ~1 : 4;
    frames = length / 2;

    const size_t needed = static_cast<size_t>(length) * numLanes;
    if (needed > capacity)
    {
        storage.reset(new float[needed]);
        capacity = needed;
    }

    resetLanes();
    loopFilter.setCutoff(filterCutoff.getValue(), sampleRate);
    timeSmootherL.y = 0.0;
    timeSmootherR.y = 0.0;
    timeSmootherL.setCutoff(5.0f, sampleRate);
    timeSmootherR.setCutoff(5.0f, sampleRate);
    lastBpm = static_cast<float>(getBpm());
}

void StereoDelay::takeLaneInputs() noexcept
{
    // Read once a sample for every lane, not once per lane and channel.
    mergedLeftLanes(*inputs[timeLInput], 0.0f, laneInputs.ownTime[0]);
    mergedLeftLanes(*inputs[timeRInput], 0.0f, laneInputs.ownTime[1]);
    mergedLeftLanes(*inputs[timeInput], 0.0f, laneInputs.time);
    mergedLeftLanes(*inputs[feedbackLInput], 0.0f, laneInputs.ownFeedback[0]);
    mergedLeftLanes(*inputs[feedbackRInput], 0.0f, laneInputs.ownFeedback[1]);
    mergedLeftLanes(*inputs[feedbackInput], 0.0f, laneInputs.feedback);
    laneInputs.feedbackAmount[0] = feedbackL.getValue();
    laneInputs.feedbackAmount[1] = feedbackR.getValue();
    laneInputs.cutoff = filterCutoff.getValue();
    // "Mix" moves the balance towards the wet signal: added to the wet share, taken from the dry
    // one, each kept within its range.
    float mix[numLanes];
    mergedLeftLanes(*inputs[mixInput], 0.0f, mix);
    const float wet = wetMix.getValue();
    const float dry = dryMix.getValue();
    for (int v = 0; v < numLanes; ++v)
    {
        laneInputs.wet[v] = clampLane(wet + mix[v], 0.0f, 1.0f);
        laneInputs.dry[v] = clampLane(dry - mix[v], 0.0f, 1.0f);
    }
}

// Lanes firstLane .. globalLane, each step a pass over the lanes: timing and tap positions, the
// reads, the interpolation and filter, then the writes.
template <int firstLane>
MORVANE_LANE_SELECTS void StereoDelay::processLanes(const float (&in)[2][numLanes], float sL, float sR,
                                                    float (&out)[2][numLanes]) noexcept
{
    const float L = static_cast<float>(length);
    const float halfL = L * 0.5f;
    const int32_t ringFrames = frames;
    const float fFrames = static_cast<float>(ringFrames);
    const float rate = sampleRate;
    const float smoothed[2] = {sL, sR};
    if (loopFilter.cutoff != laneInputs.cutoff)
        loopFilter.setCutoff(laneInputs.cutoff, sampleRate);
    const float a = loopFilter.a;
    const float b = loopFilter.b;
    const float* __restrict wet = laneInputs.wet;
    const float* __restrict dry = laneInputs.dry;

    for (int v = firstLane; v < numLanes; ++v)
    {
        const int32_t w = writeFrame[v] + 1;
        writeFrame[v] = w >= frames ? w - frames : w;
    }

    int32_t tap[2][4][numLanes];
    float frac[2][numLanes];
    for (int c = 0; c < 2; ++c)
    {
        const float* __restrict ownTime = laneInputs.ownTime[c];
        const float* __restrict time = laneInputs.time;
        const int32_t* __restrict writeAt = writeFrame;
        float* __restrict position = readPosition[c];
        const float smooth = smoothed[c];
        for (int v = firstLane; v < numLanes; ++v)
        {
            const float t = clampLane(ownTime[v] + smooth + time[v], 0.0f, 5.0f);
            const float D = t * rate;
            const float target = wrapOnce(static_cast<float>(2 * writeAt[v] + c) - 2.0f * D, L);

            const float d = target - position[v];
            const float dDown = d - L;
            const float dUp = d + L;
            const float shortest = d > halfL ? dDown : (d < -halfL ? dUp : d);
            float r = wrapOnce(position[v] + clampLane(shortest, -16.0f, 16.0f), L);
            position[v] = r;

            // A position rounded onto the ring's end reads from its start.
            r = (r < 0.0f) | (r >= L) ? 0.0f : r;
            float p = (r - static_cast<float>(c)) * 0.5f;
            const float pUp = p + fFrames;
            p = p < 0.0f ? pUp : p;
            // p >= 0, so truncation is the floor.
            int32_t k = static_cast<int32_t>(p);
            frac[c][v] = p - static_cast<float>(k);
            k = k >= ringFrames ? k - ringFrames : k;
            const int32_t kp1 = k + 1 >= ringFrames ? k + 1 - ringFrames : k + 1;
            tap[c][0][v] = k == 0 ? ringFrames - 1 : k - 1;
            tap[c][1][v] = k;
            tap[c][2][v] = kp1;
            tap[c][3][v] = kp1 + 1 >= ringFrames ? kp1 + 1 - ringFrames : kp1 + 1;
        }
    }

    // Lanes in step (the usual case: all voices at one time since the same reset) read each tap
    // from one row of the block.
    int32_t differs = 0;
    for (int v = firstLane; v < numLanes; ++v)
        differs |= (framesWritten[v] ^ framesWritten[firstLane]) | (writeFrame[v] ^ writeFrame[firstLane]);
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 4; ++j)
            for (int v = firstLane; v < numLanes; ++v)
                differs |= tap[c][j][v] ^ tap[c][j][firstLane];

    const float* const line = storage.get();
    float P[2][4][numLanes];
    for (int c = 0; c < 2; ++c)
    {
        for (int j = 0; j < 4; ++j)
        {
            if (differs == 0)
            {
                const int32_t frame = tap[c][j][firstLane];
                const bool valid = frame >= firstValid[firstLane] && frame <= lastValid[firstLane];
                const float* __restrict row = line + slot(frame, 0) + static_cast<size_t>(c);
                for (int v = firstLane; v < numLanes; ++v)
                    P[c][j][v] = valid ? row[2 * v] : 0.0f;
                continue;
            }
            for (int v = firstLane; v < numLanes; ++v)
            {
                const int32_t frame = tap[c][j][v];
                const float x = line[slot(frame, v) + static_cast<size_t>(c)];
                P[c][j][v] = (frame >= firstValid[v]) & (frame <= lastValid[v]) ? x : 0.0f;
            }
        }
    }

    float written[2][numLanes];
    for (int c = 0; c < 2; ++c)
    {
        const float* __restrict ownFeedback = laneInputs.ownFeedback[c];
        const float* __restrict feedback = laneInputs.feedback;
        const float amount = laneInputs.feedbackAmount[c];
        float* __restrict state = filterState[c];
        for (int v = firstLane; v < numLanes; ++v)
        {
            const float P0 = P[c][0][v];
            const float P1 = P[c][1][v];
            const float P2 = P[c][2][v];
            const float P3 = P[c][3][v];
            const float f = frac[c][v];
            const float y = P1 + f * (0.5f * (P2 - P0) + f * ((P0 - 2.5f * P1 + 2.0f * P2 - 0.5f * P3) +
                                                              f * (1.5f * (P1 - P2) + 0.5f * (P3 - P0))));
            const float yf = a * y + b * state[v];
            state[v] = yf;

            const float g = clampLane(ownFeedback[v] + feedback[v] + amount, 0.0f, 1.0f);
            const float x = g * yf + in[c][v];
            // A non-finite sample would stay in the ring for good: it is written as silence.
            // (x - x is 0 exactly when x is finite.)
            written[c][v] = x - x == 0.0f ? x : 0.0f;
            out[c][v] = wet[v] * yf + dry[v] * in[c][v];
        }
    }

    float* const ring = storage.get();
    if (differs == 0)
    {
        float* __restrict row = ring + slot(writeFrame[firstLane], 0);
        for (int v = firstLane; v < numLanes; ++v)
        {
            row[2 * v] = written[0][v];
            row[2 * v + 1] = written[1][v];
        }
    }
    else
    {
        for (int v = firstLane; v < numLanes; ++v)
        {
            const size_t s = slot(writeFrame[v], v);
            ring[s] = written[0][v];
            ring[s + 1] = written[1][v];
        }
    }
    for (int v = firstLane; v < numLanes; ++v)
    {
        const int32_t n = framesWritten[v] < ringFrames ? framesWritten[v] + 1 : ringFrames;
        framesWritten[v] = n;
        firstValid[v] = n < ringFrames ? 1 : 0;
        lastValid[v] = n < ringFrames ? n : ringFrames - 1;
    }
}

void StereoDelay::processSample(double)
{
    const float bpm = static_cast<float>(getBpm());
    if (bpm != lastBpm)
    {
        // A tempo that is not a finite, positive number rescales nothing: the synced times stay.
        if (std::isfinite(bpm) && bpm > 0.0f && std::isfinite(lastBpm) && lastBpm > 0.0f)
        {
            if (tempoSyncedL.load(std::memory_order_relaxed))
                timeL.setValue(timeL.getValue() * lastBpm / bpm);
            if (tempoSyncedR.load(std::memory_order_relaxed))
                timeR.setValue(timeR.getValue() * lastBpm / bpm);
        }
        lastBpm = bpm;
    }

    const float sL = timeSmootherL.process(timeL.getValue());
    const float sR = timeSmootherR.process(timeR.getValue());
    const Input& mainIn = *inputs[mainInput];
    StereoLanes out = {};
    if (isBypassed())
    {
        if (isPoly())
        {
            for (int v = 0; v < numLanes; ++v)
            {
                out[v][0] = 0.0f + mainIn.lanes[v][0];
                out[v][1] = 0.0f + mainIn.lanes[v][1];
            }
        }
        else
        {
            out[globalLane][0] = mainIn.getSum(0.0f, 0);
            out[globalLane][1] = mainIn.getSum(0.0f, 1);
        }
        addToConnections(out);
        return;
    }

    takeLaneInputs();
    float in[2][numLanes];
    float wet[2][numLanes];
    if (isPoly())
    {
        for (int v = 0; v < numLanes; ++v)
        {
            in[0][v] = 0.0f + mainIn.lanes[v][0];
            in[1][v] = 0.0f + mainIn.lanes[v][1];
        }
        processLanes<0>(in, sL, sR, wet);
        for (int v = 0; v < numLanes; ++v)
        {
            out[v][0] = wet[0][v];
            out[v][1] = wet[1][v];
        }
    }
    else
    {
        in[0][globalLane] = mainIn.getSum(0.0f, 0);
        in[1][globalLane] = mainIn.getSum(0.0f, 1);
        processLanes<globalLane>(in, sL, sR, wet);
        out[globalLane][0] = wet[0][globalLane];
        out[globalLane][1] = wet[1][globalLane];
    }
    addToConnections(out);
}

juce::ValueTree StereoDelay::toValueTree()
{
    auto tree = SynthComponent::toValueTree();
    tree.setProperty("type", "StereoDelay", nullptr);
    saveParameter(tree, "feedbackL", feedbackL);
    saveParameter(tree, "feedbackR", feedbackR);
    saveParameter(tree, "timeL", timeL);
    saveParameter(tree, "timeR", timeR);
    saveParameter(tree, "dryMix", dryMix);
    saveParameter(tree, "wetMix", wetMix);
    saveParameter(tree, "filterCutoff", filterCutoff);
    tree.setProperty("tempoSyncedL", tempoSyncedL.load(), nullptr);
    tree.setProperty("tempoSyncedR", tempoSyncedR.load(), nullptr);
    return tree;
}

void StereoDelay::fromValueTree(const juce::ValueTree& tree)
{
    SynthComponent::fromValueTree(tree);
    restoreParameter(tree, "feedbackL", feedbackL);
    restoreParameter(tree, "feedbackR", feedbackR);
    restoreParameter(tree, "timeL", timeL);
    restoreParameter(tree, "timeR", timeR);
    restoreParameter(tree, "dryMix", dryMix);
    restoreParameter(tree, "wetMix", wetMix);
    restoreParameter(tree, "filterCutoff", filterCutoff);
    tempoSyncedL.store(static_cast<bool>(tree.getProperty("tempoSyncedL", false)));
    tempoSyncedR.store(static_cast<bool>(tree.getProperty("tempoSyncedR", false)));
}
