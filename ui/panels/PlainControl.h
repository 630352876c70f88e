#pragma once

#include "ui/panels/Control.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Stands in for the panel of a module type whose own panel is not built yet: the panel frame
// with the module's name on its first page and an empty full editor, so the module can already
// be placed, copied, moved and removed in the grid.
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
