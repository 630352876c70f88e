#pragma once

#include "ui/editors/FullControls.h"
#include "ui/kit/Dial.h"

#include <array>
#include <memory>

class EQ5;
class EQ5Control;

// The five-band equaliser's full editor with a tall parameter section: the band gains and the
// output in the left half, the five cutoffs above the five resonances in the right half. The
// panel's listeners keep it in step with the module.
class EQ5FullControls : public FullControls
{
  public:
    EQ5FullControls(EQ5Control* panel, std::shared_ptr<EQ5> module);
    ~EQ5FullControls() override;

    void layoutParameterControls() override;

    // The dials in the module's parameter order, which is also their order as members.
    std::array<bma::ui::Dial*, 14> dials();

    std::shared_ptr<EQ5> eq5;
    bma::ui::Dial outputDial{-20.0f, 19.0f, 0.1f, 1.0f};
    bma::ui::ExponentialDial hpCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ExponentialDial lowCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ExponentialDial midCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ExponentialDial highCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ExponentialDial lpCutoffDial{0.0f, 20000.0f, 1.0f, 1.0f, 20.0f};
    bma::ui::ExponentialDial hpResoDial{0.0f, 20.0f, 0.01f, 1.0f, 0.1f};
    bma::ui::ExponentialDial lowQDial{0.0f, 20.0f, 0.01f, 1.0f, 0.1f};
    bma::ui::ExponentialDial midQDial{0.0f, 20.0f, 0.01f, 1.0f, 0.1f};
    bma::ui::ExponentialDial highQDial{0.0f, 20.0f, 0.01f, 1.0f, 0.1f};
    bma::ui::ExponentialDial lpResoDial{0.0f, 20.0f, 0.01f, 1.0f, 0.1f};
    bma::ui::Dial lowGainDial{-20.0f, 19.0f, 0.1f, 1.0f};
    bma::ui::Dial midGainDial{-20.0f, 19.0f, 0.1f, 1.0f};
    bma::ui::Dial highGainDial{-20.0f, 19.0f, 0.1f, 1.0f};

    EQ5Control* panel;
};
