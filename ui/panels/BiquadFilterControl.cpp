#include "ui/panels/BiquadFilterControl.h"

#include "modules/BiquadFilter.h"
#include "ui/editors/BiquadFilterFullControls.h"

std::string_view biquadFilterModeName(int mode)
{
    switch (mode)
    {
    case biquadLowPass:
        return "Low Pass";
    case biquadHighPass:
        return "High Pass";
    case biquadBandPass:
        return "Band Pass";
    case biquadNotch:
        return "Notch";
    case biquadPeak:
        return "Peak";
    case biquadLowShelf:
        return "Low Shelf";
    case biquadHighShelf:
        return "High Shelf";
    case biquadAllPass:
        return "All Pass";
    default:
        return "UNKNOWN";
    }
}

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
