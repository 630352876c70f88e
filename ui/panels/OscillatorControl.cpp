/*
 * The panel of one oscillator, spread over three pages. Level and waveform appear as more than one
 * slider at once: level on pages 1 and 3, waveform on all three pages. Construction places the
 * widgets, binds them, installs the listeners and then shows page 1, in that order. Each listener
 * pushes a model value to the panel and, while fullEditor is set, to the matching widget in the
 * editor. The frequency control has three modes with one dial each, and only the dial of the
 * current mode is visible. The free setup functions take the dial and the oscillator as arguments,
 * so they do not depend on this panel.
 */
#include "ui/panels/OscillatorControl.h"

#include "modules/Oscillator.h"
#include "ui/editors/OscillatorFullControls.h"
#include "ui/kit/LayoutUtilities.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"
#include "ui/panels/ValueNames.h"

std::string_view oscillatorWaveformName(int waveform)
{
    // The index is the waveType value, from 0 for Sine to 4 for Noise.
    return nameOrUnknown<5>({"Sine", "Triangle", "Square", "Saw", "Noise"}, waveform);
}

juce::String oscillatorWaveText(float value)
{
    // The cast truncates, so a value of 2.0, or 2.7, gives "Wave: Square".
    const auto name = oscillatorWaveformName((int)value);
    // The length is passed explicitly because a string_view need not end in a null character.
    return "Wave: " + juce::String::fromUTF8(name.data(), (int)name.size());
}

void setupOscillatorFrequencyDial(FreqNoteTempoSyncDial& dial, Oscillator& oscillator)
{
    // The lambdas hold a raw pointer, so the dial must not call them after the oscillator is gone.
    // The tempo-sync switch goes through editSetting on the module's synth rather than being
    // written directly.
    Oscillator* module = &oscillator;
    dial.setup([module] { return module->fixedFrequencyValue.getValue(); },
               [module](float hz) { module->fixedFrequencyValue.setValue(hz); },
               [module] { return (float)module->getBpm(); },
               [module](bool synced) { editSetting(module->synth, module->fixedFreqTempoSynced, synced); });
}

void setupOscillatorPhaseDial(bma::ui::Dial& dial, Oscillator& oscillator, const char* format)
{
    Parameter* phase = &oscillator.startPhase;
    // The dial works in percent and the model in a fraction: turning the dial to 25 stores 0.25,
    // and a stored 0.5 shows as 50.
    dial.setValueAndCallback([phase](float percent) { phase->setValue(percent / 100.0f); },
                             [phase] { return phase->getValue() * 100.0f; }, juce::String(format));
}

OscillatorControl::OscillatorControl(std::shared_ptr<Oscillator> m, MainLayout* layout)
    : Control(m, layout), oscillator(std::move(m))
{
    for (auto* widget : std::initializer_list<juce::Component*>{&levelSliders[0], &waveSliders[0], &octaveDial,
                                                                &semitoneDial, &detuneDial})
        page0.addAndMakeVisible(widget);
    for (auto* widget : std::initializer_list<juce::Component*>{&waveSliders[1], &stereoModeToggle, &pulseWidthDial,
                                                                &panDial, &portamentoDial})
        page1.addAndMakeVisible(widget);
    for (auto* widget :
         std::initializer_list<juce::Component*>{&levelSliders[1], &waveSliders[2], &fixedFrequencyToggle,
                                                 &frequencyDial.freqDial, &retriggerToggle, &startPhaseDial})
        page2.addAndMakeVisible(widget);
    // The sync and note dials start hidden; updateFrequencyModeVisibility shows the one that
    // matches the mode.
    page2.addChildComponent(frequencyDial.syncDial);
    page2.addChildComponent(frequencyDial.noteDial);

    setupBindings();
    installListeners();

    currentPage = &page0;
    showPage(0);
}

OscillatorControl::~OscillatorControl()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void OscillatorControl::setupBindings()
{
    auto& osc = *oscillator;

    // Both level sliders share osc.level, and all three wave sliders share osc.waveType, which is
    // shown as text by oscillatorWaveText.
    for (auto& slider : levelSliders)
        slider.bindToParameter(osc.level, juce::String("Level: %.0f%%"));
    for (auto& slider : waveSliders)
        slider.bindToParameter(osc.waveType, oscillatorWaveText);
    octaveDial.bindToParameter(osc.octave, juce::String("Oct\n%.0f"));
    semitoneDial.bindToParameter(osc.semitone, juce::String("Semi\n%.0f"));
    detuneDial.bindToParameter(osc.detune, juce::String("Detune\n%.0f"));
    pulseWidthDial.bindToParameter(osc.pulseWidth, juce::String("PW\n%.0f%%"));
    panDial.bindToParameter(osc.panValue, juce::String("Pan\n%.0f"));
    // The portamento time is shown in seconds with three decimals.
    portamentoDial.bindToParameter(osc.portamentoTime, juce::String("Portamento\n%.3fs"));
    stereoModeToggle.setup(osc.stereoMode);
    fixedFrequencyToggle.setup(osc.fixedFrequency);
    retriggerToggle.setup(osc.retrigger);

    setupOscillatorFrequencyDial(frequencyDial, osc);
    frequencyDial.onModeChanged = [this] { frequencyModeChanged(); };
    frequencyDial.setDefaultValue(osc.fixedFrequencyValue.defaultValue);
    // Called after setup, so the dial opens in sync mode when the module is already tempo-synced.
    showFrequencySyncMode();

    setupOscillatorPhaseDial(startPhaseDial, osc, "Phase\n%.0f%%");
}

