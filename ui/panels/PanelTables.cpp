/*
 * Maps each module class to a function that builds its panel, with one table for audio modules and
 * one for MIDI modules. Each row is keyed by the std::type_index of a module class. Its lambda
 * casts the shared base pointer down to that class and builds the panel from the cast pointer and
 * the layout. The cast is a static one and checks nothing. It is correct only when the caller
 * looks up the key of the module's dynamic class, as the header describes. A lookup under any
 * other type would give the panel a wrongly cast module.
 */
#include "ui/panels/PanelTables.h"

#include "engine/MidiComponent.h"
#include "engine/SynthComponent.h"
#include "modules/Amplifier.h"
#include "modules/BinaryConverter.h"
#include "modules/BiquadFilter.h"
#include "modules/Chorus.h"
#include "modules/ClipDistortion.h"
#include "modules/Compressor.h"
#include "modules/DCGenerator.h"
#include "modules/DigitalReverb.h"
#include "modules/EQ5.h"
#include "modules/Envelope.h"
#include "modules/Flanger.h"
#include "modules/LevelDetector.h"
#include "modules/Mixer.h"
#include "modules/Oscillator.h"
#include "modules/Phaser.h"
#include "modules/Sequencer.h"
#include "modules/StateVariableFilter.h"
#include "modules/StereoDelay.h"
#include "modules/StereoLFO.h"
#include "modules/Transposer.h"
#include "modules/TuningRemapper.h"
#include "ui/panels/AmplifierControl.h"
#include "ui/panels/BinaryConverterControl.h"
#include "ui/panels/BiquadFilterControl.h"
#include "ui/panels/ChorusControl.h"
#include "ui/panels/ClipDistortionControl.h"
#include "ui/panels/CompressorControl.h"
#include "ui/panels/DCGeneratorControl.h"
#include "ui/panels/DigitalReverbControl.h"
#include "ui/panels/EQ5Control.h"
#include "ui/panels/EnvelopeControl.h"
#include "ui/panels/FlangerControl.h"
#include "ui/panels/LevelDetectorControl.h"
#include "ui/panels/MixerControl.h"
#include "ui/panels/OscillatorControl.h"
#include "ui/panels/PhaserControl.h"
#include "ui/panels/SequencerControl.h"
#include "ui/panels/StateVariableFilterControl.h"
#include "ui/panels/StereoDelayControl.h"
#include "ui/panels/StereoLFOControl.h"
#include "ui/panels/TransposerControl.h"
#include "ui/panels/TuningRemapperControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// One row: the panel class for a module class, made from the module cast to its own class.
template <typename Panel, typename Module, typename Base>
std::pair<const std::type_index,
          std::function<std::shared_ptr<juce::Component>(const std::shared_ptr<Base>&, MainLayout*)>>
row()
{
    // The key is typeid of the named Module, not of Base, so rows for different module classes
    // never collide. If the same Module were listed twice, the map's initializer-list construction
    // would keep only the first row.
    return {std::type_index(typeid(Module)), [](const std::shared_ptr<Base>& module, MainLayout* layout)
            { return std::make_shared<Panel>(std::static_pointer_cast<Module>(module), layout); }};
}
} // namespace

const std::unordered_map<std::type_index, AudioPanelMaker>& audioPanelTable()
{
    // A function-local static is built on the first call, thread-safely since C++11, and the same
    // table is returned by reference afterwards. Its lambdas capture nothing, so the table holds
    // no state from any module or layout.
    static const std::unordered_map<std::type_index, AudioPanelMaker> table{
        row<AmplifierControl, Amplifier, SynthComponent>(),
        row<BinaryConverterControl, BinaryConverter, SynthComponent>(),
        row<CompressorControl, Compressor, SynthComponent>(),
        row<DCGeneratorControl, DCGenerator, SynthComponent>(),
        row<LevelDetectorControl, LevelDetector, SynthComponent>(),
        row<StereoDelayControl, StereoDelay, SynthComponent>(),
        row<DigitalReverbControl, DigitalReverb, SynthComponent>(),
        row<ChorusControl, Chorus, SynthComponent>(),
        row<PhaserControl, Phaser, SynthComponent>(),
        row<FlangerControl, Flanger, SynthComponent>(),
        row<MixerControl, Mixer, SynthComponent>(),
        row<EQ5Control, EQ5, SynthComponent>(),
        row<EnvelopeControl, Envelope, SynthComponent>(),
        row<ClipDistortionControl, ClipDistortion, SynthComponent>(),
        row<OscillatorControl, Oscillator, SynthComponent>(),
        row<StateVariableFilterControl, StateVariableFilter, SynthComponent>(),
        row<BiquadFilterControl, BiquadFilter, SynthComponent>(),
        row<StereoLFOControl, StereoLFO, SynthComponent>(),
    };
    return table;
}

const std::unordered_map<std::type_index, MidiPanelMaker>& midiPanelTable()
{
    // The same scheme with MidiComponent as the base, so a MIDI panel receives a MidiComponent
    // pointer cast down to its own class.
    static const std::unordered_map<std::type_index, MidiPanelMaker> table{
        row<TransposerControl, Transposer, MidiComponent>(),
        row<TuningRemapperControl, TuningRemapper, MidiComponent>(),
        row<SequencerControl, Sequencer, MidiComponent>(),
    };
    return table;
}
