/*
 * Builds the stereo LFO's panel and free setup helpers for its dials. The linked rate, pulse-width
 * and phase dials write both channels, read the left one, and show Desynced while the channels
 * differ; channel dials act on one side only. The constructor places widgets on three pages, binds
 * them, applies the module's sync flags to the rate composites, and installs uiListeners that
 * update the panel and, while it is open, the editor. Poller watches cover fourteen parameters.
 * detachFromModule clears the alive flag and the listeners.
 */
#include "ui/panels/StereoLFOControl.h"

#include "modules/StereoLFO.h"
#include "ui/editors/StereoLFOFullControls.h"
#include "ui/kit/LayoutUtilities.h"
#include "ui/kit/NearlyEqual.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"
#include "ui/panels/ValueNames.h"

std::string_view stereoLfoWaveformName(int waveform)
{
    // Seven names cover waveforms 0 to 6; other values go to nameOrUnknown's fallback.
    return nameOrUnknown<7>({"Sine", "Triangle", "Square", "Saw Down", "Saw Up", "S&H", "Envelope"}, waveform);
}

juce::String stereoLfoWaveText(float value)
{
    // The cast truncates, so 2.7 shows "Wave: Square". The view is copied by its size, since it
    // need not end in a null.
    const auto name = stereoLfoWaveformName((int)value);
    return "Wave: " + juce::String::fromUTF8(name.data(), (int)name.size());
}

bool channelsDesynced(const Parameter& left, const Parameter& right)
{
    // Values within nearlyEqual's tolerance count as linked.
    return !nearlyEqual(left.getValue(), right.getValue());
}

StereoLFOStages stereoLfoStages(StereoLFO& lfo)
{
    // Groups the four envelope stages' ratio, level and curve parameters by kind, stage 1 first,
    // so loops can index by stage.
    return {{&lfo.env_ratio_stage_1, &lfo.env_ratio_stage_2, &lfo.env_ratio_stage_3, &lfo.env_ratio_stage_4},
            {&lfo.env_level_stage_1, &lfo.env_level_stage_2, &lfo.env_level_stage_3, &lfo.env_level_stage_4},
            {&lfo.env_curve_stage_1, &lfo.env_curve_stage_2, &lfo.env_curve_stage_3, &lfo.env_curve_stage_4}};
}

void setupLinkedRateDial(FreqTempoSyncDial& dial, StereoLFO& lfo)
{
    StereoLFO* module = &lfo;
    // Reads the left frequency, writes both, and sets both sync flags together.
    dial.setup([module] { return module->frequency_l.getValue(); },
               [module](float hz)
               {
                   module->frequency_l.setValue(hz);
                   module->frequency_r.setValue(hz);
               },
               [module] { return (float)module->getBpm(); },
               [module](bool synced)
               {
                   editSetting(module->synth, module->tempoSyncedL, synced);
                   editSetting(module->synth, module->tempoSyncedR, synced);
               },
               [module] { return channelsDesynced(module->frequency_l, module->frequency_r); });
    dial.setDefaultValue(lfo.frequency_l.defaultValue);
}

void setupChannelRateDial(FreqTempoSyncDial& dial, StereoLFO& lfo, bool left)
{
    StereoLFO* module = &lfo;
    // left picks the channel once. The lambdas hold references into the module, which must outlive
    // the dial.
    Parameter& frequency = left ? lfo.frequency_l : lfo.frequency_r;
    std::atomic<bool>& synced = left ? lfo.tempoSyncedL : lfo.tempoSyncedR;
    dial.setup([&frequency] { return frequency.getValue(); }, [&frequency](float hz) { frequency.setValue(hz); },
               [module] { return (float)module->getBpm(); },
               [module, &synced](bool on) { editSetting(module->synth, synced, on); }, {});
    dial.setDefaultValue(frequency.defaultValue);
}

