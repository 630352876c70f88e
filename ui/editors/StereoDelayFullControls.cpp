/*
 * Builds the stereo delay's full editor. It adds its dials to parameterSection, binds them to the
 * module and wires three time controls: linked, left and right. Their callbacks keep the editor's
 * controls and the panel's matching composites in step. The destructor clears the panel's link to
 * this editor.
 */
#include "ui/editors/StereoDelayFullControls.h"

#include "modules/StereoDelay.h"
#include "ui/panels/PanelLayout.h"

StereoDelayFullControls::StereoDelayFullControls(StereoDelayControl* p)
    : FullControls(p, p->stereoDelay, false), stereoDelay(p->stereoDelay), panel(p), panelLinkedTime(&p->linkedTime),
      panelLeftTime(&p->leftTime), panelRightTime(&p->rightTime)
{
    for (auto* dial : std::initializer_list<juce::Component*>{&feedbackDial, &dryDial, &wetDial, &lpCutoffDial,
                                                              &feedbackLeftDial, &feedbackRightDial})
        parameterSection.addAndMakeVisible(dial);
    addTimeDials(parameterSection, parameterSection);

    bind(stereoDelay);
    setupTimeCallbacks();
    // After the callbacks: the panel's composites take the modes too.
    showSyncedModes(*stereoDelay);
    setupConnectionsView();
    setupConnectionsStrip();
    showSections();
}

StereoDelayFullControls::~StereoDelayFullControls()
{
    // Clears the link only while it still points at this editor, so a newer editor's link is kept.
    if (panelIsAlive() && panel->fullEditor == this)
        panel->fullEditor = nullptr;
}

void StereoDelayFullControls::setupTimeCallbacks()
{
    linkedTime.onValueChanged = [this]
    {
        // A linked change moves both sides, so both re-read the model.
        leftTime.refreshFromModel();
        rightTime.refreshFromModel();
    };
    linkedTime.onModeChanged = [this]
    {
        // A linked mode change reaches the panel's linked control and both local sides.
        panelLinkedTime->setMode(linkedTime.mode, nullptr);
        leftTime.setMode(linkedTime.mode, nullptr);
        rightTime.setMode(linkedTime.mode, nullptr);
    };
    // Either side changing makes the linked control re-read the model.
    leftTime.onValueChanged = [this] { linkedTime.refreshFromModel(); };
    leftTime.onModeChanged = [this] { panelLeftTime->setMode(leftTime.mode, nullptr); };
    rightTime.onValueChanged = [this] { linkedTime.refreshFromModel(); };
    rightTime.onModeChanged = [this] { panelRightTime->setMode(rightTime.mode, nullptr); };
}

void StereoDelayFullControls::layoutParameterControls()
{
    const int w = juce::jmax(parameterSection.getWidth() - 20, 0);
    int h = juce::jmax(parameterSection.getHeight() - 20, 0);
    // Keeps 20 px free at the bottom, and never goes below zero. For example, a 300 px section
    // leaves h at 260, split into two rows of 130.
    h -= juce::jmin(h, 20);
    layoutDialRow({10, 10, w, h / 2}, {&feedbackDial, &linkedTime.timeDial, &dryDial, &wetDial, &lpCutoffDial}, 4.0f);
    layoutDialRow({10, 10 + h / 2, w, h - h / 2},
                  {&feedbackLeftDial, &feedbackRightDial, &leftTime.timeDial, &rightTime.timeDial}, 4.0f);
    // Each division dial takes its time dial's place.
    for (auto* time : {&linkedTime, &leftTime, &rightTime})
        time->syncDial.setBounds(time->timeDial.getBounds());
}
