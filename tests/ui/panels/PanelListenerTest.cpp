// A panel dropped after its module's next panel was made leaves the newer panel's listeners in
// place: every panel kind, audio and MIDI.
#include "ui/panels/PanelListener.h"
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
#include "ui/panels/MidiControl.h"
#include "ui/panels/ModulePanelRig.h"
#include "ui/panels/PanelTables.h"

#include <gtest/gtest.h>

#include <typeindex>

namespace
{
// The module's newer panel, and a parameter that its panels follow.
struct Replaced
{
    // Kept as a shared pointer so the newer panel outlives the replace call. For MIDI kinds this
    // is the only owner left once the lambda returns.
    std::shared_ptr<juce::Component> newer;
    // Points at a parameter of the module. The test checks that its uiListener is still set after
    // the older panel has been dropped.
    Parameter* followed;
};

// One panel kind: builds a panel, detaches it, builds the module's next panel and only then
// drops the first.
struct PanelKind
{
    const char* name;
    // Takes the rig and a slot number counted from 1. MIDI kinds ignore the slot.
    std::function<Replaced(ModulePanelRig&, int slot)> replace;
};

// An audio module in the grid, whose next panel the grid makes before it drops the old one.
template <typename Module, typename Followed> PanelKind audio(const char* name, Followed followed)
{
    // The accessor is copied into the lambda, so the kinds table can be built from temporaries.
    return {name, [followed](ModulePanelRig& rig, int slot)
            {
                auto module = rig.place<Module>(slot);
                // Cuts the old panel loose first while it still sits in the grid. It is freed only
                // when setAudioSlot overwrites the slot, after createControl has already built its
                // successor.
                rig.panel<Control>(slot)->detachFromModule();
                rig.layout->setAudioSlot(slot, rig.layout->createControl(module, slot));
                // Slots count from 1 and grid items from 0, so slot 3 reads items[2].
                return Replaced{rig.layout->audioGrid.items[(size_t)slot - 1], &followed(*module)};
            }};
}

// A MIDI module's panels, made as the grid makes them.
template <typename Module, typename Followed> PanelKind midi(const char* name, Followed followed)
{
    // MIDI panels never go into the grid here, so the slot goes unused and each pair of panels
    // lives only inside this lambda.
    return {name, [followed](ModulePanelRig& rig, int)
            {
                auto module = std::make_shared<Module>();
                // The factory is looked up by the module's dynamic type. at() throws
                // std::out_of_range for a module type with no MIDI panel entry.
                const auto& make = midiPanelTable().at(std::type_index(typeid(Module)));
                auto older = make(module, rig.layout.get());
                // The reference cast throws std::bad_cast if the factory returns something other
                // than a MidiControl.
                dynamic_cast<MidiControl&>(*older).detachFromModule();
                auto newer = make(module, rig.layout.get());
                // The older panel is destroyed only now, after the newer one exists. This is the
                // order in which the older panel's teardown could clear a listener the newer one
                // set on the shared parameter.
                older.reset();
                return Replaced{newer, &followed(*module)};
            }};
}
} // namespace

TEST(PanelListener, ANewerPanelOfTheModuleKeepsItsListenersWhenTheOlderOneGoes)
{
    ModulePanelRig rig;
    const PanelKind kinds[] = {
        audio<Amplifier>("amplifier", [](auto& m) -> Parameter& { return m.level; }),
        audio<BinaryConverter>("binary converter", [](auto& m) -> Parameter& { return m.threshold; }),
        audio<DCGenerator>("dc generator", [](auto& m) -> Parameter& { return m.level; }),
        audio<Compressor>("compressor", [](auto& m) -> Parameter& { return m.threshold; }),
        audio<LevelDetector>("level detector", [](auto& m) -> Parameter& { return m.attack; }),
        audio<StereoDelay>("stereo delay", [](auto& m) -> Parameter& { return m.dryMix; }),
        audio<DigitalReverb>("reverb", [](auto& m) -> Parameter& { return m.time; }),
        audio<Chorus>("chorus", [](auto& m) -> Parameter& { return m.depth; }),
        audio<Phaser>("phaser", [](auto& m) -> Parameter& { return m.depth; }),
        audio<Flanger>("flanger", [](auto& m) -> Parameter& { return m.feedback; }),
        audio<Mixer>("mixer", [](auto& m) -> Parameter& { return m.level1; }),
        audio<EQ5>("eq5", [](auto& m) -> Parameter& { return m.outputGain; }),
        audio<Envelope>("envelope", [](auto& m) -> Parameter& { return m.attack; }),
        audio<ClipDistortion>("clip distortion", [](auto& m) -> Parameter& { return m.gain; }),
        audio<Oscillator>("oscillator", [](auto& m) -> Parameter& { return m.level; }),
        audio<StateVariableFilter>("state variable filter", [](auto& m) -> Parameter& { return m.cutoff; }),
        audio<BiquadFilter>("biquad filter", [](auto& m) -> Parameter& { return m.cutoff; }),
        audio<StereoLFO>("stereo lfo", [](auto& m) -> Parameter& { return m.level; }),
        midi<Transposer>("transposer", [](auto& m) -> Parameter& { return m.transposeOctave; }),
        midi<TuningRemapper>("tuning remapper", [](auto& m) -> Parameter& { return m.key; }),
        midi<Sequencer>("sequencer", [](auto& m) -> Parameter& { return m.steps; }),
    };
    // Pre-incremented in the loop, so the first kind gets slot 1 and each audio kind gets a slot
    // of its own (1 to 18).
    int slot = 0;
    for (const auto& kind : kinds)
    {
        const auto replaced = kind.replace(rig, ++slot);
        // The parameter's listener has to be set after the older panel has gone. The kind's name
        // is printed on failure.
        EXPECT_TRUE((bool)replaced.followed->uiListener) << kind.name;
    }
}
