#pragma once

#include "ui/editors/LevelFullControls.h"

#include <memory>

class BinaryConverter;
class BinaryConverterControl;

// The full editor of the binary converter: its one dial centred in the parameter section.
class BinaryConverterFullControls : public LevelFullControls
{
  public:
    explicit BinaryConverterFullControls(BinaryConverterControl* panel);

    std::shared_ptr<BinaryConverter> binaryConverter;
    bma::ui::Dial& thresholdDial = dial;
};
