#include "modules/StereoDelay.h"

#include "engine/ColourHex.h"
#include "modules/LaneSelects.h"
#include "modules/ParameterState.h"
#include "modules/RunLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
        quietFrames[v] = 0;
        for (int c = 0; c < 2; ++c)
        {
            readPosition[c][v] = static_cast<float>(c);
            filterState[2 * v + c] = 0.0f;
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
        // Zeroed here so every page is mapped before the audio thread writes to it: a first write
        // to a fresh page is a page fault, which the audio thread must never take.
        storage.reset(new float[needed]());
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

namespace
{
// What an input nothing reached reads on every frame, and what a tap on a frame not written since
// the reset reads on every lane.
constexpr float silence[maxRunLength > 2 * numLanes ? maxRunLength : 2 * numLanes] = {};

// Lanes that must sound in a run before one pass over whole rows beats computing them one by one.
constexpr int lanesWorthAPass = 4;

bool isPositiveZero(float x) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits == 0;
}

// 0 + the left channel of a merging input on one lane over a run, as mergedLeftLanes reads it.
void mergedLeftOnLane(const Input& in, int lane, const SampleRun& run, float* __restrict out) noexcept
{
    if (!in.isWritten())
    {
        for (int f = 0; f < run.count; ++f)
            out[f] = 0.0f;
        return;
    }
    for (int f = 0; f < run.count; ++f)
        out[f] = 0.0f + in.read(run.first + f, lane, 0);
}

// The loop filter's coefficients and the wet and dry shares of a pass over whole rows.
struct RowGains
{
    float a;
    float b;
    float wet;
    float dry;
};

// One sample of every lane and channel of lines that stand alike: taps[j] are the rows the four
// taps read. What it writes goes to `written`; `lastLoud` keeps, per lane and channel, the last
// sample that wrote anything but +0 ("in" is never -0, as 0 + anything is not, so neither is a
// written sample: != 0 tells it). Its own function so the restrict pointers let it vectorise.
MORVANE_LANE_SELECTS inline void computeRow(const float* const (&taps)[4], float fr, const float* __restrict source,
                                            const float* __restrict feedback, RowGains g, int f,
                                            float* __restrict state, float* __restrict out, float* __restrict written,
                                            int32_t* __restrict lastLoud) noexcept
{
    const float* __restrict P0s = taps[0];
    const float* __restrict P1s = taps[1];
    const float* __restrict P2s = taps[2];
    const float* __restrict P3s = taps[3];
    for (int i = 0; i < Input::floatsPerInput; ++i)
    {
        const float P0 = P0s[i];
        const float P1 = P1s[i];
        const float P2 = P2s[i];
        const float P3 = P3s[i];
        const float y = P1 + fr * (0.5f * (P2 - P0) + fr * ((P0 - 2.5f * P1 + 2.0f * P2 - 0.5f * P3) +
                                                            fr * (1.5f * (P1 - P2) + 0.5f * (P3 - P0))));
        const float yf = g.a * y + g.b * state[i];
        state[i] = yf;

        const float in = 0.0f + source[i];
        const float x = feedback[i] * yf + in;
        const float w = x - x == 0.0f ? x : 0.0f;
        written[i] = w;
        out[i] = g.wet * yf + g.dry * in;
        lastLoud[i] = w != 0.0f ? f : lastLoud[i];
    }
}

} // namespace

bool StereoDelay::laneIsSilent(int lane) const noexcept
{
    return quietFrames[lane] >= framesWritten[lane] && isPositiveZero(filterState[2 * lane]) &&
           isPositiveZero(filterState[2 * lane + 1]);
}

bool StereoDelay::isAtRest() const noexcept
{
    if (isBypassed())
        return true;
    for (int v = isPoly() ? 0 : globalLane; v < numLanes; ++v)
        if (!laneIsSilent(v))
            return false;
    return true;
}

StereoDelay::Cursor StereoDelay::cursorOf(int lane) const noexcept
{
    return {writeFrame[lane], framesWritten[lane], {readPosition[0][lane], readPosition[1][lane]}};
}

void StereoDelay::moveTo(int lane, const Cursor& cursor) noexcept
{
    writeFrame[lane] = cursor.write;
    framesWritten[lane] = cursor.written;
    readPosition[0][lane] = cursor.position[0];
    readPosition[1][lane] = cursor.position[1];
}

