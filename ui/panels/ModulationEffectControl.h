#pragma once

#include "ui/kit/Dial.h"
#include "ui/kit/ParameterUiPoller.h"
#include "ui/kit/ToggleButton.h"
#include "ui/panels/Control.h"
#include "ui/panels/RatePair.h"

#include <memory>
#include <vector>

class ModulationEffectFullControls;

// A dial of a modulation effect beside its rate, with the Parameter it shows.
struct EffectDial
{
    bma::ui::Dial* dial;
    Parameter* parameter;
};

// Binds a dial over 0..1 shown as a percentage ("Depth\n20%") and returns it with its Parameter.
EffectDial percentDial(bma::ui::Dial& dial, Parameter& parameter, const juce::String& name);

// The panel of the tempo-synced modulation effects (flanger, chorus, phaser): page 1 holds the
// rate pair and the effect's own dials in two rows, page 2 the Retrigger toggle, page 3 stays
// empty. Each listener moves the panel's widget, then its twin in the open full editor.
class ModulationEffectControl : public Control
{
  public:
    ~ModulationEffectControl() override;

    void resized() override;
    // Silences the listeners of the rate, the effect's dials and Retrigger, in this order.
    void detachFromModule() override;

    RatePair ratePair;
    bma::ui::ToggleButton retriggerToggle{"Retrigger"};
    ModulationEffectFullControls* fullEditor = nullptr;

  protected:
    ModulationEffectControl(std::shared_ptr<SynthComponent> module, MainLayout* mainLayout, SyncedRate rate,
                            Parameter& retrigger);

    // Takes the effect's dials, bound already and in layout order: the upper row of page 1 holds
    // the rate and the first `upperRowCount` of them, the lower row the rest. Then installs the
    // listeners and shows page 1.
    void addEffectDials(std::vector<EffectDial> dials, size_t upperRowCount);
    // Makes the editor the newest one of this panel and hands it to the window.
    juce::Component* adoptFullControls(ModulationEffectFullControls* editor);

  private:
    void installListeners();

    SyncedRate rate;
    Parameter& retrigger;
    std::vector<EffectDial> effectDials;
    size_t upperRowCount = 0;
    // The rate dial is bound through a getter and setter, so the kit does not watch the rate.
    ParameterUiPoller::Watch rateWatch;
};
