/*
 * Sweeps every Oscillator and Envelope variant over three sample rates, three polyphony modes and
 * four input drives, and requires every lane value the probe records to be finite and within 1e7.
 * variants() lists five oscillator waveforms and six envelope settings. Each is a type name for
 * createSynthComponent plus a configure callback applied once the module is in the harness. Each
 * of the module's inputs gets its own LaneSource, and a fixed script of notes, sustain pedal and
 * pitch bend plays over three 700-sample renders.
 */
#include "engine/ModuleFactory.h"
#include "modules/Envelope.h"
#include "modules/ModuleRandom.h"
#include "modules/Oscillator.h"
#include "support/LaneSource.h"
#include "support/ModuleHarness.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// type names the module for the factory; label appears only in failure messages.
struct Variant
{
    const char* type;
    std::string label;
    std::function<void(SynthComponent&)> configure;
};

std::vector<Variant> variants()
{
    std::vector<Variant> list;
    for (int wave = 0; wave <= 4; ++wave)
    {
        // One variant per wave index 0 to 4. The fixed value 20000 is set on all of them, but
        // fixed frequency is switched on only for wave 1.
        list.push_back({"Oscillator", "wave " + std::to_string(wave),
                        [wave](SynthComponent& m)
                        {
                            auto& osc = dynamic_cast<Oscillator&>(m);
                            osc.level.setValue(1.0f);
                            osc.waveType.setValue(static_cast<float>(wave));
                            osc.stereoMode.setValue(1.0f);
                            osc.portamentoTime.setValue(0.01f);
                            osc.retrigger.setValue(1.0f);
                            osc.fixedFrequency.setValue(wave == 1 ? 1.0f : 0.0f);
                            osc.fixedFrequencyValue.setValue(20000.0f);
                        }});
    }
    // True mono off and on, crossed with negative, zero and positive curve amounts on all three
    // stages. The 1 to 2 ms stage times let every stage pass within each 700-sample render.
    for (float trueMono : {0.0f, 1.0f})
    {
        for (float curve : {-6.0f, 0.0f, 6.0f})
        {
            list.push_back({"Envelope", "true mono " + std::to_string(trueMono) + " curve " + std::to_string(curve),
                            [trueMono, curve](SynthComponent& m)
                            {
                                auto& env = dynamic_cast<Envelope&>(m);
                                env.trueMono.setValue(trueMono);
                                env.attackCurveAmount.setValue(curve);
                                env.decayCurveAmount.setValue(curve);
                                env.releaseCurveAmount.setValue(curve);
                                env.attack.setValue(0.001f);
                                env.decay.setValue(0.001f);
                                env.release.setValue(0.002f);
                            }});
        }
    }
    return list;
}
} // namespace

// Every input driven at 0, ±1e5 and noise, at three rates and in every polyphony mode, with notes,
// pedals and pitch bend moving: every lane must stay finite and bounded.
TEST(NoteModuleRobustness, AllInputsAtExtremesGiveFiniteBoundedLanes)
{
    // high and low put ±1e5 on every lane and channel. noise draws from a ModuleRandom per input,
    // seeded with the input index plus one, so every run repeats the same values.
    enum Drive
    {
        zero,
        high,
        low,
        noise
    };
    for (const auto& variant : variants())
    {
        for (double rate : {44100.0, 48000.0, 96000.0})
        {
            for (const auto mode : {Poly, Legato, Mono})
            {
                for (const auto drive : {zero, high, low, noise})
                {
                    // A fresh harness and module for each combination, so no state carries from
                    // one run into the next.
                    ModuleHarness h(rate);
                    auto module = createSynthComponent(&h.synth, variant.type);
                    ASSERT_NE(module, nullptr) << variant.type;
                    h.add(module);
                    variant.configure(*module);
                    module->polyphonyMode = mode;

                    for (size_t i = 0; i < module->inputs.size(); ++i)
                    {
                        auto source = h.add(std::make_shared<LaneSource>());
                        auto random = std::make_shared<ModuleRandom>(static_cast<uint32_t>(i + 1));
                        // The generator ignores the sample index and fills every lane and channel
                        // of the block.
                        source->generator = [drive, random](int64_t, StereoLanes& out)
                        {
                            for (auto& lane : out)
                                for (float& x : lane)
                                    x = drive == zero   ? 0.0f
                                        : drive == high ? 1.0e5f
                                        : drive == low  ? -1.0e5f
                                                        : random->nextBipolar();
                        };
                        h.connect(*source, *module, i);
                    }
                    auto probe = h.probe(*module);

                    // Sustain down, two notes and a full upward bend; then a third note, 60
                    // released under the pedal, and the pedal up; finally the remaining notes
                    // released.
                    h.controller(64, 127);
                    h.noteOn(60);
                    h.noteOn(64);
                    h.pitchBend(16383);
                    h.render(700);
                    h.noteOn(67);
                    h.noteOff(60);
                    h.controller(64, 0);
                    h.render(700);
                    h.noteOff(64);
                    h.noteOff(67);
                    h.render(700);

                    // A single flag gathers the result, so a failing combination gives one message
                    // naming variant, rate, mode and drive instead of one per sample.
                    bool ok = true;
                    for (const auto& frame : probe->history)
                        for (const auto& lane : frame.lanes)
                            for (float x : lane)
                                ok = ok && std::isfinite(x) && std::abs(x) <= 1.0e7f;
                    EXPECT_TRUE(ok) << variant.type << " " << variant.label << " rate " << rate << " mode " << mode
                                    << " drive " << drive;
                }
            }
        }
    }
}
