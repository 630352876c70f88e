#include "support/RealtimeGuard.h"
#include "support/RealtimeRendering.h"

#include <gtest/gtest.h>

// Rendering, modulated coefficient updates, flagged clears and resets run on the audio thread:
// none of them may allocate or lock.
TEST(FilterRealtime, RenderingAndResetNeitherAllocateNorLock)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";

    RealtimeScenario scenario;
    scenario.blocks = 4;
    scenario.beforeBlock = [](RealtimeRig& rig, int block, double)
    { rig.source.value = 0.1f * static_cast<float>(block); }; // new coefficients every block
    scenario.afterBlock = [](RealtimeRig& rig, int) { rig.module.reset(); };

    for (const char* type : {"StateVariableFilter", "BiquadFilter", "EQ5", "ClipDistortion"})
        for (PolyphonyMode mode : {Poly, Mono})
            expectRealtimeRendering(type, mode, scenario);
}
