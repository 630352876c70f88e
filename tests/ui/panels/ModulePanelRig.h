#pragma once

#include "TemporaryHome.h"
#include "engine/AudioPluginAudioProcessor.h"
#include "engine/TemporaryFolder.h"
#include "support/UiTestSupport.h"
#include "ui/editor/EmptySlot.h"
#include "ui/editor/MainLayout.h"
#include "ui/kit/Style.h"
#include "ui/kit/UiFonts.h"
#include "ui/panels/Control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

// Runs the audio callback over and over on a thread of its own, as a host does, until stop() (or
// destruction). `beforeBlock` gets the 1-based block number and the block's empty MIDI first.
class RepeatedAudioCallbacks
{
  public:
    using BeforeBlock = std::function<void(int block, juce::MidiBuffer& midi)>;

    RepeatedAudioCallbacks(AudioPluginAudioProcessor& processor, int blockSize, BeforeBlock beforeBlock = {})
        : thread(
              [this, &processor, blockSize, hook = std::move(beforeBlock)]
              {
                  juce::AudioBuffer<float> buffer(2, blockSize);
                  juce::MidiBuffer midi;
                  for (int block = 1; !stopping.load(); ++block)
                  {
                      buffer.clear();
                      midi.clear();
                      if (hook)
                          hook(block, midi);
                      processor.processBlock(buffer, midi);
                      count.fetch_add(1);
                  }
              })
    {
    }

    ~RepeatedAudioCallbacks() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    int64_t blocks() const { return count.load(); }

  private:
    std::atomic<bool> stopping{false};
    std::atomic<int64_t> count{0};
    std::thread thread;
};

// A host tempo that moves at every block (80 to 180 BPM in steps of 7), for modules that follow it.
inline RepeatedAudioCallbacks::BeforeBlock sweepHostTempo(AudioPluginAudioProcessor& processor)
{
    return [&processor, tempo = 120.0](int, juce::MidiBuffer&) mutable
    {
        tempo = tempo >= 180.0 ? 80.0 : tempo + 7.0;
        processor.synth.hostBpm = tempo;
    };
}

// A processor on temporary folders and its editor's grid, into which real modules are placed with
// the panels the grid makes for them. The processor is prepared, so `renderOffThread` runs the
// audio callback on a thread of its own, as a host does.
class ModulePanelRig
{
  public:
    ModulePanelRig()
    {
        loadDefaultUiFont();
        processor =
            std::make_unique<AudioPluginAudioProcessor>(root.getChildFile("Presets"), root.getChildFile("Resources"));
        processor->prepareToPlay(48000.0, blockSize);
        layout = std::make_unique<MainLayout>(*processor);
        if (layout->audioGrid.items.empty())
            for (int slot = 1; slot <= MainLayout::numAudioSlots; ++slot)
                layout->audioGrid.addItem(std::make_shared<EmptySlot>(slot, layout.get()));
    }

    ~ModulePanelRig()
    {
        layout.reset();
        processor->releaseResources();
        processor.reset();
        root.deleteRecursively();
    }

    // Adds a new module of the class to the patch in `slot` and puts the grid's panel for it there.
    template <typename Module> std::shared_ptr<Module> place(int slot)
    {
        auto module = std::make_shared<Module>();
        module->id = slot;
        processor->registry.addComponent(module);
        layout->setAudioSlot(slot, layout->createControl(module, slot));
        return module;
    }

    // The panel the grid holds in `slot`, as its own class (null when it is another).
    template <typename Panel> Panel* panel(int slot) const
    {
        return dynamic_cast<Panel*>(layout->audioGrid.items[(size_t)slot - 1].get());
    }

    // The panel's full editor as the "F" button opens it: in its window, which owns it.
    template <typename Panel> auto* openEditor(Panel& panel)
    {
        panel.openFullEditor();
        return panel.fullEditor;
    }

    // Closes the editor window and opens it again: the panel builds a new editor.
    template <typename Panel> auto* reopenEditor(Panel& panel)
    {
        panel.fullControlsWindow.closeButtonPressed();
        return openEditor(panel);
    }

