/*
 * Builds the reverb's three-page panel and keeps it and the full editor in step with the module's
 * Parameters. The constructor builds the dials, places them on pages 0 to 2, installs one
 * uiListener per Parameter and opens page 0. Every listener is gated by the shared alive flag, and
 * detachFromModule clears that flag and each listener before the panel goes. The free functions
 * turn raw values into the dials' label text.
 */
#include "ui/panels/DigitalReverbControl.h"

#include "ui/editors/DigitalReverbFullControls.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"

#include <cmath>

// Switches units at one second: 0.25 gives "Time\n250ms", 1.5 gives "Time\n1.50s".
juce::String reverbTimeText(float seconds)
{
    if (seconds < 1.0f)
        return juce::String::formatted("Time\n%.0fms", (double)(seconds * 1000.0f));
    return juce::String::formatted("Time\n%.2fs", (double)seconds);
}

juce::String reverbLevelText(const juce::String& name, float level)
{
    // Levels below 0.001 show as -inf, so log10 is never taken of zero. For example, 0.5 gives
    // 20·log10(0.5), shown as "-6.0 dB".
    if (level < 0.001f)
        return name + "\n-inf";
    return name + juce::String::formatted("\n%.1f dB", (double)(20.0f * std::log10(level)));
}

juce::String millisecondText(float ms)
{
    // Fewer decimals as the value grows: 0.5 gives "0.50ms", 2.5 gives "2.5ms", 25 gives "25ms".
    return juce::String::formatted(ms < 1.0f ? "%.2fms" : (ms < 10.0f ? "%.1fms" : "%.0fms"), (double)ms);
}

namespace
{
// A delay dial in milliseconds over a Parameter in seconds.
std::unique_ptr<bma::ui::Dial> makeDelayDial(Parameter& seconds, const juce::String& name)
{
    // The range runs from 0 to the Parameter's max converted to milliseconds (a max of 0.1 s gives
    // 0 to 100). The product is taken in double before narrowing to float.
    auto dial = std::make_unique<bma::ui::Dial>(0.0f, (float)((double)seconds.max * 1000.0), 0.1f, 1.0f);
    // The dial works in milliseconds and converts on every set and get. The lambdas hold the
    // Parameter by reference, so the Parameter must outlive the dial.
    dial->setValueAndCallbackWithStringFormatter([&seconds](float ms) { seconds.setValue(ms / 1000.0f); },
                                                 [&seconds] { return seconds.getValue() * 1000.0f; },
                                                 [name](float ms) { return name + "\n" + millisecondText(ms); });
    // The default is converted to milliseconds as well, so resetting the dial lands on the
    // Parameter's own default.
    dial->setDefaultValue(seconds.defaultValue * 1000.0f);
    return dial;
}
} // namespace

void DigitalReverbDials::build(DigitalReverb& reverb)
{
    // Time and the level dials use formatter functions because their text changes form with the
    // value; Stages uses a plain format string.
    timeDial.bindToParameter(reverb.time, reverbTimeText);
    dryDial.bindToParameter(reverb.dryMix, [](float x) { return reverbLevelText("Dry", x); });
    wetDial.bindToParameter(reverb.wetMix, [](float x) { return reverbLevelText("Wet", x); });
    stagesDial.bindToParameter(reverb.diffusionStages, juce::String("Stages\n%.0f"));
    // Slot i of each array holds the dial for Parameter i of the same array on the module, named
    // D0, D1… and F0, F1….
    for (int i = 0; i < numDelays; ++i)
        diffuserTimeDials[(size_t)i] = makeDelayDial(reverb.diffuserTimes[i], "D" + juce::String(i));
    for (int i = 0; i < numDelays; ++i)
        fdnTimeDials[(size_t)i] = makeDelayDial(reverb.fdnTimes[i], "F" + juce::String(i));
}

DigitalReverbControl::DigitalReverbControl(std::shared_ptr<DigitalReverb> m, MainLayout* layout)
    : Control(m, layout), reverb(std::move(m))
{
    dials.build(*reverb);
    // Page 0 holds the four main dials, page 1 the diffuser delays and page 2 the network delays.
    for (auto* dial : {&dials.timeDial, &dials.dryDial, &dials.wetDial, &dials.stagesDial})
        page0.addAndMakeVisible(dial);
    for (auto& dial : dials.diffuserTimeDials)
        page1.addAndMakeVisible(*dial);
    for (auto& dial : dials.fdnTimeDials)
        page2.addAndMakeVisible(*dial);

    // Runs after dials.build, because the listeners reach into the dials it creates.
    installListeners();
    // resized returns early while currentPage is null, so it is set before showPage lays anything
    // out.
    currentPage = &page0;
    showPage(0);
}