void setupLinkedPulseWidthDial(bma::ui::Dial& dial, StereoLFO& lfo)
{
    StereoLFO* module = &lfo;
    dial.setValueAndCallbackWithStringFormatter(
        [module](float width)
        {
            module->pulse_width_l.setValue(width);
            module->pulse_width_r.setValue(width);
        },
        [module] { return module->pulse_width_l.getValue(); },
        [module](float percent)
        {
            if (channelsDesynced(module->pulse_width_l, module->pulse_width_r))
                return juce::String("PW\nDesynced");
            return juce::String::formatted("PW\n%.0f%%", (double)percent);
        });
}

void setupChannelPulseWidthDial(bma::ui::Dial& dial, Parameter& width, const char* format)
{
    // The format is copied into a String that the formatter holds by value, so the caller's
    // character buffer need not stay alive.
    const juce::String text(format);
    dial.setValueAndCallbackWithStringFormatter(
        [&width](float v) { width.setValue(v); }, [&width] { return width.getValue(); },
        [text](float percent) { return juce::String::formatted(text, (double)percent); });
}

void setupLinkedPhaseDial(bma::ui::Dial& dial, StereoLFO& lfo)
{
    StereoLFO* module = &lfo;
    dial.setValueAndCallbackWithStringFormatter(
        [module](float percent)
        {
            // The dial works in percent and the parameter in 0 to 1: 50 stores 0.5 in both
            // channels, and reading multiplies back to 50.
            module->start_phase_l.setValue(percent / 100.0f);
            module->start_phase_r.setValue(percent / 100.0f);
        },
        [module] { return module->start_phase_l.getValue() * 100.0f; },
        [module](float percent)
        {
            if (channelsDesynced(module->start_phase_l, module->start_phase_r))
                return juce::String("Phase\nDesynced");
            return juce::String::formatted("Phase\n%.0f%%", (double)percent);
        });
}

void addRateDial(juce::Component& parent, FreqTempoSyncDial& dial)
{
    // Both dials are added hidden, unlike the delay panel, which shows its time dial at once.
    parent.addChildComponent(dial.freqDial);
    parent.addChildComponent(dial.syncDial);
}

void showRateModes(const StereoLFO& lfo, FreqTempoSyncDial& linked, FreqTempoSyncDial& left, FreqTempoSyncDial& right)
{
    // The two atomic flags are loaded once each.
    showChannelSyncModes(lfo.tempoSyncedL.load(), lfo.tempoSyncedR.load(), linked, left, right);
}

StereoLFOControl::StereoLFOControl(std::shared_ptr<StereoLFO> m, MainLayout* layout)
    : Control(m, layout), lfo(std::move(m))
{
    // Page 0 holds level, wave, both toggles, the linked phase and pulse width, and the linked
    // rate.
    for (auto* widget : std::initializer_list<juce::Component*>{&levelSlider, &waveSlider, &retriggerToggle,
                                                                &lockStereoToggle, &phaseDial, &pulseWidthDial})
        page0.addAndMakeVisible(widget);
    addRateDial(page0, rateDial);
    page1.addAndMakeVisible(pulseWidthLeftDial);
    page1.addAndMakeVisible(pulseWidthRightDial);
    // Channel rates and pulse widths go on page 1 and the four ratio dials on page 2.
    addRateDial(page1, rateLeftDial);
    addRateDial(page1, rateRightDial);
    for (auto& dial : ratioDials)
        page2.addAndMakeVisible(dial);

    // The level is labelled as a percentage.
    levelSlider.bindToParameter(lfo->level, juce::String("Level: %.0f%%"));
    // The rate callbacks are wired before the modes are applied.
    setupRateDials();
    showRateModes(*lfo, rateDial, rateLeftDial, rateRightDial);
    waveSlider.bindToParameter(lfo->wave_type, stereoLfoWaveText);
    setupDials();
    // Listeners go in last, once every widget is bound.
    installListeners();

    // currentPage is set before showPage, which resized reads.
    currentPage = &page0;
    showPage(0);
}

