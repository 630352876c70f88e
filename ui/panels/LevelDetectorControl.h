#pragma once

#include "ui/kit/Dial.h"
#include "ui/kit/Slider.h"
#include "ui/panels/Control.h"

#include <memory>

class LevelDetector;
class LevelDetectorFullControls;

// The level detector's three widgets, alike on its panel and in its full editor: the gain
// slider (named Input Gain, bound to the module's only gain, "output_level") and the follower's
// attack and release times.
struct LevelDetectorWidgets
{
    bma::ui::Slider inputGainSlider{-10.0f, 10.0f, 0.1f, 1.0f, true};
    bma::ui::ExponentialDial attackDial{0.0f, 500.0f, 1.0f, 1000.0f, 0.0f};
    bma::ui::ExponentialDial releaseDial{0.0f, 1000.0f, 1.0f, 1000.0f, 10.0f};

    void bind(LevelDetector& detector);
};

// The level detector's panel: one page with the gain slider above the attack and release dials.
class LevelDetectorControl : public Control, public LevelDetectorWidgets
{
  public:
    LevelDetectorControl(std::shared_ptr<LevelDetector> module, MainLayout* mainLayout);
    ~LevelDetectorControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;

    LevelDetectorFullControls* fullEditor = nullptr;
    std::shared_ptr<LevelDetector> levelDetector;

  private:
    void setupCallbacks();
};
