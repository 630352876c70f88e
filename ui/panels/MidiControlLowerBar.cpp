/*
 * Lays out the MIDI lower bar in the shared bar FlexBox. Neither button grows and each keeps at
 * least 60 pixels. spaceBetween puts copy at the left end and X at the right.
 */
#include "ui/panels/MidiControlLowerBar.h"

#include "ui/kit/IconFont.h"
#include "ui/panels/MidiControlTopBar.h"

MidiControlLowerBar::MidiControlLowerBar(std::shared_ptr<MidiComponent>) : copyButton(iconCopy)
{
    copyButton.getProperties().set("iconButton", true);
    addAndMakeVisible(copyButton);
    addAndMakeVisible(deleteButton);
}

MidiControlLowerBar::~MidiControlLowerBar() = default;

void MidiControlLowerBar::resized()
{
    auto box = makeBarFlexBox();
    // Margins are (top, right, bottom, left).
    box.items.add(juce::FlexItem(copyButton).withFlex(0.0f, 1.0f, 0.0f).withMinWidth(60.0f).withMargin({0, 0, 2, 4}));
    box.items.add(juce::FlexItem(deleteButton).withFlex(0.0f, 1.0f, 0.0f).withMinWidth(60.0f).withMargin({0, 4, 2, 1}));

    box.performLayout(getLocalBounds().toFloat());
}
