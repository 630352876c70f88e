/*
 * Builds a transposer, a tuning remapper and a sequencer with parameters set away from their
 * defaults. This includes a per-step note, velocity and CC pattern and one lit step indicator.
 * Each panel is rendered at 1200 x 300 and each full editor at 1500 x 750. Every snapshot is saved
 * as an image file and checked with expectFrame against the module's colour.
 */
#include "engine/ColourHex.h"
#include "modules/Sequencer.h"
#include "modules/Transposer.h"
#include "modules/TuningRemapper.h"
#include "ui/editors/MidiFullControls.h"
#include "ui/panels/SequencerControl.h"
#include "ui/panels/TransposerControl.h"
#include "ui/panels/TuningRemapperControl.h"

#include "MidiPanelRig.h"

// Renders every MIDI panel and full editor to artefacts/ for a look, and checks the frame's
// colours: black inside, the module's colour on the outline.
namespace
{
void expectFrame(const juce::Image& image, juce::Colour moduleColour)
{
    // The pixel 5 rows above the bottom, mid-width, must match the background colour given by
    // backgroundColourHex.
    EXPECT_TRUE(uitest::sameColour(image.getPixelAt(image.getWidth() / 2, image.getHeight() - 5),
                                   colourFromHex(juce::String(backgroundColourHex))));
    // The outline runs down the left edge; a thin one is drawn faint but in the module's hue.
    juce::Colour brightest;
    // Keeps the brightest of the first five pixels in the middle row. It must have brightness
    // above 0.1 and a hue within 0.05 of the module colour.
    for (int x = 0; x < 5; ++x)
        if (const auto c = image.getPixelAt(x, image.getHeight() / 2); c.getBrightness() > brightest.getBrightness())
            brightest = c;
    EXPECT_GT(brightest.getBrightness(), 0.1f);
    EXPECT_NEAR(brightest.getHue(), moduleColour.getHue(), 0.05f);
}

struct Shown
{
    juce::String name;
    std::shared_ptr<MidiControl> panel;
};
} // namespace

TEST(MidiPanelGallery, RendersEveryPanelAndEditor)
{
    MidiPanelRig rig;
    auto transposer = rig.add<Transposer>(1);
    transposer->transposeSemitones.setValue(-7.0f);
    auto remapper = rig.add<TuningRemapper>(2);
    remapper->tuningSystem.setValue(1.0f);
    remapper->key.setValue(9.0f);
    auto sequencer = rig.add<Sequencer>(3);
    sequencer->receivingMidiChannels = 0x8003;
    sequencer->sendingMidiChannel = 5;
    // Step i gets note (i x 5) mod 12, velocity (40 + 5i) / 127 and CC type 9i. Step 3, for
    // example, gets note 3, velocity 55 / 127 and CC 27.
    for (size_t i = 0; i < SequencerControl::numSteps; ++i)
    {
        sequencer->notes[i].setValue((float)((i * 5) % 12));
        sequencer->velocities[i].setValue((float)(40 + 5 * i) / 127.0f);
        sequencer->ccTypes[i].setValue((float)(i * 9));
    }
    // Turning indicator 4 on gives the sequencer picture one lit step.
    sequencer->indicators[4].setValue(1.0f);

    for (const auto& shown : {Shown{"Transposer", rig.panelFor<TransposerControl>(transposer)},
                              Shown{"TuningRemapper", rig.panelFor<TuningRemapperControl>(remapper)},
                              Shown{"Sequencer", rig.panelFor<SequencerControl>(sequencer)}})
    {
        const auto colour = shown.panel->module->colour;
        shown.panel->setSize(1200, 300); // as the MIDI grid sizes its slots
        const auto panelImage = uitest::snapshot(*shown.panel);
        uitest::saveArtefact(panelImage, "MidiPanel" + shown.name + ".png");
        expectFrame(panelImage, colour);

        // createFullControls returns an editor that the unique_ptr owns and deletes after its
        // snapshot.
        std::unique_ptr<juce::Component> editor(shown.panel->createFullControls());
        editor->setSize(1500, 750);
        const auto editorImage = uitest::snapshot(*editor);
        uitest::saveArtefact(editorImage, "MidiFullControls" + shown.name + ".png");
        expectFrame(editorImage, colour);
    }
}
