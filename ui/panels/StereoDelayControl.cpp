/*
 * Builds the stereo delay's panel and the widget binding it shares with its full editor through
 * StereoDelayWidgets. bind connects every dial to the module. The panel then wires the
 * time-composite callbacks so linked and channel modes agree, applies the module's sync flags, and
 * installs uiListeners that update both panel and editor. Widgets sit on three pages, and resized
 * lays out only the page shown. detachFromModule clears the alive flag, the listeners and the time
 * watches.
 */
#include "ui/panels/StereoDelayControl.h"

#include "modules/StereoDelay.h"
#include "ui/editors/StereoDelayFullControls.h"
#include "ui/kit/NearlyEqual.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"

#include <cmath>

// Example: 0.5 gives "Dry\n-6.0 dB" and 1.0 gives 0.0 dB. Below 0.001 (about -60 dB) the text is
// -inf, which also keeps log10 away from zero.
juce::String mixLevelText(const char* name, float level)
{
    if (level < 0.001f)
        return juce::String(name) + "\n-inf";
    return juce::String::formatted(juce::String(name) + "\n%.1f dB", 20.0 * std::log10((double)level));
}

// 440 reads "440Hz", and 2500 reads "2.5kHz".
juce::String lpCutoffText(float hz)
{
    if (hz < 1000.0f)
        return juce::String::formatted("LP Cutoff\n%.0fHz", (double)hz);
    return juce::String::formatted("LP Cutoff\n%.1fkHz", (double)(hz / 1000.0f));
}

namespace
{
bool channelsDiffer(const Parameter& left, const Parameter& right)
{
    // Channels count as different only when nearlyEqual says so, so values within its tolerance
    // stay linked.
    return !nearlyEqual(left.getValue(), right.getValue());
}

void addTimeDial(juce::Component& parent, TimeTempoSyncDial& time)
{
    // The time dial starts visible and the sync dial hidden, until showSyncedModes picks one per
    // flag.
    parent.addAndMakeVisible(time.timeDial);
    parent.addChildComponent(time.syncDial);
}
} // namespace

void StereoDelayWidgets::addTimeDials(juce::Component& linkedParent, juce::Component& channelParent)
{
    addTimeDial(linkedParent, linkedTime);
    addTimeDial(channelParent, leftTime);
    addTimeDial(channelParent, rightTime);
}

void StereoDelayWidgets::showSyncedModes(const StereoDelay& delay)
{
    // The sync flags are atomics, each loaded once.
    showChannelSyncModes(delay.tempoSyncedL.load(), delay.tempoSyncedR.load(), linkedTime, leftTime, rightTime);
}

void StereoDelayWidgets::bind(const std::shared_ptr<StereoDelay>& delay)
{
    StereoDelay& d = *delay;
    // The setters and getters capture the raw pointer; only the feedback formatter shares
    // ownership.
    StereoDelay* module = delay.get();
    const auto bpm = [module] { return (float)module->getBpm(); };

    // The formatter keeps its own share of the module: it compares both channels whenever it runs.
    feedbackDial.setValueAndCallbackWithStringFormatter(
        [module](float v)
        {
            // Linked edits write both channels alike.
            module->feedbackL.setValue(v);
            module->feedbackR.setValue(v);
        },
        [module] { return module->feedbackL.getValue(); },
        [delay](float percent)
        {
            if (channelsDiffer(delay->feedbackL, delay->feedbackR))
                return juce::String("Feedback\nDesynced");
            return juce::String::formatted("Feedback\n%.0f%%", (double)percent);
        });

    // The arguments, in order: read the left time, write both times, give the module's tempo, set
    // both sync flags, and report desync for the label.
    linkedTime.setup([module] { return module->timeL.getValue(); },
                     [module](float seconds)
                     {
                         module->timeL.setValue(seconds);
                         module->timeR.setValue(seconds);
                     },
                     bpm,
                     [module](bool synced)
                     {
                         editSetting(module->synth, module->tempoSyncedL, synced);
                         editSetting(module->synth, module->tempoSyncedR, synced);
                     },
                     [module] { return channelsDiffer(module->timeL, module->timeR); });
    linkedTime.setDefaultValue(d.timeL.defaultValue);

    // Channel composites pass an empty desync check and touch only their own time and flag. Both
    // are held by reference into the module.
    const auto setupChannel = [bpm, module](TimeTempoSyncDial& time, Parameter& seconds, std::atomic<bool>& synced)
    {
        time.setup([&seconds] { return seconds.getValue(); }, [&seconds](float s) { seconds.setValue(s); }, bpm,
                   [module, &synced](bool on) { editSetting(module->synth, synced, on); }, {});
        time.setDefaultValue(seconds.defaultValue);
    };
    setupChannel(leftTime, d.timeL, d.tempoSyncedL);
    setupChannel(rightTime, d.timeR, d.tempoSyncedR);

    // Dry and wet dials work on linear level but are labelled in decibels.
    dryDial.bindToParameter(d.dryMix, [](float v) { return mixLevelText("Dry", v); });
    wetDial.bindToParameter(d.wetMix, [](float v) { return mixLevelText("Wet", v); });
    lpCutoffDial.bindToParameter(d.filterCutoff, lpCutoffText);
    feedbackLeftDial.bindToParameter(d.feedbackL, juce::String("Feedback L\n%.0f%%"));
    feedbackRightDial.bindToParameter(d.feedbackR, juce::String("Feedback R\n%.0f%%"));
}

