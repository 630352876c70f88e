/*
 * Builds a transposer's panel with three dials bound to its octave, semitone and cent parameters.
 * The constructor adds and binds the dials, then sets each parameter's uiListener so that model
 * changes reach the panel dial and, once the full editor exists, the editor's matching dial. A
 * shared alive flag is copied into every listener and checked before each update. detachFromModule
 * clears that flag before it removes the listeners.
 */
#include "ui/panels/TransposerControl.h"

#include "modules/Transposer.h"
#include "ui/editors/TransposerFullControls.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"

// Base classes are initialised before members, so MidiControl gets its copy of m before module
// moves from it.
TransposerControl::TransposerControl(std::shared_ptr<Transposer> m, MainLayout* l)
    : MidiControl(m, l), module(std::move(m))
{
    for (auto* dial : {&octavesDial, &semitonesDial, &centsDial})
        addAndMakeVisible(dial);
    setupCallbacks();
}

TransposerControl::~TransposerControl()
{
    detachWhileBound(*this);
}

void bindTransposerDials(Transposer& module, bma::ui::Dial& octaves, bma::ui::Dial& semitones, bma::ui::Dial& cents)
{
    octaves.bindToParameter(module.transposeOctave, juce::String("Octaves\n%.0f"));
    semitones.bindToParameter(module.transposeSemitones, juce::String("Semitones\n%.0f"));
    cents.bindToParameter(module.transposeCents, juce::String("Cents\n%.0f"));
}

void TransposerControl::setupCallbacks()
{
    bindTransposerDials(*module, octavesDial, semitonesDial, centsDial);

    // The editor dial is reached through a member pointer because the editor may not exist yet;
    // fullEditor is read each time a listener runs.
    const auto mirror =
        [this](Parameter& parameter, bma::ui::Dial& panelDial, bma::ui::Dial TransposerFullControls::*editorDial)
    {
        parameter.uiListener = [this, flag = alive, &panelDial, editorDial](float v)
        {
            // A listener that runs after detachFromModule returns here without touching any
            // widget.
            if (!*flag)
                return;
            panelDial.setValueFromModel(v);
            if (fullEditor != nullptr)
                (fullEditor->*editorDial).setValueFromModel(v);
        };
    };
    mirror(module->transposeOctave, octavesDial, &TransposerFullControls::octavesDial);
    mirror(module->transposeSemitones, semitonesDial, &TransposerFullControls::semitonesDial);
    mirror(module->transposeCents, centsDial, &TransposerFullControls::centsDial);
}

void TransposerControl::stopListening()
{
    if (module == nullptr)
        return;
    module->transposeOctave.uiListener = nullptr;
    module->transposeSemitones.uiListener = nullptr;
    module->transposeCents.uiListener = nullptr;
}

// The flag goes false first, so no listener can still update widgets after this.
void TransposerControl::detachFromModule()
{
    *alive = false;
    stopListening();
    fullControlsWindow.setVisible(false);
}

juce::Component* TransposerControl::createFullControls()
{
    // fullEditor keeps a raw pointer to each new editor so the listeners can reach its dials.
    fullEditor = new TransposerFullControls(this, module);
    return fullEditor;
}

void TransposerControl::resized()
{
    MidiControl::resized();
    // 7.5 px either side of each dial.
    layoutDialRow(contentBounds, {&octavesDial, &semitonesDial, &centsDial}, 15.0f);
}