void StereoDelay::followTempo() noexcept
{
    const float bpm = static_cast<float>(getBpm());
    if (bpm == lastBpm)
        return;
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

MORVANE_LANE_SELECTS void StereoDelay::schedule(Cursor& cursor, const float (&smoothed)[2][maxRunLength],
                                                const float* const (&ownTime)[2], const float* time, int count,
                                                Step* steps) const noexcept
{
    const float L = static_cast<float>(length);
    const float halfL = L * 0.5f;
    const int32_t ringFrames = frames;
    const float fFrames = static_cast<float>(ringFrames);
    const float rate = sampleRate;
    float* const ring = storage.get();
    for (int f = 0; f < count; ++f)
    {
        const int32_t w = cursor.write + 1 >= ringFrames ? cursor.write + 1 - ringFrames : cursor.write + 1;
        cursor.write = w;
        const int32_t n = cursor.written;
        Step& step = steps[f];
        for (int c = 0; c < 2; ++c)
        {
            const float t = clampLane(ownTime[c][f] + smoothed[c][f] + time[f], 0.0f, 5.0f);
            const float D = t * rate;
            const float target = wrapOnce(static_cast<float>(2 * w + c) - 2.0f * D, L);

            // The read position glides the short way round towards its target, 16 positions a
            // sample at most.
            const float position = cursor.position[c];
            const float d = target - position;
            const float dDown = d - L;
            const float dUp = d + L;
            const float shortest = d > halfL ? dDown : (d < -halfL ? dUp : d);
            float r = wrapOnce(position + clampLane(shortest, -16.0f, 16.0f), L);
            cursor.position[c] = r;

            // A position rounded onto the ring's end reads from its start.
            r = (r < 0.0f) | (r >= L) ? 0.0f : r;
            float p = (r - static_cast<float>(c)) * 0.5f;
            const float pUp = p + fFrames;
            p = p < 0.0f ? pUp : p;
            // p >= 0, so truncation is the floor.
            int32_t k = static_cast<int32_t>(p);
            step.frac[c] = p - static_cast<float>(k);
            k = k >= ringFrames ? k - ringFrames : k;
            const int32_t kp1 = k + 1 >= ringFrames ? k + 1 - ringFrames : k + 1;
            const int32_t tap[4] = {k == 0 ? ringFrames - 1 : k - 1, k, kp1,
                                    kp1 + 1 >= ringFrames ? kp1 + 1 - ringFrames : kp1 + 1};
            for (int j = 0; j < 4; ++j)
            {
                const bool valid = n >= ringFrames || (tap[j] >= 1 && tap[j] <= n);
                step.taps[c][j] = (valid ? ring + slot(tap[j], 0) : silence) + c;
            }
        }
        step.write = ring + slot(w, 0);
        cursor.written = n < ringFrames ? n + 1 : ringFrames;
    }
}

MORVANE_LANE_SELECTS void StereoDelay::takeSignals(int lane, const SampleRun& run, LaneSignals& signals) const noexcept
{
    const int count = run.count;
    const Input& mainIn = *inputs[mainInput];
    if (!mainIn.isWritten())
    {
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < count; ++f)
                signals.in[c][f] = 0.0f;
    }
    else if (isPoly())
    {
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < count; ++f)
                signals.in[c][f] = 0.0f + mainIn.frame(run.first + f)[2 * lane + c];
    }
    else
    {
        // The global lane delays every voice.
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < count; ++f)
                signals.in[c][f] = 0.0f + Input::sumOfLanes(mainIn.frame(run.first + f), c);
    }

    float shared[maxRunLength];
    float own[maxRunLength];
    mergedLeftOnLane(*inputs[feedbackInput], lane, run, shared);
    for (int c = 0; c < 2; ++c)
    {
        mergedLeftOnLane(*inputs[c == 0 ? feedbackLInput : feedbackRInput], lane, run, own);
        const float amount = (c == 0 ? feedbackL : feedbackR).getValue();
        for (int f = 0; f < count; ++f)
            signals.feedback[c][f] = clampLane(own[f] + shared[f] + amount, 0.0f, 1.0f);
    }

    // "Mix" moves the balance towards the wet signal: added to the wet share, taken from the dry
    // one, each kept within its range.
    float mix[maxRunLength];
    mergedLeftOnLane(*inputs[mixInput], lane, run, mix);
    const float wet = wetMix.getValue();
    const float dry = dryMix.getValue();
    for (int f = 0; f < count; ++f)
    {
        signals.wet[f] = clampLane(wet + mix[f], 0.0f, 1.0f);
        signals.dry[f] = clampLane(dry - mix[f], 0.0f, 1.0f);
    }
}

