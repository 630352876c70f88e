/*
 * Builds every dialog the update check can show as an alert window under the default font and
 * style. For each one it checks the window title and button count and snapshots it. It tests one
 * pixel near the top middle, then saves the image as a named artefact file.
 */
#include "support/UiTestSupport.h"
#include "ui/editor/UpdateAlert.h"
#include "ui/kit/Style.h"
#include "ui/kit/UiFonts.h"

#include <gtest/gtest.h>

TEST(UpdateGallery, RendersEveryDialogOfTheUpdateCheck)
{
    // The font is loaded before any window is made, so the snapshots use it.
    loadDefaultUiFont();
    Style style;
    uitest::ScopedDefaultLookAndFeel scoped(style);

    const std::pair<const char*, UpdateDialog> dialogs[] = {
        {"could-not-connect", updateDialogs::couldNotConnect()},
        {"unknown-problem", updateDialogs::unknownProblem()},
        {"unreadable-answer", updateDialogs::unreadableAnswer()},
        {"invalid-address", updateDialogs::invalidServerAddress()},
        {"update-available", updateDialogs::updateAvailable("1.2.0")},
        {"up-to-date-reinstall", updateDialogs::upToDate(true)},
        {"up-to-date", updateDialogs::upToDate(false)},
        {"download-failed", updateDialogs::downloadFailed(404, DownloadFailure::statusCode)},
        {"not-verified", updateDialogs::notVerified()},
        {"script-missing", updateDialogs::scriptMissing()},
        {"script-not-copied", updateDialogs::scriptNotCopied()},
        {"script-not-started", updateDialogs::scriptNotStarted()},
        {"finish-in-host", updateDialogs::finishInHost()},
        {"busy", updateDialogs::busy()},
    };
    for (const auto& [name, dialog] : dialogs)
    {
        SCOPED_TRACE(name);
        auto window = makeUpdateAlert(dialog);
        EXPECT_EQ(window->getName(), dialog.title);
        EXPECT_EQ(window->getNumButtons(), (int)dialog.buttons.size());

        const auto image = uitest::snapshot(*window);
        // Half the width across and 3 pixels down, the snapshot must be black.
        EXPECT_TRUE(uitest::sameColour(image.getPixelAt(image.getWidth() / 2, 3), juce::Colours::black));
        // The saved file must exceed 1000 bytes, or the image counts as missing.
        EXPECT_GT(uitest::saveArtefact(image, juce::String("update-") + name + ".png").getSize(), 1000);
    }
}
