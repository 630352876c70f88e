#pragma once

#include "ui/kit/Dial.h"
#include "ui/kit/LabeledSelector.h"
#include "ui/panels/Control.h"

#include <memory>
#include <string_view>

class ClipDistortion;
class ClipDistortionFullControls;

// Text of a filter mode value of the shared state-variable filter ("UNKNOWN" past "Peak").
std::string_view svfModeName(int mode);
// Text of where the output filter sits: "Pre" or "Post" the clipper ("UNKNOWN" otherwise).
std::string_view filterPositionName(int position);
// "Gain\n" and a linear gain in decibels with its sign ("Gain\n-inf" below 0.001).
juce::String clipGainText(float gain);

// Binds the clip distortion's widgets of the panel or the full editor alike.
struct ClipDistortionWidgets
{
    bma::ui::Dial& gain;
    bma::ui::Dial& mix;
    bma::ui::Dial& cutoff;
    bma::ui::Dial& q;
    bma::ui::LabeledSelector& mode;
    bma::ui::LabeledSelector& position;
};
void bindClipDistortionWidgets(ClipDistortion& module, const ClipDistortionWidgets& widgets);

// The clip distortion's panel: drive and mix on page 1, the output filter's cutoff, Q, mode and
// position on page 2, an empty page 3.
class ClipDistortionControl : public Control
{
  public:
    ClipDistortionControl(std::shared_ptr<ClipDistortion> module, MainLayout* mainLayout);
    ~ClipDistortionControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;

    bma::ui::Dial gainDial{1.0f, 50.0f, 0.01f, 1.0f};
    bma::ui::Dial mixDial{0.0f, 1.0f, 0.01f, 100.0f};
    bma::ui::ExponentialDial cutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::Dial qDial{0.01f, 10.0f, 0.01f, 1.0f};
    bma::ui::LabeledSelector modeSelector{"Mode"};
    bma::ui::LabeledSelector positionSelector{"Position"};

    ClipDistortionFullControls* fullEditor = nullptr;
    std::shared_ptr<ClipDistortion> clipDistortion;
};
