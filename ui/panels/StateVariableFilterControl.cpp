#include "ui/panels/StateVariableFilterControl.h"

#include "modules/StateVariableFilter.h"
#include "ui/editors/StateVariableFilterFullControls.h"

std::string_view stateVariableFilterModeName(int mode)
{
    switch (mode)
    {
    case svfmLowPass:
        return "Low Pass";
    case svfmHighPass:
        return "High Pass";
    case svfmBandPass:
        return "Band Pass";
    case svfmNotch:
        return "Notch";
    case svfmPeak:
        return "Peak";
    case svfmBell:
        return "Bell";
    case svfmLowShelf:
        return "Low Shelf";
    case svfmHighShelf:
        return "High Shelf";
    default:
        return "UNKNOWN";
    }
}

StateVariableFilterControl::StateVariableFilterControl(std::shared_ptr<StateVariableFilter> m, MainLayout* layout)
    : FilterControl(m, {m->mode, m->cutoff, m->q, m->gain, m->order}, stateVariableFilterModeName, layout),
      filter(std::move(m))
{
}

StateVariableFilterControl::~StateVariableFilterControl() = default;

juce::Component* StateVariableFilterControl::createFullControls()
{
    return adoptFullControls(new StateVariableFilterFullControls(this, filter));
}
