#pragma once

#include "ui/kit/Dial.h"
#include "ui/panels/Control.h"

#include <memory>

class LevelFullControls;

// How the one dial of a single-parameter module is built and labelled, alike on its panel and in
// its full editor.
struct LevelDialSpec
{
    float min, max, interval, displayScale;
    const char* format;
};

// The panel of a module with a single parameter (amplifier, binary converter, DC generator): one
// dial on page 1 bound to that parameter; pages 2 and 3 stay empty.
class LevelControl : public Control
{
  public:
    ~LevelControl() override;

    void resized() override;
    void detachFromModule() override;

    bma::ui::Dial dial;
    Parameter& parameter;
    const LevelDialSpec spec;
    LevelFullControls* fullEditor = nullptr;

  protected:
    LevelControl(std::shared_ptr<SynthComponent> module, MainLayout* mainLayout, Parameter& parameter,
                 LevelDialSpec spec);

    // Makes the new editor the newest one of this panel and hands it to the window.
    juce::Component* adoptFullControls(LevelFullControls* editor);
};
