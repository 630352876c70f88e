#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SynthComponent;

// The bar of module actions above an audio panel's connection strip: voice mode, "MIDI",
// copy/move, "X", connections and "Connect".
class ControlLowerBar : public juce::Component
{
  public:
    explicit ControlLowerBar(std::shared_ptr<SynthComponent> module);
    ~ControlLowerBar() override;

    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;

    std::shared_ptr<SynthComponent> module;
    std::function<void()> connectionsLeftClick;
    std::function<void()> connectionsRightClick;
    std::function<void()> copyMoveLeftClick;
    std::function<void()> copyMoveRightClick;
};