// The base gets its copy of m before stereoDelay takes it by move.
StereoDelayControl::StereoDelayControl(std::shared_ptr<StereoDelay> m, MainLayout* layout)
    : Control(m, layout), stereoDelay(std::move(m))
{
    for (auto* dial : {&feedbackDial, &dryDial, &wetDial})
        page0.addAndMakeVisible(dial);
    page1.addAndMakeVisible(feedbackLeftDial);
    page1.addAndMakeVisible(feedbackRightDial);
    // The linked time goes on page 0 and both channel times on page 1.
    addTimeDials(page0, page1);
    page2.addAndMakeVisible(lpCutoffDial);

    // The order matters: widgets are bound, then the time callbacks are wired, and only then are
    // the modes applied, because applying them runs those callbacks.
    bind(stereoDelay);
    // The linked feedback dial takes the left channel's default.
    feedbackDial.setDefaultValue(stereoDelay->feedbackL.defaultValue);
    setupTimeCallbacks();
    showSyncedModes(*stereoDelay);
    // Listeners go in once every widget can show model values.
    installListeners();

    currentPage = &page0;
    showPage(0);
}

StereoDelayControl::~StereoDelayControl()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void StereoDelayControl::setupTimeCallbacks()
{
    // Turning the linked time puts both channels back into its mode.
    linkedTime.onValueChanged = [this]
    {
        // Channels are switched only where their mode differs from the linked one; then both
        // refresh to the new time.
        for (auto* channel : {&leftTime, &rightTime})
            if (channel->mode != linkedTime.mode)
                channel->setMode(linkedTime.mode, nullptr);
        leftTime.refreshFromModel();
        rightTime.refreshFromModel();
    };
    linkedTime.onModeChanged = [this]
    {
        // A linked mode change moves both channels, and the editor's linked composite only if it
        // differs; the editor's three composites then refresh.
        leftTime.setMode(linkedTime.mode, nullptr);
        rightTime.setMode(linkedTime.mode, nullptr);
        if (fullEditor != nullptr && fullEditor->linkedTime.mode != linkedTime.mode)
        {
            fullEditor->linkedTime.setMode(linkedTime.mode, nullptr);
            for (auto* time : {&fullEditor->linkedTime, &fullEditor->leftTime, &fullEditor->rightTime})
                time->refreshFromModel();
        }
    };

    // A channel's mode reaches only its own counterpart in the editor.
    const auto followInEditor = [this](TimeTempoSyncDial& time, TimeTempoSyncDial StereoDelayWidgets::*twin)
    {
        // A channel change refreshes the linked composite so it can switch to or from Desynced.
        time.onValueChanged = [this] { linkedTime.refreshFromModel(); };
        time.onModeChanged = [this, &time, twin]
        {
            if (fullEditor == nullptr || (fullEditor->*twin).mode == time.mode)
                return;
            (fullEditor->*twin).setMode(time.mode, nullptr);
            (fullEditor->*twin).refreshFromModel();
        };
    };
    followInEditor(leftTime, &StereoDelayWidgets::leftTime);
    followInEditor(rightTime, &StereoDelayWidgets::rightTime);
}

