#pragma once

#include "ui/panels/ModulationEffectControl.h"

#include <memory>
#include <vector>

class Flanger;

// The flanger's dials beside its rate, built and bound alike on the panel and in the full editor.
struct FlangerDials
{
    bma::ui::Dial depthDial{0.0f, 1.0f, 0.01f, 100.0f};
    bma::ui::Dial feedbackDial{0.0f, 1.0f, 0.01f, 100.0f};
    bma::ui::Dial mixDial{0.0f, 1.0f, 0.01f, 100.0f};

    // Binds them; returns them with their Parameters in layout order (Depth, Fdbk, Mix).
    std::vector<EffectDial> bind(Flanger& flanger);
};

// The flanger's panel: Rate (free or tempo-synced) and Depth above Fdbk and Mix on page 1,
// Retrigger on page 2.
class FlangerControl : public ModulationEffectControl
{
  public:
    FlangerControl(std::shared_ptr<Flanger> module, MainLayout* mainLayout);

    juce::Component* createFullControls() override;

    std::shared_ptr<Flanger> flanger;
    FlangerDials dials;
};
