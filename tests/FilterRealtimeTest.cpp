#include "engine/ModuleFactory.h"
#include "support/ModuleHarness.h"
#include "support/RealtimeGuard.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

// Rendering, modulated coefficient updates, flagged clears and resets run on the audio thread:
// none of them may allocate or lock.
TEST(FilterRealtime, RenderingAndResetNeitherAllocateNorLock)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";

    for (const char* type : {"StateVariableFilter", "BiquadFilter", "EQ5", "ClipDistortion"})
        for (PolyphonyMode mode : {Poly, Mono})
        {
            ModuleHarness h;
            auto module = h.add(createSynthComponent(&h.synth, type));
            module->polyphonyMode = mode;
            auto source = h.add(std::make_shared<ConstantSource>(0.3f));
            for (size_t i = 0; i < module->inputs.size(); ++i)
                h.connect(*source, *module, i);
            h.connectToMainOut(*module);
            h.render(64);

            std::vector<float> left(256), right(256);
            ScopedRealtimeCheck check;
            for (int block = 0; block < 4; ++block)
            {
                source->value = 0.1f * static_cast<float>(block); // new coefficients every block
                SynthRenderer::renderSamples(h.synth, left.data(), right.data(), 256, block * 0.01);
                module->reset();
            }
            EXPECT_EQ(check.allocations(), 0) << type << " mode " << mode;
            EXPECT_EQ(check.frees(), 0) << type << " mode " << mode;
            EXPECT_EQ(check.locks(), 0) << type << " mode " << mode;
        }
}
