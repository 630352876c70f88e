#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One dialog of the update check, as plain data: the alert window only shows it.
struct UpdateDialog
{
    enum class Key
    {
        none,
        returnKey,
        escapeKey
    };

    struct Button
    {
        juce::String text;
        int result = 0;
        Key firstKey = Key::none;
        Key secondKey = Key::none;
    };

    juce::String title;
    juce::String message;
    bool warningIcon = false;
    std::vector<Button> buttons;
    // Whether the dialog asks whether to download: only then does its result go back to the check.
    bool asksToDownload = false;
};

// The site that failure messages send the user to.
inline constexpr const char* updateWebsiteName = "brightmooraudio.com";

// Why a download failed, as its dialog names it.
enum class DownloadFailure
{
    statusCode,
    downloadError,
    tooLarge,
    emptyDownload
};

namespace updateDialogs
{
UpdateDialog couldNotConnect();
UpdateDialog unknownProblem();
UpdateDialog unreadableAnswer();
UpdateDialog invalidServerAddress();
UpdateDialog updateAvailable(const juce::String& latest);
// Up to date; reinstalling is offered only when the server holds this very version with its
// checksum.
UpdateDialog upToDate(bool offerReinstall);
UpdateDialog downloadFailed(int statusCode, DownloadFailure reason);
UpdateDialog notVerified();
UpdateDialog scriptMissing();
UpdateDialog scriptNotCopied();
UpdateDialog scriptNotStarted();
UpdateDialog finishInHost();
UpdateDialog busy();
} // namespace updateDialogs
