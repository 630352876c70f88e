#include "SignalSource.h"
#include "modules/BiquadFilter.h"
#include "modules/EQ5.h"
#include "modules/QuietInput.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace
{
uint32_t bitsOf(float x)
{
    uint32_t b;
    std::memcpy(&b, &x, sizeof(b));
    return b;
}

// The silent-input shortcuts give the merging reads' exact bits, and take the slow path for any
// input that is not all +0 (a -0 included).
TEST(QuietInput, ReadsMatchTheMergingReadsBitForBit)
{
    const std::function<void(Input&)> fills[] = {
        [](Input&) {},
        [](Input& in) { in.lanes[3][1] = -0.0f; },
        [](Input& in) { in.lanes[globalLane][0] = 0.25f; },
        [](Input& in) { in.lanes[7][0] = -1.5f; },
        [](Input& in) { in.lanes[2][0] = std::numeric_limits<float>::quiet_NaN(); },
    };
    for (bool merging : {false, true})
        for (const auto& fill : fills)
            for (float base : {0.0f, 0.5f, -2.0f})
            {
                Input in("Mod", "M", merging, nullptr);
                fill(in);
                float fast[Input::floatsPerInput], slow[Input::floatsPerInput];
                modulatedLanes(in, base, fast);
                mergedLanes(in, base, slow);
                float fastLeft[numLanes], slowLeft[numLanes];
                modulatedLeftLanes(in, base, fastLeft);
                mergedLeftLanes(in, base, slowLeft);
                for (int v = 0; v < numLanes; ++v)
                {
                    EXPECT_EQ(bitsOf(fastLeft[v]), bitsOf(slowLeft[v])) << merging << " lane " << v;
                    for (int c = 0; c < 2; ++c)
                    {
                        EXPECT_EQ(bitsOf(fast[2 * v + c]), bitsOf(slow[2 * v + c])) << merging << " lane " << v;
                        EXPECT_EQ(bitsOf(modulatedValue(in, base, v, c)), bitsOf(in.getValue(base, v, c)))
                            << merging << " lane " << v;
                    }
                }
            }
}

// A low-pass at 500 Hz whose cutoff input can be driven; `twin` never sees modulation.
struct ModulatedLowPass
{
    std::function<std::shared_ptr<SynthComponent>(FilterRig&)> make;
    size_t cutoffInput;
    std::function<void(SynthComponent&, float)> setCutoff;
};

// Filters that skip their checks while unmodulated settings repeat must pick up the settings
// again when a modulation falls silent, and follow a setting changed while silent.
TEST(QuietInput, FiltersReturnToTheirSettingsWhenModulationFallsSilent)
{
    const ModulatedLowPass cases[] = {
        {[](FilterRig& rig) { return rig.place(std::make_shared<EQ5>()); }, EQ5::cutoffInput + 4,
         [](SynthComponent& m, float fc) { static_cast<EQ5&>(m).cutoffLP.setValue(fc); }},
        {[](FilterRig& rig) { return rig.place(std::make_shared<BiquadFilter>()); }, 1,
         [](SynthComponent& m, float fc) { static_cast<BiquadFilter&>(m).cutoff.setValue(fc); }},
    };
    for (const auto& c : cases)
    {
        FilterRig rig, twin;
        auto filter = c.make(rig);
        auto reference = c.make(twin);
        c.setCutoff(*filter, 500.0f);
        c.setCutoff(*reference, 500.0f);
        auto modulation = rig.modulate(*filter, c.cutoffInput, 4.0f); // +4 octaves: 8 kHz
        EXPECT_GT(rig.gainAt(4000.0), 0.5);

        modulation->constantInLane(globalLane, 0.0f);
        const double quiet = rig.gainAt(4000.0);
        EXPECT_LT(quiet, 0.1);
        EXPECT_NEAR(quiet, twin.gainAt(4000.0), 1e-4 * quiet);

        c.setCutoff(*filter, 8000.0f);
        c.setCutoff(*reference, 8000.0f);
        const double opened = rig.gainAt(4000.0);
        EXPECT_GT(opened, 0.5);
        EXPECT_NEAR(opened, twin.gainAt(4000.0), 1e-4 * opened);
    }
}
} // namespace