StereoLFOControl::~StereoLFOControl()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void StereoLFOControl::setupRateDials()
{
    setupLinkedRateDial(rateDial, *lfo);
    // Turning the linked rate puts any differing channel back in its mode, then both channels
    // refresh.
    rateDial.onValueChanged = [this]
    {
        for (auto* channel : {&rateLeftDial, &rateRightDial})
            if (channel->mode != rateDial.mode)
                channel->setMode(rateDial.mode, nullptr);
        rateLeftDial.refreshFromModel();
        rateRightDial.refreshFromModel();
    };
    rateDial.onModeChanged = [this]
    {
        // A linked mode change moves both channels, and the editor's linked dial only if it
        // differs; the editor's three composites then refresh.
        rateLeftDial.setMode(rateDial.mode, nullptr);
        rateRightDial.setMode(rateDial.mode, nullptr);
        if (fullEditor != nullptr && fullEditor->rateDial.mode != rateDial.mode)
        {
            fullEditor->rateDial.setMode(rateDial.mode, nullptr);
            for (auto* dial : {&fullEditor->rateDial, &fullEditor->rateLeftDial, &fullEditor->rateRightDial})
                dial->refreshFromModel();
        }
    };

    // Channel rates each read and write only their own frequency and sync flag.
    setupChannelRateDial(rateLeftDial, *lfo, true);
    setupChannelRateDial(rateRightDial, *lfo, false);
    // A channel's mode reaches only its own counterpart in the editor.
    const auto followInEditor = [this](FreqTempoSyncDial& dial, FreqTempoSyncDial StereoLFOFullControls::*twin)
    {
        // A channel change refreshes the linked dial so it can switch to or from Desynced.
        dial.onValueChanged = [this] { rateDial.refreshFromModel(); };
        dial.onModeChanged = [this, &dial, twin]
        {
            // The editor's twin is touched only when it exists and its mode differs.
            if (fullEditor == nullptr || (fullEditor->*twin).mode == dial.mode)
                return;
            (fullEditor->*twin).setMode(dial.mode, nullptr);
            (fullEditor->*twin).refreshFromModel();
        };
    };
    followInEditor(rateLeftDial, &StereoLFOFullControls::rateLeftDial);
    followInEditor(rateRightDial, &StereoLFOFullControls::rateRightDial);
}

void StereoLFOControl::setupDials()
{
    auto& m = *lfo;
    // Each channel pulse width takes its own parameter's default.
    setupChannelPulseWidthDial(pulseWidthLeftDial, m.pulse_width_l, "PW L\n%.0f%%");
    pulseWidthLeftDial.setDefaultValue(m.pulse_width_l.defaultValue);
    setupChannelPulseWidthDial(pulseWidthRightDial, m.pulse_width_r, "PW R\n%.0f%%");
    pulseWidthRightDial.setDefaultValue(m.pulse_width_r.defaultValue);
    setupLinkedPulseWidthDial(pulseWidthDial, m);
    // The linked dial takes its default from the right channel's parameter.
    pulseWidthDial.setDefaultValue(m.pulse_width_r.defaultValue);

    const auto stages = stereoLfoStages(m);
    for (size_t i = 0; i < ratioDials.size(); ++i)
        ratioDials[i].bindToParameter(*stages.ratios[i], "Ratio " + juce::String((int)i + 1) + "\n%.0f");
    // The toggles bind directly to retrigger and lock stereo.
    retriggerToggle.setup(m.retrigger);
    lockStereoToggle.setup(m.lock_stereo);

    setupLinkedPhaseDial(phaseDial, m);
}

