#pragma once

#include "ui/editors/FullControls.h"
#include "ui/panels/StereoDelayControl.h"

#include <memory>

class StereoDelay;

// The stereo delay's full editor: the linked Feedback and Time with Dry, Wet and LP Cutoff in the
// upper row, the left and right feedbacks and times in the lower row. Its time composites and the
// panel's keep their modes in step both ways; the panel's listeners keep the values in step.
class StereoDelayFullControls : public FullControls, public StereoDelayWidgets
{
  public:
    explicit StereoDelayFullControls(StereoDelayControl* panel);
    ~StereoDelayFullControls() override;

    void layoutParameterControls() override;

    std::shared_ptr<StereoDelay> stereoDelay;
    StereoDelayControl* panel;
    // The panel's composites, which follow the modes chosen here.
    TimeTempoSyncDial* panelLinkedTime;
    TimeTempoSyncDial* panelLeftTime;
    TimeTempoSyncDial* panelRightTime;

  private:
    void setupTimeCallbacks();
};
