#pragma once

#include "ui/editor/UpdateFlow.h"
#include "ui/editor/UpdateRequests.h"

#include <juce_events/juce_events.h>

#include <functional>

// The update check started by the settings window's "Check for updates": asks the update server
// for the latest version, offers a newer one (or a reinstall), downloads it into a private folder,
// installs it only when its checksum matches and starts the update script. The decisions are
// UpdateFlow's; this class runs the requests, the dialogs and the script. Message thread only.
class Updater : private UpdateFlow::Actions
{
  public:
    struct Environment
    {
        // The standalone program quits once the script runs; a plug-in never ends its host.
        bool standalone = false;
        std::function<void()> quit;
        // Shows a dialog without blocking; the callback gets the chosen button's result.
        std::function<void(const UpdateDialog&, std::function<void(int)>)> present;
        UpdateRequests::Limits limits;
    };

    // Alert windows, the application's quit, standalone or not as the program runs.
    static Environment programEnvironment();

    explicit Updater(Environment environment);
    // Breaks off a running request; a download broken off leaves nothing behind.
    ~Updater() override;

    // The settings window's button: the check of the program's one Updater, which lives until
    // JUCE shuts down.
    static void checkForUpdates();

    void startCheck();
    void onUpdatePromptResult(int result);
    UpdateFlow::State getState() const { return flow.getState(); }

    // The delay between the script's start and the standalone program's quit.
    static constexpr int quitDelayMs = 500;

  private:
    void requestLatestVersion() override;
    void updateApplication() override;
    void showDialog(const UpdateDialog& dialog) override;
    ScriptStart runUpdateScript(const DownloadResult& download) override;
    void discardDownload(const DownloadResult& download) override;
    void quitSoon() override;
    void removeDownloadFolder();

    const Environment environment;
    UpdateFlow flow;
    UpdateRequests requests;
    juce::ChildProcess script;
    // The server base address of the running check; its download comes from the same server.
    juce::String serverBase;
    // The private folder of the running download.
    juce::File downloadFolder;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Updater)
    JUCE_DECLARE_NON_COPYABLE(Updater)
};
