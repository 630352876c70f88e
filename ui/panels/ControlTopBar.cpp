#include "ui/panels/ControlTopBar.h"

ControlTopBar::ControlTopBar(std::shared_ptr<SynthComponent> m, Control* c) : module(std::move(m)), control(c) {}

ControlTopBar::~ControlTopBar() = default;

void ControlTopBar::setControlPagesCallback(std::function<void(int)>, std::function<void()>) {}

void ControlTopBar::setPresetName(const juce::String&) {}

void ControlTopBar::resized() {}

void ControlTopBar::changeListenerCallback(juce::ChangeBroadcaster*) {}
