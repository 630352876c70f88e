/*
 * Builds the sequencer panel: a steps dial and a start-mode selector, then sixteen columns, each
 * holding a step light, note selector, octave dial and velocity dial. Every widget is bound to the
 * Sequencer module's parameters. The free functions bind selectors and MIDI-unit dials and split
 * rectangles by weights for the sequencer layouts. The constructor creates the widgets.
 * setupCallbacks makes widget edits write the module, and setupModelCallbacks installs each
 * parameter's uiListener so module changes reach this panel and, while it exists, the editor. A
 * shared alive flag, cleared in detachFromModule, silences any listener still installed.
 */
#include "ui/panels/SequencerControl.h"

#include "modules/Sequencer.h"
#include "ui/editors/SequencerFullControls.h"
#include "ui/kit/NoteNames.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"

#include <vector>

namespace
{
// The start-mode values offered by the selector, each labelled through sequencerStartModeName.
constexpr std::array<int, 3> startModes{0, 1, 2};
} // namespace

std::string_view sequencerStartModeName(int mode)
{
    // Three start modes have labels; any other value falls to "UNKNOWN" instead of failing.
    switch (mode)
    {
    case 0:
        return "Absolute";
    case 1:
        return "Relative";
    case 2:
        return "Note On";
    default:
        return "UNKNOWN";
    }
}

void bindStartModeSelector(bma::ui::LabeledSelector& selector, Parameter& startMode)
{
    selector.setup(startModes, sequencerStartModeName, startMode);
}

void bindNoteSelector(bma::ui::LabeledSelector& selector, Parameter& note)
{
    // Each chromaticNotes value is labelled by casting it to Note and passing it to noteName.
    selector.setup(
        chromaticNotes, [](int n) { return noteName(static_cast<Note>(n)); }, note);
}

float toMidiUnits(float value)
{
    // Scales 0 to 1 into 0 to 127, multiplying in double before narrowing: 1.0 gives 127 and 0.5
    // gives 63.5.
    return (float)((double)value * 127.0);
}

void bindMidiUnitDial(bma::ui::Dial& dial, Parameter& parameter, juce::String format)
{
    // Both lambdas hold the parameter by reference, so it must outlive the dial. Writing divides
    // by 127 and reading multiplies back: a dial at 64 stores about 0.504 and reads 64 again.
    dial.setValueAndCallback([&parameter](float v) { parameter.setValue(v / 127.0f); },
                             [&parameter] { return toMidiUnits(parameter.getValue()); }, std::move(format));
    // The default is converted too, so a double-click lands in the same MIDI units the dial shows.
    dial.setDefaultValue(toMidiUnits(parameter.defaultValue));
}

namespace
{
// Each weight gets its truncated share of total, never more than what remains. Example: total 100
// with weights {10, 3, 120} gives a unit of 100/133 and sizes 7, 2 and 90, leaving 1 unused at the
// end.
std::vector<int> sizesByWeights(int total, std::initializer_list<int> weights)
{
    int sum = 0;
    for (int w : weights)
        sum += w;
    // A weight sum of zero or less makes every size zero instead of dividing by zero.
    const float unit = sum > 0 ? (float)total / (float)sum : 0.0f;
    std::vector<int> sizes;
    // A negative total counts as zero, so no part gets a negative size.
    int left = juce::jmax(total, 0);
    for (int w : weights)
    {
        // The clamp keeps negative weights at zero and stops the parts from running past total.
        const int size = juce::jlimit(0, left, (int)((float)w * unit));
        sizes.push_back(size);
        left -= size;
    }
    return sizes;
}
} // namespace

juce::Array<juce::Rectangle<int>> splitRowsByWeights(juce::Rectangle<int> bounds, std::initializer_list<int> weights,
                                                     int inset)
{
    juce::Array<juce::Rectangle<int>> rows;
    int y = bounds.getY();
    // Rows stack downward from the top edge; each keeps the full width and is then shrunk by inset
    // on every side.
    for (int h : sizesByWeights(bounds.getHeight(), weights))
    {
        rows.add(juce::Rectangle<int>(bounds.getX(), y, juce::jmax(bounds.getWidth(), 0), h).reduced(inset));
        y += h;
    }
    return rows;
}

juce::Array<juce::Rectangle<int>> splitColumnsByWeights(juce::Rectangle<int> bounds, std::initializer_list<int> weights,
                                                        int inset)
{
    juce::Array<juce::Rectangle<int>> columns;
    int x = bounds.getX();
    for (int w : sizesByWeights(bounds.getWidth(), weights))
    {
        // Columns run left to right from the left edge, so the truncated remainder lies past the
        // last column.
        columns.add(juce::Rectangle<int>(x, bounds.getY(), w, juce::jmax(bounds.getHeight(), 0)).reduced(inset));
        x += w;
    }
    return columns;
}

