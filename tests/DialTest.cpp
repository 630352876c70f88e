/*
 * Exercises the dial widgets: a linear Dial bound either to a Parameter or to a setter/getter
 * pair, and an ExponentialDial that maps a linear knob position onto an exponential model value.
 * The tests check that the model is written only when the user moves the dial, never when the
 * model pushes a value. They also check that the text shows the model value times a display scale
 * and that mouse gestures have their stated effects. Finally, parameter writes from another thread
 * reach the dial only after the message loop runs the poller.
 */
#include "ui/kit/Dial.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using bma::ui::Dial;
using bma::ui::ExponentialDial;

namespace
{
// Button states for the synthetic mouse events built by uitest::mouseEvent.
const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};
} // namespace

TEST(Dials, TextShowsScaledValueAndNeverANegativeZero)
{
    Parameter level("level", -1.0f, 1.0f, 0.7f);
    level.setValue(0.5f);
    // The fourth argument is the display scale: with 100, a value of 0.5 shows as 50. Before
    // binding, the text is the placeholder NULL.
    Dial dial(-1.0f, 1.0f, 0.001f, 100.0f);
    EXPECT_EQ(dial.getValueText(), "NULL");

    dial.bindToParameter(level, juce::String("%.0f"));
    EXPECT_EQ(dial.getValueText(), "50");
    EXPECT_NEAR(dial.getValue(), 0.5, 1e-6);

    // A -0 formatted with %.0f would print a sign. Plain 0 is required both when the model pushes
    // it and when the user moves to it.
    dial.setValueFromModel(-0.0f);
    EXPECT_EQ(dial.getValueText(), "0");
    dial.setValue(-0.25, juce::sendNotificationSync);
    EXPECT_EQ(dial.getValueText(), "-25");
    EXPECT_FLOAT_EQ(level.getValue(), -0.25f);
    dial.setValue(0.0, juce::sendNotificationSync);
    EXPECT_EQ(dial.getValueText(), "0");

    // Rebinding with a formatting function replaces the printf pattern. The value at this point is
    // 0, so the text reads 0.0 %.
    dial.bindToParameter(level, [](float x) { return juce::String(x, 1) + " %"; });
    EXPECT_EQ(dial.getValueText(), "0.0 %");
}

TEST(Dials, TheStepMeantAsZeroWritesAndShowsZeroFromANegativeMinimum)
{
    // -1 + 100 x 0.01f misses 0 by a rounding error: the model still gets 0 and the text no sign.
    Parameter level("level", -1.0f, 1.0f, 0.0f);
    level.setValue(0.3f);
    Dial dial(-1.0f, 1.0f, 0.01f, 1.0f);
    dial.bindToParameter(level, juce::String("%.2f"));
    dial.setValue(0.0, juce::sendNotificationSync);
    EXPECT_EQ(level.getValue(), 0.0f);
    EXPECT_EQ(dial.getValueText(), "0.00");
    // One step below zero keeps its sign, so only results that land on zero lose it.
    dial.setValue(-0.01, juce::sendNotificationSync);
    EXPECT_NEAR(level.getValue(), -0.01f, 1e-6f);
    EXPECT_EQ(dial.getValueText(), "-0.01");
}

TEST(Dials, ModelChangesNeverCallTheSetter)
{
    int setterCalls = 0;
    float model = 3.0f;
    Dial dial(0.0f, 10.0f, 1.0f, 1.0f);
    dial.setValueAndCallback(
        [&](float v)
        {
            ++setterCalls;
            model = v;
        },
        [&] { return model; }, "%.0f");
    // setValueFromModel moves the position and text only. The unchanged counter and the model
    // still at 3 show that a model push is not written back through the setter.
    dial.setValueFromModel(7.0f);

    EXPECT_EQ(setterCalls, 0);
    EXPECT_EQ(dial.getValueText(), "7");
    EXPECT_DOUBLE_EQ(dial.getValue(), 7.0);
    EXPECT_FLOAT_EQ(model, 3.0f);
}

