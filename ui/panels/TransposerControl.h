#pragma once

#include "ui/kit/Dial.h"
#include "ui/panels/MidiControl.h"

#include <memory>

class Transposer;
class TransposerFullControls;

// Binds the octaves, semitones and cents dials of a transposer's panel or editor.
void bindTransposerDials(Transposer& module, bma::ui::Dial& octaves, bma::ui::Dial& semitones, bma::ui::Dial& cents);

// The panel of a Transposer: octaves, semitones and cents dials in the content area.
class TransposerControl : public MidiControl
{
  public:
    TransposerControl(std::shared_ptr<Transposer> module, MainLayout* layout);
    ~TransposerControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;

    bma::ui::Dial octavesDial{-5.0f, 5.0f, 1.0f, 1.0f};
    bma::ui::Dial semitonesDial{-12.0f, 12.0f, 1.0f, 1.0f};
    bma::ui::Dial centsDial{-50.0f, 50.0f, 1.0f, 1.0f};
    TransposerFullControls* fullEditor = nullptr;
    std::shared_ptr<Transposer> module;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  private:
    void setupCallbacks();
    void stopListening();
};
