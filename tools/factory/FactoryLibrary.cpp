/*
 * Builds the factory preset library in code and writes it to disk. Each sound function creates a
 * Patch, which owns a private synth and component registry. It adds modules through the module
 * factory, sets their parameters, wires them with split connection scales and MIDI routes, and
 * captures the result as PresetData with a master volume. makeBank turns each captured patch into
 * a Preset whose id is derived from its bank and name. build() groups fifteen sounds into four
 * banks, and write() lays them out as a library folder with a manifest and one .bank folder per
 * bank.
 */
#include "tools/factory/FactoryLibrary.h"

#include "engine/ComponentRegistry.h"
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
#include "presets/FactoryLibraryInstaller.h"
#include "presets/PresetManifest.h"
#include "presets/SafeFileName.h"

#include <iterator>
#include <stdexcept>

// These library-level strings go into the library manifest in write(), and the author also goes
// into every preset's metadata through makePreset.
const char* const FactoryLibrary::name = "Factory";
const char* const FactoryLibrary::description = "The sounds Morvane ships with.";
const char* const FactoryLibrary::author = "Brightmoor Audio";

namespace
{
// MIDI modulation sources (the module's MidiState index).
constexpr int keytrackSource = MidiState::keytrack;
// A source index for route(), one past MidiState::controllers; syncLead and wahKeys route it into
// a Level input.
constexpr int modWheelSource = MidiState::controllers + 1;

// These mode and wave numbers are written through setValue and must match the numbering the
// modules read. Only the values these patches use are named.
enum SvfMode
{
    svfLowPass = 0,
    svfHighPass = 1,
    svfBandPass = 2
};
enum BiquadMode
{
    biquadHighPass = 1,
    biquadBandPass = 2
};
enum Wave
{
    sine = 0,
    triangle = 1,
    square = 2,
    saw = 3,
    noise = 4
};

// The coarse multipliers a connection editor offers; a scale is split into one of them and a
// fine factor of at most 3, as a user would have set it.
float boxScaleFor(float scale)
{
    // Takes the first box b with |scale| ≤ 3b, so the fine factor scale / b stays within 3 in
    // magnitude. For example, 14 is out of reach of box 4 (3 × 4 = 12), so it takes box 5 with
    // fine 2.8, while 0.15 takes box 1 unchanged. Negative scales are tested by magnitude and keep
    // their sign in the fine factor.
    for (float box : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 24.0f, 36.0f, 48.0f})
        if (std::abs(scale) <= 3.0f * box)
            return box;
    // Any scale above 144 in magnitude (3 × 48) cannot be split, and it stops the whole build.
    throw std::invalid_argument("connection scale out of reach");
}

// A patch under construction in an engine of its own: modules come from the module factory,
// take their place in the registry and are wired as the editor wires them; capture() then takes
// the patch the same way the engine saves a running one.
class Patch
{
  public:
    Patch() = default;
    // Copying is deleted because the registry holds the address of this Patch's own synth.
    Patch(const Patch&) = delete;
    Patch& operator=(const Patch&) = delete;

    // type is the factory's type name. The cast checks that it built the class asked for, so a
    // name that builds some other class throws instead of returning a wrong reference.
    template <class Module> Module& add(const char* type, int slot, PolyphonyMode mode = Poly)
    {
        auto module = createSynthComponent(&synth, type);
        auto* typed = dynamic_cast<Module*>(module.get());
        if (typed == nullptr)
            throw std::invalid_argument(std::string("no audio module ") + type);
        // The slot becomes the module's id. Every sound function here gives each of its audio
        // modules a distinct slot.
        module->id = slot;
        module->polyphonyMode = mode;
        registry.addComponent(module);
        return *typed;
    }

    // MIDI modules are numbered apart from audio ones, so justStrings gives both its remapper and
    // an oscillator slot 1. They take no polyphony mode.
    template <class Module> Module& addMidi(const char* type, int slot)
    {
        auto module = createMidiComponent(&synth, type);
        auto* typed = dynamic_cast<Module*>(module.get());
        if (typed == nullptr)
            throw std::invalid_argument(std::string("no MIDI module ") + type);
        module->id = slot;
        registry.addMidiComponent(module);
        return *typed;
    }

    void connect(SynthComponent& from, SynthComponent& to, const char* inputName, float scale = 1.0f)
    {
        // The scale is stored as fine × box. For example, 3.5 becomes box 2 and fine 1.75, since 3
        // × 1 falls short of 3.5.
        const float box = boxScaleFor(scale);
        // The target input is found by name, and a name the module lacks throws from inputIndex.
        registry.connect(from, input(to, inputName))->setScales(scale / box, box);
    }

    void toOutput(SynthComponent& from, float scale = 1.0f)
    {
        const float box = boxScaleFor(scale);
        // Connects straight to the synth's main output, with the same split of the scale.
        registry.connect(from, synth.mainOut)->setScales(scale / box, box);
    }

    // A MIDI modulation route into one of the module's own inputs.
    void route(SynthComponent& module, int source, const char* inputName, float scale)
    {
        // The route is stored on the module itself rather than in the registry, as a triple of
        // source, input index and scale.
        module.midiConnections.push_back({source, inputIndex(module, inputName), scale});
    }

    PresetData capture(float volume)
    {
        // The volume is set on the synth first, so it is in place when the registry holding this
        // synth is captured.
        synth.masterVolume.setValue(volume);
        PresetData data;
        data.capture(&registry);
        return data;
    }

  private:
    static int inputIndex(SynthComponent& module, const char* inputName)
    {
        // A linear search by name, where the first input with that name wins.
        for (size_t i = 0; i < module.inputs.size(); ++i)
            if (module.inputs[i]->name == inputName)
                return static_cast<int>(i);
        // Throws with the module's name and the input's name, so a misspelt input stops the build.
        throw std::invalid_argument(module.name + " has no input " + inputName);
    }

    static const std::shared_ptr<Input>& input(SynthComponent& module, const char* inputName)
    {
        // Returns a reference into the module's own input list, which stays valid only while that
        // list is unchanged.
        return module.inputs[static_cast<size_t>(inputIndex(module, inputName))];
    }

    Synth synth;
    // Built with the synth's address, so the synth must already exist. Declaring it above ensures
    // this, since members initialise in declaration order.
    ComponentRegistry registry{&synth};
};

// Holds what makePreset copies into a preset's metadata besides the fixed author and dates.
struct Sound
{
    const char* name;
    const char* category;
    juce::StringArray descriptors;
    const char* description;
};

