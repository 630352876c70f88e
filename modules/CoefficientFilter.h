#pragma once

#include "engine/SynthComponent.h"
#include "modules/LaneVectors.h"
#include "modules/RunLanes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

// One second-order section in trapezoidal state-variable form: integration coefficients a1..a3
// and the output mix m0..m2 of input, band-pass and low-pass.
struct SectionCoefficients
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 1.0f, m1 = 0.0f, m2 = 0.0f;
};

// A merging input's values on every lane and channel in one frame, as Input::getValue gives them
// (base + voice lane + global lane; on the global lane, base + the sum of all lanes). A null
// frame is an input nothing reached: base + 0 everywhere.
inline void mergedFrame(const float* __restrict x, float base, float* __restrict out) noexcept
{
    if (x == nullptr)
    {
        for (int i = 0; i < 2 * numLanes; ++i)
            out[i] = base + 0.0f;
        return;
    }
    const float globalLeft = x[2 * globalLane];
    const float globalRight = x[2 * globalLane + 1];
    for (int i = 0; i < 2 * globalLane; i += 2)
    {
        out[i] = base + (x[i] + globalLeft);
        out[i + 1] = base + (x[i + 1] + globalRight);
    }
    out[2 * globalLane] = base + Input::sumOfLanes(x, 0);
    out[2 * globalLane + 1] = base + Input::sumOfLanes(x, 1);
}

// The global lane of a merging input, as getValue(base, globalLane, channel) gives it.
inline float mergedGlobal(const float* x, float base, int channel) noexcept
{
    return base + (x == nullptr ? 0.0f : Input::sumOfLanes(x, channel));
}