TEST(Dials, RightClickCallsBackWithoutMovingAndWheelIsIgnored)
{
    Parameter p("p", 0.0f, 1.0f, 0.0f);
    p.setValue(0.3f);
    Dial dial(0.0f, 1.0f, 0.01f, 1.0f);
    dial.setBounds(0, 0, 80, 80);
    dial.bindToParameter(p, juce::String("%.2f"));

    int rightClicks = 0;
    dial.onRightClick = [&](const juce::MouseEvent&) { ++rightClicks; };
    // This point near the edge of the 80-pixel dial would move the value under a left drag. The
    // unchanged parameter shows that a right-button drag does not.
    const juce::Point<float> nearEnd{75.0f, 60.0f};
    dial.mouseDown(uitest::mouseEvent(dial, nearEnd, rightButton));
    dial.mouseDrag(uitest::mouseEvent(dial, nearEnd, rightButton));
    dial.mouseUp(uitest::mouseEvent(dial, nearEnd, juce::ModifierKeys()));
    EXPECT_EQ(rightClicks, 1);
    EXPECT_FLOAT_EQ(p.getValue(), 0.3f);

    // With no handler set, a right press still must not move the value.
    dial.onRightClick = nullptr;
    dial.mouseDown(uitest::mouseEvent(dial, nearEnd, rightButton));
    EXPECT_FLOAT_EQ(p.getValue(), 0.3f);

    // A vertical wheel delta of 1 leaves both the parameter and the dial position at 0.3.
    juce::MouseWheelDetails wheel{0.0f, 1.0f, false, false, false};
    dial.mouseWheelMove(uitest::mouseEvent(dial, nearEnd, juce::ModifierKeys()), wheel);
    EXPECT_FLOAT_EQ(p.getValue(), 0.3f);
    EXPECT_NEAR(dial.getValue(), 0.3, 1e-6);
}

TEST(Dials, DoubleClickWritesTheParameterDefaultAsynchronously)
{
    Parameter p("p", 0.0f, 1.0f, 0.7f);
    p.setValue(0.2f);
    Dial dial(0.0f, 1.0f, 0.01f, 100.0f);
    dial.bindToParameter(p, juce::String("%.0f"));

    // The last argument is the click count. The parameter still reads 0.2 right after the call,
    // and pumpUntil runs the message loop until the default 0.7 lands, shown as 70 at scale 100.
    dial.mouseDoubleClick(uitest::mouseEvent(dial, {10.0f, 10.0f}, leftButton, 2));
    EXPECT_FLOAT_EQ(p.getValue(), 0.2f);
    ASSERT_TRUE(uitest::pumpUntil([&] { return p.getValue() != 0.2f; }));
    EXPECT_FLOAT_EQ(p.getValue(), 0.7f);
    EXPECT_EQ(dial.getValueText(), "70");
}

TEST(Dials, UnboundDialDoubleClickWritesNothing)
{
    Dial dial(2.0f, 5.0f, 1.0f, 1.0f);
    dial.mouseDoubleClick(uitest::mouseEvent(dial, {1.0f, 1.0f}, leftButton, 2));
    // Pending messages are run so that any deferred write would land before the checks.
    ASSERT_TRUE(uitest::pumpPostedMessages());
    EXPECT_DOUBLE_EQ(dial.getValue(), 2.0); // the default 0, limited to the range
    EXPECT_EQ(dial.getValueText(), "NULL");
}

TEST(ExponentialDials, PositionsMapOntoValues)
{
    struct Case
    {
        float max, interval, scale, offset;
        double position;
        float value;
    };
    // The expected values fit value = b + (c - b)^(position / max), with b = offset / scale - 1
    // and c = max / scale. For the first row, b = -0.99 and position 500 gives -0.99 + 1.99^0.5 ≈
    // 0.4207. For the second row, b = 0.01 and position 10 gives 0.01 + 19.99^0.5 ≈ 4.481.
    const Case cases[] = {
        {1000.0f, 1.0f, 1000.0f, 10.0f, 0.0, 0.01f},   {1000.0f, 1.0f, 1000.0f, 10.0f, 500.0, 0.420674f},
        {1000.0f, 1.0f, 1000.0f, 10.0f, 1000.0, 1.0f}, {20.0f, 0.01f, 1.0f, 1.01f, 0.0, 1.01f},
        {20.0f, 0.01f, 1.0f, 1.01f, 10.0, 4.481f},     {20.0f, 0.01f, 1.0f, 1.01f, 20.0, 20.0f},
    };
    for (const auto& c : cases)
    {
        float model = 0.5f;
        ExponentialDial dial(0.0f, c.max, c.interval, c.scale, c.offset);
        dial.setValueAndCallback([&](float v) { model = v; }, [&] { return model; }, "%.3f");
        // The dial first sits at the opposite end, so moving to the target is a real change that
        // fires the callback. Position 0 therefore starts from max.
        dial.setValue(c.position > 0.0 ? 0.0 : c.max, juce::dontSendNotification);
        dial.setValue(c.position, juce::sendNotificationSync);
        EXPECT_NEAR(model, c.value, 1e-3f) << c.position;
        // The text follows the model value times the display scale, not the knob position.
        EXPECT_EQ(dial.getValueText(), juce::String::formatted("%.3f", (double)(model * c.scale)));
    }
}

