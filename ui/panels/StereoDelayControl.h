#pragma once

#include "ui/kit/Dial.h"
#include "ui/kit/ParameterUiPoller.h"
#include "ui/kit/TimeTempoSyncDial.h"
#include "ui/panels/Control.h"

#include <array>
#include <memory>

class StereoDelay;
class StereoDelayFullControls;

// "<name>\n" and a level in decibels, or "-inf" below 0.001.
juce::String mixLevelText(const char* name, float level);
// "LP Cutoff\n" and the frequency, in kHz from 1000 Hz on.
juce::String lpCutoffText(float hz);

// The stereo delay's nine widgets, alike on its panel and in its full editor. The linked
// Feedback and Time write both channels, read the left one and show "Desynced" while the
// channels differ; the left and right ones act on their own channel. Each time is given in
// milliseconds or, after a right click, as a division of the module's tempo.
struct StereoDelayWidgets
{
    bma::ui::Dial feedbackDial{0.0f, 1.0f, 0.01f, 100.0f};
    TimeTempoSyncDial linkedTime{1.0f, 5000.0f};
    bma::ui::Dial dryDial{0.0f, 1.0f, 0.01f, 1.0f};
    bma::ui::Dial wetDial{0.0f, 1.0f, 0.01f, 1.0f};
    bma::ui::ExponentialDial lpCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::Dial feedbackLeftDial{0.0f, 1.0f, 0.01f, 100.0f};
    bma::ui::Dial feedbackRightDial{0.0f, 1.0f, 0.01f, 100.0f};
    TimeTempoSyncDial leftTime{1.0f, 5000.0f};
    TimeTempoSyncDial rightTime{1.0f, 5000.0f};

    // Adds the three time composites' dials to their parents, each showing its time dial.
    void addTimeDials(juce::Component& linkedParent, juce::Component& channelParent);
    // Binds every widget; the composites' own callbacks stay the owner's to set.
    void bind(const std::shared_ptr<StereoDelay>& delay);
    // Puts each time composite in the mode of the module's flags: the division dial (mode 1)
    // while its channel is synced (both channels for the linked one), else the time dial. The
    // mode callbacks run, so the owner wires them first.
    void showSyncedModes(const StereoDelay& delay);
};

// The stereo delay's panel: page 1 holds the linked Feedback and Time with Dry and Wet, page 2 the
// left and right feedbacks and times, page 3 the loop filter's cutoff.
class StereoDelayControl : public Control, public StereoDelayWidgets
{
  public:
    StereoDelayControl(std::shared_ptr<StereoDelay> module, MainLayout* mainLayout);
    ~StereoDelayControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;
    void refreshFromModule() override;

    std::shared_ptr<StereoDelay> stereoDelay;
    StereoDelayFullControls* fullEditor = nullptr;

  private:
    void setupTimeCallbacks();
    void installListeners();

    // The module rescales the synced times on the audio thread when the tempo changes; no widget
    // is bound to them, so these deliver those changes to their listeners.
    std::array<ParameterUiPoller::Watch, 2> timeWatches;
};
