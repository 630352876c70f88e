/*
 * Chains the four filter modules on a separate audio thread while the test thread changes their
 * parameters and asks for resets for 1.5 seconds. Each audio block holds a Synth::Reading, serves
 * any pending reset, renders 32 samples and checks the left channel. Meanwhile the test thread
 * steps modes, orders, cutoffs, q, gain and polyphony through their ranges with a 200 µs sleep per
 * step. The two atomics are the only state the test itself shares between threads, and it passes
 * when every checked sample stayed finite.
 */
#include "modules/BiquadFilter.h"
#include "modules/ClipDistortion.h"
#include "modules/EQ5.h"
#include "modules/StateVariableFilter.h"
#include "support/ModuleHarness.h"
#include "support/TestModules.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

// The message thread turns every filter's knobs (mode and order changes clear states, the
// distortion's mode rewrites its filters) and asks for resets while the audio thread renders.
// Under ThreadSanitizer (tsan.sh) this must report nothing; here the output must stay finite.
TEST(FilterConcurrency, ParameterChangesWhileRendering)
{
    ModuleHarness h(48000.0, 32);
    auto source = h.add(std::make_shared<ConstantSource>(0.5f));
    auto svf = h.add(std::make_shared<StateVariableFilter>());
    auto biquad = h.add(std::make_shared<BiquadFilter>());
    auto eq = h.add(std::make_shared<EQ5>());
    auto clip = h.add(std::make_shared<ClipDistortion>());
    h.connect(*source, *svf, 0);
    h.connect(*svf, *biquad, 0);
    h.connect(*biquad, *eq, 0);
    h.connect(*eq, *clip, 0);
    h.connectToMainOut(*clip);

    std::atomic<bool> stop { false };
    std::atomic<bool> allFinite { true };
    std::thread audio([&] {
        std::vector<float> left(32), right(32);
        double t = 0.0;
        while (!stop.load())
        {
            // Held across both the reset and the render of this block.
            const Synth::Reading block(h.synth);
            h.synth.handleResetRequest();
            SynthRenderer::renderSamples(h.synth, left.data(), right.data(), 32, t);
            for (float x : left)
                if (!std::isfinite(x))
                    allFinite = false;
            t += 32.0 / 48000.0;
        }
    });

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
    {
        // x steps from 0 to 1 over 97 iterations; the different moduli keep mode and order
        // combinations changing from step to step.
        const float x = static_cast<float>(i % 97) / 96.0f;
        svf->mode.setValue(static_cast<float>(i % 8));
        svf->order.setValue(1.0f + static_cast<float>(i % 4));
        svf->cutoff.setValue(20.0f + 19000.0f * x);
        biquad->mode.setValue(static_cast<float>((i + 3) % 8));
        biquad->order.setValue(1.0f + static_cast<float>((i + 1) % 4));
        biquad->q.setValue(0.1f + 10.0f * x);
        eq->gainPeak.setValue(-20.0f + 40.0f * x);
        clip->outputFilterMode.setValue(static_cast<float>(i % 3));
        clip->polyphonyMode.store(i % 2 == 0 ? Poly : Mono);
        if (i % 50 == 0)
            h.synth.requestResetComponents();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(allFinite.load());
}