Preset makePreset(const juce::String& bank, const Sound& sound, PresetData data)
{
    // Fixed ids and dates, so regenerating the library gives the same presets.
    const auto key = juce::String("Morvane factory/") + bank + "/" + sound.name;
    // Two 64-bit hashes of the key fill the 16 id bytes, low byte first: byte i of the first hash
    // goes to id[i], and byte i of the second to id[8 + i]. The same bank and sound name always
    // give the same id, so two sounds sharing a name in one bank would also share an id.
    juce::uint8 id[16];
    const auto first = static_cast<juce::uint64>(key.hashCode64());
    // Hashing the key with a suffix added gives a second value for the upper eight bytes.
    const auto second = static_cast<juce::uint64>((key + "/id").hashCode64());
    for (int i = 0; i < 8; ++i)
    {
        id[i] = static_cast<juce::uint8>(first >> (8 * i));
        id[8 + i] = static_cast<juce::uint8>(second >> (8 * i));
    }
    const juce::Time created(juce::int64(1767268800000)); // 2026-01-01 12:00 UTC

    Preset preset;
    // The Uuid is built from these fixed bytes rather than generated at random.
    preset.uuid = juce::Uuid(id);
    preset.metadata.name = sound.name;
    preset.metadata.author = FactoryLibrary::author;
    preset.metadata.dateCreated = created;
    preset.metadata.dateModified = created;
    preset.metadata.category = sound.category;
    preset.metadata.descriptors = sound.descriptors;
    preset.metadata.description = sound.description;
    // The captured patch is moved in, and makeBank passes a freshly built one each time.
    preset.data = std::move(data);
    return preset;
}

// Filled positionally by the brace lists below, so the order attack, decay, sustain, release must
// match setEnvelope.
struct Adsr
{
    float attack, decay, sustain, release;
};

void setEnvelope(Envelope& env, Adsr adsr)
{
    env.attack.setValue(adsr.attack);
    env.decay.setValue(adsr.decay);
    env.sustain.setValue(adsr.sustain);
    env.release.setValue(adsr.release);
}

// An amplifier whose level follows its own envelope: the last stage of most voices.
struct Vca
{
    Envelope& env;
    Amplifier& amp;
};

// Adds the envelope at envSlot and the amplifier at ampSlot in the same polyphony mode. It feeds
// every source into the amplifier's Main input and the envelope into its Level, and returns both
// so callers can still adjust the envelope's curves.
Vca addVca(Patch& p, std::initializer_list<SynthComponent*> sources, int envSlot, int ampSlot, Adsr adsr,
           PolyphonyMode mode = Poly)
{
    auto& env = p.add<Envelope>("Envelope", envSlot, mode);
    setEnvelope(env, adsr);
    auto& amp = p.add<Amplifier>("Amplifier", ampSlot, mode);
    for (auto* source : sources)
        p.connect(*source, amp, "Main");
    p.connect(env, amp, "Level");
    return {env, amp};
}

// One reverb for the whole patch, on the global lane, feeding the main output.
void reverbOut(Patch& p, SynthComponent& source, int slot, float time, float dry, float wet, float damping)
{
    // damping sets the reverb's low-pass cutoff. The patches that call this make no other
    // connection to the main output.
    auto& reverb = p.add<DigitalReverb>("DigitalReverb", slot, Mono);
    reverb.time.setValue(time);
    reverb.dryMix.setValue(dry);
    reverb.wetMix.setValue(wet);
    reverb.lpCutoff.setValue(damping);
    p.connect(source, reverb, "Main");
    p.toOutput(reverb);
}

// Two detuned saws panned apart: the shared start of several pads and leads.
void setSawPair(Oscillator& a, Oscillator& b, float level, float cents, float pan)
{
    // Both saws share wave, level and stereo mode 1, while detune and pan are mirrored around the
    // centre. Cents 8 and pan 40, for example, put one saw at -8 and -40 and the other at +8 and
    // +40.
    for (auto* osc : {&a, &b})
    {
        osc->waveType.setValue(saw);
        osc->level.setValue(level);
        osc->stereoMode.setValue(1);
    }
    a.detune.setValue(-cents);
    a.panValue.setValue(-pan);
    b.detune.setValue(cents);
    b.panValue.setValue(pan);
}

// Oscillator settings shared by the monophonic patches: one voice that glides between notes.
void setMonoGlide(Oscillator& osc, float seconds, int type)
{
    // type is stored as a float; the mono patches here use 1, except octaveGlide, which uses 0.
    osc.portamentoTime.setValue(seconds);
    osc.portamentoType.setValue(static_cast<float>(type));
}

void setLowPass(StateVariableFilter& filter, float cutoff, float q, int order = 1)
{
    // Writes mode, cutoff, q and order together, so each caller states the whole low-pass; order
    // defaults to 1.
    filter.mode.setValue(svfLowPass);
    filter.cutoff.setValue(cutoff);
    filter.q.setValue(q);
    filter.order.setValue(static_cast<float>(order));
}

void setDelay(StereoDelay& delay, float beatsLeft, float beatsRight, float feedback, float wet, float damping)
{
    // Times given in beats at the patch tempo (120 BPM) and kept in beats when the tempo changes.
    delay.timeL.setValue(beatsLeft * 0.5f);
    delay.timeR.setValue(beatsRight * 0.5f);
    delay.tempoSyncedL = true;
    delay.tempoSyncedR = true;
    delay.feedbackL.setValue(feedback);
    delay.feedbackR.setValue(feedback);
    delay.dryMix.setValue(1.0f);
    delay.wetMix.setValue(wet);
    delay.filterCutoff.setValue(damping);
}

// Two detuned saws panned apart and a square an octave below (slots 1 to 3) into a low-pass that
// half follows the keys (slot 5), which the caller sets.
StateVariableFilter& addSawStack(Patch& p, float sawLevel, float cents, float pan, float subLevel)
{
    // Takes slots 1, 2, 3 and 5, and both callers add their own modules from slot 6 upward.
    auto& sawA = p.add<Oscillator>("Oscillator", 1);
    auto& sawB = p.add<Oscillator>("Oscillator", 2);
    setSawPair(sawA, sawB, sawLevel, cents, pan);
    auto& sub = p.add<Oscillator>("Oscillator", 3);
    sub.waveType.setValue(square);
    sub.octave.setValue(-1);
    sub.level.setValue(subLevel);

    auto& filter = p.add<StateVariableFilter>("StateVariableFilter", 5);
    // Only the keytrack route at half scale is set here; cutoff, q and order are left to the
    // caller's setLowPass.
    p.route(filter, keytrackSource, "Cutoff", 0.5f);
    for (auto* osc : {&sawA, &sawB, &sub})
        p.connect(*osc, filter, "Main");
    return filter;
}

