/*
 * Builds the biquad filter's full editor. The base is constructed first, so it receives m before m
 * is moved into filter.
 */
#include "ui/editors/BiquadFilterFullControls.h"

#include "modules/BiquadFilter.h"
#include "ui/panels/BiquadFilterControl.h"

BiquadFilterFullControls::BiquadFilterFullControls(BiquadFilterControl* p, std::shared_ptr<BiquadFilter> m)
    : FilterFullControls(p, m), filter(std::move(m))
{
}

BiquadFilterFullControls::~BiquadFilterFullControls() = default;
