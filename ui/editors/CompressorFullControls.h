#pragma once

#include "ui/editors/FullControls.h"
#include "ui/panels/CompressorControl.h"

#include <memory>

class Compressor;

// The compressor's full editor, in three columns: the input stage and detector settings, the
// gain computer's dials, the four time dials. The panel's listeners keep it in step.
class CompressorFullControls : public FullControls, public CompressorWidgets
{
  public:
    explicit CompressorFullControls(CompressorControl* panel);
    ~CompressorFullControls() override;

    void layoutParameterControls() override;

    std::shared_ptr<Compressor> compressor;
    CompressorControl* panel;
};