// A breathy flute: a sine with a soft octave above, band-passed breath noise, and a vibrato that
// only grows in while the note is held.
PresetData longFlute()
{
    Patch p;
    auto& tone = p.add<Oscillator>("Oscillator", 1);
    tone.level.setValue(0.55f);
    auto& overtone = p.add<Oscillator>("Oscillator", 2);
    overtone.waveType.setValue(triangle);
    overtone.octave.setValue(1);
    overtone.level.setValue(0.12f);
    auto& breath = p.add<Oscillator>("Oscillator", 3);
    breath.waveType.setValue(noise);
    breath.level.setValue(0.5f);

    auto& vibrato = p.add<StereoLFO>("StereoLFO", 5);
    // The level starts at 0, and the envelope on the Level input supplies the depth, so the
    // vibrato is absent at the note's start and grows over the 1.2 s attack.
    vibrato.level.setValue(0.0f);
    vibrato.frequency_l.setValue(5.2f);
    vibrato.frequency_r.setValue(5.2f);
    vibrato.lock_stereo.setValue(1);
    vibrato.retrigger.setValue(1);
    auto& vibratoDelay = p.add<Envelope>("Envelope", 6);
    setEnvelope(vibratoDelay, {1.2f, 0.1f, 1.0f, 0.5f});
    vibratoDelay.attackCurveAmount.setValue(2.0f);
    p.connect(vibratoDelay, vibrato, "Level");
    // 0.15 is within box 1, so it is stored unchanged, and both tones get the same vibrato.
    p.connect(vibrato, tone, "Frequency", 0.15f);
    p.connect(vibrato, overtone, "Frequency", 0.15f);

    auto& breathFilter = p.add<BiquadFilter>("BiquadFilter", 7);
    breathFilter.mode.setValue(biquadBandPass);
    breathFilter.cutoff.setValue(1800.0f);
    breathFilter.q.setValue(1.4f);
    // Full keytrack makes the breath band move with the played note.
    p.route(breathFilter, keytrackSource, "Cutoff", 1.0f);
    p.connect(breath, breathFilter, "Main");

    auto& mixer = p.add<Mixer>("Mixer", 9);
    mixer.level1.setValue(0.9f);
    mixer.level2.setValue(0.8f);
    // The filtered breath is mixed well below the two tones.
    mixer.level3.setValue(0.16f);
    p.connect(tone, mixer, "Audio 1");
    p.connect(overtone, mixer, "Audio 2");
    p.connect(breathFilter, mixer, "Audio 3");

    auto [env, amp] = addVca(p, {&mixer}, 10, 11, {0.09f, 0.35f, 0.8f, 0.9f});

    // The reverb takes slot 13, after the VCA at 10 and 11. The capture then stores a master
    // volume of 0.3.
    reverbOut(p, amp, 13, 2.4f, 0.9f, 0.28f, 6000.0f);
    return p.capture(0.3f);
}

// Detuned saws and a sub square under a low-pass that opens slowly and drifts, chorused and
// sent into a large room.
PresetData velvetPad()
{
    Patch p;
    // Saws at 0.3, detuned ±8 cents and panned ±40, with the sub at 0.16, feed slot 5, which then
    // becomes a second-order low-pass at 900.
    auto& filter = addSawStack(p, 0.3f, 8.0f, 40.0f, 0.16f);
    setLowPass(filter, 900.0f, 0.8f, 2);

    // Mono, like the reverb, so a single drift source serves the whole patch.
    auto& drift = p.add<StereoLFO>("StereoLFO", 6, Mono);
    drift.frequency_l.setValue(0.12f);
    drift.frequency_r.setValue(0.12f);
    drift.lock_stereo.setValue(1);
    p.connect(drift, filter, "Cutoff", 0.6f);

    auto& bloom = p.add<Envelope>("Envelope", 7);
    setEnvelope(bloom, {2.0f, 2.0f, 0.4f, 2.0f});
    // 1.2 fits box 1, and the drift and the bloom envelope both feed the one Cutoff input.
    p.connect(bloom, filter, "Cutoff", 1.2f);

    auto [env, amp] = addVca(p, {&filter}, 9, 10, {1.2f, 1.0f, 0.85f, 1.6f});

    auto& chorus = p.add<Chorus>("Chorus", 11, Mono);
    chorus.rate.setValue(0.35f);
    chorus.depth.setValue(0.6f);
    chorus.mix.setValue(0.45f);
    chorus.voices.setValue(3);
    p.connect(amp, chorus, "Main");

    reverbOut(p, chorus, 12, 3.2f, 0.8f, 0.4f, 5000.0f);
    return p.capture(0.45f);
}

// Saws retuned to just intonation on C, an ensemble vibrato, and an equaliser that lifts the
// bow's presence.
PresetData justStrings()
{
    Patch p;
    // Tuning system 1 and key 0 are the entries that the remapper's panel names Just (Ptolemaic)
    // and C.
    auto& tuning = p.addMidi<TuningRemapper>("TuningRemapper", 1);
    tuning.tuningSystem.setValue(1);
    tuning.key.setValue(0);

    auto& sawA = p.add<Oscillator>("Oscillator", 1);
    auto& sawB = p.add<Oscillator>("Oscillator", 2);
    setSawPair(sawA, sawB, 0.22f, 6.0f, 50.0f);
    auto& body = p.add<Oscillator>("Oscillator", 3);
    body.waveType.setValue(square);
    body.pulseWidth.setValue(0.25f);
    body.level.setValue(0.1f);

    // Rates differ left and right (4.8 and 5.1), and this one LFO feeds all three oscillators at
    // 0.1.
    auto& vibrato = p.add<StereoLFO>("StereoLFO", 4);
    vibrato.frequency_l.setValue(4.8f);
    vibrato.frequency_r.setValue(5.1f);
    for (auto* osc : {&sawA, &sawB, &body})
        p.connect(vibrato, *osc, "Frequency", 0.1f);

    auto& mixer = p.add<Mixer>("Mixer", 5);
    // All three mixer channels sit at 0.8, so the oscillators' own levels (0.22 and 0.1) set the
    // balance.
    for (auto* level : {&mixer.level1, &mixer.level2, &mixer.level3})
        level->setValue(0.8f);
    p.connect(sawA, mixer, "Audio 1");
    p.connect(sawB, mixer, "Audio 2");
    p.connect(body, mixer, "Audio 3");

    auto& filter = p.add<StateVariableFilter>("StateVariableFilter", 6);
    setLowPass(filter, 2600.0f, 0.7f);
    // Keytrack at 0.6 on a fixed 2600 cutoff.
    p.route(filter, keytrackSource, "Cutoff", 0.6f);
    p.connect(mixer, filter, "Main");

    auto [env, amp] = addVca(p, {&filter}, 9, 10, {0.4f, 0.6f, 0.9f, 0.8f});

    auto& eq = p.add<EQ5>("EQ5", 11, Mono);
    // Cuts below 250 and lifts at 2000 and 7000, between high- and low-pass cutoffs at 90 and
    // 15000.
    eq.cutoffHP.setValue(90.0f);
    eq.cutoffLS.setValue(250.0f);
    eq.gainLS.setValue(-2.0f);
    eq.cutoffPeak.setValue(2000.0f);
    eq.qPeak.setValue(0.7f);
    eq.gainPeak.setValue(3.0f);
    eq.cutoffHS.setValue(7000.0f);
    eq.gainHS.setValue(2.0f);
    eq.cutoffLP.setValue(15000.0f);
    p.connect(amp, eq, "Main");

    reverbOut(p, eq, 12, 2.8f, 0.85f, 0.35f, 7000.0f);
    return p.capture(0.5f);
}

