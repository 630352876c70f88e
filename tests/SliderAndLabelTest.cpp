/*
 * Exercises the kit's slider, labeled slider row and label: binding to a Parameter and resetting
 * it by double-click, where the value strip and the row's three parts are laid out, and how text
 * typed into the value label reaches the model. typeValue drives the real editor, so the input
 * filter, the clamp to the range and the snap to the step all apply before the setter runs.
 */
#include "support/UiTestSupport.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabeledSlider.h"
#include "ui/kit/Slider.h"
#include "ui/kit/Style.h"

#include <gtest/gtest.h>

namespace
{
// Opens the value label's editor, types text through its input filter and commits it.
void typeValue(LabeledSlider& row, const juce::String& text)
{
    row.valueLabel.showEditor();
    auto* editor = row.valueLabel.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    // Inserting at the caret passes the text through the editor's input filter, which is how "1e3"
    // arrives as "13".
    editor->insertTextAtCaret(text);
    // Passing false keeps the typed text, so hiding the editor commits it.
    row.valueLabel.hideEditor(false);
}
} // namespace

TEST(Sliders, BindingDoubleClickAndNegativeZero)
{
    Parameter pan("pan", -1.0f, 1.0f, 0.25f);
    pan.setValue(-0.5f);
    bma::ui::Slider slider(-1.0f, 1.0f, 0.01f, 100.0f, true);
    EXPECT_EQ(slider.valueLabel.getText(), "NULL");
    slider.bindToParameter(pan, juce::String("%.0f"));
    // The bound value -0.5 is shown times the display scale 100 through "%.0f", giving "-50".
    EXPECT_EQ(slider.valueLabel.getText(), "-50");

    slider.setValueFromModel(-0.0f);
    EXPECT_EQ(slider.valueLabel.getText(), "-0"); // passed on unchanged, unlike the dial
    EXPECT_FLOAT_EQ(pan.getValue(), -0.5f);

    slider.mouseDoubleClick(uitest::mouseEvent(slider, {5.0f, 5.0f}, juce::ModifierKeys(), 2));
    EXPECT_FLOAT_EQ(pan.getValue(), -0.5f); // asynchronous
    // The reset to the parameter's default, 0.25, lands only once queued messages are pumped; 0.25
    // × 100 then shows as "25".
    ASSERT_TRUE(uitest::pumpUntil([&] { return std::abs(pan.getValue() - 0.25f) < 1e-6f; }));
    EXPECT_EQ(slider.valueLabel.getText(), "25");
}

TEST(Sliders, ValueStripSitsAtTheTop)
{
    bma::ui::Slider horizontal(0.0f, 1.0f, 0.01f, 1.0f, true);
    bma::ui::Slider vertical(0.0f, 1.0f, 0.01f, 1.0f, false);
    horizontal.setBounds(0, 0, 200, 60);
    vertical.setBounds(0, 0, 40, 200);
    // A horizontal slider keeps a 20-pixel strip across its full width at the top, a vertical one
    // 30 pixels.
    EXPECT_EQ(horizontal.valueLabel.getBounds(), juce::Rectangle<int>(0, 0, 200, 20));
    EXPECT_EQ(vertical.valueLabel.getBounds(), juce::Rectangle<int>(0, 0, 40, 30));
    EXPECT_EQ(vertical.getSliderStyle(), juce::Slider::LinearVertical);
}

TEST(LabeledSliders, TypedValuesAreFilteredClampedAndSnapped)
{
    struct Case
    {
        const char* typed;
        float written;
        const char* shown;
    };
    // "300" clamps to the maximum 280, "12.5" snaps to the step of 1 as 13, and "abc" ends at the
    // minimum 10; the label then shows the written value.
    const Case cases[] = {
        {"300", 280.0f, "280"},
        {"1e3", 13.0f, "13"},
        {"12.5", 13.0f, "13"},
        {"abc", 10.0f, "10"},
    };
    for (const auto& c : cases)
    {
        float bpm = 120.0f;
        LabeledSlider row(10.0f, 280.0f, 1.0f, 1.0f, 60, 50);
        row.setBounds(0, 0, 300, 30);
        row.setValueAndCallback([&](float v) { bpm = v; }, [&] { return bpm; }, "BPM", "%.0f");
        typeValue(row, c.typed);
        EXPECT_FLOAT_EQ(bpm, c.written) << c.typed;
        EXPECT_EQ(row.valueLabel.getText(), c.shown) << c.typed;
    }
}

