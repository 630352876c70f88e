#pragma once

#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <functional>
#include <memory>
#include <vector>

// An impulse of `amount` on one lane and channel at sample `at`.
inline std::function<void(int64_t, StereoLanes&)> impulseAt(int64_t at, int lane, int channel, float amount = 1.0f)
{
    return [=](int64_t n, StereoLanes& out)
    {
        if (n == at)
            out[lane][channel] = amount;
    };
}

// A source feeding input 0 of an effect under test, and a probe on its output.
template <typename Effect> struct EffectRig
{
    ModuleHarness h;
    std::shared_ptr<LaneSource> source = h.add(std::make_shared<LaneSource>());
    std::shared_ptr<Effect> fx = h.add(std::make_shared<Effect>());
    std::shared_ptr<ModuleHarness::Probe> probe;

    EffectRig()
    {
        h.connect(*source, *fx, 0);
        probe = h.probe(*fx);
    }

    // Feeds `inputIndex` with a constant on the global lane.
    void drive(size_t inputIndex, float value)
    {
        auto s = h.add(std::make_shared<LaneSource>());
        h.connect(*s, *fx, inputIndex);
        s->generator = [value](int64_t, StereoLanes& out) { out[globalLane][0] = value; };
    }

    std::vector<float> leftOf(int lane) const
    {
        std::vector<float> out;
        for (size_t i = 0; i < probe->history.size(); ++i)
            out.push_back(probe->left(i, lane));
        return out;
    }
};
