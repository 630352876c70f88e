/*
 * Builds the stereo LFO's full editor and keeps it in step with its panel. The constructor binds
 * every widget to the module. It wires the rate composites so that mode changes here reach the
 * panel's composites, and so that the linked and channel rates refresh each other. It then adds
 * the widgets to the parameter section. The start-phase parameters get new listeners that update
 * this editor at once and update the panel's linked phase dial on a later message-loop pass, each
 * guarded by the shared alive flag. Layout splits the section into three columns of three rows
 * each.
 */
#include "ui/editors/StereoLFOFullControls.h"

#include "modules/StereoLFO.h"
#include "ui/kit/LayoutUtilities.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/StereoLFOControl.h"

StereoLFOFullControls::StereoLFOFullControls(std::shared_ptr<StereoLFO> m, StereoLFOControl* p, FreqTempoSyncDial* rate,
                                             FreqTempoSyncDial* rateLeft, FreqTempoSyncDial* rateRight)
    : FullControls(p, m, true), lfo(std::move(m)), panel(p), panelRateDial(rate), panelRateLeftDial(rateLeft),
      panelRateRightDial(rateRight)
{
    setupParameterControls();
    setupConnectionsView();
    setupConnectionsStrip();
    showSections();

    for (auto* widget :
         std::initializer_list<juce::Component*>{&levelSlider, &waveSlider, &retriggerToggle, &lockStereoToggle})
        parameterSection.addAndMakeVisible(widget);
    for (auto* dial : {&rateDial, &rateLeftDial, &rateRightDial})
        addRateDial(parameterSection, *dial);
    // The callbacks are wired: the panel's composites take the modes too.
    showRateModes(*lfo, rateDial, rateLeftDial, rateRightDial);
    for (auto* widget : std::initializer_list<juce::Component*>{&pulseWidthDial, &phaseDial, &pulseWidthLeftDial,
                                                                &pulseWidthRightDial, &phaseLeftDial, &phaseRightDial})
        parameterSection.addAndMakeVisible(widget);
    for (auto& slider : levelSliders)
        parameterSection.addAndMakeVisible(slider);
    for (auto* group : {&ratioDials, &curveDials})
        for (auto& dial : *group)
            parameterSection.addAndMakeVisible(dial);
}