// A monophonic saw and sub square with a snappy filter envelope, evened out by a compressor.
PresetData roundBass()
{
    Patch p;
    // Every module here is Mono, which gives the patch its single gliding voice.
    auto& saw = p.add<Oscillator>("Oscillator", 1, Mono);
    saw.waveType.setValue(::saw);
    saw.octave.setValue(-1);
    saw.level.setValue(0.5f);
    auto& sub = p.add<Oscillator>("Oscillator", 2, Mono);
    sub.waveType.setValue(square);
    sub.octave.setValue(-2);
    sub.level.setValue(0.35f);
    // Glide type 1 at 0.05 s on both oscillators, so they move together.
    for (auto* osc : {&saw, &sub})
        setMonoGlide(*osc, 0.05f, 1);

    auto& mixer = p.add<Mixer>("Mixer", 3, Mono);
    mixer.level1.setValue(0.8f);
    mixer.level2.setValue(0.8f);
    p.connect(saw, mixer, "Audio 1");
    p.connect(sub, mixer, "Audio 2");

    auto& filterEnv = p.add<Envelope>("Envelope", 5, Mono);
    setEnvelope(filterEnv, {0.002f, 0.28f, 0.15f, 0.2f});
    auto& filter = p.add<StateVariableFilter>("StateVariableFilter", 6, Mono);
    setLowPass(filter, 180.0f, 1.3f, 2);
    p.connect(mixer, filter, "Main");
    // 3.5 splits into box 2 and fine 1.75; the envelope lifts the 180 cutoff and then falls to its
    // 0.15 sustain.
    p.connect(filterEnv, filter, "Cutoff", 3.5f);

    auto [env, amp] = addVca(p, {&filter}, 9, 10, {0.003f, 0.45f, 0.65f, 0.15f}, Mono);

    auto& compressor = p.add<Compressor>("Compressor", 11, Mono);
    compressor.threshold.setValue(0.25f);
    compressor.ratio.setValue(4.0f);
    compressor.attack.setValue(0.003f);
    compressor.release.setValue(0.12f);
    compressor.gain_detection_attack.setValue(0.001f);
    compressor.gain_detection_release.setValue(0.08f);
    compressor.makeup_gain.setValue(4.0f);
    p.connect(amp, compressor, "Main");
    // The compressor is the last stage and goes straight to the main output, with no reverb.
    p.toOutput(compressor);
    return p.capture(0.45f);
}

// An electric-piano voice: a sine body with a bright tine that fades fast, gently auto-panned and
// chorused.
PresetData velvetKeys()
{
    Patch p;
    auto& body = p.add<Oscillator>("Oscillator", 1);
    body.level.setValue(0.5f);
    auto& tine = p.add<Oscillator>("Oscillator", 2);
    tine.waveType.setValue(triangle);
    tine.octave.setValue(2);
    tine.level.setValue(0.15f);

    // Body and tine get separate VCAs, so the tine can die away (sustain 0) while the body holds
    // at 0.25. Both VCAs feed the mixer.
    auto [bodyEnv, bodyAmp] = addVca(p, {&body}, 5, 6, {0.002f, 2.0f, 0.25f, 0.45f});
    // Set after addVca, which leaves curve amounts untouched.
    bodyEnv.decayCurveAmount.setValue(-2.0f);

    auto [tineEnv, tineAmp] = addVca(p, {&tine}, 7, 8, {0.001f, 0.35f, 0.0f, 0.2f});

    auto& mixer = p.add<Mixer>("Mixer", 9);
    mixer.level1.setValue(0.9f);
    mixer.level2.setValue(0.7f);
    p.connect(bodyAmp, mixer, "Audio 1");
    p.connect(tineAmp, mixer, "Audio 2");

    auto& autopan = p.add<StereoLFO>("StereoLFO", 10, Mono);
    autopan.frequency_l.setValue(4.5f);
    autopan.frequency_r.setValue(4.5f);
    autopan.lock_stereo.setValue(1);
    // One Mono LFO at 0.35 feeds both pan inputs, so body and tine move together.
    p.connect(autopan, mixer, "Pan 1", 0.35f);
    p.connect(autopan, mixer, "Pan 2", 0.35f);

    auto& chorus = p.add<Chorus>("Chorus", 11, Mono);
    chorus.rate.setValue(0.6f);
    chorus.depth.setValue(0.3f);
    chorus.mix.setValue(0.3f);
    p.connect(mixer, chorus, "Main");
    p.toOutput(chorus);
    return p.capture(0.4f);
}

// A saw and a sine sub driven into the clipper, then shaped by the equaliser.
PresetData gritBass()
{
    Patch p;
    auto& saw = p.add<Oscillator>("Oscillator", 1, Mono);
    saw.waveType.setValue(::saw);
    saw.octave.setValue(-1);
    saw.level.setValue(0.5f);
    auto& sub = p.add<Oscillator>("Oscillator", 2, Mono);
    // waveType is left at the oscillator's default, unlike the saw's.
    sub.octave.setValue(-2);
    sub.level.setValue(0.5f);
    for (auto* osc : {&saw, &sub})
        setMonoGlide(*osc, 0.03f, 1);

    // Both oscillators share one VCA, and the clipper comes after it, so the envelope shapes the
    // level before distortion.
    auto [env, amp] = addVca(p, {&saw, &sub}, 5, 6, {0.002f, 0.35f, 0.8f, 0.1f}, Mono);

    auto& clip = p.add<ClipDistortion>("ClipDistortion", 7, Mono);
    clip.gain.setValue(6.0f);
    clip.mix.setValue(0.85f);
    clip.outputFilterCutoff.setValue(3000.0f);
    clip.outputFilterQ.setValue(0.8f);
    p.connect(amp, clip, "Main");

    auto& eq = p.add<EQ5>("EQ5", 8, Mono);
    eq.cutoffHP.setValue(30.0f);
    eq.cutoffLS.setValue(100.0f);
    eq.gainLS.setValue(4.0f);
    eq.cutoffPeak.setValue(800.0f);
    eq.qPeak.setValue(0.7f);
    eq.gainPeak.setValue(3.0f);
    eq.cutoffHS.setValue(4000.0f);
    eq.gainHS.setValue(-3.0f);
    eq.cutoffLP.setValue(9000.0f);
    eq.outputGain.setValue(-3.0f);
    p.connect(clip, eq, "Main");
    p.toOutput(eq);
    // Master volume 0.17 is the lowest in the library.
    return p.capture(0.17f);
}

