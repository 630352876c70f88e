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
//
// A subclass constructs the frame, builds and binds its widgets, calls setupConnectionsView and
// setupConnectionsStrip, makes the children visible (showSections), sets its panel's typed
// editor pointer and Control::fullControls to itself, and lays its widgets out inside
// parameterSection in layoutParameterControls. Its destructor clears its panel's typed pointer
// only while panelIsAlive() and the pointer still refers to it.
class FullControls : public juce::Component
{
  public:
    FullControls(Control* control, std::shared_ptr<SynthComponent> module, bool tallParameterSection);
    ~FullControls() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    virtual void layoutParameterControls() = 0;

    // Rebuilds the outgoing list, then the incoming list, then refreshes the strip.
    void refreshConnectionViews();
    // Deletes the rows of both lists, before connections they show are removed.
    void clearConnectionRows();
    // False once the panel that built this editor is detached or being destroyed: the editor
    // then leaves the panel's members alone.
    bool panelIsAlive() const;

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
    juce::TextButton bypassButton{"Bypass"};
    juce::TextButton connectButton{"Connect"};
    juce::Label outgoingLabel{{}, "Outgoing"};
    juce::Label incomingLabel{{}, "Incoming"};
    int editorHeight = 750;
    int parameterSectionHeight = 350;
    int connectionsSectionHeight = 400;
    int margin = 10;
    int stripHeight = 64;
    int stripPadding = 2;

  protected:
    void setupConnectionsView();
    void setupConnectionsStrip();
    // Makes the three sections and the frame's own children visible; the subclass adds its
    // widgets to parameterSection itself.
    void showSections();

  private:
    void showConnectMenu();
    void rebuildLists();

    std::weak_ptr<bool> panelAlive;
};

// The black background of a module's panel or editor with its outline in the module's colour.
void paintModuleFrame(juce::Graphics& g, const juce::Component& component, juce::Colour colour, float thickness);

// Three rows of bounds: height / 3 each from the top, the last one taking the rest.
juce::Array<juce::Rectangle<int>> splitIntoThirds(juce::Rectangle<int> bounds);

// One FlexBox row of sliders: each at most 300 x 60 when horizontal, 60 x 150 when vertical,
// centred vertically; grouped in the centre with gap / 2 margins when gap > 0, else spread with
// space around.
void layoutOrientedSliderRow(juce::Rectangle<int> bounds, juce::Array<juce::Component*> components, bool horizontal,
                             float gap);
