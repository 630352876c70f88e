/*
 * Builds the sequencer's full editor: a header with the step count and start mode, then one column
 * of widgets for each of the 16 steps. The constructor creates and adds the widgets, binds them to
 * the Sequencer's parameters in setupParameterControls, and only then calls the shared section
 * setup. The step lights are children of the editor itself, while the other step widgets live in
 * parameterSection, and the layout accounts for that difference. The controller selectors share
 * one cached list of 128 item texts.
 */
#include "ui/editors/SequencerFullControls.h"

#include "modules/Sequencer.h"
#include "ui/editors/MidiSourceNames.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/SequencerControl.h"

#include <numeric>
#include <string>

namespace
{
// The controller selectors' item texts, made once.
std::string_view controllerText(int number)
{
    // Built once, on first use. The returned views point into these static strings, so they stay
    // valid for the rest of the program.
    static const auto texts = []
    {
        std::array<std::string, 128> t;
        for (int k = 0; k < (int)t.size(); ++k)
            t[(size_t)k] = juce::String(midiCcNameWithNumber(k)).toStdString();
        return t;
    }();
    // A number outside 0..127 gets an empty view.
    if (number < 0 || number >= (int)texts.size())
        return {};
    return texts[(size_t)number];
}
} // namespace

SequencerFullControls::SequencerFullControls(SequencerControl* panel, std::shared_ptr<Sequencer> m)
    : MidiFullControls(panel, m), module(std::move(m))
{
    // Fills 0..127 as the controller selectors' item values, matching controllerText's range.
    std::iota(controllerNumbers.begin(), controllerNumbers.end(), 0);
    setLookAndFeel(&style);

    for (size_t i = 0; i < numSteps; ++i)
    {
        stepIndicators[i].getProperties().set("topBottomBorderOnly", true);
        // The lights take no mouse clicks, so they only show the sequencer's state.
        stepIndicators[i].setInterceptsMouseClicks(false, false);
        addAndMakeVisible(stepIndicators[i]);
        parameterSection.addAndMakeVisible(noteSelectors[i]);
        // The dials are created per step and held by unique_ptr. The four dials added to
        // parameterSection below are these same objects.
        octaveDials[i] = std::make_unique<bma::ui::Dial>(0.0f, 9.0f, 1.0f, 1.0f);
        velocityDials[i] = std::make_unique<bma::ui::Dial>(0.0f, 127.0f, 1.0f, 1.0f);
        lengthDials[i] = std::make_unique<bma::ui::Dial>(0.0f, 16.0f, 1.0f, 1.0f);
        ccAmountDials[i] = std::make_unique<bma::ui::Dial>(0.0f, 127.0f, 1.0f, 1.0f);
        for (auto* dial : {octaveDials[i].get(), velocityDials[i].get(), lengthDials[i].get(), ccAmountDials[i].get()})
            parameterSection.addAndMakeVisible(dial);
        parameterSection.addAndMakeVisible(ccTypeSelectors[i]);
    }

    setupParameterControls();
    setupGenericSection();
    showSections({&stepsDial, &startModeSelector});
}

SequencerFullControls::~SequencerFullControls()
{
    releaseFromPanel(&SequencerControl::fullControls, this);
}

void SequencerFullControls::setupParameterControls()
{
    Sequencer& s = *module;
    stepsDial.bindToParameter(s.steps, juce::String("Steps\n%.0f"));
    bindStartModeSelector(startModeSelector, s.startMode);

    for (size_t i = 0; i < numSteps; ++i)
    {
        stepIndicators[i].setClickingTogglesState(true);
        // A light is on when its indicator parameter is non-zero. Setting it with
        // dontSendNotification writes nothing back.
        stepIndicators[i].setToggleState(s.indicators[i].getValue() != 0.0f, juce::dontSendNotification);
        bindNoteSelector(noteSelectors[i], s.notes[i]);
        octaveDials[i]->bindToParameter(s.octaves[i], juce::String("Oct\n%.0f"));
        lengthDials[i]->bindToParameter(s.lengths[i], juce::String("Len\n%.0f"));
        bindMidiUnitDial(*velocityDials[i], s.velocities[i], "Vel\n%.0f");
        bindMidiUnitDial(*ccAmountDials[i], s.ccAmounts[i], "CC\n%.0f");
        // Every step's selector offers the same 128 controller numbers, labelled by
        // controllerText, and is bound to that step's controller type.
        ccTypeSelectors[i].setup(controllerNumbers, controllerText, s.ccTypes[i]);
    }
}

void SequencerFullControls::layoutParameterControls()
{
    // 10 px margin on each side, never negative on a tiny section.
    const juce::Rectangle<int> inner(10, 10, juce::jmax(parameterSection.getWidth() - 20, 0),
                                     juce::jmax(parameterSection.getHeight() - 20, 0));
    // The header takes 5 parts and the step columns 20, with a 5 px gap between them.
    const auto areas = splitRowsByWeights(inner, {5, 20}, 5);

    const auto header = splitEvenColumns(areas[0], 2);
    layoutDialRow(header[0], {&stepsDial}, 0.0f);
    startModeSelector.setBounds(header[1]);

    const auto steps = splitEvenColumns(areas[1], numSteps);
    for (size_t i = 0; i < numSteps; ++i)
    {
        // Each column splits as 2 : 10 : 30 : 10 for the light, the note, the dial stack and the
        // controller selector.
        const auto rows = splitRowsByWeights(steps[i], {2, 10, 30, 10}, 2);
        // The light is the editor's own child but takes the row's numbers in the section's
        // coordinates, 11 px to the right.
        stepIndicators[i].setBounds(rows[0].translated(11, 0));
        noteSelectors[i].setBounds(rows[1]);

        // Octave, velocity, length and controller amount, stacked top to bottom in equal rows.
        const auto dialRows = splitIntoRows(rows[2], 4);
        int k = 0;
        for (auto* dial : {octaveDials[i].get(), velocityDials[i].get(), lengthDials[i].get(), ccAmountDials[i].get()})
            layoutDialRow(dialRows[k++], {dial}, 0.0f);
        ccTypeSelectors[i].setBounds(rows[3]);
    }
}
