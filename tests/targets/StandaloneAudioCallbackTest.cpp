#include "bench/BenchPatches.h"
#include "engine/HeadlessRenderer.h"
#include "support/RealtimeGuard.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// A sound card with two inputs and two outputs, as the standalone program's device manager hands
// it to JUCE's player when audio starts.
class StereoDevice : public juce::AudioIODevice
{
  public:
    StereoDevice(double rateIn, int blockSizeIn) : AudioIODevice("Stereo", "Test"), rate(rateIn), blockSize(blockSizeIn)
    {
    }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {"Left", "Right"}; }
    juce::Array<double> getAvailableSampleRates() override { return {rate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {blockSize}; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

  private:
    double rate;
    int blockSize;
};

// What a MIDI keyboard sends between two blocks, stamped as JUCE's MIDI input stamps it.
std::vector<juce::MidiMessage> messagesBefore(int block)
{
    std::vector<juce::MidiMessage> messages;
    if (block % 8 == 0)
        for (int note : {60, 64, 67})
            messages.push_back(juce::MidiMessage::noteOn(1, note, 0.8f));
    if (block % 8 == 4)
        for (int note : {60, 64, 67})
            messages.push_back(juce::MidiMessage::noteOff(1, note));
    messages.push_back(juce::MidiMessage::controllerEvent(1, 1, block * 5 % 128));
    messages.push_back(juce::MidiMessage::controllerEvent(1, 74, block * 11 % 128));
    messages.push_back(juce::MidiMessage::controllerEvent(1, 10, block * 3 % 128));
    if (block % 16 == 8 || block % 16 == 12)
        messages.push_back(juce::MidiMessage::controllerEvent(1, 64, block % 16 == 8 ? 127 : 0));
    messages.push_back(juce::MidiMessage::pitchWheel(1, block * 700 % 16384));
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    for (auto& message : messages)
        message.setTimeStamp(now);
    return messages;
}
} // namespace

// The standalone program's audio callback: JUCE's player takes the block's MIDI from its collector,
// which the MIDI input fills, and runs the processor on the device's buffers. At two sample rates
// and block sizes (with shorter blocks between), while notes, controllers and pitch bend arrive,
// nothing in the callback allocates or frees, from the first block on.
TEST(StandaloneAudioCallback, PlayerNeitherAllocatesNorFrees)
{
    if (!ScopedRealtimeCheck::isAvailable())
        GTEST_SKIP() << "a sanitizer owns the allocation functions";

    // The voice sounds only when its notes arrive; the full grid has every module type.
    struct Run
    {
        double sampleRate;
        int blockSize;
        bool fullGrid;
    };
    const Run runs[] = {{44100.0, 512, false}, {96000.0, 64, false}, {48000.0, 256, true}};
    for (const auto& run : runs)
    {
        SCOPED_TRACE(juce::String(run.sampleRate) + " Hz, blocks of " + juce::String(run.blockSize) +
                     (run.fullGrid ? ", full grid" : ", sounding voice"));
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
        HeadlessRenderer standalone(run.sampleRate, run.blockSize);
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_TRUE(standalone.applyPatch(run.fullGrid ? BenchPatches::fullGrid() : BenchPatches::soundingVoice()));

        StereoDevice device(run.sampleRate, run.blockSize);
        juce::AudioProcessorPlayer player;
        player.setProcessor(&standalone.getProcessor());
        player.audioDeviceAboutToStart(&device);

        juce::AudioBuffer<float> input(2, run.blockSize), output(2, run.blockSize);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < run.blockSize; ++i)
                input.setSample(channel, i, 0.1f * std::sin(0.05f * static_cast<float>(i + channel)));
        int64_t allocations = 0, frees = 0;
        float loudest = 0.0f;
        std::thread audioThread(
            [&]
            {
                for (int block = 0; block < 96; ++block)
                {
                    for (const auto& message : messagesBefore(block))
                        player.handleIncomingMidiMessage(nullptr, message);
                    const int n = block % 5 == 3 ? run.blockSize / 3 + 1 : run.blockSize;
                    {
                        ScopedRealtimeCheck check;
                        player.audioDeviceIOCallbackWithContext(input.getArrayOfReadPointers(), 2,
                                                                output.getArrayOfWritePointers(), 2, n, {});
                        allocations += check.allocations();
                        frees += check.frees();
                    }
                    loudest = std::max(loudest, output.getMagnitude(0, n));
                }
            });
        audioThread.join();
        player.audioDeviceStopped();
        player.setProcessor(nullptr);

        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(frees, 0);
        EXPECT_TRUE(std::isfinite(loudest) && loudest <= 1.0f) << loudest;
        if (!run.fullGrid)
        {
            EXPECT_GT(loudest, 0.01f);
        }
    }
}