juce::Array<juce::Rectangle<int>> splitEvenColumns(juce::Rectangle<int> bounds, int n)
{
    juce::Array<juce::Rectangle<int>> columns;
    // A count of zero or less gives no columns, which also keeps n out of the division.
    if (n <= 0)
        return columns;
    const int width = juce::jmax(bounds.getWidth(), 0);
    const int c = width / n;
    // Example: width 100 and n 16 give columns 6 wide starting 2 pixels in, with the other 2
    // leftover pixels on the right.
    int x = bounds.getX() + (width % n) / 2;
    for (int i = 0; i < n; ++i, x += c)
        columns.add({x, bounds.getY(), c, juce::jmax(bounds.getHeight(), 0)});
    return columns;
}

// The base receives a copy of m before the member initialiser moves it, because bases are built
// first.
SequencerControl::SequencerControl(std::shared_ptr<Sequencer> m, MainLayout* l)
    : MidiControl(m, l), module(std::move(m))
{
    for (size_t i = 0; i < numSteps; ++i)
    {
        stepIndicators[i].getProperties().set("topBottomBorderOnly", true);
        // The lights receive no mouse clicks, so they change only when code sets their state.
        stepIndicators[i].setInterceptsMouseClicks(false, false);
        addAndMakeVisible(stepIndicators[i]);
        addAndMakeVisible(noteSelectors[i]);
        // Octave dials cover 0 to 9, and velocity dials cover the MIDI range 0 to 127.
        octaveDials[i] = std::make_unique<bma::ui::Dial>(0.0f, 9.0f, 1.0f, 1.0f);
        addAndMakeVisible(*octaveDials[i]);
        velocityDials[i] = std::make_unique<bma::ui::Dial>(0.0f, 127.0f, 1.0f, 1.0f);
        addAndMakeVisible(*velocityDials[i]);
    }
    addAndMakeVisible(stepsDial);
    addAndMakeVisible(startModeSelector);
    // Bindings are in place before setSize triggers the first layout.
    setupCallbacks();
    setSize(300, 480);
}

SequencerControl::~SequencerControl()
{
    detachWhileBound(*this);
}

void SequencerControl::setupCallbacks()
{
    // The lambdas hold a reference into the module, which the panel's shared module pointer keeps
    // alive.
    Sequencer& s = *module;
    stepsDial.setValueAndCallback([&s](float v) { s.steps.setValue(v); }, [&s] { return s.steps.getValue(); },
                                  "Steps\n%.0f");
    // A double-click gives the parameter's default, as in the editor.
    stepsDial.setDefaultValue(s.steps.defaultValue);
    bindStartModeSelector(startModeSelector, s.startMode);

    for (size_t i = 0; i < numSteps; ++i)
    {
        stepIndicators[i].setClickingTogglesState(true);
        // The light starts from the indicator's current value, and any nonzero value shows it lit.
        stepIndicators[i].setToggleState(s.indicators[i].getValue() != 0.0f, juce::dontSendNotification);
        bindNoteSelector(noteSelectors[i], s.notes[i]);
        Parameter& octave = s.octaves[i];
        // Octaves are read and written unscaled, unlike velocities.
        octaveDials[i]->setValueAndCallback([&octave](float v) { octave.setValue(v); },
                                            [&octave] { return octave.getValue(); }, "Oct\n%.0f");
        octaveDials[i]->setDefaultValue(octave.defaultValue);
        bindMidiUnitDial(*velocityDials[i], s.velocities[i], "Vel\n%.0f");
    }
    // Model-to-widget listeners come last, once every widget has its binding.
    setupModelCallbacks();
}

void SequencerControl::listen(Parameter& parameter, std::function<void(float)> show)
{
    // The lambda keeps its own copy of the alive pointer, so the flag stays readable even after
    // the panel is gone. Once detachFromModule clears the flag, a late call does nothing instead
    // of touching the panel.
    parameter.uiListener = [flag = alive, show = std::move(show)](float v)
    {
        if (*flag)
            show(v);
    };
}

template <typename Apply> void SequencerControl::showInPanelAndEditor(Apply apply)
{
    // This works because the panel and the editor name their widgets alike. The generic lambda is
    // called for the panel first and then for the editor.
    apply(*this);
    if (fullControls != nullptr)
        apply(*fullControls);
}

