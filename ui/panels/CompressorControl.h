#pragma once

#include "ui/kit/Dial.h"
#include "ui/kit/LabeledSelector.h"
#include "ui/kit/Slider.h"
#include "ui/kit/ToggleButton.h"
#include "ui/panels/Control.h"

#include <memory>
#include <string_view>

class Compressor;
class CompressorFullControls;

// Text of a stereo level detection mode value: "Max", "RMS", "Mean", else "UNKNOWN".
std::string_view levelDetectionModeName(int mode);
// "<name>\n" and a linear amplitude in decibels with one decimal.
juce::String decibelText(const char* name, float amplitude);

// The eleven widgets of the compressor, alike on its panel and in its full editor, bound to the
// module's parameters with their texts.
struct CompressorWidgets
{
    bma::ui::Slider inputGainSlider{-10.0f, 10.0f, 0.1f, 1.0f, true};
    bma::ui::Slider makeupGainSlider{-3.0f, 20.0f, 0.1f, 1.0f, true};
    bma::ui::ToggleButton sidechainToggle{"Sidechain"};
    bma::ui::LabeledSelector levelDetectionModeSelector{"Stereo Level Detection Mode"};
    bma::ui::Dial thresholdDial{0.001f, 1.0f, 0.001f, 1.0f};
    bma::ui::ExponentialDial ratioDial{0.0f, 20.0f, 0.01f, 1.0f, 1.01f};
    bma::ui::Dial kneeDial{0.25119f, 1.0f, 0.0001f, 1.0f};
    bma::ui::ExponentialDial attackDial{0.0f, 500.0f, 1.0f, 1000.0f, 0.0f};
    bma::ui::ExponentialDial releaseDial{0.0f, 1000.0f, 1.0f, 1000.0f, 10.0f};
    bma::ui::ExponentialDial gdAttackDial{0.0f, 500.0f, 1.0f, 1000.0f, 0.0f};
    bma::ui::ExponentialDial gdReleaseDial{0.0f, 1000.0f, 1.0f, 1000.0f, 10.0f};

    void bind(Compressor& compressor);
    // In declaration order.
    juce::Array<juce::Component*> all();
};

// The compressor's panel: the gain computer (threshold, ratio, knee, makeup gain) on page 1, the
// four time constants on page 2, the input stage (input gain, sidechain, stereo level detection)
// on page 3.
class CompressorControl : public Control, public CompressorWidgets
{
  public:
    CompressorControl(std::shared_ptr<Compressor> module, MainLayout* mainLayout);
    ~CompressorControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;

    CompressorFullControls* fullEditor = nullptr;
    std::shared_ptr<Compressor> compressor;

  private:
    void setupCallbacks();
};
