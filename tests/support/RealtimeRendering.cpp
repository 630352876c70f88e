#include "support/RealtimeRendering.h"

#include "engine/ModuleFactory.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

void expectRealtimeRendering(const char* type, PolyphonyMode mode, const RealtimeScenario& scenario)
{
    ModuleHarness h;
    auto module = h.add(createSynthComponent(&h.synth, type));
    module->polyphonyMode = mode;
    auto source = h.add(std::make_shared<ConstantSource>(0.3f));
    for (size_t i = 0; i < module->inputs.size(); ++i)
        h.connect(*source, *module, i);
    h.connectToMainOut(*module);
    scenario.prepare(*module);
    h.render(64);

    RealtimeRig rig{h, *module, *source};
    std::vector<float> left(256), right(256);
    // The blocks render on a thread of their own, as on an audio thread, which is never the
    // message thread. On this thread, once an earlier test in the same process has named it the
    // message thread, the changes the audio thread makes itself (tempo-synced rates) would count
    // as the user's edits and ask JUCE which thread this is, under a lock.
    int64_t allocations = 0, frees = 0, locks = 0;
    std::thread audioThread(
        [&]
        {
            ScopedRealtimeCheck check;
            for (int block = 0; block < scenario.blocks; ++block)
            {
                const double t = block * 0.01;
                scenario.beforeBlock(rig, block, t);
                SynthRenderer::renderSamples(h.synth, left.data(), right.data(), 256, t);
                scenario.afterBlock(rig, block);
            }
            allocations = check.allocations();
            frees = check.frees();
            locks = check.locks();
        });
    audioThread.join();
    EXPECT_EQ(allocations, 0) << type << " mode " << mode;
    EXPECT_EQ(frees, 0) << type << " mode " << mode;
    EXPECT_EQ(locks, 0) << type << " mode " << mode;
}

void sendHostMessage(ModuleHarness& h, const uint8_t (&message)[3], double t)
{
    SynthRenderer::handleHostMessage(h.synth, message, 3, t);
    SynthRenderer::runMidiStage(h.synth, t);
}