void SequencerControl::setupModelCallbacks()
{
    // Selector ids are the value plus one, because a JUCE ComboBox reserves id 0 for no selection:
    // start mode 2 selects id 3. dontSendNotification keeps the update from writing back.
    const auto select = [](bma::ui::LabeledSelector& selector, float v)
    { selector.box.setSelectedId((int)v + 1, juce::dontSendNotification); };

    listen(module->steps,
           [this](float v) { showInPanelAndEditor([v](auto& c) { c.stepsDial.setValueFromModel(v); }); });
    listen(module->startMode,
           [this, select](float v) { showInPanelAndEditor([&](auto& c) { select(c.startModeSelector, v); }); });

    for (size_t i = 0; i < numSteps; ++i)
    {
        listen(module->indicators[i],
               [this, i](float v) {
                   showInPanelAndEditor([&](auto& c)
                                        { c.stepIndicators[i].setToggleState(v > 0.5f, juce::dontSendNotification); });
               });
        listen(module->notes[i],
               [this, i, select](float v) { showInPanelAndEditor([&](auto& c) { select(c.noteSelectors[i], v); }); });
        listen(module->octaves[i],
               [this, i](float v) { showInPanelAndEditor([&](auto& c) { c.octaveDials[i]->setValueFromModel(v); }); });
        listen(module->velocities[i], [this, i](float v)
               { showInPanelAndEditor([&](auto& c) { c.velocityDials[i]->setValueFromModel(toMidiUnits(v)); }); });
        // Lengths, CC amounts and CC types have no panel widget, so only an open editor is
        // updated.
        listen(module->lengths[i],
               [this, i](float v)
               {
                   if (fullControls != nullptr)
                       fullControls->lengthDials[i]->setValueFromModel(v);
               });
        listen(module->ccAmounts[i],
               [this, i](float v)
               {
                   if (fullControls != nullptr)
                       fullControls->ccAmountDials[i]->setValueFromModel(toMidiUnits(v));
               });
        listen(module->ccTypes[i],
               [this, i, select](float v)
               {
                   if (fullControls != nullptr)
                       select(fullControls->ccTypeSelectors[i], v);
               });
        // Registers the indicator with the poller, so the listener above also runs for changes
        // made on the audio thread.
        indicatorWatches[i].watch(module->indicators[i]);
    }
}

void SequencerControl::stopListening()
{
    // The watches are reset even without a module, before the early return.
    for (auto& watch : indicatorWatches)
        watch.reset();
    if (module == nullptr)
        return;
    // Clearing each uiListener drops the callbacks that capture this panel.
    module->steps.uiListener = nullptr;
    module->startMode.uiListener = nullptr;
    for (size_t i = 0; i < numSteps; ++i)
        for (auto* p : {&module->indicators[i], &module->notes[i], &module->octaves[i], &module->velocities[i],
                        &module->lengths[i], &module->ccAmounts[i], &module->ccTypes[i]})
            p->uiListener = nullptr;
}

void SequencerControl::detachFromModule()
{
    *alive = false;
    // The flag is cleared first, which silences every listener installed through listen before the
    // slots are emptied.
    stopListening();
    // The editor window is hidden, not destroyed.
    fullControlsWindow.setVisible(false);
}

juce::Component* SequencerControl::createFullControls()
{
    // The pointer is kept so the listeners and showInPanelAndEditor can reach the editor.
    fullControls = new SequencerFullControls(this, module);
    return fullControls;
}

void SequencerControl::resized()
{
    MidiControl::resized();
    // Weights 10, 3 and 120 give a narrow left column, an unused gap and the step area. Example:
    // width 266 makes 20, 6 and 240, each reduced by 3 per side, so the step area is 234 wide.
    // That gives sixteen steps 14 wide each, starting 5 pixels in.
    const auto columns = splitColumnsByWeights(contentBounds, {10, 3, 120}, 3);

    const auto left = columns[0];
    // The steps dial takes the upper half of the left column and the start-mode selector the lower
    // half.
    const int upper = left.getHeight() / 2;
    layoutDialRow(left.withHeight(upper), {&stepsDial}, 0.0f);
    startModeSelector.setBounds(left.withTrimmedTop(upper));

    const auto steps = splitEvenColumns(columns[2], numSteps);
    for (size_t i = 0; i < numSteps; ++i)
    {
        const auto column = steps[i];
        const int c = column.getWidth();
        // The light is inset up to 2 pixels per side, never to a negative width, and is at most 10
        // tall: a 14-wide column gives 10, a 3-wide column gives 0.
        const int a = juce::jmin(c, 2);
        stepIndicators[i].setBounds(column.getX() + a, column.getY(), c - a - juce::jmin(c - a, 2),
                                    juce::jmin(column.getHeight(), 10));

        // The note selector gets a third of the column; the octave and velocity dials split the
        // rest in halves.
        const auto rows = splitRowsByWeights(column, {4, 8}, 2);
        noteSelectors[i].setBounds(rows[0]);
        const int half = rows[1].getHeight() / 2;
        layoutDialRow(rows[1].withHeight(half), {octaveDials[i].get()}, 0.0f);
        layoutDialRow(rows[1].withTrimmedTop(half), {velocityDials[i].get()}, 0.0f);
    }
}
