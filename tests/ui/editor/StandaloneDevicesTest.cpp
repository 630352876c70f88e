#include "TemporaryHome.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <optional>

namespace
{
// JUCE's standalone window, as the program opens it, on settings held in memory. Its holder
// builds the processor (under the temporary home) and the editor; with no audio device on the
// machine it simply plays nothing.
class StandaloneWindow
{
  public:
    explicit StandaloneWindow(juce::PropertySet& settings) : window("Morvane", juce::Colours::black, &settings, false)
    {
    }

    ~StandaloneWindow()
    {
        // Building the holder marks the whole process as the standalone program.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }

    juce::StandalonePluginHolder& holder() { return *window.getPluginHolder(); }

  private:
    juce::StandaloneFilterWindow window;
};
} // namespace

// JUCE's holder mutes the audio input unless its settings say otherwise, so the sidechain and
// every patch that reads the main input would hear nothing until the user found its Options.
TEST(StandaloneInput, IsNotMutedAtTheFirstStartAndASavedChoiceIsKept)
{
    struct Case
    {
        const char* name;
        std::optional<bool> saved;
        bool muted;
    };
    const Case cases[] = {
        {"first start, nothing saved", std::nullopt, false},
        {"the user muted it", true, true},
        {"the user unmuted it", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        juce::PropertySet settings;
        if (c.saved)
            settings.setValue("shouldMuteInput", *c.saved);
        {
            StandaloneWindow window(settings);
            auto& holder = window.holder();
            EXPECT_EQ(static_cast<bool>(holder.getMuteInputValue().getValue()), c.muted);
            // The audio callback reads its own copy, which follows the value asynchronously.
            EXPECT_TRUE(uitest::pumpUntil([&] { return holder.muteInput.load() == c.muted; }));
        }
        EXPECT_EQ(settings.getBoolValue("shouldMuteInput", true), c.muted) << "the next start keeps it";
    }
}
