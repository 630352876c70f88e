#pragma once

#include "ui/kit/Dial.h"
#include "ui/panels/Control.h"

#include <array>
#include <memory>

class EQ5;
class EQ5FullControls;
class Parameter;

// The five-band equaliser's fourteen parameters in the module's order, with the value text of
// their dials on the panel and the full editor.
struct EQ5DialBinding
{
    Parameter& parameter;
    const char* format;
};
std::array<EQ5DialBinding, 14> eq5DialBindings(EQ5& eq5);

// The five-band equaliser's panel: band gains, outer cutoffs and output on page 1, the outer
// cutoffs and resonances on page 2, the band cutoffs and Qs on page 3. The high-pass and low-pass
// cutoffs have a dial on pages 1 and 2.
class EQ5Control : public Control
{
  public:
    EQ5Control(std::shared_ptr<EQ5> module, MainLayout* mainLayout);
    ~EQ5Control() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;

    // One dial per parameter, in the module's parameter order (the page-1 dial of a cutoff shown
    // twice).
    std::array<bma::ui::Dial*, 14> dials();

    // Page 1.
    bma::ui::ExponentialDial hpCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::Dial lowGainDial{-20.0f, 19.0f, 0.1f, 1.0f};
    bma::ui::Dial midGainDial{-20.0f, 19.0f, 0.1f, 1.0f};
    bma::ui::Dial highGainDial{-20.0f, 19.0f, 0.1f, 1.0f};
    bma::ui::ExponentialDial lpCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::Dial outputDial{-20.0f, 19.0f, 0.1f, 1.0f};
    // Page 2.
    bma::ui::ExponentialDial hpCutoffDialPage2{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ExponentialDial lpCutoffDialPage2{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ExponentialDial hpResoDial{0.0f, 20.0f, 0.01f, 1.0f, 0.1f};
    bma::ui::ExponentialDial lpResoDial{0.0f, 20.0f, 0.01f, 1.0f, 0.1f};
    // Page 3.
    bma::ui::ExponentialDial lowCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ExponentialDial midCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ExponentialDial highCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ExponentialDial lowQDial{0.0f, 20.0f, 0.01f, 1.0f, 0.1f};
    bma::ui::ExponentialDial midQDial{0.0f, 20.0f, 0.01f, 1.0f, 0.1f};
    bma::ui::ExponentialDial highQDial{0.0f, 20.0f, 0.01f, 1.0f, 0.1f};

    EQ5FullControls* fullEditor = nullptr;
    std::shared_ptr<EQ5> eq5;
};