StereoLFOFullControls::~StereoLFOFullControls()
{
    // Clears the panel's pointer only if it still names this editor, so a newer editor registered
    // on the panel keeps its slot; panelIsAlive guards the dereference.
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

void StereoLFOFullControls::setupParameterControls()
{
    auto& m = *lfo;
    levelSlider.bindToParameter(m.level, juce::String("Level: %.0f%%"));
    waveSlider.bindToParameter(m.wave_type, stereoLfoWaveText);
    retriggerToggle.setup(m.retrigger);
    lockStereoToggle.setup(m.lock_stereo);

    setupRateDials();

    setupLinkedPulseWidthDial(pulseWidthDial, m);
    setupChannelPulseWidthDial(pulseWidthLeftDial, m.pulse_width_l, "PW L\n%.0f%%");
    setupChannelPulseWidthDial(pulseWidthRightDial, m.pulse_width_r, "PW R\n%.0f%%");
    setupLinkedPhaseDial(phaseDial, m);

    setupPhaseDials();

    const auto stages = stereoLfoStages(m);
    // Four stages, matching the four-element dial and slider arrays; labels count from 1, so index
    // 0 reads "Ratio 1".
    for (size_t i = 0; i < 4; ++i)
    {
        const juce::String stage((int)i + 1);
        ratioDials[i].bindToParameter(*stages.ratios[i], "Ratio " + stage + "\n%.0f");
        levelSliders[i].bindToParameter(*stages.levels[i], "Level " + stage + "\n%.2f");
        curveDials[i].bindToParameter(*stages.curves[i], "Curve " + stage + "\n%.0f");
    }
}

void StereoLFOFullControls::setupRateDials()
{
    setupLinkedRateDial(rateDial, *lfo);
    // A linked change rereads both channel rates from the model, so their dials show the result.
    rateDial.onValueChanged = [this]
    {
        rateLeftDial.refreshFromModel();
        rateRightDial.refreshFromModel();
    };
    // The panel switches this editor's composites back only when their modes differ, which
    // ends the exchange.
    rateDial.onModeChanged = [this]
    {
        panelRateDial->setMode(rateDial.mode, nullptr);
        rateLeftDial.setMode(rateDial.mode, nullptr);
        rateRightDial.setMode(rateDial.mode, nullptr);
    };

    setupChannelRateDial(rateLeftDial, *lfo, true);
    setupChannelRateDial(rateRightDial, *lfo, false);
    // A channel dial's value change rereads the linked rate, and its mode goes only to the
    // matching panel dial, not to the other channel; the lambda copies the bound names into
    // init-captures.
    for (auto [dial, panelDial] : {std::pair{&rateLeftDial, panelRateLeftDial}, {&rateRightDial, panelRateRightDial}})
    {
        dial->onValueChanged = [this] { rateDial.refreshFromModel(); };
        dial->onModeChanged = [dial = dial, panelDial = panelDial] { panelDial->setMode(dial->mode, nullptr); };
    }
}

void StereoLFOFullControls::setupPhaseDials()
{
    auto& m = *lfo;
    // Takes the panel's start-phase listeners over: the panel's linked dial follows on the next
    // pass of the message loop, and only while this editor lives.
    const auto takeOver = [this](Parameter& phase, bma::ui::Dial& channelDial)
    {
        phase.uiListener = [this, &channelDial, editorAlive = alive](float v)
        {
            // editorAlive is a copy held by the listener, so the flag stays readable after the
            // editor is gone, and the listener then does nothing.
            if (!*editorAlive)
                return;
            // The parameter holds a fraction and the dials show percent, so 0.25 shows as 25.
            phaseDial.setValueFromModel(v * 100.0f);
            channelDial.setValueFromModel(v * 100.0f);
            // The panel's dial is updated on the message loop, and the flag is checked again there
            // because the editor may be destroyed in between.
            juce::MessageManager::callAsync(
                [this, editorAlive, v]
                {
                    if (*editorAlive)
                        panel->phaseDial.setValueFromModel(v * 100.0f);
                });
        };
    };

    takeOver(m.start_phase_l, phaseLeftDial);
    // The channel phase dials use a setter/getter pair rather than bindToParameter, so no
    // parameter watch updates them; the taken-over listeners do. The setter divides by 100, so 40
    // on the dial stores 0.4.
    for (auto [dial, phase, format] : {std::tuple{&phaseLeftDial, &m.start_phase_l, "Phase L\n%.0f%%"},
                                       {&phaseRightDial, &m.start_phase_r, "Phase R\n%.0f%%"}})
        dial->setValueAndCallback([phase = phase](float percent) { phase->setValue(percent / 100.0f); },
                                  [phase = phase] { return phase->getValue() * 100.0f; }, juce::String(format));
    takeOver(m.start_phase_r, phaseRightDial);
}

void StereoLFOFullControls::layoutParameterControls()
{
    // A 10 px margin on each side; the inner width is split into three equal columns and the
    // remainder centres them, e.g. a 325 px section gives w 305, columns of 101 and x0 11.
    const int w = juce::jmax(0, parameterSection.getWidth() - 20);
    const int h = juce::jmax(0, parameterSection.getHeight() - 20);
    const int columnWidth = w / 3;
    const int x0 = 10 + (w % 3) / 2;

    const auto left = splitIntoThirds({x0, 10, columnWidth, h});
    layoutOrientedSliderRow(left[0], {&levelSlider, &waveSlider}, true, 0.0f);
    layoutDialRow(left[1], {&rateDial.freqDial, &pulseWidthDial, &phaseDial}, 0.0f);
    layoutButtonRow(left[2], {&retriggerToggle, &lockStereoToggle}, 0.0f);

    const auto middle = splitIntoThirds({x0 + columnWidth, 10, columnWidth, h});
    layoutDialRow(middle[0], {&rateLeftDial.freqDial, &rateRightDial.freqDial}, 10.0f);
    layoutDialRow(middle[1], {&pulseWidthLeftDial, &pulseWidthRightDial}, 10.0f);
    layoutDialRow(middle[2], {&phaseLeftDial, &phaseRightDial}, 10.0f);
    // Each composite's sync dial takes the bounds just given to its frequency dial, so both occupy
    // one spot.
    for (auto* dial : {&rateDial, &rateLeftDial, &rateRightDial})
        dial->syncDial.setBounds(dial->freqDial.getBounds());

    const auto right = splitIntoThirds({x0 + 2 * columnWidth, 10, columnWidth, h});
    // The four stage level sliders use the other orientation flag from the left column's pair.
    layoutOrientedSliderRow(right[0], {&levelSliders[0], &levelSliders[1], &levelSliders[2], &levelSliders[3]}, false,
                            0.0f);
    layoutDialRow(right[1], {&ratioDials[0], &ratioDials[1], &ratioDials[2], &ratioDials[3]}, 0.0f);
    layoutDialRow(right[2], {&curveDials[0], &curveDials[1], &curveDials[2], &curveDials[3]}, 0.0f);
}
