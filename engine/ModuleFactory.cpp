#include "engine/ModuleFactory.h"

#include "modules/Amplifier.h"
#include "modules/BinaryConverter.h"
#include "modules/Compressor.h"
#include "modules/DCGenerator.h"
#include "modules/LevelDetector.h"
#include "modules/Mixer.h"
#include "modules/Sequencer.h"
#include "modules/StereoLFO.h"
#include "modules/Transposer.h"
#include "modules/TuningRemapper.h"

namespace
{
template <typename Module, typename Base>
std::shared_ptr<Base> create()
{
    return std::make_shared<Module>();
}

template <typename Base>
struct Entry
{
    const char* type;
    std::shared_ptr<Base> (*make)();
};

// Lookup order matters only for readability: names are unique.
const Entry<SynthComponent> audioModules[] = {
    { "Oscillator", nullptr },
    { "Envelope", nullptr },
    { "StateVariableFilter", nullptr },
    { "BiquadFilter", nullptr },
    { "Mixer", create<Mixer, SynthComponent> },
    { "StereoDelay", nullptr },
    { "DigitalReverb", nullptr },
    { "Flanger", nullptr },
    { "Chorus", nullptr },
    { "Phaser", nullptr },
    { "ClipDistortion", nullptr },
    { "Amplifier", create<Amplifier, SynthComponent> },
    { "StereoLFO", create<StereoLFO, SynthComponent> },
    { "EQ5", nullptr },
    { "Compressor", create<Compressor, SynthComponent> },
    { "LevelDetector", create<LevelDetector, SynthComponent> },
    { "DCGenerator", create<DCGenerator, SynthComponent> },
    { "BinaryConverter", create<BinaryConverter, SynthComponent> },
};

const Entry<MidiComponent> midiModules[] = {
    { "Transposer", create<Transposer, MidiComponent> },
    { "TuningRemapper", create<TuningRemapper, MidiComponent> },
    { "Sequencer", create<Sequencer, MidiComponent> },
};

template <typename Base, size_t N>
std::shared_ptr<Base> lookup(const Entry<Base> (&table)[N], Synth* synth, const std::string& type)
{
    for (const auto& e : table)
    {
        if (type != e.type)
            continue;
        if (e.make == nullptr)
            return nullptr;
        auto module = e.make();
        module->synth = synth;
        return module;
    }
    return nullptr;
}

template <typename Base, size_t N>
std::vector<std::string> namesOf(const Entry<Base> (&table)[N])
{
    std::vector<std::string> names;
    for (const auto& e : table)
        names.emplace_back(e.type);
    return names;
}
} // namespace

std::shared_ptr<SynthComponent> createSynthComponent(Synth* synth, std::string type)
{
    return lookup(audioModules, synth, type);
}

std::shared_ptr<MidiComponent> createMidiComponent(Synth* synth, std::string type)
{
    return lookup(midiModules, synth, type);
}

const std::vector<std::string>& audioModuleTypeNames()
{
    static const auto names = namesOf(audioModules);
    return names;
}

const std::vector<std::string>& midiModuleTypeNames()
{
    static const auto names = namesOf(midiModules);
    return names;
}
