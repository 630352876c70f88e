#pragma once

#include "ui/panels/ModulationEffectControl.h"

#include <memory>
#include <vector>

class Chorus;

// The chorus's dials beside its rate, built and bound alike on the panel and in the full editor.
struct ChorusDials
{
    bma::ui::Dial depthDial{0.0f, 1.0f, 0.01f, 100.0f};
    bma::ui::Dial mixDial{0.0f, 1.0f, 0.01f, 100.0f};
    bma::ui::Dial voicesDial{1.0f, 4.0f, 1.0f, 1.0f};

    // Binds them; returns them with their Parameters in layout order (Depth, Mix, Voices).
    std::vector<EffectDial> bind(Chorus& chorus);
};

// The chorus's panel: Rate (free or tempo-synced) and Depth above Mix and Voices on page 1,
// Retrigger on page 2.
class ChorusControl : public ModulationEffectControl
{
  public:
    ChorusControl(std::shared_ptr<Chorus> module, MainLayout* mainLayout);

    juce::Component* createFullControls() override;

    std::shared_ptr<Chorus> chorus;
    ChorusDials dials;
};
