/*
 * Builds the oscillator editor. It binds each widget to its parameter, starts the frequency
 * composite in the panel's mode and takes over the start-phase listener. It then wires
 * connections, shows the sections and adds all sixteen widgets. A mode change in the editor passes
 * through frequencyModeChanged, which updates visibility on both surfaces and copies the mode to
 * the panel. Layout fills three bands: sliders, three groups of dials, then toggles beside the
 * portamento selector.
 */
#include "ui/editors/OscillatorFullControls.h"

#include "modules/Oscillator.h"
#include "ui/kit/LayoutUtilities.h"
#include "ui/panels/OscillatorControl.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/ValueNames.h"

#include <array>
#include <cmath>

std::string_view portamentoTypeName(int type)
{
    // Index 0 is "All" and 1 is "Legato"; nameOrUnknown handles any other index.
    return nameOrUnknown<2>({"All", "Legato"}, type);
}

OscillatorFullControls::OscillatorFullControls(OscillatorControl* p, std::shared_ptr<Oscillator> m)
    : FullControls(p, m, false), oscillator(std::move(m)), panel(p), panelFrequencyDial(&p->frequencyDial)
{
    setupParameterControls();
    setupConnectionsView();
    setupConnectionsStrip();
    showSections();

    for (auto* widget : std::initializer_list<juce::Component*>{
             &levelSlider, &waveSlider, &octaveDial, &semitoneDial, &detuneDial, &pulseWidthDial, &panDial,
             &portamentoDial, &frequencyDial.freqDial, &frequencyDial.syncDial, &frequencyDial.noteDial,
             &startPhaseDial, &stereoModeToggle, &fixedFrequencyToggle, &retriggerToggle, &portamentoTypeSelector})
        parameterSection.addAndMakeVisible(widget);
    // Runs after every frequency dial is in the section, so only the current mode's dial, in both
    // editor and panel, stays visible.
    updateFrequencyModeVisibility();
}

