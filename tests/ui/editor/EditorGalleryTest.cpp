/*
 * Each test builds a patch through the fixture (modules added by slot, then wired in the registry)
 * and snapshots the resulting component into a named artefact, checking only that the file was
 * written. The editor() helper makes a fresh editor on the fixture's processor, so it shows
 * whatever patch the registry holds at that moment.
 */
#include "EditorFixture.h"
#include "ui/editor/AudioPluginAudioProcessorEditor.h"
#include "ui/editor/GraphWindow.h"
#include "ui/editor/SettingsWindow.h"

// Renders the editor, the settings window and the signal-flow view to PNG files under
// tests/artefacts, to be looked at beside the layouts they follow.
namespace
{
class EditorGallery : public EditorFixture
{
  protected:
    std::unique_ptr<AudioPluginAudioProcessorEditor> editor()
    {
        // The processor's editor is taken over by the caller and is destroyed when the returned
        // pointer goes out of scope.
        auto e = std::unique_ptr<AudioPluginAudioProcessorEditor>(
            dynamic_cast<AudioPluginAudioProcessorEditor*>(processor->createEditor()));
        // The plug-in's first size on a 1920x1080 display, so the pictures do not depend on the
        // machine's display.
        e->setSize(1786, 950);
        return e;
    }

    static void save(juce::Component& c, const char* name)
    {
        const auto file = uitest::saveArtefact(uitest::snapshot(c), name);
        EXPECT_TRUE(file.existsAsFile()) << name;
    }

    // The settings window draws nothing of its own: its dialog's black shows through.
    static void saveOnBlack(juce::Component& c, const char* name)
    {
        juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colours::black);
            g.drawImageAt(uitest::snapshot(c), 0, 0);
        }
        EXPECT_TRUE(uitest::saveArtefact(image, name).existsAsFile()) << name;
    }
};

TEST_F(EditorGallery, Editor)
{
    {
        // The empty-patch editor is gone before the patch changes, so only one editor shows the
        // processor at a time.
        auto empty = editor();
        save(*empty, "editor-empty.png");
    }

    auto osc = addModule("Oscillator", 1);
    auto env = addModule("Envelope", 2);
    auto amp = addModule("Amplifier", 6);
    addModule("StereoDelay", 11);
    processor->registry.connect(*osc, amp->inputs.at(0));
    processor->registry.connect(*env, amp->inputs.at(1));
    processor->registry.connect(*amp, processor->synth.mainOut);
    auto transposer = createMidiComponent(&processor->synth, "Transposer");
    transposer->id = 2;
    processor->registry.addMidiComponent(transposer);
    auto e = editor();
    // A pending move shows the drop targets.
    e->mainLayout.beginMove(dynamic_cast<Control*>(e->mainLayout.audioGrid.items[10].get()));
    save(*e, "editor-modules-moving.png");
    e->mainLayout.cancelMove();
    // The MIDI grid holds the Transposer in its slot 2.
    e->mainLayout.switchGrid();
    save(*e, "editor-midi-grid.png");
}

TEST_F(EditorGallery, SettingsWindow)
{
    bma::ui::SettingsWindow plugin(processor->synth, false);
    saveOnBlack(plugin, "settings-plugin.png");

    // Declared before the window that points to it, so it is destroyed after it.
    juce::AudioDeviceManager devices;
    bma::ui::SettingsWindow standalone(processor->synth, &devices);
    saveOnBlack(standalone, "settings-standalone.png");
}

TEST_F(EditorGallery, SignalFlow)
{
    auto osc = addModule("Oscillator", 1);
    auto lfo = addModule("StereoLFO", 2);
    auto env = addModule("Envelope", 3);
    auto filter = addModule("StateVariableFilter", 5);
    auto amp = addModule("Amplifier", 6);
    addModule("DigitalReverb", 9);
    processor->registry.connect(*osc, filter->inputs.at(0));
    processor->registry.connect(*lfo, filter->inputs.at(1));
    processor->registry.connect(*filter, amp->inputs.at(0));
    processor->registry.connect(*env, amp->inputs.at(1));
    processor->registry.connect(*amp, processor->synth.mainOut);
    processor->registry.connect(*env, processor->synth.mainOut);

    GraphView view(processor->registry);
    save(view, "signal-flow.png");
    // Node ids are slot numbers, so "5" is the filter.
    for (size_t i = 0; i < view.nodes.size(); ++i)
        if (view.nodes[i].id == "5")
            view.setHoveredIndex((int)i);
    save(view, "signal-flow-hover.png");
}
} // namespace
