/*
 * Declares the DC generator's panel: a level panel whose single dial runs from -1 to 1 in steps of
 * 0.01 and is reachable here as levelDial.
 */
#pragma once

#include "ui/panels/LevelControl.h"

#include <memory>

class DCGenerator;

// The DC generator's panel: its constant level, -1.00 to 1.00.
class DCGeneratorControl : public LevelControl
{
  public:
    DCGeneratorControl(std::shared_ptr<DCGenerator> module, MainLayout* mainLayout);

    juce::Component* createFullControls() override;

    static constexpr LevelDialSpec dialSpec{-1.0f, 1.0f, 0.01f, 1.0f, "Level\n%.2f"};

    std::shared_ptr<DCGenerator> dcGenerator;
    // Another name for the base's dial, not a second widget.
    bma::ui::Dial& levelDial = dial;
};