void StereoLFOControl::installListeners()
{
    auto& m = *lfo;
    // follow sets the parameter's uiListener through onPanelAndEditor with the alive flag and the
    // editor pointer.
    const auto follow = [this](Parameter& parameter, auto show)
    { parameter.uiListener = onPanelAndEditor(alive, *this, fullEditor, show); };

    // auto& side lets one lambda serve both the panel and the editor type.
    follow(m.level, [](auto& side, float v) { side.levelSlider.setValueFromModel(v); });
    follow(m.wave_type, [](auto& side, float v) { side.waveSlider.setValueFromModel(v); });
    // The toggles show on or off through showOnOff.
    follow(m.retrigger, [](auto& side, float v) { showOnOff(side.retriggerToggle, v); });
    follow(m.lock_stereo, [](auto& side, float v) { showOnOff(side.lockStereoToggle, v); });
    // The linked widgets show the channel that changed.
    follow(m.pulse_width_l,
           [](auto& side, float v)
           {
               side.pulseWidthDial.setValueFromModel(v);
               side.pulseWidthLeftDial.setValueFromModel(v);
           });
    follow(m.pulse_width_r,
           [](auto& side, float v)
           {
               side.pulseWidthDial.setValueFromModel(v);
               side.pulseWidthRightDial.setValueFromModel(v);
           });
    // Rate listeners ignore the value and make the composites refresh from the model.
    follow(m.frequency_l,
           [](auto& side, float)
           {
               side.rateDial.refreshFromModel();
               side.rateLeftDial.refreshFromModel();
           });
    follow(m.frequency_r,
           [](auto& side, float)
           {
               side.rateDial.refreshFromModel();
               side.rateRightDial.refreshFromModel();
           });
    // An open editor replaces these two with its own, which also move its channel dials.
    for (auto* phase : {&m.start_phase_l, &m.start_phase_r})
        phase->uiListener = whileAlive(alive, [this](float v) { phaseDial.setValueFromModel(v * 100.0f); });

    const auto stages = stereoLfoStages(m);
    for (size_t i = 0; i < ratioDials.size(); ++i)
    {
        // Ratio dials exist on both sides, so they follow through follow.
        follow(*stages.ratios[i], [i](auto& side, float v) { side.ratioDials[i].setValueFromModel(v); });
        // The stage levels and curves have no widget here; this keeps the editor's in step with
        // module presets and patches.
        stages.levels[i]->uiListener = whileAlive(alive,
                                                  [this, i](float v)
                                                  {
                                                      if (fullEditor != nullptr)
                                                          fullEditor->levelSliders[i].setValueFromModel(v);
                                                  });
        stages.curves[i]->uiListener = whileAlive(alive,
                                                  [this, i](float v)
                                                  {
                                                      if (fullEditor != nullptr)
                                                          fullEditor->curveDials[i].setValueFromModel(v);
                                                  });
    }

    // next fills the slots in order: six channel parameters, then a level and a curve per stage,
    // fourteen in all. watches therefore needs at least fourteen entries.
    size_t next = 0;
    for (auto* parameter :
         {&m.pulse_width_l, &m.pulse_width_r, &m.frequency_l, &m.frequency_r, &m.start_phase_l, &m.start_phase_r})
        watches[next++].watch(*parameter);
    for (size_t i = 0; i < 4; ++i)
    {
        watches[next++].watch(*stages.levels[i]);
        watches[next++].watch(*stages.curves[i]);
    }
}

void StereoLFOControl::detachFromModule()
{
    *alive = false;
    // Without a module, only the flag changes.
    if (lfo == nullptr)
        return;
    auto& m = *lfo;
    // Ten single parameters and the twelve stage parameters lose their listeners.
    for (auto* parameter : {&m.level, &m.wave_type, &m.pulse_width_l, &m.pulse_width_r, &m.frequency_l, &m.frequency_r,
                            &m.start_phase_l, &m.start_phase_r, &m.retrigger, &m.lock_stereo})
        parameter->uiListener = nullptr;
    const auto stages = stereoLfoStages(m);
    for (const auto& group : {stages.ratios, stages.levels, stages.curves})
        for (auto* parameter : group)
            parameter->uiListener = nullptr;
}

