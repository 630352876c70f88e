#include "engine/AudioPluginAudioProcessor.h"

// The entry point both wrappers call to create the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioPluginAudioProcessor();
}
