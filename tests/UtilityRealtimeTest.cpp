/*
 * Checks that rendering seven module types, each in Poly and Legato mode, neither allocates memory
 * nor takes a lock, and skips when a sanitizer already replaces the allocation functions. One
 * shared scenario sets the StereoLFO's tempo sync, retrigger and wave before rendering. Before
 * every block it also moves the tempo and sends a host message.
 */
#include "modules/StereoLFO.h"
#include "support/RealtimeGuard.h"
#include "support/RealtimeRendering.h"

#include <gtest/gtest.h>

TEST(UtilityRealtimeTest, RenderingNeitherAllocatesNorLocks)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";

    RealtimeScenario scenario;
    scenario.prepare = [](SynthComponent& module)
    {
        if (auto* lfo = dynamic_cast<StereoLFO*>(&module))
        {
            lfo->tempoSyncedL = true;
            lfo->retrigger.setValue(1.0f);
            lfo->wave_type.setValue(5.0f);
        }
    };
    scenario.beforeBlock = [](RealtimeRig& rig, int block, double t)
    {
        static const uint8_t notes[][3] = {{0x90, 60, 100}, {0x90, 64, 90}, {0x80, 60, 0}};
        rig.harness.synth.bpm = 120.0 + block;
        // block % 3 walks the table in turn, so blocks 0, 1, 2 and 3 send rows 0, 1, 2 and 0.
        sendHostMessage(rig.harness, notes[block % 3], t);
    };

    for (const char* type :
         {"StereoLFO", "Mixer", "DCGenerator", "Amplifier", "BinaryConverter", "Compressor", "LevelDetector"})
        for (PolyphonyMode mode : {Poly, Legato})
            expectRealtimeRendering(type, mode, scenario);
}
