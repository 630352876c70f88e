#pragma once

#include "ui/panels/LevelControl.h"

#include <memory>

class Amplifier;

// The amplifier's panel: its level as a whole percentage.
class AmplifierControl : public LevelControl
{
  public:
    AmplifierControl(std::shared_ptr<Amplifier> module, MainLayout* mainLayout);

    juce::Component* createFullControls() override;

    static constexpr LevelDialSpec dialSpec{0.0f, 1.0f, 0.01f, 100.0f, "Level\n%.0f%%"};

    std::shared_ptr<Amplifier> amplifier;
    bma::ui::Dial& levelDial = dial;
};