DigitalReverbControl::~DigitalReverbControl()
{
    // The full editor reaches back into this panel while it is destroyed.
    fullControlsWindow.clearContentComponent();
    detachWhileBound(*this);
}

void DigitalReverbControl::installListeners()
{
    auto& r = *reverb;
    // Each listener is given the show lambda and runs it, through the alive flag, with the panel
    // or the editor as side. This works generically because both have a dials member of the same
    // shape.
    const auto follow = [this](Parameter& parameter, auto show)
    { parameter.uiListener = onPanelAndEditor(alive, *this, fullEditor, show); };

    follow(r.time, [](auto& side, float v) { side.dials.timeDial.setValueFromModel(v); });
    follow(r.dryMix, [](auto& side, float v) { side.dials.dryDial.setValueFromModel(v); });
    follow(r.wetMix, [](auto& side, float v) { side.dials.wetDial.setValueFromModel(v); });
    follow(r.diffusionStages, [](auto& side, float v) { side.dials.stagesDial.setValueFromModel(v); });
    for (size_t i = 0; i < DigitalReverbDials::numDelays; ++i)
    {
        // The model holds seconds and the dial milliseconds: 0.012 gives 12.
        follow(r.diffuserTimes[i],
               [i](auto& side, float v) { side.dials.diffuserTimeDials[i]->setValueFromModel(v * 1000.0f); });
        // Slots 0 to numDelays-1 of watches are the diffuser delays, the next numDelays the
        // network delays, and the last two the all-pass cutoff and Q.
        watches[i].watch(r.diffuserTimes[i]);
    }
    for (size_t i = 0; i < DigitalReverbDials::numDelays; ++i)
    {
        follow(r.fdnTimes[i], [i](auto& side, float v) { side.dials.fdnTimeDials[i]->setValueFromModel(v * 1000.0f); });
        watches[DigitalReverbDials::numDelays + i].watch(r.fdnTimes[i]);
    }

    // No panel widget exists for these values, so only the editor is updated, and only while it
    // exists.
    r.apCutoff.uiListener = whileAlive(alive,
                                       [this](float v)
                                       {
                                           if (fullEditor != nullptr)
                                               fullEditor->apCutoffDial.setValueFromModel(v);
                                       });
    r.apQ.uiListener = whileAlive(alive,
                                  [this](float v)
                                  {
                                      if (fullEditor != nullptr)
                                          fullEditor->apQDial.setValueFromModel(v);
                                  });
    watches[watches.size() - 2].watch(r.apCutoff);
    watches[watches.size() - 1].watch(r.apQ);
}

void DigitalReverbControl::detachFromModule()
{
    *alive = false;
    if (reverb == nullptr)
        return;
    auto& r = *reverb;
    for (auto* parameter : {&r.time, &r.dryMix, &r.wetMix, &r.diffusionStages})
        parameter->uiListener = nullptr;
    for (auto& parameter : r.diffuserTimes)
        parameter.uiListener = nullptr;
    for (auto& parameter : r.fdnTimes)
        parameter.uiListener = nullptr;
    r.apCutoff.uiListener = nullptr;
    r.apQ.uiListener = nullptr;
}

juce::Component* DigitalReverbControl::createFullControls()
{
    // The typed pointer lets listeners reach the editor's own dials; fullControls keeps the same
    // object for the base.
    auto* editor = new DigitalReverbFullControls(this, reverb);
    fullEditor = editor;
    fullControls = editor;
    return editor;
}

void DigitalReverbControl::resized()
{
    Control::resized();
    // Before the constructor sets a page there is nothing to lay out.
    if (currentPage == nullptr)
        return;
    currentPage->setBounds(pageArea);

    if (currentPage == &page0)
    {
        // Page 0 puts Time and Stages above Dry and Wet, inset 5 pixels.
        layoutTwoDialRows(pageArea.reduced(5), {&dials.timeDial, &dials.stagesDial}, {&dials.dryDial, &dials.wetDial},
                          0.0f);
        return;
    }

    // Any page other than 0 or 1 is taken to be the network-delay page.
    const auto& delays = currentPage == &page1 ? dials.diffuserTimeDials : dials.fdnTimeDials;
    juce::Array<juce::Component*> upper, lower;
    // The first half goes above: with 8 dials, 0–3 sit above and 4–7 below; an odd count puts the
    // extra dial below.
    for (size_t i = 0; i < delays.size(); ++i)
        (i < delays.size() / 2 ? upper : lower).add(delays[i].get());
    // The delay pages use a 2-pixel inset instead of 5, leaving more room for their more numerous
    // dials.
    layoutTwoDialRows(pageArea.reduced(2), upper, lower, 0.0f);
}
