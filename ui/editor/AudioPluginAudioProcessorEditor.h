#pragma once

#include "ui/editor/MainLayout.h"
#include "ui/editor/QueuedWindowEvents.h"
#include "ui/kit/Style.h"

#include <juce_audio_processors/juce_audio_processors.h>

class AudioPluginAudioProcessor;

// The synthesizer's window content: the slot grid with its preset bar, in the editor's
// look-and-feel, sized from the display.
class AudioPluginAudioProcessorEditor : public juce::AudioProcessorEditor
{
  public:
    explicit AudioPluginAudioProcessorEditor(AudioPluginAudioProcessor& processor);
    ~AudioPluginAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    AudioPluginAudioProcessor& processor;
    // Declared before the grid so it outlives every component that draws with it.
    Style style;

  private:
    // Makes the user-interface font and the style the desktop's before the grid builds its
    // panels, so they start with both.
    const bool lookInstalled;

  public:
    MainLayout mainLayout;

  private:
    // Hands the keys typed anywhere in the editor's window to the grid. The grid has the focus
    // only once something in it is clicked, and the window gives the focus first to its own
    // buttons (the standalone's "Options"), so without this the keys would do nothing.
    class WindowKeys : public juce::KeyListener
    {
      public:
        explicit WindowKeys(MainLayout& layout) : grid(layout) {}
        bool keyPressed(const juce::KeyPress& key, juce::Component*) override { return grid.keyPressed(key); }

      private:
        MainLayout& grid;
    };

    void listenToWindowKeys(juce::Component* window);

    WindowKeys windowKeys{mainLayout};
    juce::Component::SafePointer<juce::Component> keyWindow;
    QueuedWindowEvents queuedWindowEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioPluginAudioProcessorEditor)
};
