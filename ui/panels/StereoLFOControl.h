#pragma once

#include "ui/kit/Dial.h"
#include "ui/kit/FreqTempoSyncDial.h"
#include "ui/kit/ParameterUiPoller.h"
#include "ui/kit/Slider.h"
#include "ui/kit/ToggleButton.h"
#include "ui/panels/Control.h"

#include <array>
#include <memory>
#include <string_view>

class StereoLFO;
class StereoLFOFullControls;

// Text of a stereo LFO waveform value ("UNKNOWN" outside 0..6).
std::string_view stereoLfoWaveformName(int waveform);
// "Wave: " and the name of the waveform value (truncated to a whole number).
juce::String stereoLfoWaveText(float value);
// Whether the left and right values of a channel pair differ (then linked widgets show
// "Desynced").
bool channelsDesynced(const Parameter& left, const Parameter& right);

// The ratio, level and curve parameters of the envelope waveform's four stages, in stage order.
struct StereoLFOStages
{
    std::array<Parameter*, 4> ratios, levels, curves;
};
StereoLFOStages stereoLfoStages(StereoLFO& lfo);

// Bindings shared by the panel and the full editor. The linked widgets write both channels,
// read the left one and show "Desynced" while the channels differ.
void setupLinkedRateDial(FreqTempoSyncDial& dial, StereoLFO& lfo);
void setupChannelRateDial(FreqTempoSyncDial& dial, StereoLFO& lfo, bool left);
void setupLinkedPulseWidthDial(bma::ui::Dial& dial, StereoLFO& lfo);
void setupChannelPulseWidthDial(bma::ui::Dial& dial, Parameter& width, const char* format);
void setupLinkedPhaseDial(bma::ui::Dial& dial, StereoLFO& lfo);
// Adds a rate composite's two dials to parent; its mode is shown by showRateModes.
void addRateDial(juce::Component& parent, FreqTempoSyncDial& dial);
// Puts each rate composite in the mode of the module's flags: the division dial (mode 1) while
// its channel is synced (both channels for the linked one), else the frequency dial. The mode
// callbacks run, so they are wired first.
void showRateModes(const StereoLFO& lfo, FreqTempoSyncDial& linked, FreqTempoSyncDial& left, FreqTempoSyncDial& right);

// The stereo LFO's panel: page 1 acts on both channels at once (its rate, pulse width and phase
// write both and show "Desynced" while the channels differ), page 2 holds the left and right
// rates and pulse widths, page 3 the time ratios of the envelope waveform's four stages.
class StereoLFOControl : public Control
{
  public:
    StereoLFOControl(std::shared_ptr<StereoLFO> module, MainLayout* mainLayout);
    ~StereoLFOControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;
    void refreshFromModule() override;

    std::shared_ptr<StereoLFO> lfo;

    bma::ui::Slider levelSlider{0.0f, 1.0f, 0.01f, 100.0f, true};
    bma::ui::Slider waveSlider{0.0f, 6.0f, 1.0f, 1.0f, true};
    bma::ui::ToggleButton retriggerToggle{"Retrigger"};
    bma::ui::ToggleButton lockStereoToggle{"Lock Stereo"};
    FreqTempoSyncDial rateDial{0.01f, 20.0f};
    bma::ui::Dial pulseWidthDial{0.05f, 0.95f, 0.01f, 100.0f};
    bma::ui::Dial phaseDial{0.0f, 100.0f, 1.0f, 1.0f};
    FreqTempoSyncDial rateLeftDial{0.01f, 20.0f};
    FreqTempoSyncDial rateRightDial{0.01f, 20.0f};
    bma::ui::Dial pulseWidthLeftDial{0.05f, 0.95f, 0.01f, 100.0f};
    bma::ui::Dial pulseWidthRightDial{0.05f, 0.95f, 0.01f, 100.0f};
    std::array<bma::ui::Dial, 4> ratioDials{
        {{0.0f, 10.0f, 1.0f, 1.0f}, {0.0f, 10.0f, 1.0f, 1.0f}, {0.0f, 10.0f, 1.0f, 1.0f}, {0.0f, 10.0f, 1.0f, 1.0f}}};

    StereoLFOFullControls* fullEditor = nullptr;

  private:
    void setupRateDials();
    void setupDials();
    void installListeners();

    // Parameters with a listener here but no widget bound through the kit: changes made on the
    // audio thread (tempo-synced rates) reach their listeners through these.
    std::array<ParameterUiPoller::Watch, 14> watches;
};
