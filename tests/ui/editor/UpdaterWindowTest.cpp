// The settings window's entry point with real alert windows under Xvfb: the dialogs show, their
// keys answer them, and the chosen answer reaches the check.
#include "TemporaryHome.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedVariable.h"
#include "support/UiTestSupport.h"
#include "ui/editor/UpdateSettings.h"
#include "ui/editor/Updater.h"
#include "ui/kit/AlertWindow.h"

#include <gtest/gtest.h>

namespace
{
bma::ui::AlertWindow* shownAlert()
{
    // Index 0 is the topmost modal component, so the result is null when nothing is modal or when
    // the top one is another kind of window.
    auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent(0);
    return dynamic_cast<bma::ui::AlertWindow*>(modal);
}

bma::ui::AlertWindow* waitForAlert()
{
    // Returns null if no alert arrives before pumpUntil gives up, which is why callers assert on
    // the result.
    uitest::pumpUntil([] { return shownAlert() != nullptr; });
    return shownAlert();
}

juce::StringArray buttonTexts(juce::Component& window)
{
    juce::StringArray texts;
    // Only direct TextButton children count, in child order, so the texts follow the dialog's
    // button order.
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            texts.add(button->getButtonText());
    return texts;
}

void press(juce::Component& window, int key)
{
    // Calls the handler directly, so the window needs no keyboard focus.
    window.keyPressed(juce::KeyPress(key));
}

bool dismissed()
{
    // True once no modal component is left, meaning the key closed the alert.
    return uitest::pumpUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
}
} // namespace

TEST(UpdaterWindow, TheSettingsButtonsCheckShowsAlertWindowsThatKeysAnswer)
{
    TemporaryHome home;
    ScopedVariable noOverride(updateServerVariable, std::nullopt);
    LocalHttpServer server;
    // The server override variable is cleared, so this file alone points the check at the local
    // server.
    ASSERT_TRUE(getConfigDirectory().getChildFile("update.conf").replaceWithText("server = " + server.baseAddress()));
    // 64 hex digits, so the checksum is kept and the up-to-date dialog offers Reinstall.
    const juce::String hash = juce::String::repeatedString("0f", 32);

    // Up to date: Escape closes the dialog and nothing is downloaded.
    server.respond(latestVersionPath, LocalHttpServer::text(R"({"version": "1.1.1", "sha256": ")" + hash + "\"}"));
    // The static entry point builds its own updater and shows real alert windows.
    Updater::checkForUpdates();
    auto* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "No updates available");
    EXPECT_EQ(buttonTexts(*alert), juce::StringArray({"OK", "Reinstall"}));
    EXPECT_TRUE(alert->isShowing());
    press(*alert, juce::KeyPress::escapeKey);
    EXPECT_TRUE(dismissed());

    // A newer version: Return accepts the offer, the download follows, and its report shows.
    server.respond(latestVersionPath, LocalHttpServer::text(R"({"version": "2.0", "sha256": ")" + hash + "\"}"));
    // A 404 download ends the flow with a failure report before any script could run.
    server.respond(linuxDownloadPath, LocalHttpServer::text("", 404));
    Updater::checkForUpdates();
    alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "Version 2.0 available!");
    EXPECT_EQ(buttonTexts(*alert), juce::StringArray({"Update", "Cancel"}));
    press(*alert, juce::KeyPress::returnKey);

    ASSERT_TRUE(uitest::pumpUntil(
        []
        {
            auto* report = shownAlert();
            return report != nullptr && report->getName() == "Download failed - 404";
        },
        15000));
    // One version request comes from each of the two checks, and only the accepted offer
    // downloads.
    EXPECT_EQ(server.requestedPaths(),
              juce::StringArray({"api/latestversion", "api/latestversion", "api/download/LinuxInstaller"}));
    press(*shownAlert(), juce::KeyPress::returnKey);
    EXPECT_TRUE(dismissed());
}
