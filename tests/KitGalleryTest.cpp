/*
 * Renders one of each UI kit widget, plus drawn-only menu and tooltip pieces and an alert window,
 * to PNG artefacts for checking by eye. Gallery owns every widget as a member, binds each to a
 * Parameter or to a local float through getter and setter lambdas, and places it at fixed bounds
 * on a 760 x 520 black canvas. The test installs Style as the default look-and-feel before
 * building the gallery and then snapshots it. It asserts only that the file was written and that
 * an uncovered corner stays black, leaving layout and colours to visual review.
 */
#include "support/UiTestSupport.h"
#include "ui/kit/AlertWindow.h"
#include "ui/kit/Dial.h"
#include "ui/kit/FreqNoteTempoSyncDial.h"
#include "ui/kit/Grid.h"
#include "ui/kit/IconFont.h"
#include "ui/kit/Label.h"
#include "ui/kit/LabeledSelector.h"
#include "ui/kit/LabeledSlider.h"
#include "ui/kit/NoteNames.h"
#include "ui/kit/Slider.h"
#include "ui/kit/Style.h"
#include "ui/kit/SyncedListBox.h"
#include "ui/kit/TimeTempoSyncDial.h"
#include "ui/kit/ToggleButton.h"
#include "ui/kit/UiFonts.h"

#include <gtest/gtest.h>

