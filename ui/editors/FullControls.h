#pragma once

#include "ui/editors/ConnectionsStrip.h"
#include "ui/editors/ConnectionsView.h"
#include "ui/kit/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Control;
class SynthComponent;

// Base of every audio module's full editor: the parameter section that the subclass fills, the
// incoming and outgoing connection lists, and the bottom row with the strip, "Bypass" and
// "Connect".
class FullControls : public juce::Component
{
  public:
    FullControls(Control* control, std::shared_ptr<SynthComponent> module, bool tallParameterSection);
    ~FullControls() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    virtual void layoutParameterControls() = 0;

    ConnectionsStrip connectionsStrip;
    std::shared_ptr<SynthComponent> module;
    Control* control;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ComponentStyle style;
    juce::Component parameterSection;
    juce::Component connectionsSection;
    juce::Component bottomSection;
    ConnectionsView outgoingConnectionsView;
    ConnectionsView incomingConnectionsView;

  protected:
    void setupConnectionsView();
    void setupConnectionsStrip();
};
