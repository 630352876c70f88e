/*
 * Builds every dialog of the update check as UpdateDialog data, so the flow decides what shows and
 * the alert window only displays it. Failures and notices go through report, which gives a single
 * OK button; only updateAvailable and upToDate carry their own buttons, and only they can ask to
 * download.
 */
#include "ui/editor/UpdateDialog.h"

#include "ui/editor/UpdateVersion.h"

namespace
{
// The report's OK has result 1 and the return key, and asksToDownload is false, so its result
// never reaches the flow.
UpdateDialog report(const juce::String& title, const juce::String& message)
{
    return {title, message, false, {{"OK", 1, UpdateDialog::Key::returnKey, UpdateDialog::Key::none}}, false};
}

juce::String reasonText(DownloadFailure reason)
{
    switch (reason)
    {
    case DownloadFailure::statusCode:
        return "status code";
    case DownloadFailure::downloadError:
        return "download error";
    case DownloadFailure::tooLarge:
        return "download too large";
    case DownloadFailure::emptyDownload:
        break;
    }
    return "empty download";
}
} // namespace

namespace updateDialogs
{
UpdateDialog couldNotConnect()
{
    return report("Check failed!", "Could not connect to the server.");
}

UpdateDialog unknownProblem()
{
    return report("Check failed!", "An unknown problem occurred.");
}

UpdateDialog unreadableAnswer()
{
    return report("Check failed!", "The server's answer could not be read.");
}

UpdateDialog invalidServerAddress()
{
    return report("Check failed!", "The update server address is not valid.");
}

UpdateDialog updateAvailable(const juce::String& latest)
{
    // Update returns 1 and Cancel 0, the two values promptAnswered tells apart; with latest
    // "1.3.0" while running "1.2.0" the message reads "Update now? (1.2.0 -> 1.3.0)".
    return {"Version " + latest + " available!",
            "Update now? (" + juce::String(runningVersion) + " -> " + latest + ")",
            true,
            {{"Update", 1, UpdateDialog::Key::returnKey, UpdateDialog::Key::none},
             {"Cancel", 0, UpdateDialog::Key::escapeKey, UpdateDialog::Key::none}},
            true};
}

UpdateDialog upToDate(bool offerReinstall)
{
    // OK returns 0 through return or escape, which ends the check; Reinstall returns 1 and has no
    // key, so reinstalling takes a click, and asksToDownload follows offerReinstall.
    UpdateDialog dialog{"No updates available",
                        "You are up to date! - " + juce::String(runningVersion),
                        false,
                        {{"OK", 0, UpdateDialog::Key::returnKey, UpdateDialog::Key::escapeKey}},
                        offerReinstall};
    if (offerReinstall)
        dialog.buttons.push_back({"Reinstall", 1, UpdateDialog::Key::none, UpdateDialog::Key::none});
    return dialog;
}

UpdateDialog downloadFailed(int statusCode, DownloadFailure reason)
{
    // The title carries the raw status code: a connection that never came up leaves it at 0,
    // giving "Download failed - 0" with "(download error)" below.
    return report("Download failed - " + juce::String(statusCode), "Please download the update from " +
                                                                       juce::String(updateWebsiteName) + "\n(" +
                                                                       reasonText(reason) + ")");
}

UpdateDialog notVerified()
{
    return report("Could not verify the update.",
                  "The download does not match its checksum and was not installed.\nPlease download the update "
                  "from " +
                      juce::String(updateWebsiteName));
}

UpdateDialog scriptMissing()
{
    return report("Could not find update script.", "Please install the update from " + juce::String(updateWebsiteName));
}

UpdateDialog scriptNotCopied()
{
    return report("Failed to copy updater to temp directory.", "Please check your storage.");
}

UpdateDialog scriptNotStarted()
{
    return report("Could not start update script.",
                  "Please install the update from " + juce::String(updateWebsiteName));
}

UpdateDialog finishInHost()
{
    return report("Update started", "The update is being installed. Restart your host program to finish it.");
}

UpdateDialog busy()
{
    return report("Update in progress", "Please wait until the running check or download has finished.");
}
} // namespace updateDialogs
