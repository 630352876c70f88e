/*
 * Declares the binary converter's panel, a LevelControl whose single dial shows the threshold.
 */
#pragma once

#include "ui/panels/LevelControl.h"

#include <memory>

class BinaryConverter;

// The binary converter's panel: its threshold with two decimals.
class BinaryConverterControl : public LevelControl
{
  public:
    BinaryConverterControl(std::shared_ptr<BinaryConverter> module, MainLayout* mainLayout);

    juce::Component* createFullControls() override;

    static constexpr LevelDialSpec dialSpec{0.0f, 1.0f, 0.01f, 1.0f, "Threshold\n%.2f"};

    std::shared_ptr<BinaryConverter> binaryConverter;
    // This is another name for the base's dial, not a second dial.
    bma::ui::Dial& thresholdDial = dial;
};
