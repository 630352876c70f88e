#include "SignalSource.h"
#include "modules/BiquadFilter.h"
#include "modules/EQ5.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
// A low-pass at 500 Hz whose cutoff input can be driven; `twin` never sees modulation.
struct ModulatedLowPass
{
    std::function<std::shared_ptr<SynthComponent>(FilterRig&)> make;
    size_t cutoffInput;
    std::function<void(SynthComponent&, float)> setCutoff;
};

// Filters that skip their checks while unmodulated settings repeat must pick up the settings
// again when a modulation falls silent, and follow a setting changed while silent.
TEST(QuietModulation, FiltersReturnToTheirSettingsWhenModulationFallsSilent)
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
