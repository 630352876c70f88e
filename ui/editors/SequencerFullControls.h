#pragma once

#include "ui/editors/MidiFullControls.h"
#include "ui/kit/Dial.h"
#include "ui/kit/LabeledSelector.h"

#include <array>
#include <memory>

class Sequencer;
class SequencerControl;

// The full editor of a Sequencer: the step count and start mode on top, then one column per step
// with its light, note, octave, velocity, length, controller amount and controller number. The
// panel's listeners move the widgets when the parameters change, the lights included.
class SequencerFullControls : public MidiFullControls
{
  public:
    static constexpr size_t numSteps = 16;

    SequencerFullControls(SequencerControl* panel, std::shared_ptr<Sequencer> module);
    ~SequencerFullControls() override;

    void layoutParameterControls() override;

    std::shared_ptr<Sequencer> module;
    bma::ui::Dial stepsDial{1.0f, 16.0f, 1.0f, 1.0f};
    bma::ui::LabeledSelector startModeSelector;
    std::array<juce::ToggleButton, numSteps> stepIndicators;
    std::array<bma::ui::LabeledSelector, numSteps> noteSelectors;
    std::array<std::unique_ptr<bma::ui::Dial>, numSteps> octaveDials;
    std::array<std::unique_ptr<bma::ui::Dial>, numSteps> velocityDials;
    std::array<std::unique_ptr<bma::ui::Dial>, numSteps> lengthDials;
    std::array<std::unique_ptr<bma::ui::Dial>, numSteps> ccAmountDials;
    std::array<bma::ui::LabeledSelector, numSteps> ccTypeSelectors;
    std::array<int, 128> controllerNumbers;

  private:
    void setupParameterControls();
};
