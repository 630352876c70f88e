#pragma once

#include "modules/DigitalReverb.h"
#include "ui/kit/Dial.h"
#include "ui/kit/ParameterUiPoller.h"
#include "ui/panels/Control.h"

#include <array>
#include <memory>

class DigitalReverbFullControls;

// "Time\n" and the decay time: whole milliseconds below 1 s, seconds with two decimals from 1 s.
juce::String reverbTimeText(float seconds);
// name + "\n-inf" below 0.001, else name + "\n" + the level in dB with one decimal.
juce::String reverbLevelText(const juce::String& name, float level);
// A delay in milliseconds: two decimals below 1 ms, one below 10 ms, none from 10 ms on.
juce::String millisecondText(float ms);

// The reverb dials of the panel, which the full editor shows as well: built and bound alike on
// both sides.
struct DigitalReverbDials
{
    static constexpr int numDelays = DigitalReverb::numChannels;

    bma::ui::Dial timeDial{0.05f, 20.0f, 0.01f, 1.0f};
    bma::ui::Dial dryDial{0.0f, 1.0f, 0.01f, 1.0f};
    bma::ui::Dial wetDial{0.0f, 1.0f, 0.01f, 1.0f};
    bma::ui::Dial stagesDial{1.0f, 6.0f, 1.0f, 1.0f};
    // D0..D7 and F0..F7, in milliseconds.
    std::array<std::unique_ptr<bma::ui::Dial>, numDelays> diffuserTimeDials;
    std::array<std::unique_ptr<bma::ui::Dial>, numDelays> fdnTimeDials;

    // Builds the delay dials over their Parameters' ranges and binds every dial.
    void build(DigitalReverb& reverb);
};

// The reverb's panel: Time and Stages above Dry and Wet on page 1, the diffuser delays D0..D7 on
// page 2 and the network delays F0..F7 on page 3. The all-pass cutoff and Q have no widget here,
// but the panel keeps the full editor's in step with them.
class DigitalReverbControl : public Control
{
  public:
    DigitalReverbControl(std::shared_ptr<DigitalReverb> module, MainLayout* mainLayout);
    ~DigitalReverbControl() override;

    void resized() override;
    // Silences the panel's listeners; lp_cutoff's and modulate_diffuser_delays' belong to the
    // full editor.
    void detachFromModule() override;
    juce::Component* createFullControls() override;

    std::shared_ptr<DigitalReverb> reverb;
    DigitalReverbFullControls* fullEditor = nullptr;
    DigitalReverbDials dials;

  private:
    void installListeners();

    // The delays are bound through getters and setters and the all-pass values have no widget
    // here, so the kit does not watch them.
    std::array<ParameterUiPoller::Watch, 2 * DigitalReverbDials::numDelays + 2> watches;
};
