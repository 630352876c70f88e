#pragma once

#include "ui/editors/FullControls.h"
#include "ui/kit/ToggleButton.h"
#include "ui/panels/ModulationEffectControl.h"
#include "ui/panels/RatePair.h"

#include <memory>
#include <vector>

// The full editor of the tempo-synced modulation effects (flanger, chorus, phaser): the rate pair
// and the effect's dials in one centred row, Retrigger centred below it. Its rate pair switches
// the panel's with it; the panel's listeners keep every widget here in step with the module.
class ModulationEffectFullControls : public FullControls
{
  public:
    ~ModulationEffectFullControls() override;

    void layoutParameterControls() override;

    RatePair ratePair;
    bma::ui::ToggleButton retriggerToggle{"Retrigger"};
    ModulationEffectControl* panel;
    // The effect's dials in the panel's order, so a listener finds a dial's twin by its index.
    std::vector<EffectDial> effectDials;

  protected:
    // `margin`: the row's distance from the section's edges.
    ModulationEffectFullControls(ModulationEffectControl* panel, std::shared_ptr<SynthComponent> module,
                                 SyncedRate rate, Parameter& retrigger, int margin);

    // Takes the effect's dials (bound already, in the panel's order), wires the connection views
    // and shows the sections with the rate pair, the dials and Retrigger in the parameter section.
    void addEffectDials(std::vector<EffectDial> dials);

  private:
    const int margin;
};
