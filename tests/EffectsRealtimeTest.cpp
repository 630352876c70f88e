/*
 * Checks that each effect module, in Poly and Mono, renders under a realtime guard that reports
 * any allocation or lock while MIDI messages and tempo changes arrive before every block. The
 * prepare hook turns on tempo sync and retrigger wherever a module has them, so the synced and
 * retrigger paths run as well.
 */
#include "modules/Chorus.h"
#include "modules/Flanger.h"
#include "modules/Phaser.h"
#include "modules/StereoDelay.h"
#include "support/RealtimeGuard.h"
#include "support/RealtimeRendering.h"

#include <gtest/gtest.h>

// Rendering, MIDI retriggers, tempo changes and the all-sound-off reset (controller 120, which
// resets every module on the audio thread) take no memory and no lock.
TEST(EffectsRealtime, RenderingAndAudioThreadResetsNeitherAllocateNorLock)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";

    RealtimeScenario scenario;
    scenario.prepare = [](SynthComponent& module)
    {
        if (auto* f = dynamic_cast<Flanger*>(&module))
        {
            f->tempo.tempoSynced = true;
            f->retrigger.setValue(1.0f);
        }
        if (auto* c = dynamic_cast<Chorus*>(&module))
        {
            c->tempo.tempoSynced = true;
            c->retrigger.setValue(1.0f);
        }
        if (auto* p = dynamic_cast<Phaser*>(&module))
        {
            p->tempo.tempoSynced = true;
            p->retrigger.setValue(1.0f);
        }
        if (auto* d = dynamic_cast<StereoDelay*>(&module))
            d->tempoSyncedL = true;
    };
    scenario.beforeBlock = [](RealtimeRig& rig, int block, double t)
    {
        // One message is sent per block in turn, so the all-sound-off reset lands on every fourth
        // block.
        static const uint8_t messages[][3] = {{0x90, 60, 100}, {0x90, 64, 90}, {0x80, 60, 0}, {0xB0, 120, 0}};
        // The tempo changes on every block, so tempo-synced modules meet a new tempo each time.
        rig.harness.synth.bpm = 120.0 + block;
        sendHostMessage(rig.harness, messages[block % 4], t);
    };

    for (const char* type : {"Flanger", "Chorus", "Phaser", "StereoDelay", "DigitalReverb"})
        for (PolyphonyMode mode : {Poly, Mono})
            expectRealtimeRendering(type, mode, scenario);
}
