// Renders the benchmark patches through the real processor at 44.1 kHz in 512-sample blocks and
// reports the cost per sample and the real-time factor (audio seconds per CPU second).
#include "bench/BenchPatches.h"
#include "bench/CpuClock.h"
#include "engine/HeadlessRenderer.h"

#include <cstdio>
#include <juce_events/juce_events.h>
#include <string>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

juce::MidiBuffer heldNotes(int count)
{
    juce::MidiBuffer midi;
    for (int n = 0; n < count; ++n)
        midi.addEvent(juce::MidiMessage::noteOn(1, 40 + n * 2, static_cast<juce::uint8>(100)), n);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 64), 20);
    return midi;
}

void run(const char* label, const PresetData& patch, double seconds, int notes = 16)
{
    HeadlessRenderer renderer(sampleRate, blockSize);
    renderer.applyPatch(patch);
    renderer.render(static_cast<int>(sampleRate * 0.25), heldNotes(notes)); // warm up, notes held

    const int samples = static_cast<int>(sampleRate * seconds);
    const double cpuStart = threadCpuSeconds();
    renderer.render(samples);
    const double cpu = threadCpuSeconds() - cpuStart;

    std::printf("%-40s %10.1f ns/sample   real-time factor %8.1f\n", label, cpu * 1e9 / samples, seconds / cpu);
    std::fflush(stdout);
}
} // namespace

// Optional argument: the letters of the patches to run (default "abcdef"; e is patch (d) with 4 of
// the 16 notes held, so most voice lanes are at rest; f is patch (b) with its oscillators sounding).
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const std::string which = argc > 1 ? argv[1] : "abcdef";
    const auto wanted = [&which](char c) { return which.find(c) != std::string::npos; };

    std::printf("Morvane engine benchmark: 44.1 kHz, %d-sample blocks, 16 voices held unless told\n", blockSize);
    if (wanted('a'))
        run("(a) empty patch", BenchPatches::empty(), 20.0);
    if (wanted('b'))
        run("(b) 16-voice subtractive voice", BenchPatches::voice(), 10.0);
    if (wanted('c'))
        run("(c) voice + LFO, chorus, delay, reverb", BenchPatches::voiceWithEffects(), 5.0);
    if (wanted('d'))
        run("(d) 60 modules in chains", BenchPatches::fullGrid(), 2.0);
    if (wanted('e'))
        run("(e) (d) with 4 of 16 notes held", BenchPatches::fullGrid(), 2.0, 4);
    if (wanted('f'))
        run("(f) (b) with the oscillators sounding", BenchPatches::soundingVoice(), 10.0);
    return 0;
}
