#pragma once

#include "ui/panels/Control.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Panel of a module type that has no panel of its own (the stand-in types tests register with the
// module factory): the panel frame with the module's name on its first page and an empty full
// editor, so such a module can still be placed, copied, moved and removed in the grid.
class PlainControl : public Control
{
  public:
    PlainControl(std::shared_ptr<SynthComponent> module, MainLayout* mainLayout);
    ~PlainControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;

    juce::Label nameLabel;
};
