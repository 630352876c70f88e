/*
 * Declares the state-variable filter's editor, which adds only a typed module pointer to the
 * filter base. Forward declarations suffice because only pointers are used.
 */
#pragma once

#include "ui/editors/FilterFullControls.h"

#include <memory>

class StateVariableFilter;
class StateVariableFilterControl;

// The state-variable filter's full editor.
class StateVariableFilterFullControls : public FilterFullControls
{
  public:
    StateVariableFilterFullControls(StateVariableFilterControl* panel, std::shared_ptr<StateVariableFilter> module);
    ~StateVariableFilterFullControls() override;

    std::shared_ptr<StateVariableFilter> filter;
};