void StereoDelayControl::installListeners()
{
    auto& d = *stereoDelay;
    // follow sets the parameter's uiListener through onPanelAndEditor, with the alive flag and the
    // editor pointer. show receives each side in turn.
    const auto follow = [this](Parameter& parameter, auto show)
    { parameter.uiListener = onPanelAndEditor(alive, *this, fullEditor, show); };

    // The left feedback moves both the linked and the left dial.
    follow(d.feedbackL,
           [](StereoDelayWidgets& side, float v)
           {
               side.feedbackDial.setValueFromModel(v);
               side.feedbackLeftDial.setValueFromModel(v);
           });
    // The linked dial shows the left channel; relabelled, it shows or clears "Desynced".
    follow(d.feedbackR,
           [module = stereoDelay.get()](StereoDelayWidgets& side, float v)
           {
               side.feedbackDial.setValueFromModel(module->feedbackL.getValue());
               side.feedbackRightDial.setValueFromModel(v);
           });
    // The time listeners ignore the value and make the composites refresh from the model.
    follow(d.timeL,
           [](StereoDelayWidgets& side, float)
           {
               side.linkedTime.refreshFromModel();
               side.leftTime.refreshFromModel();
           });
    follow(d.timeR,
           [](StereoDelayWidgets& side, float)
           {
               side.linkedTime.refreshFromModel();
               side.rightTime.refreshFromModel();
           });
    follow(d.dryMix, [](StereoDelayWidgets& side, float v) { side.dryDial.setValueFromModel(v); });
    follow(d.wetMix, [](StereoDelayWidgets& side, float v) { side.wetDial.setValueFromModel(v); });
    follow(d.filterCutoff, [](StereoDelayWidgets& side, float v) { side.lpCutoffDial.setValueFromModel(v); });

    // Watches for the two times, which only the module changes when rescaling synced times.
    timeWatches[0].watch(d.timeL);
    timeWatches[1].watch(d.timeR);
}

void StereoDelayControl::detachFromModule()
{
    *alive = false;
    auto& d = *stereoDelay;
    // Every parameter given a listener in installListeners is cleared here.
    for (auto* parameter : {&d.feedbackL, &d.feedbackR, &d.timeL, &d.timeR, &d.dryMix, &d.wetMix, &d.filterCutoff})
        parameter->uiListener = nullptr;
    for (auto& watch : timeWatches)
        watch.reset();
}

juce::Component* StereoDelayControl::createFullControls()
{
    // The editor is stored twice: as fullEditor with its own type for the time callbacks, and as
    // fullControls for the base.
    auto* editor = new StereoDelayFullControls(this);
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

void StereoDelayControl::refreshFromModule()
{
    Control::refreshFromModule();
    // After the base refresh the modes are reapplied, because the sync flags have no listener.
    showSyncedModes(*stereoDelay);
}

void StereoDelayControl::resized()
{
    Control::resized();
    // Before a page is chosen there is nothing to place.
    if (currentPage == nullptr)
        return;
    currentPage->setBounds(pageArea);

    // A 5-pixel margin on each side, never below zero: a 200 by 120 page at (10, 20) gives 190 by
    // 110 at (15, 25).
    const juce::Rectangle<int> area(pageArea.getX() + 5, pageArea.getY() + 5, juce::jmax(pageArea.getWidth() - 10, 0),
                                    juce::jmax(pageArea.getHeight() - 10, 0));
    // Each division dial takes its time dial's place.
    if (currentPage == &page0)
    {
        // Top row: linked feedback and time. Bottom row: dry and wet.
        layoutTwoDialRows(area, {&feedbackDial, &linkedTime.timeDial}, {&dryDial, &wetDial}, 0.0f);
        linkedTime.syncDial.setBounds(linkedTime.timeDial.getBounds());
    }
    else if (currentPage == &page1)
    {
        layoutTwoDialRows(area, {&feedbackLeftDial, &feedbackRightDial}, {&leftTime.timeDial, &rightTime.timeDial},
                          0.0f);
        leftTime.syncDial.setBounds(leftTime.timeDial.getBounds());
        rightTime.syncDial.setBounds(rightTime.timeDial.getBounds());
    }
    else
    {
        // Page 2 holds only the loop filter cutoff.
        layoutDialRow(area, {&lpCutoffDial}, 0.0f);
    }
}
