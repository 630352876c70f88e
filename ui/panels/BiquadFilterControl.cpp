/*
 * Names the biquad filter modes and builds the biquad filter's panel on FilterControl.
 * FilterControl receives the mode, cutoff, Q, gain and order parameters together with the naming
 * function.
 */
#include "ui/panels/BiquadFilterControl.h"

#include "modules/BiquadFilter.h"
#include "ui/editors/BiquadFilterFullControls.h"
#include "ui/panels/ValueNames.h"

std::string_view biquadFilterModeName(int mode)
{
    // Any mode outside 0..7 gets nameOrUnknown's fallback text.
    return nameOrUnknown<8>(
        {"Low Pass", "High Pass", "Band Pass", "Notch", "Peak", "Low Shelf", "High Shelf", "All Pass"}, mode);
}

// m is read here, in the base initializer, before it is moved into filter.
BiquadFilterControl::BiquadFilterControl(std::shared_ptr<BiquadFilter> m, MainLayout* layout)
    : FilterControl(m, {m->mode, m->cutoff, m->q, m->gain, m->order}, biquadFilterModeName, layout),
      filter(std::move(m))
{
}

BiquadFilterControl::~BiquadFilterControl() = default;

juce::Component* BiquadFilterControl::createFullControls()
{
    return adoptFullControls(new BiquadFilterFullControls(this, filter));
}
