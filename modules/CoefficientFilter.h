#pragma once

#include "engine/SynthComponent.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

// One second-order section in trapezoidal state-variable form: integration coefficients a1..a3
// and the output mix m0..m2 of input, band-pass and low-pass.
struct SectionCoefficients
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float m0 = 1.0f, m1 = 0.0f, m2 = 0.0f;
};

// What the per-lane coefficient filters share: mode, cutoff, Q, gain and order; up to four
// identical sections in series per lane and channel with their coefficients and states; and the
// flags with which listeners ask the audio thread for fresh coefficients or cleared states.
// `Filter` supplies `SectionCoefficients sectionFor(float fc, float Q, float gainDb)` and may
// supply `stateCleared()`; both are called statically, never per lane through a virtual.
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

    // Writes the coefficients for (fc, Q, gainDb) into every section of one lane and channel.
    void updateCoefficients(float fc, float Q, float gainDb, int v, int c) noexcept
    {
        const SectionCoefficients k = static_cast<Filter&>(*this).sectionFor(fc, Q, gainDb);
        const int i = 2 * v + c;
        for (int s = 0; s < maxSections; ++s)
        {
            a1[s][i] = k.a1;
            a2[s][i] = k.a2;
            a3[s][i] = k.a3;
            m0[s][i] = k.m0;
            m1[s][i] = k.m1;
            m2[s][i] = k.m2;
        }
    }

    // Zeroes every section state and takes the raw Parameter values as the last seen ones.
    void clearState() noexcept
    {
        clearSections();
        static_cast<Filter&>(*this).stateCleared();
    }

  protected:
    static constexpr int numValues = numLanes * 2;

    CoefficientFilter(const std::string& prefix, const char* type, const char* qInputName)
        : mode{prefix + std::to_string(id) + "mode", 0.0f, 7.0f, 0.0f},
          cutoff{prefix + std::to_string(id) + "cutoff", 1.0f, 20000.0f, 10000.0f},
          q{prefix + std::to_string(id) + "q", 0.1f, 20.0f, 1.0f},
          gain{prefix + std::to_string(id) + "gain", -20.0f, 19.0f, 0.0f},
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

    // Clears the states when a listener asked for it; called first in every sample.
    void takeClearRequest() noexcept
    {
        if (clearRequested.load(std::memory_order_relaxed) &&
            clearRequested.exchange(false, std::memory_order_acq_rel))
            clearState();
    }

    // Takes the modulated values of one lane and channel as the last seen ones and refreshes its
    // coefficients when they changed. A raised flag is taken by the first channel to see it and
    // refreshes both with its values.
    void commitLane(float fc, float Q, float gainDb, int v, int c) noexcept
    {
        const bool changed = fc != lastCutoff[v][c] || Q != lastQ[v][c] || gainDb != lastGain[v][c];
        lastCutoff[v][c] = fc;
        lastQ[v][c] = Q;
        lastGain[v][c] = gainDb;

        if (takeDirty(v))
        {
            updateCoefficients(fc, Q, gainDb, v, 0);
            updateCoefficients(fc, Q, gainDb, v, 1);
        }
        else if (changed)
        {
            updateCoefficients(fc, Q, gainDb, v, c);
        }
    }

    bool takeDirty(int v) noexcept
    {
        return dirty[v].load(std::memory_order_relaxed) != 0 && dirty[v].exchange(0, std::memory_order_acq_rel) != 0;
    }

    // Per section, lane-major (lane v, channel c at index 2v + c), so sections run across all lanes.
    alignas(64) float a1[maxSections][numValues]{};
    alignas(64) float a2[maxSections][numValues]{};
    alignas(64) float a3[maxSections][numValues]{};
    alignas(64) float m0[maxSections][numValues]{};
    alignas(64) float m1[maxSections][numValues]{};
    alignas(64) float m2[maxSections][numValues]{};
    alignas(64) float ic1[maxSections][numValues]{};
    alignas(64) float ic2[maxSections][numValues]{};
    float lastCutoff[numLanes][2]{};
    float lastQ[numLanes][2]{};
    float lastGain[numLanes][2]{};
    std::atomic<uint8_t> dirty[numLanes]{};
    std::atomic<bool> clearRequested{false};

  private:
    void raiseDirty() noexcept
    {
        for (auto& d : dirty)
            d.store(1, std::memory_order_release);
    }

    void clearSections() noexcept
    {
        std::fill(&ic1[0][0], &ic1[0][0] + maxSections * numValues, 0.0f);
        std::fill(&ic2[0][0], &ic2[0][0] + maxSections * numValues, 0.0f);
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
