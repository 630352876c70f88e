/*
 * Builds a tuning remapper's panel of four selectors for its tuning system, key, base-frequency
 * mode and base-frequency key. Each selector is set up with its list of allowed values, a naming
 * function and its parameter. Each parameter's uiListener then selects the matching combo-box item
 * in the panel and, when open, in the full editor. As in the other panels, a shared alive flag
 * stops those updates once detachFromModule runs, and the listeners are then removed.
 */
#include "ui/panels/TuningRemapperControl.h"

#include "modules/TuningRemapper.h"
#include "ui/editors/TuningRemapperFullControls.h"
#include "ui/kit/NoteNames.h"
#include "ui/panels/PanelListener.h"

#include <array>

namespace
{
constexpr std::array<int, 2> tuningSystems{TuningRemapper::twelveTet, TuningRemapper::justPtolemaic};
// The base-frequency modes are shown with the tuning systems' texts.
constexpr std::array<int, 2> baseFrequencyModes{0, 1};
// These 17 spellings appear in the same order as the names in noteEnumName's table.
constexpr std::array<Note, 17> spelledNotes{
    Note::C, Note::CSharp, Note::DFlat, Note::D, Note::DSharp, Note::EFlat, Note::E, Note::F, Note::FSharp, Note::GFlat,
    Note::G, Note::GSharp, Note::AFlat, Note::A, Note::ASharp, Note::BFlat, Note::B};
} // namespace

std::string_view noteEnumName(int note)
{
    static constexpr std::string_view names[] = {"C",  "C#", "Db", "D",  "D#", "Eb", "E",  "F", "F#",
                                                 "Gb", "G",  "G#", "Ab", "A",  "A#", "Bb", "B"};
    // A value such as -1 or 17 falls outside the 17 names and gets "UNKNOWN" instead of an
    // out-of-range read.
    if (note < 0 || note >= (int)std::size(names))
        return "UNKNOWN";
    return names[note];
}

std::string_view tuningSystemName(int tuningSystem)
{
    switch (tuningSystem)
    {
    case TuningRemapper::twelveTet:
        return "12-TET";
    case TuningRemapper::justPtolemaic:
        return "Just (Ptolemaic)";
    default:
        return "UNKNOWN";
    }
}

void bindTuningRemapperSelectors(TuningRemapper& module, bma::ui::LabeledSelector& tuningSystem,
                                 bma::ui::LabeledSelector& key, bma::ui::LabeledSelector& baseFrequencyMode,
                                 bma::ui::LabeledSelector& baseFrequencyKey)
{
    tuningSystem.setup(tuningSystems, tuningSystemName, module.tuningSystem);
    // The key selector names its chromatic notes with noteName by casting each int back to a Note.
    key.setup(
        chromaticNotes, [](int n) { return noteName(static_cast<Note>(n)); }, module.key);
    baseFrequencyMode.setup(baseFrequencyModes, tuningSystemName, module.baseFrequencyMode);
    baseFrequencyKey.setup(spelledNotes, noteEnumName, module.baseFrequencyKey);
}

TuningRemapperControl::TuningRemapperControl(std::shared_ptr<TuningRemapper> m, MainLayout* l)
    : MidiControl(m, l), module(std::move(m))
{
    for (auto* selector : {&tuningSystemSelector, &keySelector, &baseFrequencyModeSelector, &baseFrequencyKeySelector})
        addAndMakeVisible(selector);
    setupCallbacks();
    // This size is set after the selectors are added, so the resized() layout places them.
    setSize(300, 480);
}

TuningRemapperControl::~TuningRemapperControl()
{
    detachWhileBound(*this);
}

void TuningRemapperControl::setupCallbacks()
{
    bindTuningRemapperSelectors(*module, tuningSystemSelector, keySelector, baseFrequencyModeSelector,
                                baseFrequencyKeySelector);

    using Selector = bma::ui::LabeledSelector;
    const auto mirror =
        [this](Parameter& parameter, Selector& panelSelector, Selector TuningRemapperFullControls::*editorSelector)
    {
        parameter.uiListener = [this, flag = alive, &panelSelector, editorSelector](float v)
        {
            if (!*flag)
                return;
            // Combo-box ids start at 1 because id 0 means nothing is selected. A parameter value
            // of 1 therefore picks id 2, the second item. dontSendNotification keeps the box's
            // change callbacks from firing.
            panelSelector.box.setSelectedId((int)v + 1, juce::dontSendNotification);
            if (fullControls != nullptr)
                (fullControls->*editorSelector).box.setSelectedId((int)v + 1, juce::dontSendNotification);
        };
    };
    mirror(module->tuningSystem, tuningSystemSelector, &TuningRemapperFullControls::tuningSystemSelector);
    mirror(module->key, keySelector, &TuningRemapperFullControls::keySelector);
    mirror(module->baseFrequencyMode, baseFrequencyModeSelector,
           &TuningRemapperFullControls::baseFrequencyModeSelector);
    mirror(module->baseFrequencyKey, baseFrequencyKeySelector, &TuningRemapperFullControls::baseFrequencyKeySelector);
}

void TuningRemapperControl::stopListening()
{
    if (module == nullptr)
        return;
    // This clears the same four listeners that setupCallbacks installed.
    for (auto* parameter : {&module->tuningSystem, &module->key, &module->baseFrequencyMode, &module->baseFrequencyKey})
        parameter->uiListener = nullptr;
}

void TuningRemapperControl::detachFromModule()
{
    *alive = false;
    stopListening();
    fullControlsWindow.setVisible(false);
}

juce::Component* TuningRemapperControl::createFullControls()
{
    fullControls = new TuningRemapperFullControls(this, module);
    return fullControls;
}

void TuningRemapperControl::resized()
{
    MidiControl::resized();
    const auto area = contentBounds;
    // Each selector gets a quarter of the content width. Any pixels left over by the division are
    // split evenly around the row.
    const int c = area.getWidth() / 4;
    const int x = area.getX() + (area.getWidth() - 4 * c) / 2;
    // The jmax calls keep the width and height from going below zero on a tiny or empty area.
    const int w = juce::jmax(c, 0);
    const int h = juce::jmax(area.getHeight(), 0);
    // For example, an area 302 px wide starting at x 10 gives c = 75 and x = 11, so the selectors
    // start at 11, 86, 161 and 236.
    int k = 0;
    for (auto* selector : {&tuningSystemSelector, &keySelector, &baseFrequencyModeSelector, &baseFrequencyKeySelector})
        selector->setBounds(x + k++ * c, area.getY(), w, h);
}
