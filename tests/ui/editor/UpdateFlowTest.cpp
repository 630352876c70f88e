/*
 * Drives UpdateFlow, a state machine that checks, downloads and installs updates, only through its
 * event methods. FakeActions records each side effect by name in order and keeps every dialog
 * whole. Downloading builds a flow that has already reached the downloading state. The tests check
 * which dialog each server reply or download outcome ends in, that only result 1 on an offer
 * downloads, and that failed downloads are discarded. They also check that the standalone quits
 * only after the script starts, and that events arriving out of turn are ignored. The installed
 * version appears as 1.1.1 throughout.
 */
#include "ui/editor/UpdateFlow.h"

#include <gtest/gtest.h>

namespace
{
// 64 hex characters, the length of a SHA-256 digest in hex. Replies and downloads built from it
// match each other.
const juce::String goodHash = juce::String::repeatedString("ab", 32);

// Recording calls as names in order lets tests compare exact sequences such as script then quit.
struct FakeActions : public UpdateFlow::Actions
{
    void requestLatestVersion() override { calls.add("request"); }
    void updateApplication() override { calls.add("download"); }
    void showDialog(const UpdateDialog& dialog) override { dialogs.push_back(dialog); }
    ScriptStart runUpdateScript(const DownloadResult&) override
    {
        calls.add("script");
        return scriptStart;
    }
    void discardDownload(const DownloadResult&) override { calls.add("discard"); }
    void quitSoon() override { calls.add("quit"); }

    juce::StringArray calls;
    std::vector<UpdateDialog> dialogs;
    // Tests set this to choose how the script launch ends; it defaults to a successful start.
    ScriptStart scriptStart = ScriptStart::started;
};

VersionReply answer(const juce::String& body, int status = 200)
{
    return {VersionReply::Outcome::answered, status, body};
}

VersionReply versionWithHash(const juce::String& version, int status = 200)
{
    // versionWithHash("1.2.0") yields {"version": "1.2.0", "sha256": goodHash} with status 200
    // unless another is given.
    return answer(R"({"version": ")" + version + R"(", "sha256": ")" + goodHash + R"("})", status);
}

DownloadResult goodDownload()
{
    DownloadResult download;
    // The file is never opened, because the script and discard actions are faked.
    download.installerFile = juce::File("/nowhere/MorvaneUpdate.tar.gz");
    download.statusCode = 200;
    // A nonzero size and the matching checksum pass every check, so each failure case changes just
    // one field.
    download.size = 10;
    download.sha256 = goodHash;
    return download;
}

juce::StringArray buttonTexts(const UpdateDialog& dialog)
{
    juce::StringArray texts;
    for (const auto& button : dialog.buttons)
        texts.add(button.text);
    return texts;
}

// A flow that has shown the download offer and had it accepted.
struct Downloading
{
    // The flow keeps a reference to actions, which is declared before it and so is built first.
    explicit Downloading(bool standalone = false) : flow(actions, standalone)
    {
        flow.checkRequested();
        // 1.2.0 is newer than 1.1.1, so this produces the offer, and result 1 accepts it.
        flow.versionAnswered(versionWithHash("1.2.0"));
        flow.promptAnswered(1);
        // Clearing here leaves only what later events cause.
        actions.calls.clear();
        actions.dialogs.clear();
    }

    FakeActions actions;
    UpdateFlow flow;
};
} // namespace