void OscillatorControl::installListeners()
{
    auto& osc = *oscillator;
    // show takes the side as auto&, so one lambda serves whichever of this panel and fullEditor it
    // is handed. Both therefore need a member with the name the lambda uses.
    const auto follow = [this](Parameter& parameter, auto show)
    { parameter.uiListener = onPanelAndEditor(alive, *this, fullEditor, show); };

    // The panel shows level and waveform on more than one page, the editor once.
    osc.level.uiListener = whileAlive(alive,
                                      [this](float v)
                                      {
                                          for (auto& slider : levelSliders)
                                              slider.setValueFromModel(v);
                                          if (fullEditor != nullptr)
                                              fullEditor->levelSlider.setValueFromModel(v);
                                      });
    osc.waveType.uiListener = whileAlive(alive,
                                         [this](float v)
                                         {
                                             for (auto& slider : waveSliders)
                                                 slider.setValueFromModel(v);
                                             if (fullEditor != nullptr)
                                                 fullEditor->waveSlider.setValueFromModel(v);
                                         });

    follow(osc.octave, [](auto& side, float v) { side.octaveDial.setValueFromModel(v); });
    follow(osc.semitone, [](auto& side, float v) { side.semitoneDial.setValueFromModel(v); });
    follow(osc.detune, [](auto& side, float v) { side.detuneDial.setValueFromModel(v); });
    follow(osc.pulseWidth, [](auto& side, float v) { side.pulseWidthDial.setValueFromModel(v); });
    follow(osc.panValue, [](auto& side, float v) { side.panDial.setValueFromModel(v); });
    follow(osc.portamentoTime, [](auto& side, float v) { side.portamentoDial.setValueFromModel(v); });
    // The model stores a fraction and the dial shows percent, so 0.25 shows as 25.
    follow(osc.startPhase, [](auto& side, float v) { side.startPhaseDial.setValueFromModel(v * 100.0f); });
    follow(osc.stereoMode, [](auto& side, float v) { showOnOff(side.stereoModeToggle, v); });
    follow(osc.fixedFrequency, [](auto& side, float v) { showOnOff(side.fixedFrequencyToggle, v); });
    follow(osc.retrigger, [](auto& side, float v) { showOnOff(side.retriggerToggle, v); });
    follow(osc.fixedFrequencyValue,
           [](auto& side, float)
           {
               side.frequencyDial.refreshFromModel();
               side.updateFrequencyModeVisibility();
           });
    // The panel shows no portamento type; this keeps the editor's selector in step with module
    // presets and patches.
    osc.portamentoType.uiListener =
        whileAlive(alive,
                   [this](float v)
                   {
                       if (fullEditor != nullptr)
                           fullEditor->portamentoTypeSelector.box.setSelectedId((int)v + 1, juce::dontSendNotification);
                   });

    // These are the three parameters that setupBindings does not bind with bindToParameter: the
    // frequency uses a getter and setter, the phase a value callback, and the portamento type has
    // no widget on this panel.
    watches[0].watch(osc.fixedFrequencyValue);
    watches[1].watch(osc.startPhase);
    watches[2].watch(osc.portamentoType);
}

void OscillatorControl::detachFromModule()
{
    *alive = false;
    // alive is cleared before the null check, so the listeners are cut off even when there is no
    // oscillator to unhook.
    if (oscillator == nullptr)
        return;
    auto& osc = *oscillator;
    // This lists the same 14 parameters that installListeners hooks; a listener added there must
    // also be cleared here.
    for (auto* parameter : {&osc.level, &osc.waveType, &osc.octave, &osc.semitone, &osc.detune, &osc.pulseWidth,
                            &osc.panValue, &osc.portamentoTime, &osc.fixedFrequencyValue, &osc.startPhase,
                            &osc.stereoMode, &osc.fixedFrequency, &osc.retrigger, &osc.portamentoType})
        parameter->uiListener = nullptr;
}

