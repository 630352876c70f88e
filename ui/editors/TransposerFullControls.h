#pragma once

#include "ui/editors/MidiFullControls.h"
#include "ui/kit/Dial.h"

#include <memory>

class Transposer;
class TransposerControl;

// The full editor of a Transposer: its panel's three dials, larger. The panel's listeners move
// them when the parameters change.
class TransposerFullControls : public MidiFullControls
{
  public:
    TransposerFullControls(TransposerControl* panel, std::shared_ptr<Transposer> module);
    ~TransposerFullControls() override;

    void layoutParameterControls() override;

    std::shared_ptr<Transposer> module;
    bma::ui::Dial octavesDial{-5.0f, 5.0f, 1.0f, 1.0f};
    bma::ui::Dial semitonesDial{-12.0f, 12.0f, 1.0f, 1.0f};
    bma::ui::Dial centsDial{-50.0f, 50.0f, 1.0f, 1.0f};

  private:
    void setupParameterControls();
};
