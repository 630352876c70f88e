#pragma once

#include "ui/kit/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MidiComponent;
class MidiControl;

// Base of every MIDI module's full editor: the parameter section on top, which the subclass
// fills and lays out, and below it a generic section with "Bypass". The panel that built the
// editor moves the editor's widgets when the module's values change.
class MidiFullControls : public juce::Component
{
  public:
    MidiFullControls(MidiControl* control, std::shared_ptr<MidiComponent> module);
    ~MidiFullControls() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    virtual void layoutParameterControls() = 0;

    std::shared_ptr<MidiComponent> module;
    MidiControl* control;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ComponentStyle style;
    juce::Component parameterSection;
    juce::Component genericSection;
    juce::TextButton bypassButton{"Bypass"};
    int editorHeight = 750;
    int maxParameterSectionHeight = 650;
    int genericSectionHeight = 100;
    int margin = 10;

  protected:
    // Bypass shows the module's bypass value and writes it on click.
    void setupGenericSection();
    // Shows the parameter section with the given widgets in it, then the generic section with
    // Bypass: the last construction step of every editor.
    void showSections(std::initializer_list<juce::Component*> parameterWidgets);

    // The first step of every subclass's destruction. The panel's typed pointer to its editor is
    // cleared only while it names this editor (a newer editor of the same panel keeps it; a
    // panel being destroyed no longer casts to its class and is left alone); then the editor
    // takes no more callbacks and drops its look-and-feel.
    template <typename Panel, typename Editor> void releaseFromPanel(Editor* Panel::*editorPointer, Editor* self)
    {
        if (auto* panel = dynamic_cast<Panel*>(control); panel != nullptr && panel->*editorPointer == self)
            panel->*editorPointer = nullptr;
        *alive = false;
        setLookAndFeel(nullptr);
    }

  private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiFullControls)
};
