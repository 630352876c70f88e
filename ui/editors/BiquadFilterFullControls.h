/*
 * Declares the biquad filter's full editor: a FilterFullControls that also keeps its own shared
 * pointer to the BiquadFilter module.
 */
#pragma once

#include "ui/editors/FilterFullControls.h"

#include <memory>

class BiquadFilter;
class BiquadFilterControl;

// The biquad filter's full editor.
class BiquadFilterFullControls : public FilterFullControls
{
  public:
    BiquadFilterFullControls(BiquadFilterControl* panel, std::shared_ptr<BiquadFilter> module);
    ~BiquadFilterFullControls() override;

    std::shared_ptr<BiquadFilter> filter;
};