    // Runs `blocks` audio callbacks on another thread and waits for them.
    void renderOffThread(int blocks = 2)
    {
        std::thread audio(
            [this, blocks]
            {
                juce::AudioBuffer<float> buffer(2, blockSize);
                juce::MidiBuffer midi;
                for (int i = 0; i < blocks; ++i)
                    processor->processBlock(buffer, midi);
            });
        audio.join();
    }

    // Makes the modules follow a host tempo.
    void setHostTempo(double bpm)
    {
        processor->synth.useHostBpm = true;
        processor->synth.hostBpm = bpm;
    }

    static constexpr int blockSize = 64;
    TemporaryHome home;
    Style editorStyle;
    uitest::ScopedDefaultLookAndFeel scopedStyle{editorStyle};
    juce::File root = createUniqueTemporaryFolder("MorvanePanels");
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<MainLayout> layout;
};

// The text a dial or slider shows.
template <typename Widget> juce::String textOf(const Widget& widget)
{
    return widget.valueLabel.getText();
}

// One value widget's binding as the user and the model see it: the model value shows as `text`,
// the range is [min, max] in steps of `interval`, a double-click writes `doubleClick` into the
// parameter, and moving the widget to `widgetValue` writes `writes`.
struct WidgetBinding
{
    const char* name;
    juce::Slider* widget;
    std::function<juce::String()> text;
    Parameter* parameter;
    float modelValue;
    juce::String expectedText;
    float min, max, interval;
    float doubleClick;
    float widgetValue;
    float writes;
};

template <typename Widget>
WidgetBinding binding(const char* name, Widget& widget, Parameter& parameter, float modelValue, juce::String text,
                      float min, float max, float interval, float doubleClick, float widgetValue, float writes)
{
    return {name,        &widget,     [&widget] { return widget.valueLabel.getText(); },
            &parameter,  modelValue,  text,
            min,         max,         interval,
            doubleClick, widgetValue, writes};
}

inline void expectBinding(const WidgetBinding& b)
{
    SCOPED_TRACE(b.name);
    b.parameter->setValue(b.modelValue);
    EXPECT_EQ(b.text(), b.expectedText);

    EXPECT_FLOAT_EQ((float)b.widget->getMinimum(), b.min);
    EXPECT_FLOAT_EQ((float)b.widget->getMaximum(), b.max);
    EXPECT_FLOAT_EQ((float)b.widget->getInterval(), b.interval);

    b.widget->mouseDoubleClick(uitest::mouseEvent(*b.widget, {}, juce::ModifierKeys::leftButtonModifier, 2));
    // Exponential dials step in positions, so their values come within a step of the target.
    const auto near = [](float value, float target)
    { return std::abs(value - target) <= 5e-3f * std::max(1.0f, std::abs(target)); };
    EXPECT_TRUE(uitest::pumpUntil([&] { return near(b.parameter->getValue(), b.doubleClick); }))
        << "double-click gave " << b.parameter->getValue();

    b.widget->setValue(b.widgetValue, juce::sendNotificationSync);
    EXPECT_TRUE(near(b.parameter->getValue(), b.writes)) << "the widget wrote " << b.parameter->getValue();
}

// A toggle with its text writes 1 when clicked on and follows the parameter back to off.
inline void expectToggleBinding(juce::Button& toggle, Parameter& parameter, const juce::String& text)
{
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(toggle.getButtonText(), text);
    parameter.setValue(0.0f);
    toggle.triggerClick();
    EXPECT_TRUE(uitest::pumpUntil([&] { return parameter.getValue() == 1.0f; }));
    parameter.setValue(0.0f);
    EXPECT_FALSE(toggle.getToggleState());
}

// A right-button press on a dial, which switches a tempo-sync composite's mode.
inline void rightClick(juce::Component& component)
{
    component.mouseDown(uitest::mouseEvent(component, {}, juce::ModifierKeys::rightButtonModifier));
}