TEST(UpdateFlow, EachVersionReplyEndsInItsDialog)
{
    using Outcome = VersionReply::Outcome;
    struct Case
    {
        const char* name;
        VersionReply reply;
        const char* title;
        const char* message;
        juce::StringArray buttons;
        UpdateFlow::State after;
    };
    // The case "same, written shorter" shows a trailing zero component is ignored. Reinstall is
    // offered only for the same version with a well-formed checksum. A newer version without a
    // checksum counts as unreadable, while same or older versions fall back to a plain up-to-date
    // notice. Any status other than 200 gives the unknown-problem dialog even when the body is
    // valid.
    const Case cases[] = {
        {"newer",
         versionWithHash("1.1.10"),
         "Version 1.1.10 available!",
         "Update now? (1.1.1 -> 1.1.10)",
         {"Update", "Cancel"},
         UpdateFlow::State::prompting},
        {"same",
         versionWithHash("1.1.1"),
         "No updates available",
         "You are up to date! - 1.1.1",
         {"OK", "Reinstall"},
         UpdateFlow::State::prompting},
        {"same, written shorter",
         versionWithHash("1.1.1.0"),
         "No updates available",
         "You are up to date! - 1.1.1",
         {"OK", "Reinstall"},
         UpdateFlow::State::prompting},
        {"older",
         versionWithHash("1.0.9"),
         "No updates available",
         "You are up to date! - 1.1.1",
         {"OK"},
         UpdateFlow::State::idle},
        {"same without checksum",
         answer(R"({"version": "1.1.1"})"),
         "No updates available",
         "You are up to date! - 1.1.1",
         {"OK"},
         UpdateFlow::State::idle},
        {"same with a malformed checksum",
         answer(R"({"version": "1.1.1", "sha256": "xyz"})"),
         "No updates available",
         "You are up to date! - 1.1.1",
         {"OK"},
         UpdateFlow::State::idle},
        {"older without checksum",
         answer(R"({"version": "1.0.0"})"),
         "No updates available",
         "You are up to date! - 1.1.1",
         {"OK"},
         UpdateFlow::State::idle},
        {"newer without checksum",
         answer(R"({"version": "1.2.0"})"),
         "Check failed!",
         "The server's answer could not be read.",
         {"OK"},
         UpdateFlow::State::idle},
        {"not an object",
         answer("[1, 2]"),
         "Check failed!",
         "The server's answer could not be read.",
         {"OK"},
         UpdateFlow::State::idle},
        {"cut off or too large",
         {Outcome::unreadable, 200, {}},
         "Check failed!",
         "The server's answer could not be read.",
         {"OK"},
         UpdateFlow::State::idle},
        {"status 404",
         versionWithHash("1.2.0", 404),
         "Check failed!",
         "An unknown problem occurred.",
         {"OK"},
         UpdateFlow::State::idle},
        {"status 500, cut off",
         {Outcome::unreadable, 500, {}},
         "Check failed!",
         "An unknown problem occurred.",
         {"OK"},
         UpdateFlow::State::idle},
        {"no connection",
         {Outcome::noConnection, 0, {}},
         "Check failed!",
         "Could not connect to the server.",
         {"OK"},
         UpdateFlow::State::idle},
        {"bad address",
         {Outcome::invalidAddress, 0, {}},
         "Check failed!",
         "The update server address is not valid.",
         {"OK"},
         UpdateFlow::State::idle},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeActions actions;
        UpdateFlow flow(actions, false);
        flow.checkRequested();
        // The request goes out when the check starts, before any reply.
        EXPECT_EQ(actions.calls, juce::StringArray("request"));
        flow.versionAnswered(c.reply);
        ASSERT_EQ(actions.dialogs.size(), 1u);
        EXPECT_EQ(actions.dialogs[0].title, c.title);
        EXPECT_EQ(actions.dialogs[0].message, c.message);
        EXPECT_EQ(buttonTexts(actions.dialogs[0]), c.buttons);
        // A dialog asks to download exactly when the flow is left waiting on it.
        EXPECT_EQ(actions.dialogs[0].asksToDownload, c.after == UpdateFlow::State::prompting);
        EXPECT_EQ(flow.getState(), c.after);
    }
}

