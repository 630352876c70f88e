/*
 * Maps saved type names to module constructors. Two fixed tables cover the built-in audio and MIDI
 * modules. A process-wide list of extra types, filled by ScopedExtraModuleType objects, is
 * searched when no table entry produces a module. Each module is constructed under a
 * ScopedParameterEngine for the target synth, and its synth pointer is set afterwards. The cached
 * name lists come from the fixed tables only.
 */
#include "engine/ModuleFactory.h"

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

namespace
{
// Upcasts the concrete module to the table's base type, so one function-pointer type fits every
// entry.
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
    { "Oscillator", create<Oscillator, SynthComponent> },
    { "Envelope", create<Envelope, SynthComponent> },
    { "StateVariableFilter", create<StateVariableFilter, SynthComponent> },
    { "BiquadFilter", create<BiquadFilter, SynthComponent> },
    { "Mixer", create<Mixer, SynthComponent> },
    { "StereoDelay", create<StereoDelay, SynthComponent> },
    { "DigitalReverb", create<DigitalReverb, SynthComponent> },
    { "Flanger", create<Flanger, SynthComponent> },
    { "Chorus", create<Chorus, SynthComponent> },
    { "Phaser", create<Phaser, SynthComponent> },
    { "ClipDistortion", create<ClipDistortion, SynthComponent> },
    { "Amplifier", create<Amplifier, SynthComponent> },
    { "StereoLFO", create<StereoLFO, SynthComponent> },
    { "EQ5", create<EQ5, SynthComponent> },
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

// A linear scan by exact, case-sensitive name. A null maker ends this table's search with null,
// and the caller then tries the extra types.
template <typename Base, size_t N>
std::shared_ptr<Base> lookup(const Entry<Base> (&table)[N], Synth* synth, const std::string& type)
{
    for (const auto& e : table)
    {
        if (type != e.type)
            continue;
        if (e.make == nullptr)
            return nullptr;
        // The module's values belong to the engine's patch: changing them is an edit of it.
        const ScopedParameterEngine engine(synth);
        auto module = e.make();
        // Set only after construction, so a module's constructor cannot rely on its synth pointer.
        module->synth = synth;
        return module;
    }
    return nullptr;
}

struct ExtraType
{
    std::string type;
    std::function<std::shared_ptr<SynthComponent>()> makeAudio;
    std::function<std::shared_ptr<MidiComponent>()> makeMidi;
    // Cleared by the destructor of the scope object that added the entry, and inactive entries are
    // skipped by lookupExtra.
    bool active = true;
};

std::vector<ExtraType>& extraTypes()
{
    // A function-local static, built on first use and shared by every caller in the process.
    static std::vector<ExtraType> types;
    return types;
}

// `make` points at one of ExtraType's two factory members, so one loop serves both kinds. An audio
// registration has an empty makeMidi and is skipped for MIDI lookups.
template <typename Base, typename Make>
std::shared_ptr<Base> lookupExtra(Synth* synth, const std::string& type, Make ExtraType::*make)
{
    for (const auto& e : extraTypes())
    {
        if (!e.active || e.type != type || !(e.*make))
            continue;
        const ScopedParameterEngine engine(synth);
        auto module = (e.*make)();
        // An extra factory may return null, which is passed back as is. The first active matching
        // entry decides even then, and later entries with the same name are not tried.
        if (module != nullptr)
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
    // Built-in names win, so an extra type reusing a built-in name is never reached.
    if (auto module = lookup(audioModules, synth, type))
        return module;
    return lookupExtra<SynthComponent>(synth, type, &ExtraType::makeAudio);
}

std::shared_ptr<MidiComponent> createMidiComponent(Synth* synth, std::string type)
{
    if (auto module = lookup(midiModules, synth, type))
        return module;
    return lookupExtra<MidiComponent>(synth, type, &ExtraType::makeMidi);
}

const std::vector<std::string>& audioModuleTypeNames()
{
    // Built from the table on the first call and cached, so later extra types never appear here.
    static const auto names = namesOf(audioModules);
    return names;
}

const std::vector<std::string>& midiModuleTypeNames()
{
    static const auto names = namesOf(midiModules);
    return names;
}

// Records the slot push_back is about to fill. It stays valid because the destructor only pops
// inactive entries off the end.
ScopedExtraModuleType::ScopedExtraModuleType(std::string type, std::function<std::shared_ptr<SynthComponent>()> makeAudio)
    : index(extraTypes().size())
{
    extraTypes().push_back({ std::move(type), std::move(makeAudio), nullptr });
}

ScopedExtraModuleType::ScopedExtraModuleType(std::string type, std::function<std::shared_ptr<MidiComponent>()> makeMidi)
    : index(extraTypes().size())
{
    extraTypes().push_back({ std::move(type), nullptr, std::move(makeMidi) });
}

// Entries leave only from the back once inactive. Example: A at 0, B at 1. Destroying A marks 0
// inactive but removes nothing. Destroying B then pops 1 and 0.
ScopedExtraModuleType::~ScopedExtraModuleType()
{
    auto& types = extraTypes();
    types[index].active = false;
    while (!types.empty() && !types.back().active)
        types.pop_back();
}