// A hard-synced saw whose pitch sweeps down from an octave and more above on every note, with a
// mod-wheel vibrato and a dotted echo.
PresetData syncLead()
{
    Patch p;
    auto& master = p.add<Oscillator>("Oscillator", 1, Mono);
    master.waveType.setValue(saw);
    master.level.setValue(1.0f);
    auto& slave = p.add<Oscillator>("Oscillator", 2, Mono);
    slave.waveType.setValue(saw);
    slave.level.setValue(0.45f);
    for (auto* osc : {&master, &slave})
        setMonoGlide(*osc, 0.05f, 1);
    // The master's only connection is to the slave's Sync input, and only the slave reaches the
    // filter.
    p.connect(master, slave, "Sync");

    auto& sweep = p.add<Envelope>("Envelope", 3, Mono);
    setEnvelope(sweep, {0.001f, 0.6f, 0.25f, 0.3f});
    // 14 needs box 5 (3 × 4 = 12 falls short), leaving fine 2.8. The sweep bends the slave's
    // frequency, then holds at its 0.25 sustain.
    p.connect(sweep, slave, "Frequency", 14.0f);

    auto& vibrato = p.add<StereoLFO>("StereoLFO", 4, Mono);
    vibrato.level.setValue(0.0f);
    vibrato.frequency_l.setValue(5.5f);
    vibrato.frequency_r.setValue(5.5f);
    vibrato.lock_stereo.setValue(1);
    // The level is 0, and the mod-wheel route at 0.5 on Level supplies the vibrato depth.
    p.route(vibrato, modWheelSource, "Level", 0.5f);
    p.connect(vibrato, master, "Frequency");
    p.connect(vibrato, slave, "Frequency");

    auto& filter = p.add<StateVariableFilter>("StateVariableFilter", 5, Mono);
    setLowPass(filter, 3500.0f, 1.1f);
    p.connect(slave, filter, "Main");

    auto [env, amp] = addVca(p, {&filter}, 9, 10, {0.004f, 0.4f, 0.7f, 0.25f}, Mono);

    // A synced saw's cut-short cycles carry an offset: a gentle high-pass takes it out.
    auto& offset = p.add<BiquadFilter>("BiquadFilter", 11, Mono);
    offset.mode.setValue(biquadHighPass);
    offset.cutoff.setValue(40.0f);
    offset.q.setValue(0.7f);
    p.connect(amp, offset, "Main");

    auto& delay = p.add<StereoDelay>("StereoDelay", 12, Mono);
    // 0.75 and 0.5 beats give 0.375 s left and 0.25 s right at 120 BPM.
    setDelay(delay, 0.75f, 0.5f, 0.35f, 0.3f, 3000.0f);
    p.connect(offset, delay, "Main");
    p.toOutput(delay);
    // Master volume 0.65 is the highest in the library.
    return p.capture(0.65f);
}

// A gliding square-and-saw lead played an octave up, through a slow phaser.
PresetData octaveGlide()
{
    Patch p;
    // The MIDI numbering keeps this slot 1 apart from the square oscillator's slot 1.
    auto& transposer = p.addMidi<Transposer>("Transposer", 1);
    transposer.transposeOctave.setValue(1);

    auto& square = p.add<Oscillator>("Oscillator", 1, Mono);
    square.waveType.setValue(::square);
    square.pulseWidth.setValue(0.32f);
    square.level.setValue(0.4f);
    auto& saw = p.add<Oscillator>("Oscillator", 2, Mono);
    saw.waveType.setValue(::saw);
    saw.detune.setValue(7.0f);
    saw.level.setValue(0.25f);
    for (auto* osc : {&square, &saw})
        setMonoGlide(*osc, 0.15f, 0);

    auto& filter = p.add<StateVariableFilter>("StateVariableFilter", 5, Mono);
    setLowPass(filter, 2200.0f, 1.5f);
    p.connect(square, filter, "Main");
    // A second connection into the same Main input.
    p.connect(saw, filter, "Main");

    auto [env, amp] = addVca(p, {&filter}, 9, 10, {0.02f, 0.5f, 0.8f, 0.35f}, Mono);

    auto& phaser = p.add<Phaser>("Phaser", 11, Mono);
    phaser.rate.setValue(0.25f);
    phaser.depth.setValue(0.9f);
    phaser.frequency.setValue(900.0f);
    phaser.feedback.setValue(0.55f);
    phaser.phaseSpread.setValue(0.3f);
    p.connect(amp, phaser, "Main");

    reverbOut(p, phaser, 12, 1.8f, 0.9f, 0.22f, 5000.0f);
    return p.capture(0.3f);
}

// A triangle and a high sine plucked through a quickly closing filter, echoed in dotted time.
PresetData glassPluck()
{
    Patch p;
    auto& tri = p.add<Oscillator>("Oscillator", 1);
    tri.waveType.setValue(triangle);
    tri.level.setValue(0.5f);
    auto& glass = p.add<Oscillator>("Oscillator", 2);
    glass.octave.setValue(2);
    glass.level.setValue(0.15f);

    auto& filterEnv = p.add<Envelope>("Envelope", 5);
    // Sustain 0 with a 0.18 s decay closes the filter soon after each note starts.
    setEnvelope(filterEnv, {0.001f, 0.18f, 0.0f, 0.2f});
    auto& filter = p.add<StateVariableFilter>("StateVariableFilter", 6);
    setLowPass(filter, 700.0f, 1.8f);
    p.route(filter, keytrackSource, "Cutoff", 1.0f);
    p.connect(tri, filter, "Main");
    p.connect(glass, filter, "Main");
    // 3.5 splits into box 2 and fine 1.75, added on top of full keytrack.
    p.connect(filterEnv, filter, "Cutoff", 3.5f);

    auto [env, amp] = addVca(p, {&filter}, 9, 10, {0.001f, 0.45f, 0.0f, 0.35f});
    // A negative decay curve, set after addVca has built the envelope.
    env.decayCurveAmount.setValue(-3.0f);

    auto& delay = p.add<StereoDelay>("StereoDelay", 11, Mono);
    // 0.5 and 0.75 beats give 0.25 s left and 0.375 s right, the reverse of syncLead's echo.
    setDelay(delay, 0.5f, 0.75f, 0.42f, 0.35f, 4500.0f);
    p.connect(amp, delay, "Main");
    p.toOutput(delay);
    return p.capture(0.21f);
}

