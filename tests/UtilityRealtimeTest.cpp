#include "engine/ModuleFactory.h"
#include "modules/StereoLFO.h"
#include "support/ModuleHarness.h"
#include "support/RealtimeGuard.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

TEST(UtilityRealtimeTest, RenderingNeitherAllocatesNorLocks)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";

    for (const char* type :
         {"StereoLFO", "Mixer", "DCGenerator", "Amplifier", "BinaryConverter", "Compressor", "LevelDetector"})
    {
        for (PolyphonyMode mode : {Poly, Legato})
        {
            ModuleHarness h;
            auto module = h.add(createSynthComponent(&h.synth, type));
            module->polyphonyMode = mode;
            auto source = h.add(std::make_shared<ConstantSource>(0.3f));
            for (size_t i = 0; i < module->inputs.size(); ++i)
                h.connect(*source, *module, i);
            h.connectToMainOut(*module);
            if (auto* lfo = dynamic_cast<StereoLFO*>(module.get()))
            {
                lfo->tempoSyncedL = true;
                lfo->retrigger.setValue(1.0f);
                lfo->wave_type.setValue(5.0f);
            }
            h.render(64);

            std::vector<float> left(256), right(256);
            const uint8_t notes[][3] = {{0x90, 60, 100}, {0x90, 64, 90}, {0x80, 60, 0}};
            ScopedRealtimeCheck check;
            for (int block = 0; block < 8; ++block)
            {
                const double t = block * 0.01;
                h.synth.bpm = 120.0 + block;
                SynthRenderer::handleHostMessage(h.synth, notes[block % 3], 3, t);
                SynthRenderer::runMidiStage(h.synth, t);
                SynthRenderer::renderSamples(h.synth, left.data(), right.data(), 256, t);
            }
            EXPECT_EQ(check.allocations(), 0) << type << " mode " << mode;
            EXPECT_EQ(check.frees(), 0) << type << " mode " << mode;
            EXPECT_EQ(check.locks(), 0) << type << " mode " << mode;
        }
    }
}
