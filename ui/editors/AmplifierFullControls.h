#pragma once

#include "ui/editors/LevelFullControls.h"

#include <memory>

class Amplifier;
class AmplifierControl;

// The full editor of the amplifier: its one dial centred in the parameter section.
class AmplifierFullControls : public LevelFullControls
{
  public:
    explicit AmplifierFullControls(AmplifierControl* panel);

    std::shared_ptr<Amplifier> amplifier;
    bma::ui::Dial& levelDial = dial;
};
