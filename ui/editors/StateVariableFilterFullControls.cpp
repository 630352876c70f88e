/*
 * Builds the state-variable filter's editor entirely through the filter base, keeping its own
 * typed pointer to the module.
 */
#include "ui/editors/StateVariableFilterFullControls.h"

#include "modules/StateVariableFilter.h"
#include "ui/panels/StateVariableFilterControl.h"

StateVariableFilterFullControls::StateVariableFilterFullControls(StateVariableFilterControl* p,
                                                                 std::shared_ptr<StateVariableFilter> m)
    : FilterFullControls(p, m), filter(std::move(m))
{
}

StateVariableFilterFullControls::~StateVariableFilterFullControls() = default;
