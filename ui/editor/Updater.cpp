/*
 * Runs UpdateFlow's actions while the flow makes the decisions. Each action starts a request, a
 * dialog, the script or the quit, then reports its outcome back through versionAnswered,
 * downloadFinished or promptAnswered. Callbacks that may fire later hold a weak reference, so they
 * do nothing once the Updater is gone. The program-wide Updater sits in a JUCE singleton that is
 * deleted at shut-down.
 */
#include "ui/editor/Updater.h"

#include "ui/editor/UpdateAlert.h"
#include "ui/editor/UpdateScript.h"
#include "ui/editor/UpdateSettings.h"

namespace
{
// The program's one Updater; JUCE deletes it at shut-down (also when a host unloads the plug-in),
// which breaks off a running request.
class SharedUpdater : public juce::DeletedAtShutdown
{
  public:
    // Resets the singleton's pointer so getInstance never hands out the deleted object.
    ~SharedUpdater() override { clearSingletonInstance(); }

    Updater updater{Updater::programEnvironment()};

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(SharedUpdater)
};

JUCE_IMPLEMENT_SINGLETON(SharedUpdater)
} // namespace

Updater::Environment Updater::programEnvironment()
{
    Environment environment;
    environment.standalone = juce::JUCEApplicationBase::isStandaloneApp();
    environment.quit = [] { juce::JUCEApplicationBase::quit(); };
    environment.present = showUpdateAlert;
    return environment;
}

Updater::Updater(Environment environmentToUse)
    : environment(std::move(environmentToUse)), flow(*this, environment.standalone), requests(environment.limits)
{
}

Updater::~Updater()
{
    // A download in progress is broken off with the requests, so its private folder is removed
    // here rather than by discardDownload.
    if (flow.getState() == UpdateFlow::State::downloading)
        removeDownloadFolder();
}

void Updater::checkForUpdates()
{
    SharedUpdater::getInstance()->updater.startCheck();
}

void Updater::startCheck()
{
    JUCE_ASSERT_MESSAGE_THREAD
    flow.checkRequested();
}

void Updater::onUpdatePromptResult(int result)
{
    flow.promptAnswered(result);
}

void Updater::requestLatestVersion()
{
    // With no usable server address, the flow still gets an answer marked invalidAddress, so it is
    // never left waiting for a request that was never sent.
    const auto base = updateServerBase(updateServerAddress());
    if (!base)
        return flow.versionAnswered({VersionReply::Outcome::invalidAddress, 0, {}});

    // Kept so updateApplication downloads from the same server the version answer came from.
    serverBase = *base;
    requests.fetchLatestVersion(serverBase + latestVersionPath,
                                [this](const VersionReply& reply) { flow.versionAnswered(reply); });
}

void Updater::updateApplication()
{
    downloadFolder = createPrivateUpdateFolder();
    // A default File means no folder could be made. The flow then hears of a download error
    // instead of a request starting.
    if (downloadFolder == juce::File())
    {
        DownloadResult failed;
        failed.downloadError = true;
        return flow.downloadFinished(failed);
    }
    requests.download(serverBase + linuxDownloadPath, downloadFolder.getChildFile(downloadFileName),
                      [this](const DownloadResult& download) { flow.downloadFinished(download); });
}

void Updater::showDialog(const UpdateDialog& dialog)
{
    std::function<void(int)> onResult;
    // Only a dialog that asks to download needs its answer; every other dialog is shown with an
    // empty callback.
    if (dialog.asksToDownload)
        onResult = [self = juce::WeakReference<Updater>(this)](int result)
        {
            if (self != nullptr)
                self->onUpdatePromptResult(result);
        };
    environment.present(dialog, std::move(onResult));
}

ScriptStart Updater::runUpdateScript(const DownloadResult& download)
{
    return startUpdateScript(getConfigDirectory().getChildFile(updateScriptName), download.installerFile, script);
}

void Updater::discardDownload(const DownloadResult&)
{
    removeDownloadFolder();
}

void Updater::removeDownloadFolder()
{
    // Only ever a folder this program made for one download.
    if (downloadFolder != juce::File() && downloadFolder.getParentDirectory() == updateDownloadsFolder())
        downloadFolder.deleteRecursively();
    // Cleared in every case, so a second call deletes nothing.
    downloadFolder = juce::File();
}

void Updater::quitSoon()
{
    // The quit comes quitDelayMs (500 ms) after the script starts; the weak reference drops it if
    // the Updater has been deleted by then.
    juce::Timer::callAfterDelay(quitDelayMs,
                                [self = juce::WeakReference<Updater>(this)]
                                {
                                    if (self != nullptr)
                                        self->environment.quit();
                                });
}
