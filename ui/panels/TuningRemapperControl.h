#pragma once

#include "ui/kit/LabeledSelector.h"
#include "ui/panels/MidiControl.h"

#include <memory>
#include <string_view>

class TuningRemapper;
class TuningRemapperFullControls;

// Texts of the spelled notes ("C", "C#", "Db", ... "B", values 0 to 16) and of the tuning
// systems ("12-TET", "Just (Ptolemaic)"); "UNKNOWN" for any other value.
std::string_view noteEnumName(int note);
std::string_view tuningSystemName(int tuningSystem);

// Binds the tuning system, key, base-frequency mode and base-frequency key selectors of a tuning
// remapper's panel or editor; each parameter holds the position of the chosen item.
void bindTuningRemapperSelectors(TuningRemapper& module, bma::ui::LabeledSelector& tuningSystem,
                                 bma::ui::LabeledSelector& key, bma::ui::LabeledSelector& baseFrequencyMode,
                                 bma::ui::LabeledSelector& baseFrequencyKey);

// The panel of a TuningRemapper: its four settings as four selectors side by side.
class TuningRemapperControl : public MidiControl
{
  public:
    TuningRemapperControl(std::shared_ptr<TuningRemapper> module, MainLayout* layout);
    ~TuningRemapperControl() override;

    void resized() override;
    void detachFromModule() override;
    juce::Component* createFullControls() override;

    bma::ui::LabeledSelector tuningSystemSelector{"Tuning System"};
    bma::ui::LabeledSelector keySelector{"Key"};
    bma::ui::LabeledSelector baseFrequencyModeSelector{"Base Frequency Mode"};
    bma::ui::LabeledSelector baseFrequencyKeySelector{"Base Frequency Key"};
    TuningRemapperFullControls* fullControls = nullptr;
    std::shared_ptr<TuningRemapper> module;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  private:
    void setupCallbacks();
    void stopListening();
};
