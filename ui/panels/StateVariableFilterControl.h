#pragma once

#include "ui/panels/FilterControl.h"

#include <memory>
#include <string_view>

class StateVariableFilter;

// Text of a state-variable filter mode ("Bell" at 5, no all-pass).
std::string_view stateVariableFilterModeName(int mode);

// The state-variable filter's panel.
class StateVariableFilterControl : public FilterControl
{
  public:
    StateVariableFilterControl(std::shared_ptr<StateVariableFilter> module, MainLayout* mainLayout);
    ~StateVariableFilterControl() override;

    juce::Component* createFullControls() override;

    std::shared_ptr<StateVariableFilter> filter;
};
