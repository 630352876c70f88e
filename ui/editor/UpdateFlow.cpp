/*
 * Steps the update check through idle, checking, prompting, downloading and quitting, one event at
 * a time. versionAnswered ends with a dialog or offers a download and keeps the expected checksum,
 * promptAnswered starts the download on result 1, and downloadFinished verifies it and starts the
 * script. Each event is ignored unless the state expects it, so late or repeated answers change
 * nothing; failures go through end, back to idle.
 */
#include "ui/editor/UpdateFlow.h"

#include "ui/editor/UpdateVersion.h"

UpdateFlow::UpdateFlow(Actions& actionsToUse, bool runsStandalone) : actions(actionsToUse), standalone(runsStandalone)
{
}

void UpdateFlow::checkRequested()
{
    // A second press while anything runs only shows the busy dialog; the running check is left
    // alone.
    if (state != State::idle)
    {
        actions.showDialog(updateDialogs::busy());
        return;
    }
    state = State::checking;
    actions.requestLatestVersion();
}

void UpdateFlow::versionAnswered(const VersionReply& reply)
{
    if (state != State::checking)
        return;

    using Outcome = VersionReply::Outcome;
    if (reply.outcome == Outcome::invalidAddress)
        return end(updateDialogs::invalidServerAddress());
    if (reply.outcome == Outcome::noConnection)
        return end(updateDialogs::couldNotConnect());
    // Checked before the outcome: an unreadable body with status 404 reports an unknown problem,
    // while one with status 200 falls through to an unreadable answer.
    if (reply.statusCode != 200)
        return end(updateDialogs::unknownProblem());

    const auto latest = reply.outcome == Outcome::answered ? parseLatestVersion(reply.body) : std::nullopt;
    if (!latest)
        return end(updateDialogs::unreadableAnswer());

    const int order = compareVersions(latest->numbers, *parseVersion(runningVersion));
    // Nothing is downloaded that cannot be checked afterwards: without a checksum the same version
    // is still up to date, only not offered for reinstalling.
    const bool verifiable = latest->sha256.isNotEmpty();
    // For example latest 1.2.0 against running 1.3.0 gives order < 0 and plain up to date; equal
    // versions with a checksum reach the reinstall offer below.
    if (order < 0 || (order == 0 && !verifiable))
        return end(updateDialogs::upToDate(false));
    if (!verifiable)
        return end(updateDialogs::unreadableAnswer());

    offer(order > 0 ? updateDialogs::updateAvailable(latest->version) : updateDialogs::upToDate(true), latest->sha256);
}

void UpdateFlow::promptAnswered(int result)
{
    if (state != State::prompting)
        return;

    if (result != 1)
    {
        state = State::idle;
        return;
    }
    state = State::downloading;
    actions.updateApplication();
}

void UpdateFlow::downloadFinished(const DownloadResult& download)
{
    if (state != State::downloading)
        return;

    if (download.statusFailed)
        return refuse(download, updateDialogs::downloadFailed(download.statusCode, DownloadFailure::statusCode));
    if (download.downloadError)
        return refuse(download, updateDialogs::downloadFailed(download.statusCode, DownloadFailure::downloadError));
    if (download.tooLarge)
        return refuse(download, updateDialogs::downloadFailed(download.statusCode, DownloadFailure::tooLarge));
    if (download.size <= 0)
        return refuse(download, updateDialogs::downloadFailed(download.statusCode, DownloadFailure::emptyDownload));
    // expectedSha256 was set by offer and is not empty here, since only versions with a checksum
    // are offered; the comparison is exact text.
    if (download.sha256 != expectedSha256)
        return refuse(download, updateDialogs::notVerified());

    switch (actions.runUpdateScript(download))
    {
    case ScriptStart::missing:
        return refuse(download, updateDialogs::scriptMissing());
    case ScriptStart::notCopied:
        return refuse(download, updateDialogs::scriptNotCopied());
    case ScriptStart::notStarted:
        return refuse(download, updateDialogs::scriptNotStarted());
    case ScriptStart::started:
        break;
    }

    // A plug-in never ends its host: the user finishes the update by restarting it.
    if (!standalone)
        return end(updateDialogs::finishInHost());
    // Stays in quitting, so every later event is ignored and every press answered busy until the
    // program ends.
    state = State::quitting;
    actions.quitSoon();
}

void UpdateFlow::end(const UpdateDialog& dialog)
{
    state = State::idle;
    expectedSha256.clear();
    actions.showDialog(dialog);
}

void UpdateFlow::offer(const UpdateDialog& dialog, const juce::String& sha256)
{
    state = State::prompting;
    expectedSha256 = sha256;
    actions.showDialog(dialog);
}

void UpdateFlow::refuse(const DownloadResult& download, const UpdateDialog& dialog)
{
    actions.discardDownload(download);
    end(dialog);
}