OscillatorFullControls::~OscillatorFullControls()
{
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

void OscillatorFullControls::setupParameterControls()
{
    auto& osc = *oscillator;
    levelSlider.bindToParameter(osc.level, juce::String("Level: %.0f%%"));
    waveSlider.bindToParameter(osc.waveType, oscillatorWaveText);
    octaveDial.bindToParameter(osc.octave, juce::String("Oct\n%.0f"));
    semitoneDial.bindToParameter(osc.semitone, juce::String("Semi\n%.0f"));
    detuneDial.bindToParameter(osc.detune, juce::String("Detune\n%.0f"));
    pulseWidthDial.bindToParameter(osc.pulseWidth, juce::String("Pulse Width\n%.0f%%"));
    panDial.bindToParameter(osc.panValue, juce::String("Pan\n%.0f"));
    portamentoDial.bindToParameter(osc.portamentoTime,
                                   [](float seconds) {
                                       // Times below 0.01 s show three decimals, so 0.005 reads
                                       // "0.005s" while 0.25 reads "0.25s".
                                       return juce::String::formatted(seconds < 0.01f ? "Portamento\n%.3fs"
                                                                                      : "Portamento\n%.2fs",
                                                                      (double)seconds);
                                   });
    portamentoTypeSelector.setup(std::array<PortamentoType, 2>{PortamentoType::All, PortamentoType::Legato},
                                 portamentoTypeName, osc.portamentoType);

    setupOscillatorFrequencyDial(frequencyDial, osc);
    frequencyDial.setMode(panelFrequencyDial->mode, nullptr);
    // The handler is assigned after the initial setMode, so that call cannot reach
    // frequencyModeChanged through it.
    frequencyDial.onModeChanged = [this] { frequencyModeChanged(); };
    frequencyDial.setDefaultValue(osc.fixedFrequencyValue.defaultValue);

    setupOscillatorPhaseDial(startPhaseDial, osc, "Start Phase\n%.0f%%");
    // Takes the panel's start-phase listener over: the panel's dial follows on the next pass of
    // the message loop, and only while this editor lives.
    osc.startPhase.uiListener = [this, editorAlive = alive](float v)
    {
        // The captured shared flag outlives the editor, so checking it first keeps a late callback
        // from touching a destroyed editor.
        if (!*editorAlive)
            return;
        startPhaseDial.setValueFromModel(v * 100.0f);
        // The posted call checks the flag again, because the editor may be destroyed before the
        // message loop runs it.
        juce::MessageManager::callAsync(
            [this, editorAlive, v]
            {
                if (*editorAlive)
                    panel->startPhaseDial.setValueFromModel(v * 100.0f);
            });
    };

    stereoModeToggle.setup(osc.stereoMode);
    fixedFrequencyToggle.setup(osc.fixedFrequency);
    retriggerToggle.setup(osc.retrigger);
}

void OscillatorFullControls::updateFrequencyModeVisibility()
{
    // Mode 0 shows the frequency dial, 1 the sync dial and 2 the note dial; each dial hides in the
    // other modes.
    frequencyDial.freqDial.setVisible(frequencyDial.mode == 0);
    frequencyDial.syncDial.setVisible(frequencyDial.mode == 1);
    frequencyDial.noteDial.setVisible(frequencyDial.mode == 2);
    panel->updateFrequencyModeVisibility();
}

void OscillatorFullControls::frequencyModeChanged()
{
    updateFrequencyModeVisibility();
    // The panel's mode handler finds both modes equal and stops there.
    panelFrequencyDial->setMode(frequencyDial.mode, nullptr);
}

void OscillatorFullControls::layoutParameterControls()
{
    const int w = juce::jmax(parameterSection.getWidth() - 20, 0);
    const int h = juce::jmax(parameterSection.getHeight() - 20, 0);
    // The top band takes up to 60, the dial band up to 130 and the bottom band the rest. For
    // example, h 300 gives 60, 130 and 110, while h 50 gives 50, 0 and 0.
    const int r1 = juce::jmin(h, 60);
    const int r2 = juce::jmin(h - r1, 130);
    const int r3 = h - r1 - r2;

    layoutSliderRow({10, 10, w, r1}, {&levelSlider, &waveSlider}, 20.0f);

    // Three groups of dials with the spare width spread between them.
    const juce::Array<juce::Component*> groups[] = {{&octaveDial, &semitoneDial, &detuneDial},
                                                    {&pulseWidthDial, &panDial, &portamentoDial},
                                                    {&frequencyDial.freqDial, &startPhaseDial}};
    constexpr int dialCount = 8;
    constexpr int groupCount = 3;
    const int y2 = r1 + 10;
    // d is the dial size: the smaller of an eighth of the width and 95% of the band's height,
    // never below 1. For example, w 800 and r2 130 give min(100, 123) = 100.
    const int d = juce::jmin(juce::jmax(1, w / dialCount), juce::jmax(1, (int)std::floor(0.95 * r2)));
    // This branch runs only when w is below 8, where d is clamped to 1; it then splits the width
    // into three equal columns.
    if (dialCount * d > w)
    {
        for (int g = 0; g < groupCount; ++g)
            layoutDialRow({10 + g * (w / groupCount), y2, w / groupCount, r2}, groups[g], 4.0f);
    }
    else
    {
        // Half the spare goes before the first group and a whole spare between groups. For
        // example, w 1000 and r2 100 give d 95 and spare 80, so the groups start at x 50, 415 and
        // 780.
        const double spare = (double)(w - dialCount * d) / groupCount;
        double x = 10.0 + spare / 2.0;
        for (const auto& group : groups)
        {
            const int groupWidth = group.size() * d;
            layoutDialRow({(int)std::lround(x), y2, groupWidth, r2}, group, 4.0f);
            x += groupWidth + spare;
        }
    }
    // The sync and note dials share the frequency dial's slot, since only one of the three is
    // visible at a time.
    frequencyDial.syncDial.setBounds(frequencyDial.freqDial.getBounds());
    frequencyDial.noteDial.setBounds(frequencyDial.freqDial.getBounds());

    const int y3 = y2 + r2;
    // The bottom band splits in half: the toggles on the left, each at most a third of the column
    // or 150 wide and at most 25 tall, and the selector filling the right half.
    const int columnWidth = w / 2;
    const int rowHeight = juce::jmax(r3, 0);
    layoutItemsInRow(juce::Rectangle<int>(10, y3, columnWidth, rowHeight).toFloat(),
                     {&stereoModeToggle, &fixedFrequencyToggle, &retriggerToggle}, 20.0f,
                     juce::jmin((float)columnWidth / 3.0f, 150.0f), (float)juce::jmin(rowHeight, 25));
    portamentoTypeSelector.setBounds(10 + columnWidth, y3, columnWidth, rowHeight);
}
