/*
 * Runs modules inside a real Synth and ComponentRegistry. add gives each module the next id, the
 * connect helpers wire modules and the main output, and the MIDI helpers only queue messages.
 * render replays the queue into the first block it renders and drives the engine block by block,
 * while each Probe copies its input's lanes at every sample.
 */
#include "support/ModuleHarness.h"

#include <juce_audio_basics/juce_audio_basics.h>

ModuleHarness::Probe::Probe(bool merging)
{
    name = "Probe";
    abbreviatedName = "Probe";
    inputs.push_back(makeInput("In", "In", merging, this));
}

void ModuleHarness::Probe::handleEvents(double)
{
    MidiEvent e;
    // Events are drained and dropped so the queue does not fill.
    while (eventQueue.tryDequeue(e)) {}
}

void ModuleHarness::Probe::processSample(double)
{
    Frame f;
    // All lanes are copied whether or not they carry a voice; history grows by one frame per
    // sample.
    std::memcpy(f.lanes, inputs[0]->lanes, sizeof(f.lanes));
    history.push_back(f);
}

ModuleHarness::ModuleHarness(double sampleRate, int blockSize)
{
    synth.setRate(sampleRate, blockSize);
}

std::shared_ptr<ModuleHarness::Probe> ModuleHarness::probe(SynthComponent& source, float scale, bool merging)
{
    auto p = add(std::make_shared<Probe>(merging));
    connect(source, *p, 0, scale);
    return p;
}

std::shared_ptr<Connection> ModuleHarness::connect(SynthComponent& source, SynthComponent& destination, size_t inputIndex, float scale)
{
    // inputs.at throws std::out_of_range for an input index the destination lacks.
    auto c = registry.connect(source, destination.inputs.at(inputIndex));
    c->setScales(scale, 1.0f);
    return c;
}

std::shared_ptr<Connection> ModuleHarness::connectToMainOut(SynthComponent& source, float scale)
{
    auto c = registry.connect(source, synth.mainOut);
    c->setScales(scale, 1.0f);
    return c;
}

void ModuleHarness::noteOn(int note, int velocity, int channel)
{
    pending.push_back(juce::MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(velocity)));
}

void ModuleHarness::noteOff(int note, int channel)
{
    pending.push_back(juce::MidiMessage::noteOff(channel, note));
}

void ModuleHarness::controller(int number, int value, int channel)
{
    pending.push_back(juce::MidiMessage::controllerEvent(channel, number, value));
}

void ModuleHarness::pitchBend(int value14, int channel)
{
    pending.push_back(juce::MidiMessage::pitchWheel(channel, value14));
}

void ModuleHarness::send(const juce::MidiMessage& message)
{
    pending.push_back(message);
}

ModuleHarness::Output ModuleHarness::render(int numSamples)
{
    juce::ScopedNoDenormals noDenormals;
    Output out;
    out.left.resize(static_cast<size_t>(numSamples));
    out.right.resize(static_cast<size_t>(numSamples));

    int done = 0;
    while (done < numSamples)
    {
        // With blockSize 64, rendering 100 samples runs blocks of 64 and 36.
        const int n = std::min(synth.blockSize, numSamples - done);
        // Taken before samplesRendered advances, so this is the block's start in seconds: 0 for
        // the first block, 64 / 44100 for the second.
        const double blockStart = time();
        const Synth::Reading block(synth);

        synth.handleResetRequest();
        for (const auto& m : pending)
            SynthRenderer::handleHostMessage(synth, m.getRawData(), m.getRawDataSize(), blockStart);
        pending.clear();

        SynthRenderer::runMidiStage(synth, blockStart);
        SynthRenderer::renderSamples(synth, out.left.data() + done, out.right.data() + done, n, blockStart);

        samplesRendered += n;
        done += n;
    }
    return out;
}
