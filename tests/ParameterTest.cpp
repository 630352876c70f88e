/*
 * Pins down how Parameter behaves. Construction and setValue clamp into range, setValue ignores
 * non-finite input, stores -0 as +0 and notifies only when the stored value changes, and
 * setListener calls its listener at once with the current value. The uiListener runs only on the
 * test's own thread, which stands as the message thread. Changes set from other threads wait there
 * until dispatchPendingUiChange delivers the latest one. Move assignment carries the name, range,
 * value and listener across.
 */
#include "engine/Parameter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <limits>
#include <thread>
#include <vector>

TEST(Parameter, ConstructionClampsTheDefault)
{
    Parameter p("x", -1.0f, 1.0f, 2.0f);
    // The current value is clamped to max, but defaultValue keeps the unclamped 2.
    EXPECT_EQ(p.getValue(), 1.0f);
    EXPECT_EQ(p.defaultValue, 2.0f);
    EXPECT_EQ(p.name, "x");
}

TEST(Parameter, SetValueClampsAndNotifiesOnlyOnChange)
{
    Parameter p("x", 0.0f, 1.0f, 1.0f);
    std::vector<float> seen, uiSeen;
    p.setListener([&](float v) { seen.push_back(v); });
    ASSERT_EQ(seen, std::vector<float>({ 1.0f })) << "installing calls the listener once at once";
    // Assigning the member directly makes no initial call, so uiSeen starts empty, unlike seen.
    p.uiListener = [&](float v) { uiSeen.push_back(v); };

    // 5 clamps to 1, which equals the stored 1, so neither listener is called.
    p.setValue(5.0f); // clamps to the stored 1
    EXPECT_EQ(seen.size(), 1u);

    p.setValue(0.25f);
    p.setValue(-3.0f);
    EXPECT_EQ(seen, std::vector<float>({ 1.0f, 0.25f, 0.0f }));
    EXPECT_EQ(uiSeen, std::vector<float>({ 0.25f, 0.0f }));
}

TEST(Parameter, NegativeZeroIsStoredAsPositiveZero)
{
    Parameter p("x", -1.0f, 1.0f, 0.5f);
    std::vector<float> seen;
    p.setListener([&](float v) { seen.push_back(v); });
    p.setValue(-0.0f);
    // Two calls: the one from installing the listener, then 0.5 to 0.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(std::signbit(seen.back()));
    EXPECT_FALSE(std::signbit(p.getValue()));
    p.setValue(-0.0f);
    // -0 compares equal to the stored +0, so no notification follows.
    EXPECT_EQ(seen.size(), 2u) << "-0 over a stored +0 is no change";
}

TEST(Parameter, NonFiniteValuesAreIgnored)
{
    Parameter p("x", 0.0f, 10.0f, 3.0f);
    int calls = 0;
    p.setListener([&](float) { ++calls; });
    p.setValue(std::numeric_limits<float>::quiet_NaN());
    p.setValue(std::numeric_limits<float>::infinity());
    p.setValue(-std::numeric_limits<float>::infinity());
    EXPECT_EQ(p.getValue(), 3.0f);
    // The single call is the one from installing the listener; no non-finite value changed or
    // notified anything.
    EXPECT_EQ(calls, 1);
}

TEST(Parameter, OnlyTheUiListenerRunsWhenItIsTheOnlyOne)
{
    Parameter p("x", 0.0f, 1.0f, 0.0f);
    int ui = 0;
    p.uiListener = [&](float) { ++ui; };
    p.setValue(0.5f);
    EXPECT_EQ(ui, 1);
}

// The audio thread never runs UI code, not even before the first panel binds a listener: a host
// plays before its user opens the editor, and the panel binds while the audio thread sets values.
// (Run alone in a fresh process, as CTest does, this test starts with no listener bound yet.)
TEST(Parameter, ChangesFromAnotherThreadReachTheUiOnlyOnTheMessageThread)
{
    const auto messageThread = std::this_thread::get_id();
    Parameter p("x", 0.0f, 1.0f, 0.0f);
    int processingCalls = 0;
    std::vector<float> uiSeen;
    std::vector<std::thread::id> uiThreads;
    p.setListener([&](float) { ++processingCalls; });

    std::thread beforeAnyPanel([&] { p.setValue(0.05f); });
    beforeAnyPanel.join();
    // The processing listener already ran on the other thread, but the UI side holds the change as
    // pending.
    EXPECT_TRUE(p.hasPendingUiChange()) << "a change before the panel opened waits for it";

    p.uiListener = [&](float v)
    {
        uiSeen.push_back(v);
        uiThreads.push_back(std::this_thread::get_id());
    };
    // Returns true because a pending change was delivered, now to the listener bound late.
    EXPECT_TRUE(p.dispatchPendingUiChange());
    EXPECT_EQ(uiSeen, std::vector<float>({ 0.05f }));

    std::thread audio([&] {
        for (int i = 1; i <= 10; ++i)
            p.setValue(static_cast<float>(i) / 10.0f);
    });
    audio.join();

    // 12 = 1 from installing + 1 from beforeAnyPanel + 10 from the loop.
    EXPECT_EQ(processingCalls, 12) << "the module's own listener runs on the setting thread";
    EXPECT_EQ(uiSeen.size(), 1u) << "no UI code ran on the other thread";

    EXPECT_TRUE(p.dispatchPendingUiChange());
    // The ten changes collapse into one delivery of the last value, 1.0; 0.1 to 0.9 never reach
    // the UI.
    EXPECT_EQ(uiSeen, std::vector<float>({ 0.05f, 1.0f })) << "the UI sees the latest value once";
    // False once nothing is pending.
    EXPECT_FALSE(p.dispatchPendingUiChange());

    p.setValue(0.5f);
    EXPECT_EQ(uiSeen.back(), 0.5f) << "a change on the message thread reaches the UI at once";
    EXPECT_FALSE(p.hasPendingUiChange());
    EXPECT_EQ(uiThreads, std::vector<std::thread::id>(uiSeen.size(), messageThread));

    p.uiListener = nullptr;
    std::thread again([&] { p.setValue(0.3f); });
    again.join();
    // Dispatch still reports the pending change as handled with an empty uiListener, and uiSeen
    // stays at 3.
    EXPECT_TRUE(p.dispatchPendingUiChange()) << "an emptied listener is simply not called";
    EXPECT_EQ(uiSeen.size(), 3u);
}

TEST(Parameter, MoveAssignmentTakesEverything)
{
    Parameter a;
    int calls = 0;
    Parameter b("step", 0.0f, 127.0f, 60.0f);
    b.setListener([&](float) { ++calls; });
    a = std::move(b);
    EXPECT_EQ(a.name, "step");
    EXPECT_EQ(a.getValue(), 60.0f);
    EXPECT_EQ(a.max, 127.0f);
    a.setValue(61.0f);
    // 2 = the call on installing into b + the call for 61 through a, so the listener moved with
    // the rest.
    EXPECT_EQ(calls, 2);
}