namespace
{
// Twenty rows, numbered from 1, give the list box more rows than its 200 px height shows at 22 px
// each.
struct Names : public juce::ListBoxModel
{
    int getNumRows() override { return 20; }
    void paintListBoxItem(int row, juce::Graphics& g, int w, int h, bool) override
    {
        g.setColour(juce::Colours::white);
        g.setFont(defaultUiFont);
        g.drawText("Preset " + juce::String(row + 1), 4, 0, w - 8, h, juce::Justification::centredLeft);
    }
};

// Draws look-and-feel pieces that have no component of their own here: a popup menu, a tooltip.
struct MenuAndTooltip : public juce::Component
{
    // A reference dynamic_cast throws std::bad_cast unless the current look-and-feel is a Style,
    // so this paints only under the test's scoped Style.
    void paint(juce::Graphics& g) override
    {
        auto& style = dynamic_cast<Style&>(getLookAndFeel());
        {
            // Three 20 px items on a 160 x 66 menu background: a plain item, a highlighted one,
            // and a separator selected by the first flag. The saved state is restored before the
            // origin moves.
            juce::Graphics::ScopedSaveState state(g);
            style.drawPopupMenuBackground(g, 160, 66);
            style.drawPopupMenuItem(g, {0, 3, 160, 20}, false, true, false, false, false, "Oscillator", {}, nullptr,
                                    nullptr);
            style.drawPopupMenuItem(g, {0, 23, 160, 20}, false, true, true, false, false, "Envelope", {}, nullptr,
                                    nullptr);
            style.drawPopupMenuItem(g, {0, 43, 160, 20}, true, true, false, false, false, {}, {}, nullptr, nullptr);
        }
        // The tooltip goes 80 px lower, below the 66 px menu and inside the 250 x 280 bounds given
        // to this component.
        g.setOrigin(0, 80);
        style.drawTooltip(g, "No sidechain destination", 200, 40);
    }
};

struct Gallery : public juce::Component
{
    Gallery()
    {
        // These start values differ from each Parameter's default, so the bound widgets show a
        // state that was set rather than their initial one.
        level.setValue(0.65f);
        time.setValue(0.3f);
        mode.setValue(1.0f);
        on.setValue(1.0f);

        dial.bindToParameter(level, juce::String("Level\n%.0f"));
        exponential.bindToParameter(time, [](float ms) { return "Time\n" + juce::String(ms, 1) + "ms"; });
        horizontal.bindToParameter(level, juce::String("%.0f%%"));
        vertical.bindToParameter(level, juce::String("%.0f"));
        // The row reads and writes bpm through the two lambdas instead of a Parameter. timeSync
        // and noteSync do the same with seconds and hz, against a fixed tempo of 120.
        row.setValueAndCallback([this](float v) { bpm = v; }, [this] { return bpm; }, "BPM", "%.0f");
        label.setText("Double-click me", juce::dontSendNotification);
        selector.setup(
            chromaticNotes, [](int n) { return noteName(static_cast<Note>(n)); }, mode);
        toggle.setup(on);
        iconButton.getProperties().set("iconButton", true);
        toggled.setClickingTogglesState(true);
        toggled.setToggleState(true, juce::dontSendNotification);
        bordered.getProperties().set("topBottomBorderOnly", true);
        combo.addItem("Low pass", 1);
        combo.setSelectedId(1, juce::dontSendNotification);
        smallCombo.addItem("Poly", 1);
        smallCombo.setSelectedId(1, juce::dontSendNotification);
        smallCombo.getProperties().set("noArrow", true);
        timeSync.setMode(1, {});
        timeSync.setup([this] { return seconds; }, [this](float s) { seconds = s; }, [] { return 120.0f; }, {}, {});
        noteSync.setup([this] { return hz; }, [this](float v) { hz = v; }, [] { return 120.0f; }, {});
        noteSync.setMode(2, {});
        list.setModel(&names);
        list.setRowHeight(22);
        for (int i = 0; i < 6; ++i)
        {
            // The grid receives shared ownership of each cell, so no gallery member has to keep
            // these buttons alive.
            auto cell = std::make_shared<juce::TextButton>("+");
            grid.addItem(cell);
        }

        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &dial, &exponential, &horizontal, &vertical, &row, &label, &selector, &toggle, &textButton, &toggled,
                 &iconButton, &bordered, &combo, &smallCombo, &grid, &list, &menu})
            addAndMakeVisible(c);
        // The composites decide which of their dials shows.
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &timeSync.timeDial, &timeSync.syncDial, &noteSync.freqDial, &noteSync.syncDial, &noteSync.noteDial})
            addChildComponent(c);

        // Five icon buttons sit in one row at y 440, 70 px apart, ending at x 400.
        const juce::String glyphs[] = {iconCopy, iconConnections, iconPower, iconMidiPlug, iconSpeaker};
        for (int i = 0; i < 5; ++i)
        {
            auto& icon = icons[(size_t)i];
            icon.setButtonText(glyphs[i]);
            icon.getProperties().set("iconButton", true);
            addAndMakeVisible(icon);
            icon.setBounds(10 + 70 * i, 440, 60, 25);
        }

        // At 760 x 520, nothing but the black fill covers the strip below y 465 at the left edge,
        // which the test's corner pixel depends on.
        setSize(760, 520);
        dial.setBounds(10, 10, 110, 110);
        exponential.setBounds(130, 10, 110, 110);
        // Each composite's dials share one square, so whichever dial the composite shows takes the
        // same place.
        timeSync.timeDial.setBounds(250, 10, 110, 110);
        timeSync.syncDial.setBounds(250, 10, 110, 110);
        noteSync.freqDial.setBounds(370, 10, 110, 110);
        noteSync.syncDial.setBounds(370, 10, 110, 110);
        noteSync.noteDial.setBounds(370, 10, 110, 110);
        vertical.setBounds(500, 10, 40, 200);
        list.setBounds(560, 10, 190, 200);
        horizontal.setBounds(10, 130, 300, 50);
        row.setBounds(10, 190, 400, 30);
        label.setBounds(10, 230, 200, 25);
        selector.setBounds(220, 225, 200, 60);
        toggle.setBounds(10, 300, 120, 30);
        textButton.setBounds(140, 300, 90, 30);
        toggled.setBounds(240, 300, 90, 30);
        iconButton.setBounds(340, 300, 40, 30);
        bordered.setBounds(390, 300, 100, 30);
        combo.setBounds(10, 345, 150, 25);
        smallCombo.setBounds(170, 345, 60, 20);
        grid.setBounds(250, 345, 240, 80);
        menu.setBounds(500, 230, 250, 280);
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

    // Members are built in declaration order, so every Parameter, float and the names model exist
    // before the widgets that bind to them. They are also destroyed in reverse, so list goes
    // before names, the model it points at.
    Parameter level{"level", 0.0f, 1.0f, 0.5f};
    Parameter time{"time", 0.001f, 5.0f, 0.2f};
    Parameter mode{"mode", 0.0f, 11.0f, 0.0f};
    Parameter on{"on", 0.0f, 1.0f, 0.0f};
    float bpm = 120.0f;
    float seconds = 0.25f;
    float hz = 440.0f;
    // Both are handed to list by address, so they are declared above it and outlive it.
    int sharedY = 0;
    bma::ui::SyncedListBox* leader = nullptr;
    Names names;

    bma::ui::Dial dial{0.0f, 1.0f, 0.01f, 100.0f};
    bma::ui::ExponentialDial exponential{0.0f, 1000.0f, 1.0f, 1000.0f, 10.0f};
    bma::ui::Slider horizontal{0.0f, 1.0f, 0.01f, 100.0f, true};
    bma::ui::Slider vertical{0.0f, 1.0f, 0.01f, 100.0f, false};
    LabeledSlider row{10.0f, 280.0f, 1.0f, 1.0f, 80, 60};
    bma::ui::Label label;
    bma::ui::LabeledSelector selector{"Key"};
    bma::ui::ToggleButton toggle{"Retrigger"};
    juce::TextButton textButton{"Connect"};
    juce::TextButton toggled{"Bypass"};
    juce::TextButton iconButton{iconConnections};
    juce::TextButton bordered{"Preset"};
    juce::ComboBox combo;
    juce::ComboBox smallCombo;
    TimeTempoSyncDial timeSync{1.0f, 5000.0f};
    FreqNoteTempoSyncDial noteSync{1.0f, 20000.0f};
    bma::ui::Grid grid{3};
    bma::ui::SyncedListBox list{&sharedY, &leader};
    MenuAndTooltip menu;
    std::array<juce::TextButton, 5> icons;
};
} // namespace

TEST(KitGallery, RendersOneOfEachWidgetToAnArtefact)
{
    // Called before the gallery is built and painted, since Names paints with defaultUiFont.
    loadDefaultUiFont();
    Style style;
    // Style is the default look-and-feel only for this scope. Declaring it before the components
    // means it outlives all of them.
    uitest::ScopedDefaultLookAndFeel scoped(style);
    Gallery gallery;

    auto image = uitest::snapshot(gallery);
    const auto file = uitest::saveArtefact(image, "uikit-gallery.png");
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_GT(file.getSize(), 1000);
    // Pixel (5, 515) lies below every widget, so it must show Gallery's black fill; moving a
    // widget over it changes that.
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(5, 515), juce::Colours::black));

    // The alert gets its own snapshot and artefact, but no assertion is made on it.
    bma::ui::AlertWindow alert("Save Preset", "A preset with this name exists. Overwrite it?",
                               juce::MessageBoxIconType::QuestionIcon);
    alert.addButton("Overwrite", 1);
    alert.addButton("Cancel", 0);
    shrinkAlertButtons(&alert);
    uitest::saveArtefact(uitest::snapshot(alert), "uikit-alert.png");
}