TEST(UpdateFlow, OnlyTheAcceptedOfferDownloads)
{
    // Both the offer and the reinstall prompt accept with 1. Zero, negative and out-of-range
    // results return to idle.
    for (const auto& version : {"1.2.0", "1.1.1"})
        for (int result : {1, 0, -1, 2})
        {
            SCOPED_TRACE(juce::String(version) + " answered " + juce::String(result));
            FakeActions actions;
            UpdateFlow flow(actions, false);
            flow.checkRequested();
            flow.versionAnswered(versionWithHash(version));
            flow.promptAnswered(result);
            EXPECT_EQ(actions.calls.contains("download"), result == 1);
            EXPECT_EQ(flow.getState(), result == 1 ? UpdateFlow::State::downloading : UpdateFlow::State::idle);
        }
}

TEST(UpdateFlow, TheOfferCarriesItsKeysAndIcon)
{
    const auto offer = updateDialogs::updateAvailable("1.2.0");
    EXPECT_TRUE(offer.warningIcon);
    ASSERT_EQ(offer.buttons.size(), 2u);
    // Return presses Update and escape presses Cancel.
    EXPECT_EQ(offer.buttons[0].result, 1);
    EXPECT_EQ(offer.buttons[0].firstKey, UpdateDialog::Key::returnKey);
    EXPECT_EQ(offer.buttons[1].result, 0);
    EXPECT_EQ(offer.buttons[1].firstKey, UpdateDialog::Key::escapeKey);

    const auto upToDate = updateDialogs::upToDate(true);
    EXPECT_FALSE(upToDate.warningIcon);
    ASSERT_EQ(upToDate.buttons.size(), 2u);
    // OK takes both return and escape, and Reinstall has no key, so a key press never reinstalls.
    EXPECT_EQ(upToDate.buttons[0].result, 0);
    EXPECT_EQ(upToDate.buttons[0].firstKey, UpdateDialog::Key::returnKey);
    EXPECT_EQ(upToDate.buttons[0].secondKey, UpdateDialog::Key::escapeKey);
    EXPECT_EQ(upToDate.buttons[1].result, 1);
    EXPECT_EQ(upToDate.buttons[1].firstKey, UpdateDialog::Key::none);
}

TEST(UpdateFlow, FailedDownloadsAreReportedAndDiscarded)
{
    struct Case
    {
        const char* name;
        std::function<void(DownloadResult&)> change;
        ScriptStart script;
        const char* title;
        const char* message;
    };
    // Download failures put the status code in the title and the cause in the message. A checksum
    // mismatch has its own dialog. The script cases keep the download good and fake only the
    // launch outcome.
    const Case cases[] = {
        {"status 404", [](auto& d) { d.statusCode = 404, d.statusFailed = true, d.size = 0; }, ScriptStart::started,
         "Download failed - 404", "Please download the update from brightmooraudio.com\n(status code)"},
        {"no connection", [](auto& d) { d.statusCode = 0, d.downloadError = true, d.size = 0; }, ScriptStart::started,
         "Download failed - 0", "Please download the update from brightmooraudio.com\n(download error)"},
        {"too large", [](auto& d) { d.tooLarge = true; }, ScriptStart::started, "Download failed - 200",
         "Please download the update from brightmooraudio.com\n(download too large)"},
        {"empty", [](auto& d) { d.size = 0, d.sha256 = {}; }, ScriptStart::started, "Download failed - 200",
         "Please download the update from brightmooraudio.com\n(empty download)"},
        {"checksum", [](auto& d) { d.sha256 = juce::String::repeatedString("cd", 32); }, ScriptStart::started,
         "Could not verify the update.",
         "The download does not match its checksum and was not installed.\nPlease download the update from "
         "brightmooraudio.com"},
        {"no script", [](auto&) {}, ScriptStart::missing, "Could not find update script.",
         "Please install the update from brightmooraudio.com"},
        {"script not copied", [](auto&) {}, ScriptStart::notCopied, "Failed to copy updater to temp directory.",
         "Please check your storage."},
        {"script not started", [](auto&) {}, ScriptStart::notStarted, "Could not start update script.",
         "Please install the update from brightmooraudio.com"},
    };
    for (const auto& c : cases)
        for (bool standalone : {false, true})
        {
            SCOPED_TRACE(juce::String(c.name) + (standalone ? " (standalone)" : " (plug-in)"));
            Downloading state(standalone);
            state.actions.scriptStart = c.script;
            auto download = goodDownload();
            // Changes this test's copy of the good download.
            c.change(download);
            state.flow.downloadFinished(download);

            ASSERT_EQ(state.actions.dialogs.size(), 1u);
            EXPECT_EQ(state.actions.dialogs[0].title, c.title);
            EXPECT_EQ(state.actions.dialogs[0].message, c.message);
            EXPECT_EQ(buttonTexts(state.actions.dialogs[0]), juce::StringArray("OK"));
            // The download is discarded in every failing case, script failures included.
            EXPECT_TRUE(state.actions.calls.contains("discard"));
            EXPECT_FALSE(state.actions.calls.contains("quit"));
            // Only a verified download reaches the script.
            EXPECT_EQ(state.actions.calls.contains("script"), c.script != ScriptStart::started);
            EXPECT_EQ(state.flow.getState(), UpdateFlow::State::idle);
        }
}