// Two-operator bell: a sine at an inharmonic ratio bends the carrier's pitch at audio rate,
// fading to a pure tone, with a slow flanger and reverb.
PresetData crystalBell()
{
    Patch p;
    auto& modulator = p.add<Oscillator>("Oscillator", 1);
    modulator.octave.setValue(2);
    // Octave 2 plus 9 semitones and 14 cents puts the modulator at a non-integer ratio to the
    // carrier, which sits at octave 1.
    modulator.semitone.setValue(9);
    modulator.detune.setValue(14.0f);
    auto& carrier = p.add<Oscillator>("Oscillator", 2);
    carrier.octave.setValue(1);
    carrier.level.setValue(0.5f);

    auto& index = p.add<Envelope>("Envelope", 3);
    setEnvelope(index, {0.001f, 1.2f, 0.0f, 0.8f});
    // The index envelope on the modulator's Level sets how far the carrier is bent. Its sustain of
    // 0 lets this fall to nothing over 1.2 s.
    p.connect(index, modulator, "Level");
    // 24 takes box 8, since 3 × 7 = 21 falls short, leaving fine 3.0, the edge of the fine range.
    p.connect(modulator, carrier, "Frequency", 24.0f);

    auto [env, amp] = addVca(p, {&carrier}, 5, 6, {0.002f, 2.0f, 0.0f, 1.5f});
    env.decayCurveAmount.setValue(-2.5f);

    auto& flanger = p.add<Flanger>("Flanger", 7, Mono);
    flanger.rate.setValue(0.15f);
    flanger.depth.setValue(0.5f);
    flanger.feedback.setValue(0.35f);
    flanger.mix.setValue(0.35f);
    p.connect(amp, flanger, "Main");

    reverbOut(p, flanger, 8, 3.0f, 0.85f, 0.35f, 6000.0f);
    return p.capture(0.3f);
}

// A resonant low-pass that follows the level of what it plays (an auto-wah); the mod wheel
// opens it further.
PresetData wahKeys()
{
    Patch p;
    auto& pulse = p.add<Oscillator>("Oscillator", 1);
    pulse.waveType.setValue(square);
    pulse.pulseWidth.setValue(0.35f);
    pulse.level.setValue(0.35f);
    auto& saw = p.add<Oscillator>("Oscillator", 2);
    saw.waveType.setValue(::saw);
    saw.octave.setValue(-1);
    saw.level.setValue(0.2f);

    auto [env, amp] = addVca(p, {&pulse, &saw}, 5, 6, {0.003f, 0.7f, 0.45f, 0.3f});

    // The follower tracks the VCA output, the same signal the filter receives.
    auto& follower = p.add<LevelDetector>("LevelDetector", 7);
    follower.attack.setValue(0.002f);
    follower.release.setValue(0.12f);
    p.connect(amp, follower, "Main");

    // A Mono DC source whose level the mod wheel sets through a route; it feeds Cutoff at 2.0,
    // which fits box 1.
    auto& wheel = p.add<DCGenerator>("DCGenerator", 8, Mono);
    p.route(wheel, modWheelSource, "Level", 1.0f);

    auto& filter = p.add<StateVariableFilter>("StateVariableFilter", 9);
    // Q 4.5 is the highest of the library's low-pass settings.
    setLowPass(filter, 350.0f, 4.5f);
    p.route(filter, keytrackSource, "Cutoff", 0.5f);
    p.connect(amp, filter, "Main");
    // 6.0 becomes box 2 and fine 3.0. Keytrack, the follower and the wheel all act on the one
    // Cutoff.
    p.connect(follower, filter, "Cutoff", 6.0f);
    p.connect(wheel, filter, "Cutoff", 2.0f);

    auto& chorus = p.add<Chorus>("Chorus", 10, Mono);
    chorus.rate.setValue(0.8f);
    chorus.depth.setValue(0.25f);
    chorus.mix.setValue(0.35f);
    p.connect(filter, chorus, "Main");
    p.toOutput(chorus);
    return p.capture(0.3f);
}

// Four sine drawbars (16', 8', 4', 2 2/3') with a touch of drive and a phaser for movement.
PresetData drawbarOrgan()
{
    Patch p;
    // The mixer takes slot 5 before any oscillator, leaving slots 1 to 4 for the drawbars.
    auto& mixer = p.add<Mixer>("Mixer", 5);
    struct Drawbar
    {
        int octave;
        int semitone;
        float level;
        const char* input;
    };
    // Post-increment gives the four drawbar oscillators slots 1, 2, 3 and 4 in list order.
    int slot = 1;
    for (const auto& bar : {Drawbar{-1, 0, 0.35f, "Audio 1"}, Drawbar{0, 0, 0.35f, "Audio 2"},
                            Drawbar{1, 0, 0.25f, "Audio 3"}, Drawbar{1, 7, 0.15f, "Audio 4"}})
    {
        auto& osc = p.add<Oscillator>("Oscillator", slot++);
        osc.octave.setValue(static_cast<float>(bar.octave));
        osc.semitone.setValue(static_cast<float>(bar.semitone));
        osc.level.setValue(bar.level);
        p.connect(osc, mixer, bar.input);
    }
    for (auto* level : {&mixer.level1, &mixer.level2, &mixer.level3, &mixer.level4})
        level->setValue(0.8f);

    // Sustain 1.0 with a short attack and release keeps the level flat while a key is held.
    auto [env, amp] = addVca(p, {&mixer}, 6, 7, {0.004f, 0.05f, 1.0f, 0.06f});

    auto& drive = p.add<ClipDistortion>("ClipDistortion", 8, Mono);
    drive.gain.setValue(2.2f);
    drive.mix.setValue(0.4f);
    drive.outputFilterCutoff.setValue(6000.0f);
    p.connect(amp, drive, "Main");

    auto& phaser = p.add<Phaser>("Phaser", 9, Mono);
    phaser.rate.setValue(0.7f);
    phaser.depth.setValue(0.6f);
    phaser.frequency.setValue(1200.0f);
    phaser.feedback.setValue(0.3f);
    phaser.mix.setValue(0.35f);
    phaser.phaseSpread.setValue(0.5f);
    p.connect(drive, phaser, "Main");

    reverbOut(p, phaser, 10, 1.4f, 0.9f, 0.2f, 5000.0f);
    return p.capture(0.3f);
}

