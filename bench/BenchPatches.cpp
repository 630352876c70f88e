/*
 * Builds the benchmark's patches through a PatchBuilder. A shared helper adds the four voice
 * modules and wires them, and each patch function then adds outputs, a parameter or effects before
 * returning the builder's saved patch. The full grid cycles over the audio module type names until
 * sixty modules exist, then links them in chains of six.
 */
#include "bench/BenchPatches.h"

#include "bench/PatchBuilder.h"

namespace
{
struct VoiceIds
{
    int oscillator;
    int amplifier;
    int filter;
};

// Wires the oscillator into the filter's first input, the filter into the amplifier's first input
// and the envelope into the amplifier's second input; only the other three ids are returned.
VoiceIds addVoice(PatchBuilder& b)
{
    const int osc = b.add("Oscillator");
    const int env = b.add("Envelope");
    const int svf = b.add("StateVariableFilter");
    const int amp = b.add("Amplifier");
    b.connect(osc, svf, 0);
    b.connect(svf, amp, 0);
    b.connect(env, amp, 1);
    return {osc, amp, svf};
}
} // namespace

namespace BenchPatches
{
PresetData empty()
{
    return {};
}

PresetData voice()
{
    PatchBuilder b;
    const auto v = addVoice(b);
    b.toMainOut(v.amplifier);
    return b.patch;
}

PresetData soundingVoice()
{
    PatchBuilder b;
    const auto v = addVoice(b);
    b.set(v.oscillator, "level", 1.0);
    b.toMainOut(v.amplifier);
    return b.patch;
}

PresetData voiceWithEffects()
{
    PatchBuilder b;
    const auto v = addVoice(b);
    const int lfo = b.add("StereoLFO");
    const int chorus = b.add("Chorus");
    const int delay = b.add("StereoDelay");
    const int reverb = b.add("DigitalReverb");
    // The LFO feeds the filter's second input at scale 0.2.
    b.connect(lfo, v.filter, 1, 0.2f);
    b.connect(v.amplifier, chorus, 0);
    b.connect(chorus, delay, 0);
    b.connect(delay, reverb, 0);
    b.toMainOut(reverb);
    return b.patch;
}

PresetData fullGrid()
{
    PatchBuilder b;
    const auto& types = audioModuleTypeNames();
    std::vector<int> ids;
    // Stops partway through a pass once exactly 60 modules exist; round only counts the passes.
    for (int round = 0; ids.size() < 60; ++round)
        for (const auto& type : types)
            if (ids.size() < 60)
                ids.push_back(b.add(type));

    // Chains of six: each module feeds the first input of the next; each chain ends at the output.
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // With 60 ids, i = 5, 11, ..., 59 end a chain, giving ten chains of six. A module whose
        // next one has no inputs is left unconnected.
        const bool endOfChain = (i + 1) % 6 == 0 || i + 1 == ids.size();
        if (endOfChain)
            b.toMainOut(ids[i], 0.1f);
        else if (b.numInputs(ids[i + 1]) > 0)
            b.connect(ids[i], ids[i + 1], 0, 0.5f);
    }
    return b.patch;
}
} // namespace BenchPatches