MORVANE_LANE_SELECTS void StereoDelay::runLane(int lane, const Step* steps, const LaneSignals& signals, int count,
                                               RunOutput& out) noexcept
{
    const float a = loopFilter.a;
    const float b = loopFilter.b;
    const size_t at = 2 * static_cast<size_t>(lane);
    float state[2] = {filterState[at], filterState[at + 1]};
    int32_t quiet = quietFrames[lane];
    for (int f = 0; f < count; ++f)
    {
        const Step& step = steps[f];
        float written[2];
        float* o = out.frame(f) + at;
        for (int c = 0; c < 2; ++c)
        {
            const float P0 = step.taps[c][0][at];
            const float P1 = step.taps[c][1][at];
            const float P2 = step.taps[c][2][at];
            const float P3 = step.taps[c][3][at];
            const float fr = step.frac[c];
            const float y = P1 + fr * (0.5f * (P2 - P0) + fr * ((P0 - 2.5f * P1 + 2.0f * P2 - 0.5f * P3) +
                                                                fr * (1.5f * (P1 - P2) + 0.5f * (P3 - P0))));
            const float yf = a * y + b * state[c];
            state[c] = yf;

            const float in = signals.in[c][f];
            const float x = signals.feedback[c][f] * yf + in;
            // A non-finite sample would stay in the ring for good: it is written as silence.
            // (x - x is 0 exactly when x is finite.)
            written[c] = x - x == 0.0f ? x : 0.0f;
            o[c] = signals.wet[f] * yf + signals.dry[f] * in;
        }
        step.write[at] = written[0];
        step.write[at + 1] = written[1];
        quiet = isPositiveZero(written[0]) && isPositiveZero(written[1]) ? quiet + 1 : 0;
    }
    filterState[at] = state[0];
    filterState[at + 1] = state[1];
    quietFrames[lane] = quiet < frames ? quiet : frames;
}

bool StereoDelay::channelsAgree(const Step* steps, int count) noexcept
{
    for (int f = 0; f < count; ++f)
    {
        uint32_t fraction[2];
        std::memcpy(fraction, steps[f].frac, sizeof(fraction));
        if (fraction[0] != fraction[1])
            return false;
        for (int j = 0; j < 4; ++j)
            if (steps[f].taps[1][j] != steps[f].taps[0][j] + 1)
                return false;
    }
    return true;
}

MORVANE_LANE_SELECTS void StereoDelay::runInStep(const Step* steps, const SampleRun& run, RunOutput& out) noexcept
{
    constexpr int width = Input::floatsPerInput;
    const float a = loopFilter.a;
    const float b = loopFilter.b;
    // What takeSignals gives when only "Main" is fed.
    float feedback[width];
    for (int i = 0; i < width; ++i)
        feedback[i] = clampLane(0.0f + 0.0f + (i % 2 == 0 ? feedbackL : feedbackR).getValue(), 0.0f, 1.0f);
    const float wet = clampLane(wetMix.getValue() + 0.0f, 0.0f, 1.0f);
    const float dry = clampLane(dryMix.getValue() - 0.0f, 0.0f, 1.0f);
    const Input& mainIn = *inputs[mainInput];
    const bool fed = mainIn.isWritten();

    int32_t lastLoud[width];
    for (int i = 0; i < width; ++i)
        lastLoud[i] = -1;
    for (int f = 0; f < run.count; ++f)
    {
        const Step& step = steps[f];
        const float* source = fed ? mainIn.frame(run.first + f) : silence;
        // The reads may lie in the row this sample writes: every read comes first.
        float written[width];
        computeRow(step.taps[0], step.frac[0], source, feedback, {a, b, wet, dry}, f, filterState, out.frame(f),
                   written, lastLoud);
        std::memcpy(step.write, written, sizeof(written));
    }
    for (int v = 0; v < numLanes; ++v)
    {
        const int32_t last = std::max(lastLoud[2 * v], lastLoud[2 * v + 1]);
        const int32_t quiet = last < 0 ? quietFrames[v] + run.count : run.count - 1 - last;
        quietFrames[v] = quiet < frames ? quiet : frames;
    }
}

void StereoDelay::processRun(const SampleRun& run) noexcept
{
    beginRun(run);
    computeRun(run);
}

