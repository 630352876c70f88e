#include "ui/panels/ControlLowerBar.h"

ControlLowerBar::ControlLowerBar(std::shared_ptr<SynthComponent> m) : module(std::move(m)) {}

ControlLowerBar::~ControlLowerBar() = default;

void ControlLowerBar::resized() {}

void ControlLowerBar::mouseDown(const juce::MouseEvent&) {}
