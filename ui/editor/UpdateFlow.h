#pragma once

#include "ui/editor/UpdateDialog.h"

#include <juce_core/juce_core.h>

// What the latest-version request brought back.
struct VersionReply
{
    enum class Outcome
    {
        answered,
        invalidAddress,
        noConnection,
        // Connected, but the body was broken off, larger than an answer can be, or not UTF-8.
        unreadable
    };

    Outcome outcome = Outcome::noConnection;
    int statusCode = 0;
    juce::String body;
};

// What a download left behind, handed from the download thread to the message thread.
struct DownloadResult
{
    juce::File installerFile;
    int statusCode = 0;
    bool statusFailed = false;
    bool downloadError = false;
    bool tooLarge = false;
    juce::int64 size = 0;
    // SHA-256 of the file's bytes in lower-case hexadecimal; empty when nothing was downloaded.
    juce::String sha256;
};

enum class ScriptStart
{
    started,
    missing,
    notCopied,
    notStarted
};

// The update check's decisions, from the button press to the script start: which request comes
// next, which dialog shows, when the program quits. One check or download runs at a time.
class UpdateFlow
{
  public:
    enum class State
    {
        idle,
        checking,
        // The offer to download (or reinstall) is showing.
        prompting,
        downloading,
        // The script runs and the standalone program is about to quit.
        quitting
    };

    // What the flow asks of the program around it.
    class Actions
    {
      public:
        virtual ~Actions() = default;
        virtual void requestLatestVersion() = 0;
        virtual void updateApplication() = 0;
        virtual void showDialog(const UpdateDialog& dialog) = 0;
        virtual ScriptStart runUpdateScript(const DownloadResult& download) = 0;
        // Removes a download that will not be installed.
        virtual void discardDownload(const DownloadResult& download) = 0;
        virtual void quitSoon() = 0;
    };

    UpdateFlow(Actions& actions, bool runsStandalone);

    void checkRequested();
    void versionAnswered(const VersionReply& reply);
    // The result of a dialog that asks to download: 1 downloads, anything else ends the check.
    void promptAnswered(int result);
    void downloadFinished(const DownloadResult& download);

    State getState() const { return state; }

  private:
    void end(const UpdateDialog& dialog);
    void offer(const UpdateDialog& dialog, const juce::String& sha256);
    void refuse(const DownloadResult& download, const UpdateDialog& dialog);

    Actions& actions;
    const bool standalone;
    State state = State::idle;
    juce::String expectedSha256;
};
