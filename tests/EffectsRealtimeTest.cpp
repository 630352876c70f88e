#include "engine/ModuleFactory.h"
#include "modules/Chorus.h"
#include "modules/Flanger.h"
#include "modules/Phaser.h"
#include "modules/StereoDelay.h"
#include "support/ModuleHarness.h"
#include "support/RealtimeGuard.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

// Rendering, MIDI retriggers, tempo changes and the all-sound-off reset (controller 120, which
// resets every module on the audio thread) take no memory and no lock.
TEST(EffectsRealtime, RenderingAndAudioThreadResetsNeitherAllocateNorLock)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";

    for (const char* type : {"Flanger", "Chorus", "Phaser", "StereoDelay", "DigitalReverb"})
    {
        for (PolyphonyMode mode : {Poly, Mono})
        {
            ModuleHarness h;
            auto module = h.add(createSynthComponent(&h.synth, type));
            module->polyphonyMode = mode;
            auto source = h.add(std::make_shared<ConstantSource>(0.3f));
            for (size_t i = 0; i < module->inputs.size(); ++i)
                h.connect(*source, *module, i);
            h.connectToMainOut(*module);
            if (auto* f = dynamic_cast<Flanger*>(module.get()))
            {
                f->tempo.tempoSynced = true;
                f->retrigger.setValue(1.0f);
            }
            if (auto* c = dynamic_cast<Chorus*>(module.get()))
            {
                c->tempo.tempoSynced = true;
                c->retrigger.setValue(1.0f);
            }
            if (auto* p = dynamic_cast<Phaser*>(module.get()))
            {
                p->tempo.tempoSynced = true;
                p->retrigger.setValue(1.0f);
            }
            if (auto* d = dynamic_cast<StereoDelay*>(module.get()))
                d->tempoSyncedL = true;
            h.render(64);

            std::vector<float> left(256), right(256);
            const uint8_t messages[][3] = {{0x90, 60, 100}, {0x90, 64, 90}, {0x80, 60, 0}, {0xB0, 120, 0}};
            ScopedRealtimeCheck check;
            for (int block = 0; block < 8; ++block)
            {
                const double t = block * 0.01;
                h.synth.bpm = 120.0 + block;
                SynthRenderer::handleHostMessage(h.synth, messages[block % 4], 3, t);
                SynthRenderer::runMidiStage(h.synth, t);
                SynthRenderer::renderSamples(h.synth, left.data(), right.data(), 256, t);
            }
            EXPECT_EQ(check.allocations(), 0) << type << " mode " << mode;
            EXPECT_EQ(check.frees(), 0) << type << " mode " << mode;
            EXPECT_EQ(check.locks(), 0) << type << " mode " << mode;
        }
    }
}
