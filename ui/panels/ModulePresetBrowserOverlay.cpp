#include "ui/panels/ModulePresetBrowserOverlay.h"

ModulePresetBrowserOverlay::ModulePresetBrowserOverlay() = default;

ModulePresetBrowserOverlay::~ModulePresetBrowserOverlay() = default;

void ModulePresetBrowserOverlay::setModuleColour(juce::Colour) {}
