#pragma once

#include "ui/kit/Dial.h"
#include "ui/kit/FreqNoteTempoSyncDial.h"
#include "ui/kit/ParameterUiPoller.h"
#include "ui/kit/Slider.h"
#include "ui/kit/ToggleButton.h"
#include "ui/panels/Control.h"

#include <array>
#include <memory>
#include <string_view>

class Oscillator;
class OscillatorFullControls;

// Text of an oscillator waveform value ("UNKNOWN" outside 0..4).
std::string_view oscillatorWaveformName(int waveform);
// "Wave: " and the name of the waveform value (truncated to a whole number).
juce::String oscillatorWaveText(float value);

// Bindings shared by the panel and the full editor: the fixed frequency with its tempo-sync flag,
// and the start phase shown in per cent.
void setupOscillatorFrequencyDial(FreqNoteTempoSyncDial& dial, Oscillator& oscillator);
void setupOscillatorPhaseDial(bma::ui::Dial& dial, Oscillator& oscillator, const char* format);

// The oscillator's panel: level, waveform and pitch on page 1, stereo, pulse width, pan and
// portamento on page 2, the fixed frequency (in Hz, as a tempo division or as a note), retrigger
// and start phase on page 3. Every parameter but the portamento type has a widget here.
class OscillatorControl : public Control
{
  public:
    OscillatorControl(std::shared_ptr<Oscillator> module, MainLayout* mainLayout);
    ~OscillatorControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;
    void refreshFromModule() override;

    // Shows the frequency composite's dial of its mode.
    void updateFrequencyModeVisibility();

    // One Level slider on pages 1 and 3, one Wave slider on each page, all bound alike.
    std::array<bma::ui::Slider, 2> levelSliders{{{0.0f, 1.0f, 0.01f, 100.0f, true}, {0.0f, 1.0f, 0.01f, 100.0f, true}}};
    std::array<bma::ui::Slider, 3> waveSliders{
        {{0.0f, 4.0f, 1.0f, 1.0f, true}, {0.0f, 4.0f, 1.0f, 1.0f, true}, {0.0f, 4.0f, 1.0f, 1.0f, true}}};
    bma::ui::Dial octaveDial{-5.0f, 5.0f, 1.0f, 1.0f};
    bma::ui::Dial semitoneDial{-11.0f, 11.0f, 1.0f, 1.0f};
    bma::ui::Dial detuneDial{-50.0f, 50.0f, 1.0f, 1.0f};
    bma::ui::ToggleButton stereoModeToggle{"Stereo"};
    bma::ui::Dial pulseWidthDial{0.05f, 0.95f, 0.01f, 100.0f};
    bma::ui::Dial panDial{-90.0f, 90.0f, 1.0f, 1.0f};
    bma::ui::ExponentialDial portamentoDial{0.0f, 2.0f, 0.001f, 1.0f, 0.0f};
    bma::ui::ToggleButton fixedFrequencyToggle{"Fixed"};
    FreqNoteTempoSyncDial frequencyDial{0.01f, 20000.0f};
    bma::ui::ToggleButton retriggerToggle{"Retrigger"};
    bma::ui::Dial startPhaseDial{0.0f, 100.0f, 1.0f, 1.0f};

    std::shared_ptr<Oscillator> oscillator;
    OscillatorFullControls* fullEditor = nullptr;

  private:
    void setupBindings();
    void installListeners();
    void frequencyModeChanged();
    // The frequency composite's division dial while the module's frequency is synced; a free
    // frequency keeps its Hz or note dial.
    void showFrequencySyncMode();

    // Parameters with a listener here but no widget bound through the kit: changes made on the
    // audio thread (the fixed frequency follows the tempo) reach their listeners through these.
    std::array<ParameterUiPoller::Watch, 3> watches;
};
