#include "modules/StereoDelay.h"

#include "engine/ColourHex.h"
#include "modules/ParameterState.h"

#include <cmath>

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
    for (int v = 0; v < numLanes; ++v)
    {
        for (int c = 0; c < 2; ++c)
        {
            writeIndex[v][c] = c;
            readPosition[v][c] = static_cast<float>(c);
            targetPosition[v][c] = static_cast<float>(c);
            loopFilters[v][c].setCutoff(5000.0f, sampleRate);
        }
    }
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

void StereoDelay::reset()
{
    sampleRate = static_cast<float>(getSampleRate());
    const double positions = std::floor(20.0 * static_cast<double>(sampleRate));
    // Even, so each channel keeps its parity around the ring.
    length = positions >= 4.0 && positions < 1.0e9 ? static_cast<int32_t>(positions) & ~1 : 4;

    const size_t needed = static_cast<size_t>(length) * numLanes;
    if (needed > capacity)
    {
        storage.reset(new float[needed]);
        capacity = needed;
    }

    for (int v = 0; v < numLanes; ++v)
    {
        framesWritten[v] = 0;
        for (int c = 0; c < 2; ++c)
        {
            writeIndex[v][c] = c;
            readPosition[v][c] = static_cast<float>(c);
            targetPosition[v][c] = static_cast<float>(c);
            loopFilters[v][c].y = 0.0f;
            loopFilters[v][c].setCutoff(filterCutoff.getValue(), sampleRate);
        }
    }
    timeSmootherL.y = 0.0;
    timeSmootherR.y = 0.0;
    timeSmootherL.setCutoff(5.0f, sampleRate);
    timeSmootherR.setCutoff(5.0f, sampleRate);
    lastBpm = static_cast<float>(getBpm());
}

void StereoDelay::updateDelayTime(int lane, int channel, float smoothedTime) noexcept
{
    const float L = static_cast<float>(length);
    int32_t w = writeIndex[lane][channel] + 2;
    if (w >= length)
        w -= length;
    writeIndex[lane][channel] = w;

    const Input& own = *inputs[channel == 0 ? timeLInput : timeRInput];
    const float t = clampFinite(own.getValue(0.0f, lane, 0) + smoothedTime + inputs[timeInput]->getValue(0.0f, lane, 0),
                                0.0f, 5.0f);
    const float D = t * sampleRate;
    float target = static_cast<float>(w) - 2.0f * D;
    if (target < 0.0f)
        target += L;
    else if (target >= L)
        target -= L;
    targetPosition[lane][channel] = target;

    float d = target - readPosition[lane][channel];
    if (d > L * 0.5f)
        d -= L;
    else if (d < -L * 0.5f)
        d += L;
    float r = readPosition[lane][channel] + clampFinite(d, -16.0f, 16.0f);
    if (r < 0.0f)
        r += L;
    else if (r >= L)
        r -= L;
    readPosition[lane][channel] = r;
}

float StereoDelay::readFrame(int lane, int channel, int frame) const noexcept
{
    const int32_t frames = length / 2;
    const int32_t written = framesWritten[lane];
    if (written < frames && (frame < 1 || frame > written))
        return 0.0f;
    return storage[static_cast<size_t>(lane) * static_cast<size_t>(length) + static_cast<size_t>(2 * frame + channel)];
}

StereoValue StereoDelay::processVoice(int lane, float inL, float inR, float sL, float sR) noexcept
{
    const int32_t frames = length / 2;
    const float in[2] = {inL, inR};
    const float smoothed[2] = {sL, sR};
    const float cutoff = filterCutoff.getValue();
    float* line = storage.get() + static_cast<size_t>(lane) * static_cast<size_t>(length);
    float out[2];

    for (int c = 0; c < 2; ++c)
    {
        updateDelayTime(lane, c, smoothed[c]);

        OnePole& filter = loopFilters[lane][c];
        if (filter.cutoff != cutoff)
            filter.setCutoff(cutoff, sampleRate);

        float r = readPosition[lane][c];
        if (r < 0.0f || r >= static_cast<float>(length))
            r = 0.0f;
        float p = (r - static_cast<float>(c)) * 0.5f;
        if (p < 0.0f)
            p += static_cast<float>(frames);
        int32_t k = static_cast<int32_t>(std::floor(p));
        const float f = p - static_cast<float>(k);
        if (k >= frames)
            k -= frames;
        const int32_t km1 = k == 0 ? frames - 1 : k - 1;
        const int32_t kp1 = k + 1 >= frames ? k + 1 - frames : k + 1;
        const int32_t kp2 = kp1 + 1 >= frames ? kp1 + 1 - frames : kp1 + 1;
        const float P0 = readFrame(lane, c, km1);
        const float P1 = readFrame(lane, c, k);
        const float P2 = readFrame(lane, c, kp1);
        const float P3 = readFrame(lane, c, kp2);
        const float y = P1 + f * (0.5f * (P2 - P0) + f * ((P0 - 2.5f * P1 + 2.0f * P2 - 0.5f * P3) +
                                                          f * (1.5f * (P1 - P2) + 0.5f * (P3 - P0))));

        const float yf = filter.process(y);

        const Input& ownFeedback = *inputs[c == 0 ? feedbackLInput : feedbackRInput];
        const float amount = c == 0 ? feedbackL.getValue() : feedbackR.getValue();
        const float g = clampFinite(
            ownFeedback.getValue(0.0f, lane, 0) + inputs[feedbackInput]->getValue(0.0f, lane, 0) + amount, 0.0f, 1.0f);
        const float written = g * yf + in[c];
        // A non-finite sample would stay in the ring for good: it is written as silence.
        line[writeIndex[lane][c]] = std::isfinite(written) ? written : 0.0f;

        out[c] = wetMix.getValue() * yf + dryMix.getValue() * in[c];
    }
    if (framesWritten[lane] < frames)
        ++framesWritten[lane];
    return {out[0], out[1]};
}

void StereoDelay::processSample(double)
{
    const float bpm = static_cast<float>(getBpm());
    if (bpm != lastBpm)
    {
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
    const bool bypassed = isBypassed();
    const Input& mainIn = *inputs[mainInput];
    StereoLanes out = {};

    if (isPoly())
    {
        for (int v = 0; v < numLanes; ++v)
        {
            const StereoValue in = mainIn.getStereoValue({}, v);
            const StereoValue y = bypassed ? in : processVoice(v, in.left, in.right, sL, sR);
            out[v][0] = y.left;
            out[v][1] = y.right;
        }
    }
    else
    {
        const float inL = mainIn.getSum(0.0f, 0);
        const float inR = mainIn.getSum(0.0f, 1);
        const StereoValue y = bypassed ? StereoValue{inL, inR} : processVoice(globalLane, inL, inR, sL, sR);
        out[globalLane][0] = y.left;
        out[globalLane][1] = y.right;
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