juce::Component* OscillatorControl::createFullControls()
{
    auto* editor = new OscillatorFullControls(this, oscillator);
    // fullEditor keeps the typed pointer that the listeners and frequencyModeChanged use.
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

void OscillatorControl::updateFrequencyModeVisibility()
{
    // Mode 0 shows the Hz dial, 1 the sync dial and 2 the note dial; any other mode hides all
    // three.
    frequencyDial.freqDial.setVisible(frequencyDial.mode == 0);
    frequencyDial.syncDial.setVisible(frequencyDial.mode == 1);
    frequencyDial.noteDial.setVisible(frequencyDial.mode == 2);
}

void OscillatorControl::frequencyModeChanged()
{
    updateFrequencyModeVisibility();
    if (fullEditor == nullptr)
        return;
    // setMode is called only when the editor's mode differs from the panel's.
    if (fullEditor->frequencyDial.mode != frequencyDial.mode)
        fullEditor->frequencyDial.setMode(frequencyDial.mode, nullptr);
    fullEditor->updateFrequencyModeVisibility();
}

void OscillatorControl::showFrequencySyncMode()
{
    const bool synced = oscillator->fixedFreqTempoSynced.load();
    // Only the sync state is forced. For example, synced with mode 2 switches to 1, unsynced with
    // mode 1 switches to 0, and unsynced with mode 2 stays 2.
    if (synced != (frequencyDial.mode == 1))
        frequencyDial.setMode(synced ? 1 : 0, nullptr);
}

void OscillatorControl::refreshFromModule()
{
    Control::refreshFromModule();
    // The sync flag is read with load() rather than heard through a parameter listener, so a
    // refresh rereads it.
    showFrequencySyncMode();
}

void OscillatorControl::resized()
{
    Control::resized();
    if (currentPage == nullptr)
        return;
    currentPage->setBounds(pageArea);

    const int rx = pageArea.getX();
    const int ry = pageArea.getY();
    const int w = juce::jmax(pageArea.getWidth() - 10, 0);
    const int h = juce::jmax(pageArea.getHeight() - 10, 0);
    const int t = juce::jmin(h, 70);
    const int half = w / 2;
    // w and h leave a 5-pixel margin on each side, t is the top band of up to 70 pixels, and
    // dialRow fills what lies below it. For example, a 300×200 page area at (0,0) gives w 290, h
    // 190, half 145 and dialRow (5, 75, 290, 120).
    const juce::Rectangle<int> dialRow(rx + 5, ry + 5 + t, w, h - t);

    const auto placeLevelAndWave = [&](juce::Component& level, juce::Component& wave)
    {
        level.setBounds(rx + 7, ry + 7, juce::jmax(half - 4, 0), juce::jmax(t - 4, 0));
        wave.setBounds(rx + 7 + half, ry + 7, juce::jmax(w - half - 4, 0), juce::jmax(t - 4, 0));
    };

    if (currentPage == &page0)
    {
        placeLevelAndWave(levelSliders[0], waveSliders[0]);
        layoutDialRow(dialRow, {&octaveDial, &semitoneDial, &detuneDial}, 0.0f);
    }
    else if (currentPage == &page1)
    {
        // The wave slider leaves 158 pixels on the right for the 150-pixel stereo toggle, which is
        // centred vertically in the top band.
        waveSliders[1].setBounds(rx + 7, ry + 7, juce::jmax(w - 158, 0), juce::jmax(t - 4, 0));
        stereoModeToggle.setBounds(rx + w - 149, ry + 5 + (t - 22) / 2, 150, 22);
        layoutDialRow(dialRow, {&pulseWidthDial, &panDial, &portamentoDial}, 0.0f);
    }
    else if (currentPage == &page2)
    {
        placeLevelAndWave(levelSliders[1], waveSliders[2]);
        // Below the top band on page 3 come a gap of up to 3 pixels and a toggle row of up to 25
        // pixels.
        const int gap = juce::jmin(h - t, 3);
        const int toggleHeight = juce::jmin(h - t - gap, 25);
        layoutItemsInRow(juce::Rectangle<int>(rx + 5, ry + 5 + t + gap, w, toggleHeight).toFloat(),
                         {&fixedFrequencyToggle, &retriggerToggle}, 0.0f, juce::jmin((float)w / 2.0f, 150.0f),
                         (float)toggleHeight);

        const int rest = h - t - gap - toggleHeight;
        // 15 more pixels and 4 pixels are taken from what remains. For example, with h 190 and t
        // 70, rest is 92 and the dials are 73 high.
        const int dialHeight = juce::jmax(rest - juce::jmin(rest, 15) - 4, 0);
        const int y3 = ry + t + gap + toggleHeight + 7;
        const juce::Rectangle<int> frequencyBounds(rx + 7, y3, juce::jmax(half - 4, 0), dialHeight);
        // All three frequency dials share one rectangle, since only one is visible at a time.
        frequencyDial.freqDial.setBounds(frequencyBounds);
        frequencyDial.syncDial.setBounds(frequencyBounds);
        frequencyDial.noteDial.setBounds(frequencyBounds);
        startPhaseDial.setBounds(rx + 7 + half, y3, juce::jmax(w - half - 4, 0), dialHeight);
        // Visibility is reapplied after placing, so only the current mode's dial shows.
        updateFrequencyModeVisibility();
    }
}
