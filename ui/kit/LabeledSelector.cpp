/*
 * Lays out a title label above a centred combo box, with the component split into two rows.
 */
#include "ui/kit/LabeledSelector.h"

#include "engine/ColourHex.h"
#include "ui/kit/Style.h"
#include "ui/panels/PanelLayout.h"

namespace bma::ui
{
// Delegates to the other constructor with an empty title.
LabeledSelector::LabeledSelector() : LabeledSelector(juce::String()) {}

LabeledSelector::LabeledSelector(juce::String titleText) : title(std::move(titleText))
{
    titleLabel.setJustificationType(juce::Justification::centred);
    titleLabel.setColour(juce::Label::textColourId, colourFromHex(juce::String(textColourHex)));
    titleLabel.setText(title, juce::dontSendNotification);
    addAndMakeVisible(titleLabel);
    addAndMakeVisible(box);
}

LabeledSelector::~LabeledSelector() = default;

void LabeledSelector::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const auto rows = splitIntoRows(getLocalBounds(), 2);
    // Both widths are clamped to 0..width and then centred, so a 100 px component shows a 150 px
    // label at x 0 with a width of 100.
    const int lw = juce::jmax(juce::jmin(labelWidth, w), 0);
    const int bw = juce::jmax(juce::jmin(boxWidth, w), 0);

    titleLabel.setBounds(juce::jmax((w - lw) / 2, 0), rows[0].getY(), lw, rows[0].getHeight());
    // The box is never taller than half the component, nor than boxHeight.
    box.setBounds(juce::jmax((w - bw) / 2, 0), rows[1].getY(), bw, juce::jmax(juce::jmin(h / 2, boxHeight), 0));
}
} // namespace bma::ui