TEST(UpdateFlow, TheStandaloneQuitsOnlyAfterTheScriptStarted)
{
    Downloading standalone(true);
    standalone.flow.downloadFinished(goodDownload());
    // Quitting follows the script start, with no dialog in between.
    EXPECT_EQ(standalone.actions.calls, juce::StringArray({"script", "quit"}));
    EXPECT_TRUE(standalone.actions.dialogs.empty());
    EXPECT_EQ(standalone.flow.getState(), UpdateFlow::State::quitting);

    Downloading plugin(false);
    plugin.flow.downloadFinished(goodDownload());
    // The plug-in cannot quit its host, so it shows a dialog and returns to idle.
    EXPECT_EQ(plugin.actions.calls, juce::StringArray("script"));
    ASSERT_EQ(plugin.actions.dialogs.size(), 1u);
    EXPECT_EQ(plugin.actions.dialogs[0].title, "Update started");
    EXPECT_EQ(plugin.actions.dialogs[0].message,
              "The update is being installed. Restart your host program to finish it.");
    EXPECT_EQ(plugin.flow.getState(), UpdateFlow::State::idle);
}

TEST(UpdateFlow, RunsOneCheckOrDownloadAtATime)
{
    FakeActions actions;
    UpdateFlow flow(actions, false);
    flow.checkRequested();
    // A second check while the first is pending sends no request and shows only the busy dialog.
    flow.checkRequested();
    EXPECT_EQ(actions.calls, juce::StringArray("request"));
    ASSERT_EQ(actions.dialogs.size(), 1u);
    EXPECT_EQ(actions.dialogs[0].title, "Update in progress");
    EXPECT_EQ(actions.dialogs[0].message, "Please wait until the running check or download has finished.");
    EXPECT_FALSE(actions.dialogs[0].asksToDownload);

    Downloading state;
    state.flow.checkRequested();
    // During a download a check records no action, only the busy dialog.
    EXPECT_TRUE(state.actions.calls.isEmpty());
    EXPECT_EQ(state.actions.dialogs.size(), 1u);

    // Replies that arrive out of turn change nothing.
    state.flow.versionAnswered(versionWithHash("1.3.0"));
    state.flow.promptAnswered(1);
    EXPECT_TRUE(state.actions.calls.isEmpty());
    EXPECT_EQ(state.flow.getState(), UpdateFlow::State::downloading);

    // Once the download finishes the flow is idle again, so a new check sends a request.
    state.flow.downloadFinished(goodDownload());
    state.flow.checkRequested();
    EXPECT_EQ(state.actions.calls, juce::StringArray({"script", "request"}));
}
