#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The module-preset browser laid over an audio panel's page area: search, list, apply, save,
// delete and close.
class ModulePresetBrowserOverlay : public juce::Component
{
  public:
    ModulePresetBrowserOverlay();
    ~ModulePresetBrowserOverlay() override;

    void setModuleColour(juce::Colour colour);
};
