/*
 * Builds the reverb's full editor by binding the shared reverb dial set and its own all-pass,
 * low-pass and modulation controls to the module, then showing them in the parameter section.
 * Layout splits that section into four rows weighted 5, 4, 4 and 1: the main dials, the diffuser
 * delay times, the FDN delay times and the switch. The low-pass dial and the switch get listeners
 * wrapped by whileAlive(alive, ...), so once the base destructor clears alive they do nothing. The
 * destructor clears the panel's fullEditor only while the panel lives and still points here.
 */
#include "ui/editors/DigitalReverbFullControls.h"

#include "modules/DigitalReverb.h"
#include "ui/panels/PanelLayout.h"
#include "ui/panels/PanelListener.h"

juce::String reverbCutoffText(const juce::String& name, float hz)
{
    // Below 1000 Hz it shows whole hertz, otherwise kilohertz with one decimal: 440 gives
    // "name\n440Hz", 12500 gives "name\n12.5kHz", and exactly 1000 gives "name\n1.0kHz".
    if (hz < 1000.0f)
        return name + juce::String::formatted("\n%.0fHz", (double)hz);
    return name + juce::String::formatted("\n%.1fkHz", (double)(hz / 1000.0f));
}

DigitalReverbFullControls::DigitalReverbFullControls(DigitalReverbControl* p, std::shared_ptr<DigitalReverb> m)
    : FullControls(p, m, false), reverb(std::move(m)), panel(p)
{
    // Widgets are bound before the strip is set up because setupConnectionsStrip ends with
    // resized(), which runs layoutParameterControls over them.
    setupParameterControls();
    setupConnectionsView();
    setupConnectionsStrip();

    showSections();
    for (auto* dial :
         std::initializer_list<juce::Component*>{&dials.timeDial, &dials.dryDial, &dials.wetDial, &dials.stagesDial,
                                                 &apCutoffDial, &apQDial, &lpCutoffDial})
        parameterSection.addAndMakeVisible(dial);
    // Each of the numDelays positions has one diffuser dial and one FDN dial, held by pointer, so
    // they are dereferenced here.
    for (size_t i = 0; i < DigitalReverbDials::numDelays; ++i)
    {
        parameterSection.addAndMakeVisible(*dials.diffuserTimeDials[i]);
        parameterSection.addAndMakeVisible(*dials.fdnTimeDials[i]);
    }
    parameterSection.addAndMakeVisible(modulateToggle);
}

DigitalReverbFullControls::~DigitalReverbFullControls()
{
    // The panel may already be gone, or may point to a newer editor, whose pointer must be left as
    // it is.
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

void DigitalReverbFullControls::setupParameterControls()
{
    auto& r = *reverb;
    dials.build(r);
    apCutoffDial.bindToParameter(r.apCutoff, [](float hz) { return reverbCutoffText("AP Cut", hz); });
    apQDial.bindToParameter(r.apQ, juce::String("AP Q\n%.2f"));
    lpCutoffDial.bindToParameter(r.lpCutoff, [](float hz) { return reverbCutoffText("LP Cut", hz); });
    modulateToggle.setup(r.modulateDiffuserDelays);

    // The panel shows neither; these stay with the module after this editor is gone, inert, until
    // the next editor puts its own in their place.
    r.lpCutoff.uiListener = whileAlive(alive, [this](float v) { lpCutoffDial.setValueFromModel(v); });
    r.modulateDiffuserDelays.uiListener = whileAlive(alive, [this](float v) { showOnOff(modulateToggle, v); });
}

void DigitalReverbFullControls::layoutParameterControls()
{
    const int width = juce::jmax(0, parameterSection.getWidth() - 20);
    const int height = juce::jmax(0, parameterSection.getHeight() - 20);
    // unit is one fourteenth of the inner height, and the weights 5 + 4 + 4 + 1 add up to 14. For
    // example, a height of 280 gives a unit of 20 and rows of 100, 80, 80 and 20.
    const float unit = (float)height / 14.0f;

    juce::Array<juce::Rectangle<int>> rows;
    int top = 10;
    int left = height;
    for (const float weight : {5.0f, 4.0f, 4.0f, 1.0f})
    {
        // Capping each row at the height still left keeps the rows inside the section.
        const int rowHeight = juce::jmin((int)(weight * unit), left);
        rows.add({10, top, width, rowHeight});
        top += rowHeight;
        left -= rowHeight;
    }

    // The top row holds the seven main dials, with gap 5 between them.
    layoutDialRow(
        rows[0],
        {&dials.timeDial, &dials.dryDial, &dials.wetDial, &dials.stagesDial, &apCutoffDial, &apQDial, &lpCutoffDial},
        5.0f);
    // The two delay rows are gathered by index so diffuser dial i sits above FDN dial i.
    juce::Array<juce::Component*> diffuser, fdn;
    for (size_t i = 0; i < DigitalReverbDials::numDelays; ++i)
    {
        diffuser.add(dials.diffuserTimeDials[i].get());
        fdn.add(dials.fdnTimeDials[i].get());
    }
    layoutDialRow(rows[1], diffuser, 8.0f);
    layoutDialRow(rows[2], fdn, 8.0f);
    // The last, one-unit row holds only the modulation switch.
    layoutButtonRow(rows[3], {&modulateToggle}, 0.0f);
}