// An eight-step minor pattern from the sequencer; each step also sets the filter's brightness
// through controller 74.
PresetData stepPulse()
{
    Patch p;
    auto& sequencer = p.addMidi<Sequencer>("Sequencer", 1);
    // Bypass 0 and eight steps; the pattern below fills exactly those eight.
    sequencer.bypass.setValue(0);
    sequencer.steps.setValue(8);
    sequencer.startMode.setValue(1); // from where playback starts
    struct Step
    {
        int note;
        int octave;
        float velocity;
        float brightness;
    };
    const Step pattern[] = {{0, 3, 0.95f, 0.1f}, {0, 4, 0.6f, 0.35f}, {7, 3, 0.8f, 0.2f}, {10, 3, 0.6f, 0.5f},
                            {0, 4, 0.9f, 0.15f}, {3, 4, 0.6f, 0.6f},  {7, 3, 0.8f, 0.3f}, {5, 3, 0.7f, 0.45f}};
    // std::size gives 8, so indexes 0 to 7 are written. Each step gets length 0.5 and controller
    // type 74 with its own amount.
    for (size_t i = 0; i < std::size(pattern); ++i)
    {
        sequencer.notes[i].setValue(static_cast<float>(pattern[i].note));
        sequencer.octaves[i].setValue(static_cast<float>(pattern[i].octave));
        sequencer.velocities[i].setValue(pattern[i].velocity);
        sequencer.lengths[i].setValue(0.5f);
        sequencer.ccTypes[i].setValue(74);
        sequencer.ccAmounts[i].setValue(pattern[i].brightness);
    }

    auto& saw = p.add<Oscillator>("Oscillator", 1);
    saw.waveType.setValue(::saw);
    saw.level.setValue(0.45f);
    auto& sub = p.add<Oscillator>("Oscillator", 2);
    sub.waveType.setValue(square);
    sub.octave.setValue(-1);
    sub.pulseWidth.setValue(0.4f);
    sub.level.setValue(0.25f);

    auto& filter = p.add<StateVariableFilter>("StateVariableFilter", 6);
    setLowPass(filter, 500.0f, 2.5f);
    p.connect(saw, filter, "Main");
    p.connect(sub, filter, "Main");
    // The VCA envelope takes slot 5 and the amplifier slot 9, around the filter at 6, and that
    // envelope also drives Cutoff at 2.0.
    auto [env, amp] = addVca(p, {&filter}, 5, 9, {0.002f, 0.2f, 0.2f, 0.1f});
    p.connect(env, filter, "Cutoff", 2.0f);

    auto& delay = p.add<StereoDelay>("StereoDelay", 10, Mono);
    // 0.75 and 1.5 beats give 0.375 s and 0.75 s at 120 BPM.
    setDelay(delay, 0.75f, 1.5f, 0.3f, 0.25f, 3000.0f);
    p.connect(amp, delay, "Main");
    p.toOutput(delay);
    return p.capture(0.26f);
}

// Wide saws chopped into sixteenths by a tempo-synced gate: the LFO becomes an on/off signal,
// and a fast follower rounds its edges so the chops do not click.
PresetData gateChop()
{
    Patch p;
    auto& filter = addSawStack(p, 0.3f, 10.0f, 35.0f, 0.15f);
    setLowPass(filter, 1800.0f, 1.0f);

    auto [env, amp] = addVca(p, {&filter}, 6, 7, {0.01f, 0.3f, 0.9f, 0.5f});

    auto& clock = p.add<StereoLFO>("StereoLFO", 9, Mono);
    clock.frequency_l.setValue(8.0f); // sixteenths at 120 BPM, kept in step with the tempo
    clock.frequency_r.setValue(8.0f);
    // Two beats a second × four sixteenths a beat gives the 8 Hz above at 120 BPM, so each cycle
    // lasts 125 ms.
    clock.tempoSyncedL = true;
    clock.tempoSyncedR = true;
    clock.lock_stereo.setValue(1);
    clock.retrigger.setValue(1);
    auto& gate = p.add<BinaryConverter>("BinaryConverter", 10, Mono);
    gate.threshold.setValue(0.0f);
    p.connect(clock, gate, "Main");
    auto& smoother = p.add<LevelDetector>("LevelDetector", 11, Mono);
    smoother.attack.setValue(0.002f);
    // A 2 ms attack and 15 ms release, both short next to each 125 ms cycle.
    smoother.release.setValue(0.015f);
    p.connect(gate, smoother, "Main");

    auto& chop = p.add<Amplifier>("Amplifier", 12);
    chop.level.setValue(0.15f);
    p.connect(amp, chop, "Main");
    // The chop amplifier takes the VCA output, with the smoothed gate at 0.85 on its Level and its
    // own level set to 0.15.
    p.connect(smoother, chop, "Level", 0.85f);

    reverbOut(p, chop, 13, 1.6f, 0.9f, 0.25f, 5000.0f);
    return p.capture(0.3f);
}

// Noise through a narrow band-pass that follows the keys and drifts slowly: wind in a wide,
// flanged space.
PresetData windSweep()
{
    Patch p;
    auto& air = p.add<Oscillator>("Oscillator", 1);
    air.waveType.setValue(noise);
    air.level.setValue(0.6f);

    auto& filter = p.add<StateVariableFilter>("StateVariableFilter", 2);
    filter.mode.setValue(svfBandPass);
    filter.cutoff.setValue(700.0f);
    filter.q.setValue(5.0f);
    // A band-pass with q 5 and full keytrack.
    p.route(filter, keytrackSource, "Cutoff", 1.0f);
    p.connect(air, filter, "Main");

    auto& drift = p.add<StereoLFO>("StereoLFO", 3, Mono);
    drift.frequency_l.setValue(0.07f);
    drift.frequency_r.setValue(0.09f);
    // The two sides drift at different rates, and 1.5 fits box 1.
    p.connect(drift, filter, "Cutoff", 1.5f);

    // Sustain 1.0 with a 1.5 s attack and release.
    auto [env, amp] = addVca(p, {&filter}, 5, 6, {1.5f, 1.0f, 1.0f, 1.5f});

    auto& flanger = p.add<Flanger>("Flanger", 7, Mono);
    flanger.rate.setValue(0.1f);
    flanger.depth.setValue(0.7f);
    flanger.feedback.setValue(0.5f);
    flanger.mix.setValue(0.4f);
    p.connect(amp, flanger, "Main");

    reverbOut(p, flanger, 8, 3.0f, 0.7f, 0.45f, 4000.0f);
    return p.capture(0.18f);
}

