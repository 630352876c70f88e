/*
 * Builds the state-variable filter's panel by handing its five parameters and mode names to the
 * FilterControl base, which does the work.
 */
#include "ui/panels/StateVariableFilterControl.h"

#include "modules/StateVariableFilter.h"
#include "ui/editors/StateVariableFilterFullControls.h"
#include "ui/panels/ValueNames.h"

std::string_view stateVariableFilterModeName(int mode)
{
    // Eight names cover modes 0 to 7; nameOrUnknown handles any other value.
    return nameOrUnknown<8>({"Low Pass", "High Pass", "Band Pass", "Notch", "Peak", "Bell", "Low Shelf", "High Shelf"},
                            mode);
}

// m is still whole when the base reads its parameters, because the base is built before filter
// takes m by move.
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