// What the per-lane coefficient filters share: mode, cutoff, Q, gain and order; up to four
// identical sections in series per lane and channel with their coefficients and states; and the
// flags with which listeners ask the audio thread for fresh coefficients or cleared states.
// `Filter` supplies `SectionCoefficients sectionFor(float fc, float Q, float gainDb)`, the
// settings it refreshes from with nothing modulating them (`settledSettings()`), the refresh of
// a run (`refreshRun`) and one frame of its sections (`runSections`), and may supply
// `stateCleared()`; all are called statically, never per lane through a virtual.
template <class Filter> class CoefficientFilter : public SynthComponent
{
  public:
    static constexpr int maxSections = 4;

    Parameter mode;
    Parameter cutoff;
    Parameter q;
    Parameter gain;
    Parameter order;

    void reset() override
    {
        clearState();
        for (int v = 0; v < numLanes; ++v)
            for (int c = 0; c < 2; ++c)
                updateCoefficients(cutoff, q, gain, v, c);
    }

    juce::ValueTree toValueTree() override
    {
        auto tree = SynthComponent::toValueTree();
        tree.setProperty("type", typeName, nullptr);
        tree.setProperty("mode", static_cast<double>(mode.getValue()), nullptr);
        tree.setProperty("cutoff", static_cast<double>(cutoff.getValue()), nullptr);
        tree.setProperty("Q", static_cast<double>(q.getValue()), nullptr);
        tree.setProperty("gain", static_cast<double>(gain.getValue()), nullptr);
        tree.setProperty("order", static_cast<double>(order.getValue()), nullptr);
        return tree;
    }

    void fromValueTree(const juce::ValueTree& tree) override
    {
        SynthComponent::fromValueTree(tree);
        for (auto [key, parameter] : {std::pair<const char*, Parameter*>{"mode", &mode},
                                      {"cutoff", &cutoff},
                                      {"Q", &q},
                                      {"gain", &gain},
                                      {"order", &order}})
            parameter->setValue(
                static_cast<float>(static_cast<double>(tree.getProperty(key, parameter->defaultValue))));
    }

    void handleEvents(double) override {}

    void processRun(const SampleRun& run) noexcept override
    {
        beginRun(run);
        takeClearRequest();
        const Input& main = *inputs[0];
        const bool poly = isPoly();
        RunOutput out;
        if (isBypassed())
            passThrough(main, poly, run, out);
        else
            filterRun(main, run, poly, out);
        sendRun(out, run);
    }

    // At rest when a silent run would output nothing and change nothing: no clear or refresh
    // asked for, every lane's settings those a refresh would find, every state exactly zero.
    bool isAtRest() const noexcept override
    {
        if (clearRequested.load(std::memory_order_relaxed))
            return false;
        if (isBypassed())
            return true;
        const uint32_t lanes = isPoly() ? Input::allLanes : 1u << globalLane;
        if (!lanesAtRest(lanes, static_cast<int>(order.getValue())))
            return false;
        const SectionSettings settled = static_cast<const Filter&>(*this).settledSettings();
        for (uint32_t rest = lanes; rest != 0; rest &= rest - 1)
        {
            const int v = __builtin_ctz(rest);
            if (dirty[v].load(std::memory_order_relaxed) != 0)
                return false;
            for (int c = 0; c < 2; ++c)
                if (lastCutoff[v][c] != settled.cutoff || lastQ[v][c] != settled.q || lastGain[v][c] != settled.gain)
                    return false;
        }
        return true;
    }

    // Writes the coefficients for (fc, Q, gainDb) into one lane and channel (every section).
    void updateCoefficients(float fc, float Q, float gainDb, int v, int c) noexcept
    {
        const SectionCoefficients k = static_cast<Filter&>(*this).sectionFor(fc, Q, gainDb);
        const int i = 2 * v + c;
        coefficients[A1][i] = k.a1;
        coefficients[A2][i] = k.a2;
        coefficients[A3][i] = k.a3;
        coefficients[M0][i] = k.m0;
        coefficients[M1][i] = k.m1;
        coefficients[M2][i] = k.m2;
    }

    // Zeroes every section state and takes the raw Parameter values as the last seen ones.
    void clearState() noexcept
    {
        clearSections();
        static_cast<Filter&>(*this).stateCleared();
    }

  protected:
    static constexpr int numValues = numLanes * 2;
    // Lane-channel values padded to an input frame's width, so groups of four line up with frames.
    static constexpr int width = Input::frameStride;
    static constexpr int numGroups = (numValues + 3) / 4;
    static constexpr int globalGroup = numGroups - 1;
    enum Coefficient
    {
        A1,
        A2,
        A3,
        M0,
        M1,
        M2,
        numCoefficients
    };

    struct SectionSettings
    {
        float cutoff, q, gain;
    };

    CoefficientFilter(const std::string& prefix, const char* type, const char* qInputName)
        : mode{prefix + std::to_string(id) + "mode", 0.0f, 7.0f, 0.0f}, cutoff{prefix + std::to_string(id) + "cutoff",
                                                                               1.0f, 20000.0f, 10000.0f},
          q{prefix + std::to_string(id) + "q", 0.1f, 20.0f, 1.0f}, gain{prefix + std::to_string(id) + "gain", -20.0f,
                                                                        19.0f, 0.0f},
          order{prefix + std::to_string(id) + "order", 1.0f, 4.0f, 1.0f}, typeName(type)
    {
        for (auto& d : dirty)
            d.store(0, std::memory_order_relaxed);

        // Mode and order changes clear the states; the listener asks, the audio thread clears.
        mode.setListener(
            [this](float)
            {
                clearRequested.store(true, std::memory_order_release);
                raiseDirty();
            });
        order.setListener(
            [this](float)
            {
                clearRequested.store(true, std::memory_order_release);
                raiseDirty();
            });
        cutoff.setListener([this](float) { raiseDirty(); });
        q.setListener([this](float) { raiseDirty(); });
        gain.setListener([this](float) { raiseDirty(); });
        // setListener has just called each listener once: nothing is waiting to be cleared.
        clearSections();
        clearRequested.store(false, std::memory_order_relaxed);

        inputs.push_back(makeInput("Main", "Main", false, this));
        inputs.push_back(makeInput("Cutoff", "Cut", true, this));
        inputs.push_back(makeInput(qInputName, "Q", true, this));
        inputs.push_back(makeInput("Gain", "Gain", true, this));
        polyphonyMode.store(Poly);
    }

    // Nothing beyond the sections to clear by default.
    void stateCleared() noexcept {}

    // Clears the states when a listener asked for it; called first in every run.
    void takeClearRequest() noexcept
    {
        if (clearRequested.load(std::memory_order_relaxed) && clearRequested.exchange(false, std::memory_order_acq_rel))
            clearState();
    }

    // Takes the modulated values of one lane and channel as the last seen ones and refreshes its
    // coefficients when they changed. A raised flag is taken by the first channel to see it and
    // refreshes both with its values.
    void commitLane(float fc, float Q, float gainDb, int v, int c, uint32_t& open) noexcept
    {
        const bool changed = fc != lastCutoff[v][c] || Q != lastQ[v][c] || gainDb != lastGain[v][c];
        lastCutoff[v][c] = fc;
        lastQ[v][c] = Q;
        lastGain[v][c] = gainDb;

        if (takeDirty(v, open))
        {
            updateCoefficients(fc, Q, gainDb, v, 0);
            updateCoefficients(fc, Q, gainDb, v, 1);
        }
        else if (changed)
        {
            updateCoefficients(fc, Q, gainDb, v, c);
        }
    }

    // A lane's raised flag is taken the first time the lane is refreshed in a run (`open` holds
    // the lanes not refreshed yet): a flag raised later in the run is taken in the next one, when
    // the Parameters are read again.
    bool takeDirty(int v, uint32_t& open) noexcept
    {
        const uint32_t bit = 1u << v;
        if ((open & bit) == 0)
            return false;
        open &= ~bit;
        return dirty[v].load(std::memory_order_relaxed) != 0 && dirty[v].exchange(0, std::memory_order_acq_rel) != 0;
    }

    // Refreshes the coefficients for a run through `refresh(frame, modulation)` (the frames of the
    // Cutoff, Q and Gain inputs, null where nothing was routed): once, as frame -1, when nothing
    // modulates them and the filter calls the run `steady`; else frame by frame, keeping each
    // frame's coefficients of `groups` for the sections. Returns whether it went frame by frame.
    template <class Refresh>
    bool refreshFrames(const SampleRun& run, bool steady, uint32_t groups, Refresh&& refresh) noexcept
    {
        const Input* modulation[3] = {inputs[1].get(), inputs[2].get(), inputs[3].get()};
        bool modulated = false;
        for (const Input* in : modulation)
            modulated = modulated || in->isWritten();
        const float* frames[3] = {nullptr, nullptr, nullptr};
        if (!modulated && steady)
        {
            refresh(-1, frames);
            return false;
        }
        for (int f = 0; f < run.count; ++f)
        {
            for (int k = 0; k < 3; ++k)
                frames[k] = modulation[k]->isWritten() ? modulation[k]->frame(run.first + f) : nullptr;
            refresh(f, frames);
            keepFrameCoefficients(f, groups);
        }
        return true;
    }

    // After the refresh of frame `f` of a modulated run: keeps that frame's coefficients of the
    // groups in `groups` for the sections.
    void keepFrameCoefficients(int f, uint32_t groups) noexcept
    {
        for (uint32_t rest = groups; rest != 0; rest &= rest - 1)
        {
            const int i = 4 * __builtin_ctz(rest);
            for (int k = 0; k < numCoefficients; ++k)
                storeLanes(&runCoefficients[f][k][i], loadLanes(&coefficients[k][i]));
        }
    }

    // One coefficient set per lane and channel (every section of a lane and channel has the same).
    alignas(64) float coefficients[numCoefficients][width]{};
    // Per section, lane-major (lane v, channel c at index 2v + c), so sections run across lanes.
    alignas(64) float ic1[maxSections][width]{};
    alignas(64) float ic2[maxSections][width]{};
    // The coefficients of each frame of a run whose settings are modulated.
    alignas(64) float runCoefficients[maxRunLength][numCoefficients][width]{};
    float lastCutoff[numLanes][2]{};
    float lastQ[numLanes][2]{};
    float lastGain[numLanes][2]{};
    std::atomic<uint8_t> dirty[numLanes]{};
    std::atomic<bool> clearRequested{false};

  private:
    // The two lanes of a group of four values (the last group holds the global lane alone).
    static constexpr uint32_t groupLanes(int g) noexcept { return (3u << (2 * g)) & Input::allLanes; }

    // Whether every state of the first `stages` sections of these lanes is exactly +0.
    bool lanesAtRest(uint32_t lanes, int stages) const noexcept
    {
        uint32_t bits = 0;
        for (uint32_t rest = lanes; rest != 0; rest &= rest - 1)
        {
            const int i = 2 * __builtin_ctz(rest);
            for (int s = 0; s < stages; ++s)
            {
                uint32_t words[4];
                std::memcpy(words, &ic1[s][i], 2 * sizeof(float));
                std::memcpy(words + 2, &ic2[s][i], 2 * sizeof(float));
                bits |= words[0] | words[1] | words[2] | words[3];
            }
        }
        return bits == 0;
    }

    void filterRun(const Input& main, const SampleRun& run, bool poly, RunOutput& out) noexcept
    {
        const int stages = static_cast<int>(order.getValue());
        // The groups to compute: those the input reaches and those still ringing. A lane nothing
        // reaches whose states are all +0 gives +0 and keeps them so: it is left out.
        uint32_t groups = 0;
        if (poly)
        {
            const uint32_t reached = main.lanesReached();
            for (int g = 0; g < numGroups; ++g)
                if ((reached & groupLanes(g)) != 0 || !lanesAtRest(groupLanes(g), stages))
                    groups |= 1u << g;
        }
        else if (main.isWritten() || !lanesAtRest(1u << globalLane, stages))
        {
            groups = 1u << globalGroup;
        }

        // Coefficients are refreshed for every lane whether computed or not, as processing leaves them.
        const bool perFrame = static_cast<Filter&>(*this).refreshRun(run, poly, groups);
        if (groups == 0)
            return;

        if (poly)
        {
            const float* in = main.frame(run.first);
            for (uint32_t rest = groups; rest != 0; rest &= rest - 1)
            {
                const int g = __builtin_ctz(rest);
                runGroup(stages, perFrame, g, in + 4 * g, out.data + 4 * g, width, run.count);
                out.lanes |= groupLanes(g);
            }
            return;
        }

        // Outside Poly the global lane filters the sum of all lanes.
        alignas(16) float x[maxRunLength * 4];
        for (int f = 0; f < run.count; ++f)
        {
            const float* frame = main.frame(run.first + f);
            x[4 * f] = 0.0f + Input::sumOfLanes(frame, 0);
            x[4 * f + 1] = 0.0f + Input::sumOfLanes(frame, 1);
            x[4 * f + 2] = 0.0f;
            x[4 * f + 3] = 0.0f;
        }
        runGroup(stages, perFrame, globalGroup, x, x, 4, run.count);
        for (int f = 0; f < run.count; ++f)
        {
            out.frame(f)[2 * globalLane] = x[4 * f];
            out.frame(f)[2 * globalLane + 1] = x[4 * f + 1];
        }
        out.lanes = 1u << globalLane;
    }

    void runGroup(int stages, bool perFrame, int g, const float* in, float* out, int stride, int count) noexcept
    {
        switch (stages * 2 + (perFrame ? 1 : 0))
        {
        case 2:
            return runSectionsOver<1, false>(g, in, out, stride, count);
        case 3:
            return runSectionsOver<1, true>(g, in, out, stride, count);
        case 4:
            return runSectionsOver<2, false>(g, in, out, stride, count);
        case 5:
            return runSectionsOver<2, true>(g, in, out, stride, count);
        case 6:
            return runSectionsOver<3, false>(g, in, out, stride, count);
        case 7:
            return runSectionsOver<3, true>(g, in, out, stride, count);
        case 8:
            return runSectionsOver<4, false>(g, in, out, stride, count);
        case 9:
            return runSectionsOver<4, true>(g, in, out, stride, count);
        default:
            return;
        }
    }

    // One group of four values over the run, frame by frame, its states held in registers.
    template <int Stages, bool PerFrame>
    void runSectionsOver(int g, const float* in, float* out, int stride, int count) noexcept
    {
        const int i = 4 * g;
        Lanes4 s1[static_cast<size_t>(Stages)], s2[static_cast<size_t>(Stages)];
        for (int s = 0; s < Stages; ++s)
        {
            s1[s] = loadLanes(&ic1[s][i]);
            s2[s] = loadLanes(&ic2[s][i]);
        }
        Lanes4 k[numCoefficients];
        for (int c = 0; c < numCoefficients; ++c)
            k[c] = loadLanes(&coefficients[c][i]);
        for (int f = 0; f < count; ++f)
        {
            if (PerFrame)
                for (int c = 0; c < numCoefficients; ++c)
                    k[c] = loadLanes(&runCoefficients[f][c][i]);
            storeLanes(out + f * stride, Filter::template runSections<Stages>(loadLanes(in + f * stride), s1, s2, k));
        }
        for (int s = 0; s < Stages; ++s)
        {
            storeLanes(&ic1[s][i], s1[s]);
            storeLanes(&ic2[s][i], s2[s]);
        }
    }

    void raiseDirty() noexcept
    {
        for (auto& d : dirty)
            d.store(1, std::memory_order_release);
    }

    void clearSections() noexcept
    {
        std::fill(&ic1[0][0], &ic1[0][0] + maxSections * width, 0.0f);
        std::fill(&ic2[0][0], &ic2[0][0] + maxSections * width, 0.0f);
        const float fc = cutoff, qv = q, g = gain;
        for (int v = 0; v < numLanes; ++v)
            for (int c = 0; c < 2; ++c)
            {
                lastCutoff[v][c] = fc;
                lastQ[v][c] = qv;
                lastGain[v][c] = g;
            }
    }

    const char* typeName;
};