TEST(LabeledSliders, TypingTheCurrentValueSendsNothing)
{
    int writes = 0;
    float bpm = 120.0f;
    LabeledSlider row(10.0f, 280.0f, 1.0f, 1.0f, 60, 50);
    row.setValueAndCallback(
        [&](float v)
        {
            ++writes;
            bpm = v;
        },
        [&] { return bpm; }, "BPM", "%.0f");
    // 120.0 equals the model's 120, so the setter is skipped and the label keeps the text as typed
    // instead of reformatting it.
    typeValue(row, "120.0");
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(row.valueLabel.getText(), "120.0");
}

TEST(LabeledSliders, FormatterBindingParsesScaledTextAndKeepsItsDefault)
{
    float volume = 0.5f;
    LabeledSlider row(0.0f, 1.0f, 0.01f, 100.0f, 60, 50);
    // The formatter takes the place of a format string; with the empty last argument the default
    // becomes the model's value at binding time, 0.5.
    row.setValueAndCallbackWithDefault([&](float v) { volume = v; }, [&] { return volume; }, "Volume",
                                       [](float x) { return juce::String(juce::roundToInt(x)) + "%"; }, {});
    EXPECT_EQ(row.nameLabel.getText(), "Volume");
    EXPECT_EQ(row.valueLabel.getText(), "50%");
    EXPECT_FLOAT_EQ(row.slider.getDefaultValue(), 0.5f);

    // Typed "25" is divided by the display scale 100 before it is written, giving 0.25.
    typeValue(row, "25");
    EXPECT_FLOAT_EQ(volume, 0.25f);
    EXPECT_EQ(row.valueLabel.getText(), "25%");

    volume = 0.8f;
    row.refreshFromModel();
    EXPECT_NEAR(row.slider.getValue(), 0.8, 1e-6);
    EXPECT_EQ(row.valueLabel.getText(), "80%");
}

TEST(LabeledSliders, ZeroDisplayScaleIgnoresTypedText)
{
    float model = 0.3f;
    // With a display scale of 0 typed text writes nothing, and the label shows 0.3 × 0 through
    // "%.1f".
    LabeledSlider row(0.0f, 1.0f, 0.01f, 0.0f, 60, 50);
    row.setValueAndCallback([&](float v) { model = v; }, [&] { return model; }, "Odd", "%.1f");
    typeValue(row, "5");
    EXPECT_FLOAT_EQ(model, 0.3f);
    EXPECT_EQ(row.valueLabel.getText(), "0.0");
}

TEST(LabeledSliders, LayoutGivesNarrowRowsToTheName)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> name, slider, value;
    };
    // At 300 wide the name takes its 60 and the value its 50 at the right, leaving 190 for the
    // slider; at 40 wide the name takes all of it and the other two shrink to zero width at its
    // right edge.
    const Case cases[] = {
        {300, {0, 0, 60, 30}, {60, 0, 190, 30}, {250, 0, 50, 30}},
        {40, {0, 0, 40, 30}, {40, 0, 0, 30}, {40, 0, 0, 30}},
    };
    for (const auto& c : cases)
    {
        LabeledSlider row(0.0f, 1.0f, 0.01f, 1.0f, 60, 50);
        row.setBounds(0, 0, c.width, 30);
        EXPECT_EQ(row.nameLabel.getBounds(), c.name);
        EXPECT_EQ(row.slider.getBounds(), c.slider);
        EXPECT_EQ(row.valueLabel.getBounds(), c.value);
    }
}

TEST(Labels, DoubleClickRunsTheCallbackInsteadOfEditing)
{
    bma::ui::Label label;
    label.setEditable(true, true);
    label.mouseDoubleClick(uitest::mouseEvent(label, {1.0f, 1.0f}, juce::ModifierKeys(), 2));
    EXPECT_FALSE(label.isBeingEdited());

    int calls = 0;
    label.onDoubleClick = [&] { ++calls; };
    label.mouseDoubleClick(uitest::mouseEvent(label, {1.0f, 1.0f}, juce::ModifierKeys(), 2));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(label.isBeingEdited());
}