juce::Component* StereoLFOControl::createFullControls()
{
    // The editor receives the module, the panel and the panel's three rate composites.
    auto* editor = new StereoLFOFullControls(lfo, this, &rateDial, &rateLeftDial, &rateRightDial);
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

void StereoLFOControl::refreshFromModule()
{
    Control::refreshFromModule();
    // After the base refresh the rate modes are reapplied from the sync flags, which have no
    // listener.
    showRateModes(*lfo, rateDial, rateLeftDial, rateRightDial);
}

void StereoLFOControl::resized()
{
    Control::resized();
    // Before a page is chosen there is nothing to place.
    if (currentPage == nullptr)
        return;
    currentPage->setBounds(pageArea);

    // A 5-pixel margin on each side, never below zero.
    const juce::Rectangle<int> content(pageArea.getX() + 5, pageArea.getY() + 5,
                                       juce::jmax(0, pageArea.getWidth() - 10),
                                       juce::jmax(0, pageArea.getHeight() - 10));

    if (currentPage == &page0)
    {
        // Rows by the weights 4 and 5, the upper row's columns by 2 and 1.
        auto rows = content;
        // Example: content 300 by 90 gives a ninth of 10, rows of 40 and 50, a third of 100, and
        // columns of 200 and 100. jmin keeps each piece within what is left.
        const float ninth = (float)content.getHeight() / 9.0f;
        const auto upper = rows.removeFromTop(juce::jmin((int)(4.0f * ninth), rows.getHeight()));
        const auto lower = rows.removeFromTop(juce::jmin((int)(5.0f * ninth), rows.getHeight()));
        auto columns = upper;
        const float third = (float)upper.getWidth() / 3.0f;
        const auto left = columns.removeFromLeft(juce::jmin((int)(2.0f * third), columns.getWidth()));
        const auto right = columns.removeFromLeft(juce::jmin((int)third, columns.getWidth()));

        layoutSliderRow(left, {&levelSlider, &waveSlider}, 0.0f);

        juce::FlexBox toggles;
        toggles.flexDirection = juce::FlexBox::Direction::column;
        toggles.alignItems = juce::FlexBox::AlignItems::center;
        toggles.justifyContent = juce::FlexBox::JustifyContent::center;
        // Each toggle is at most 150 wide and 25 tall, or half the column if that is less.
        const float toggleWidth = juce::jmin(150.0f, (float)right.getWidth());
        const float toggleHeight = juce::jmin(25.0f, (float)right.getHeight() / 2.0f);
        for (auto* toggle : {&retriggerToggle, &lockStereoToggle})
            toggles.items.add(juce::FlexItem(*toggle)
                                  .withWidth(toggleWidth)
                                  .withHeight(toggleHeight)
                                  .withMargin(juce::FlexItem::Margin(2.0f, 0.0f, 2.0f, 0.0f)));
        // The FlexBox stacks both toggles, centred, in the right column.
        toggles.performLayout(right.toFloat());

        layoutDialRow(lower, {&rateDial.freqDial, &pulseWidthDial, &phaseDial}, 0.0f);
        // The sync dial shares the frequency dial's place.
        rateDial.syncDial.setBounds(rateDial.freqDial.getBounds());
    }
    else if (currentPage == &page1)
    {
        // Top row: the two rates. Bottom row: the two pulse widths.
        layoutTwoDialRows(content, {&rateLeftDial.freqDial, &rateRightDial.freqDial},
                          {&pulseWidthLeftDial, &pulseWidthRightDial}, 0.0f);
        rateLeftDial.syncDial.setBounds(rateLeftDial.freqDial.getBounds());
        rateRightDial.syncDial.setBounds(rateRightDial.freqDial.getBounds());
    }
    else if (currentPage == &page2)
    {
        // The four ratio dials sit in two rows of two.
        layoutTwoDialRows(content, {&ratioDials[0], &ratioDials[1]}, {&ratioDials[2], &ratioDials[3]}, 0.0f);
    }
}
