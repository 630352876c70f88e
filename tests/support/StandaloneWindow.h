#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// JUCE's standalone window, as the program opens it, on settings held in memory. Its holder
// builds the processor (under the temporary home) and the editor; with no audio device on the
// machine it simply plays nothing.
class StandaloneWindow
{
  public:
    explicit StandaloneWindow(juce::PropertySet& settings)
        : standalone("Morvane", juce::Colours::black, &settings, false)
    {
    }

    ~StandaloneWindow()
    {
        // Building the holder marks the whole process as the standalone program.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }

    juce::StandaloneFilterWindow& window() { return standalone; }
    juce::StandalonePluginHolder& holder() { return *standalone.getPluginHolder(); }

  private:
    juce::StandaloneFilterWindow standalone;
};
