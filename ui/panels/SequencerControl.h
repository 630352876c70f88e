#pragma once

#include "ui/kit/Dial.h"
#include "ui/kit/LabeledSelector.h"
#include "ui/kit/ParameterUiPoller.h"
#include "ui/panels/MidiControl.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

class Sequencer;
class SequencerFullControls;

// "Absolute", "Relative", "Note On"; "UNKNOWN" for any other value.
std::string_view sequencerStartModeName(int mode);

// Bindings shared by the sequencer's panel and editor.
void bindStartModeSelector(bma::ui::LabeledSelector& selector, Parameter& startMode);
void bindNoteSelector(bma::ui::LabeledSelector& selector, Parameter& note);
// A dial over MIDI units 0 to 127 for a parameter of 0 to 1: it shows the value times 127 and
// writes the dial value / 127, so every whole MIDI value survives the round trip. A double-click
// gives the parameter's default.
void bindMidiUnitDial(bma::ui::Dial& dial, Parameter& parameter, juce::String format);
// A parameter value of 0 to 1 in MIDI units.
float toMidiUnits(float value);

// Splitters of the sequencer layouts. Sizes come from the weights, truncated, each at most what
// is left; the truncated remainder stays empty at the end; each part is then reduced by inset
// (never below zero).
juce::Array<juce::Rectangle<int>> splitRowsByWeights(juce::Rectangle<int> bounds, std::initializer_list<int> weights,
                                                     int inset);
juce::Array<juce::Rectangle<int>> splitColumnsByWeights(juce::Rectangle<int> bounds, std::initializer_list<int> weights,
                                                        int inset);
// n columns of width / n, the leftover split around them (the smaller half on the left).
juce::Array<juce::Rectangle<int>> splitEvenColumns(juce::Rectangle<int> bounds, int n);

// The panel of a Sequencer: the step count and start mode on the left, then one column per step
// with its light, note, octave and velocity. The lights follow the steps the audio thread plays.
class SequencerControl : public MidiControl
{
  public:
    static constexpr size_t numSteps = 16;

    SequencerControl(std::shared_ptr<Sequencer> module, MainLayout* layout);
    ~SequencerControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;

    bma::ui::Dial stepsDial{1.0f, 16.0f, 1.0f, 1.0f};
    bma::ui::LabeledSelector startModeSelector;
    std::array<juce::ToggleButton, numSteps> stepIndicators;
    std::array<bma::ui::LabeledSelector, numSteps> noteSelectors;
    std::array<std::unique_ptr<bma::ui::Dial>, numSteps> octaveDials;
    std::array<std::unique_ptr<bma::ui::Dial>, numSteps> velocityDials;
    SequencerFullControls* fullControls = nullptr;
    std::shared_ptr<Sequencer> module;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  private:
    void setupCallbacks();
    void setupModelCallbacks();
    // Installs a parameter's UI listener, which does nothing once the panel is detached.
    void listen(Parameter& parameter, std::function<void(float)> show);
    // Applies a widget update to the panel and, while it exists, to its editor; both name their
    // widgets alike.
    template <typename Apply> void showInPanelAndEditor(Apply apply);
    void stopListening();

    // The audio thread sets the step indicators: the shared poller's timer hands their changes
    // to the listeners on the message thread.
    std::array<ParameterUiPoller::Watch, numSteps> indicatorWatches;
};