void StereoDelay::computeRun(const SampleRun& run) noexcept
{
    const int count = run.count;
    followTempo();
    // The times glide every sample, bypassed or not.
    float smoothed[2][maxRunLength];
    const float targetL = timeL.getValue();
    const float targetR = timeR.getValue();
    for (int f = 0; f < count; ++f)
    {
        smoothed[0][f] = timeSmootherL.process(targetL);
        smoothed[1][f] = timeSmootherR.process(targetR);
    }

    const Input& mainIn = *inputs[mainInput];
    RunOutput out;
    if (isBypassed())
    {
        passThrough(mainIn, isPoly(), run, out);
        sendRun(out, run);
        return;
    }

    if (loopFilter.cutoff != filterCutoff.getValue())
        loopFilter.setCutoff(filterCutoff.getValue(), sampleRate);

    // In Poly every lane runs its line; otherwise the global lane runs one for the sum.
    const bool poly = isPoly();
    const uint32_t mainReach = poly ? mainIn.lanesReached() : (mainIn.isWritten() ? 1u << globalLane : 0u);
    // Lanes a time input reaches (the global lane reads the sum of them all) take their own steps;
    // the others, as long as their lines stand alike (the usual case: all since the same reset),
    // share one schedule.
    const uint32_t timeReach =
        inputs[timeInput]->lanesReached() | inputs[timeLInput]->lanesReached() | inputs[timeRInput]->lanesReached();
    const float* const noTime[2] = {silence, silence};
    Step shared[maxRunLength];
    Step own[maxRunLength];
    Cursor sharedFrom{};
    Cursor sharedTo{};
    bool haveShared = false;
    LaneSignals signals;

    uint32_t silentLanes = 0;
    for (int v = poly ? 0 : globalLane; v < numLanes; ++v)
        if ((mainReach & (1u << v)) == 0 && laneIsSilent(v))
            silentLanes |= 1u << v;
    const bool onlyMainFed = !inputs[feedbackInput]->isWritten() && !inputs[feedbackLInput]->isWritten() &&
                             !inputs[feedbackRInput]->isWritten() && !inputs[mixInput]->isWritten();
    if (poly && timeReach == 0 && onlyMainFed && numLanes - __builtin_popcount(silentLanes) >= lanesWorthAPass)
    {
        const Cursor first = cursorOf(0);
        bool alike = true;
        for (int v = 1; v < numLanes; ++v)
        {
            const Cursor cursor = cursorOf(v);
            alike = alike && std::memcmp(&cursor, &first, sizeof(Cursor)) == 0;
        }
        if (alike)
        {
            sharedFrom = first;
            sharedTo = first;
            schedule(sharedTo, smoothed, noTime, silence, count, shared);
            haveShared = true;
            if (channelsAgree(shared, count))
            {
                runInStep(shared, run, out);
                for (int v = 0; v < numLanes; ++v)
                    moveTo(v, sharedTo);
                out.lanes = Input::allLanes & ~silentLanes;
                sendRun(out, run);
                return;
            }
        }
    }

    for (int v = poly ? 0 : globalLane; v < numLanes; ++v)
    {
        const bool silent = (silentLanes & (1u << v)) != 0;
        const int32_t writtenBefore = framesWritten[v];
        Cursor cursor = cursorOf(v);
        const Step* steps = own;
        if ((timeReach & (1u << v)) != 0)
        {
            float ownTime[2][maxRunLength];
            float time[maxRunLength];
            mergedLeftOnLane(*inputs[timeLInput], v, run, ownTime[0]);
            mergedLeftOnLane(*inputs[timeRInput], v, run, ownTime[1]);
            mergedLeftOnLane(*inputs[timeInput], v, run, time);
            const float* const times[2] = {ownTime[0], ownTime[1]};
            schedule(cursor, smoothed, times, time, count, own);
        }
        else
        {
            if (!haveShared)
            {
                sharedFrom = cursor;
                sharedTo = cursor;
                schedule(sharedTo, smoothed, noTime, silence, count, shared);
                haveShared = true;
            }
            if (std::memcmp(&cursor, &sharedFrom, sizeof(Cursor)) == 0)
            {
                cursor = sharedTo;
                steps = shared;
            }
            else
                schedule(cursor, smoothed, noTime, silence, count, own);
        }
        moveTo(v, cursor);

        if (silent)
        {
            // A silent line reads zeros and writes +0; only frames not yet written since the
            // reset need the zeros stored.
            if (writtenBefore < frames)
                for (int f = 0; f < count; ++f)
                    steps[f].write[2 * v] = steps[f].write[2 * v + 1] = 0.0f;
            quietFrames[v] = quietFrames[v] + count < frames ? quietFrames[v] + count : frames;
            continue;
        }
        takeSignals(v, run, signals);
        runLane(v, steps, signals, count, out);
        out.lanes |= 1u << v;
    }
    sendRun(out, run);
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
