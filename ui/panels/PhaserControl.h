#pragma once

#include "ui/panels/ModulationEffectControl.h"

#include <memory>
#include <vector>

class Phaser;

// "Freq\n" and the centre frequency: whole hertz below 1000 Hz, kilohertz with one decimal above.
juce::String phaserFrequencyText(float hz);

// The phaser's dials beside its rate, built and bound alike on the panel and in the full editor.
struct PhaserDials
{
    bma::ui::Dial depthDial{0.0f, 1.0f, 0.01f, 100.0f};
    // Positions 0..5000 stand for 99 + 4901^(p / 5000) Hz.
    bma::ui::ExponentialDial frequencyDial{0.0f, 5000.0f, 10.0f, 1.0f, 100.0f};
    bma::ui::Dial feedbackDial{0.0f, 1.0f, 0.01f, 100.0f};
    bma::ui::Dial mixDial{0.0f, 1.0f, 0.01f, 100.0f};
    bma::ui::Dial spreadDial{0.0f, 1.0f, 0.01f, 100.0f};

    // Binds them; returns them with their Parameters in layout order (Depth, Freq, Fdbk, Mix,
    // Spread).
    std::vector<EffectDial> bind(Phaser& phaser);
};

// The phaser's panel: Rate (free or tempo-synced), Depth and Freq above Fdbk, Mix and Spread on
// page 1, Retrigger on page 2.
class PhaserControl : public ModulationEffectControl
{
  public:
    PhaserControl(std::shared_ptr<Phaser> module, MainLayout* mainLayout);

    juce::Component* createFullControls() override;

    std::shared_ptr<Phaser> phaser;
    PhaserDials dials;
};
