#include "support/ModuleHarness.h"
#include "support/RealtimeGuard.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

TEST(RealtimeGuard, SeesAllocationsAndLocksOnThisThreadOnly)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";
    static std::vector<int>* volatile sink = nullptr;
    ScopedRealtimeCheck check;
    sink = new std::vector<int>(100, 1);
    delete sink;
    std::mutex m;
    m.lock();
    m.unlock();
    EXPECT_GE(check.allocations(), 1);
    EXPECT_GE(check.frees(), 1);
    EXPECT_GE(check.locks(), 1);
}

TEST(RealtimeSafety, EngineRenderPathNeitherAllocatesNorLocks)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";
    ModuleHarness h;
    auto a = h.add(std::make_shared<ConstantSource>(0.1f));
    auto b = h.add(std::make_shared<PassThrough>());
    h.connect(*a, *b, 0);
    h.connectToMainOut(*b);
    b->midiConnections.push_back({ 17, 1, 0.5f });
    h.render(64); // warm up

    std::vector<float> left(256), right(256);
    const uint8_t msgs[][3] = { { 0x90, 60, 100 }, { 0xB0, 10, 90 }, { 0xB0, 7, 100 }, { 0xB0, 123, 0 }, { 0xE0, 0, 80 } };
    ScopedRealtimeCheck check;
    for (int block = 0; block < 50; ++block)
    {
        const int64_t g = h.synth.generation.load();
        h.synth.handleResetRequest();
        for (const auto& m : msgs)
            SynthRenderer::handleHostMessage(h.synth, m, 3, block * 0.01);
        SynthRenderer::runMidiStage(h.synth, block * 0.01);
        SynthRenderer::renderSamples(h.synth, left.data(), right.data(), 256, block * 0.01);
        h.synth.markBlockProcessed(g);
    }
    EXPECT_EQ(check.allocations(), 0);
    EXPECT_EQ(check.frees(), 0);
    EXPECT_EQ(check.locks(), 0);
}