TEST(ExponentialDials, ValuesMapOntoPositionsAndValuesBelowTheFloorKeepThePosition)
{
    float model = 0.5f;
    ExponentialDial dial(0.0f, 1000.0f, 1.0f, 1000.0f, 10.0f);
    dial.setValueAndCallback([&](float v) { model = v; }, [&] { return model; }, "%.1f");
    // Model 0.5 inverts to 1000 × ln(0.5 + 0.99) / ln(1.99) ≈ 579.5. The text is 0.5 × 1000.
    EXPECT_DOUBLE_EQ(dial.getValue(), 580.0); // 579.5 snapped to the interval
    EXPECT_EQ(dial.getValueText(), "500.0");

    // setDefaultValue takes a model value and stores its unsnapped position.
    dial.setDefaultValue(0.5f);
    EXPECT_NEAR(dial.getDefaultValue(), 579.5f, 0.01f);

    dial.setValueFromModel(-0.995f); // at or below b = -0.99: no position
    EXPECT_DOUBLE_EQ(dial.getValue(), 580.0);
    EXPECT_EQ(dial.getValueText(), "-995.0");
    // A default below the floor is ignored, so the earlier 579.5 remains.
    dial.setDefaultValue(-2.0f);
    EXPECT_NEAR(dial.getDefaultValue(), 579.5f, 0.01f);

    // Here b = 0.01, and model 0.005 lies below it, so the dial stays at position 0 while its text
    // still shows the model.
    ExponentialDial ratio(0.0f, 20.0f, 0.01f, 1.0f, 1.01f);
    float r = 0.005f;
    ratio.setValueAndCallback([&](float v) { r = v; }, [&] { return r; }, "%.3f");
    EXPECT_DOUBLE_EQ(ratio.getValue(), 0.0);
    EXPECT_EQ(ratio.getValueText(), "0.005");
}

TEST(ExponentialDials, DegenerateRangesStayFinite)
{
    struct Case
    {
        float max, scale, offset;
    };
    // ln(c - b) = 0; c - b < 0; display scale 0.
    for (const auto& c : {Case{1.0f, 1.0f, 1.0f}, Case{1.0f, 1.0f, 5.0f}, Case{1.0f, 0.0f, 1.0f}})
    {
        float model = 0.5f;
        ExponentialDial dial(0.0f, c.max, 0.01f, c.scale, c.offset);
        dial.setValueAndCallback([&](float v) { model = v; }, [&] { return model; }, "%.2f");
        // Each position goes through the callback, which must not yield NaN or infinity even when
        // the log divisor is 0 or the base is negative.
        for (double position : {0.0, 0.5, 1.0})
        {
            dial.setValue(position, juce::sendNotificationSync);
            EXPECT_TRUE(std::isfinite(model)) << c.offset << " " << position;
            EXPECT_TRUE(std::isfinite(dial.getValue()));
        }
        // The inverse direction is checked as well, from model to position, for both the current
        // value and the default.
        dial.setValueFromModel(0.25f);
        dial.setDefaultValue(0.25f);
        EXPECT_TRUE(std::isfinite(dial.getValue()));
        EXPECT_TRUE(std::isfinite(dial.getDefaultValue()));
    }
}

TEST(DialsConcurrency, AudioThreadChangesReachTheDialThroughThePoller)
{
    Parameter p("p", 0.0f, 1.0f, 0.0f);
    // The shared flag lets the listener be disabled before the dial is destroyed.
    auto alive = std::make_shared<bool>(true);
    auto dial = std::make_unique<Dial>(0.0f, 1.0f, 0.01f, 100.0f);
    dial->bindToParameter(p, juce::String("%.0f"));
    p.uiListener = [alive, d = dial.get()](float v)
    {
        if (*alive)
            d->setValueFromModel(v);
    };

    // The write comes from another thread, as an audio-thread write would.
    std::thread audio([&] { p.setValue(0.42f); });
    audio.join();
    EXPECT_EQ(dial->getValueText(), "0"); // delivered on the message thread only
    ASSERT_TRUE(uitest::pumpUntil([&] { return dial->getValueText() == "42"; }));

    // Once the dial is gone its parameter is no longer visited.
    *alive = false;
    p.uiListener = nullptr;
    dial.reset();
    std::thread later([&] { p.setValue(0.9f); });
    later.join();
    // After a manual poll the change is still pending, which shows the poller skipped this
    // parameter. Dispatching it then reaches no listener.
    ParameterUiPoller::pollNow();
    EXPECT_TRUE(p.dispatchPendingUiChange());
}