// Calls each sound's builder once, in list order, and wraps its capture with the bank's name,
// which is part of each preset's id key.
FactoryBank makeBank(const char* name, const char* description,
                     std::initializer_list<std::pair<Sound, PresetData (*)()>> sounds)
{
    // The preset list starts empty and is filled below.
    FactoryBank bank{name, description, {}};
    for (const auto& [sound, make] : sounds)
        bank.presets.push_back(makePreset(bank.name, sound, make()));
    return bank;
}
} // namespace

std::vector<FactoryBank> FactoryLibrary::build()
{
    // Four banks holding 5, 3, 4 and 3 sounds. Each Sound gives its name, category, four
    // descriptors and description in that order, paired with its builder.
    return {
        makeBank("Default", "A first tour of the factory sounds.",
                 {{{"Long Flute",
                    "Woodwind",
                    {"Airy", "Soft", "Sustained", "Warm"},
                    "A breathy flute whose vibrato grows in as the note is held; a soft release into a small hall."},
                   longFlute},
                  {{"Velvet Pad",
                    "Pad",
                    {"Warm", "Wide", "Evolving", "Sustained"},
                    "Detuned saws under a filter that blooms open over two seconds and drifts, chorused into a large "
                    "room."},
                   velvetPad},
                  {{"Just Strings",
                    "Strings",
                    {"Warm", "Wide", "Sustained", "Analog"},
                    "An ensemble of saws tuned in just intonation on C (set the key in the Tuning Remapper), with "
                    "vibrato and a lifted presence."},
                   justStrings},
                  {{"Round Bass",
                    "Bass",
                    {"Fat", "Punchy", "Mono", "Analog"},
                    "A monophonic saw and sub square with a snappy filter envelope and legato glide, levelled by a "
                    "compressor."},
                   roundBass},
                  {{"Velvet Keys",
                    "Keys",
                    {"Soft", "Clean", "Warm", "Wide"},
                    "An electric-piano voice: a sine body, a bright tine that fades fast, a gentle auto-pan and "
                    "chorus."},
                   velvetKeys}}),
        makeBank("Bass & Lead", "Monophonic basses and leads.",
                 {{{"Grit Bass",
                    "Bass",
                    {"Distorted", "Gritty", "Aggressive", "Mono"},
                    "A saw and a sine sub driven into the clipper and shaped by the five-band equaliser."},
                   gritBass},
                  {{"Sync Lead",
                    "Lead",
                    {"Bright", "Aggressive", "Sweep", "Mono"},
                    "A hard-synced saw that sweeps down on every note, with mod-wheel vibrato and a dotted echo."},
                   syncLead},
                  {{"Octave Glide",
                    "Lead",
                    {"Soft", "Mono", "Sweep", "Warm"},
                    "A gliding square-and-saw lead played an octave up by the Transposer, through a slow phaser."},
                   octaveGlide}}),
        makeBank("Keys & Plucks", "Struck, plucked and held keyboard sounds.",
                 {{{"Glass Pluck",
                    "Pluck",
                    {"Glassy", "Bright", "Short", "Wet"},
                    "A triangle and a high sine plucked through a quickly closing filter, echoed in dotted time."},
                   glassPluck},
                  {{"Crystal Bell",
                    "Bell",
                    {"Metallic", "Glassy", "Bright", "Wet"},
                    "A two-operator bell at an inharmonic ratio that fades to a pure tone, with a slow flanger."},
                   crystalBell},
                  {{"Wah Keys",
                    "Keys",
                    {"Resonant", "Punchy", "Bright", "Poly"},
                    "A resonant filter that follows how loud each note plays; the mod wheel opens it further."},
                   wahKeys},
                  {{"Drawbar Organ",
                    "Organ",
                    {"Warm", "Analog", "Sustained", "Gritty"},
                    "Four sine drawbars (16', 8', 4', 2 2/3') with a touch of drive and a phaser for movement."},
                   drawbarOrgan}}),
        makeBank("Rhythm & Effects", "Sounds that move on their own.",
                 {{{"Step Pulse",
                    "Sequence",
                    {"Punchy", "Analog", "Short", "Resonant"},
                    "An eight-step minor pattern from the Sequencer that starts with the transport; each step also "
                    "sets the filter's brightness."},
                   stepPulse},
                  {{"Gate Chop",
                    "Texture",
                    {"Hard", "Wide", "Digital", "Evolving"},
                    "Wide saws chopped into sixteenths by a tempo-synced gate with rounded edges."},
                   gateChop},
                  {{"Wind Sweep",
                    "Effect",
                    {"Noisy", "Airy", "Evolving", "Wet"},
                    "Noise through a narrow band-pass that follows the keys and drifts slowly, in a wide flanged "
                    "space."},
                   windSweep}}),
    };
}

bool FactoryLibrary::write(const std::vector<FactoryBank>& banks, const juce::File& library)
{
    // An existing path is refused, so a library is never written over an old one, and the folder
    // must also be created successfully.
    if (library.exists() || !library.createDirectory())
        return false;

    juce::ValueTree manifest("LIBRARY_MANIFEST");
    manifest.setProperty("name", name, nullptr);
    manifest.setProperty("description", description, nullptr);
    manifest.setProperty("isFactory", true, nullptr);
    manifest.setProperty(FactoryLibraryInstaller::versionKey, version, nullptr);
    // ok collects failures without stopping: every later manifest and preset is still attempted,
    // and the result is false if any write failed.
    bool ok = presetmanifest::writeManifest(library, manifest);

    for (const auto& bank : banks)
    {
        // Bank and preset names pass through safeFileStem before their suffixes, so two names with
        // the same stem would map to one path.
        const auto folder = library.getChildFile(safeFileStem(bank.name) + ".bank");
        juce::ValueTree bankManifest("BANK_MANIFEST");
        bankManifest.setProperty("name", bank.name, nullptr);
        bankManifest.setProperty("description", bank.description, nullptr);
        // Each write sits to the left of && ok, so it always runs, even after an earlier failure.
        // A failed folder creation skips only that bank's manifest, and its presets are still
        // attempted.
        ok = folder.createDirectory() && presetmanifest::writeManifest(folder, bankManifest) && ok;
        for (const auto& preset : bank.presets)
            ok = preset.writeToFile(folder.getChildFile(safeFileStem(preset.metadata.name) + ".preset")) && ok;
    }
    return ok;
}
