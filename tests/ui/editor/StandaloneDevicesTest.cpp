#include "TemporaryHome.h"
#include "support/StandaloneWindow.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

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
