// The whole update check against a server on 127.0.0.1: requests, dialogs, download, checksum,
// script and quit, with the dialogs recorded instead of shown and the quit only counted.
#include "TemporaryHome.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedVariable.h"
#include "support/UiTestSupport.h"
#include "ui/editor/UpdateSettings.h"
#include "ui/editor/Updater.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// The bytes follow i * 7 + 3 cut to a char (3, 10, 17, ...), so a payload of a given size always
// has the same hash.
juce::MemoryBlock payload(size_t size)
{
    juce::MemoryBlock block(size);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char)(i * 7 + 3);
    return block;
}

juce::String hashOf(const juce::MemoryBlock& block)
{
    return juce::SHA256(block).toHexString();
}

// The arguments are spliced in unescaped, so they must not contain quotes.
juce::String versionAnswer(const juce::String& version, const juce::String& sha256)
{
    return R"({"version": ")" + version + R"(", "sha256": ")" + sha256 + R"("})";
}

// Writes its arguments and a copy of the download beside HOME, then exits.
const char* const recordingScript = "printf '%s\\n' \"$0\" \"$@\" > \"$HOME/script-arguments\"\n"
                                    "cat \"$1\" > \"$HOME/script-download\"\n";

// Each test gets a temporary home, a cleared server override and a local server. The dialogs and
// their answer callbacks are kept in parallel vectors, and quits are counted.
class UpdaterServer : public ::testing::Test
{
  protected:
    void SetUp() override { useServer(server.baseAddress()); }

    void useServer(const juce::String& address)
    {
        // The file lives in the config directory under the temporary home, so every Updater built
        // afterwards reads this address.
        ASSERT_TRUE(getConfigDirectory().getChildFile("update.conf").replaceWithText("server = " + address + "\n"));
    }

    void installScript(const juce::String& text = recordingScript)
    {
        // The script is written as plain bytes with LF line endings and no Unicode header, so the
        // shell can read it as is.
        ASSERT_TRUE(getConfigDirectory().getChildFile(updateScriptName).replaceWithText(text, false, false, "\n"));
    }

    Updater& makeUpdater(bool standalone = false, UpdateRequests::Limits limits = {})
    {
        Updater::Environment environment;
        environment.standalone = standalone;
        // Only counts the quit, so a test can check both whether it happens and how often.
        environment.quit = [this] { ++quits; };
        environment.present = [this](const UpdateDialog& dialog, std::function<void(int)> onResult)
        {
            // A dialog that asks nothing may come with an empty callback; choose checks for that.
            dialogs.push_back(dialog);
            results.push_back(std::move(onResult));
        };
        environment.limits = limits;
        // Any earlier updater is replaced here and destroyed, along with its running check.
        updater = std::make_unique<Updater>(environment);
        return *updater;
    }

    // The next dialog, once it has arrived.
    const UpdateDialog& nextDialog()
    {
        // shown counts the dialogs already handed out, so each call waits for one more than
        // before.
        const auto wanted = shown + 1;
        EXPECT_TRUE(uitest::pumpUntil([&] { return dialogs.size() >= wanted; }));
        if (dialogs.size() < wanted)
        {
            // On timeout a default dialog is returned, so the caller's comparisons fail instead of
            // reading past the vector.
            static const UpdateDialog none;
            return none;
        }
        return dialogs[shown++];
    }

    // Answers the most recent dialog. In these tests 1 accepts (Update, Reinstall) and 0 declines
    // (OK).
    void choose(int result)
    {
        ASSERT_FALSE(results.empty());
        ASSERT_TRUE(results.back() != nullptr) << "the dialog asks nothing";
        results.back()(result);
    }

    // Serves a version answer and a download, and accepts the offer.
    void downloadUpdate(const LocalHttpServer::Response& download, const juce::String& sha256, bool standalone = false,
                        UpdateRequests::Limits limits = {})
    {
        // The installed version reads 1.1.1 in the dialogs, so 1.2.0 is newer and brings up the
        // offer that choose(1) accepts.
        server.respond(latestVersionPath, LocalHttpServer::text(versionAnswer("1.2.0", sha256)));
        server.respond(linuxDownloadPath, download);
        makeUpdater(standalone, limits).startCheck();
        EXPECT_EQ(nextDialog().title, "Version 1.2.0 available!");
        choose(1);
    }

    juce::Array<juce::File> downloadFolders() const
    {
        // Only direct subfolders are listed, one for each download in progress or left behind.
        return updateDownloadsFolder().findChildFiles(juce::File::findDirectories, false);
    }

    TemporaryHome home;
    // Clears the override variable for the test's lifetime, so update.conf alone decides the
    // address.
    ScopedVariable noOverride{updateServerVariable, std::nullopt};
    LocalHttpServer server;
    std::vector<UpdateDialog> dialogs;
    std::vector<std::function<void(int)>> results;
    size_t shown = 0;
    int quits = 0;
    // Declared last, so it is destroyed first, while the server and the temporary home still
    // exist.
    std::unique_ptr<Updater> updater;
};

juce::StringArray buttonTexts(const UpdateDialog& dialog)
{
    juce::StringArray texts;
    for (const auto& button : dialog.buttons)
        texts.add(button.text);
    return texts;
}
} // namespace

TEST_F(UpdaterServer, EachAnswerShowsItsDialog)
{
    const auto hash = hashOf(payload(10));
    struct Case
    {
        const char* name;
        LocalHttpServer::Response response;
        const char* title;
        const char* message;
        juce::StringArray buttons;
    };
    // A stalled response never answers, so the check must end by its connection timeout.
    auto stall = LocalHttpServer::text("");
    stall.stall = true;
    auto cutOff = LocalHttpServer::text(versionAnswer("1.2.0", hash));
    cutOff.truncated = true;
    // A valid offer but for one byte that is no UTF-8.
    auto notUtf8 = LocalHttpServer::text(R"({"version": "1.2.0", "sha256": ")" + hash + R"(", "note": "x"})");
    // The third byte from the end is the x of the note value, so everything else stays valid JSON.
    notUtf8.body[notUtf8.body.getSize() - 3] = (char)0xff;
    const juce::String unreadable = "The server's answer could not be read.";

    // Reinstall is offered only when the version equals the installed one and a valid checksum
    // came with it. An older version, or the same one without a checksum, shows OK alone.
    const Case cases[] = {
        {"up to date",
         LocalHttpServer::text(versionAnswer("1.1.1", hash)),
         "No updates available",
         "You are up to date! - 1.1.1",
         {"OK", "Reinstall"}},
        {"newer",
         LocalHttpServer::text(versionAnswer("1.10.0", hash)),
         "Version 1.10.0 available!",
         "Update now? (1.1.1 -> 1.10.0)",
         {"Update", "Cancel"}},
        {"up to date without checksum",
         LocalHttpServer::text(R"({"version": "1.1.1"})"),
         "No updates available",
         "You are up to date! - 1.1.1",
         {"OK"}},
        {"older",
         LocalHttpServer::text(versionAnswer("1.0.12", hash)),
         "No updates available",
         "You are up to date! - 1.1.1",
         {"OK"}},
        {"not JSON", LocalHttpServer::text("<html>Morvane</html>"), "Check failed!", unreadable.toRawUTF8(), {"OK"}},
        {"array", LocalHttpServer::text(R"(["1.2.0"])"), "Check failed!", unreadable.toRawUTF8(), {"OK"}},
        {"no version",
         LocalHttpServer::text(R"({"sha256": ")" + hash + "\"}"),
         "Check failed!",
         unreadable.toRawUTF8(),
         {"OK"}},
        {"no checksum",
         LocalHttpServer::text(R"({"version": "1.2.0"})"),
         "Check failed!",
         unreadable.toRawUTF8(),
         {"OK"}},
        {"oversized",
         LocalHttpServer::text(versionAnswer("1.2.0", hash) + juce::String::repeatedString(" ", 5000)),
         "Check failed!",
         unreadable.toRawUTF8(),
         {"OK"}},
        {"not UTF-8", notUtf8, "Check failed!", unreadable.toRawUTF8(), {"OK"}},
        {"cut off", cutOff, "Check failed!", unreadable.toRawUTF8(), {"OK"}},
        {"status 500",
         LocalHttpServer::text(versionAnswer("1.2.0", hash), 500),
         "Check failed!",
         "An unknown problem occurred.",
         {"OK"}},
        {"status 404", LocalHttpServer::text("", 404), "Check failed!", "An unknown problem occurred.", {"OK"}},
        {"no answer", stall, "Check failed!", "Could not connect to the server.", {"OK"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        server.respond(latestVersionPath, c.response);
        UpdateRequests::Limits limits;
        // One second keeps the stalled case short.
        limits.connectionTimeoutMs = 1000;
        makeUpdater(false, limits).startCheck();
        const auto& dialog = nextDialog();
        EXPECT_EQ(dialog.title, c.title);
        EXPECT_EQ(dialog.message, c.message);
        EXPECT_EQ(buttonTexts(dialog), c.buttons);
    }
    // No case downloads anything, even when a newer version arrives in a broken answer.
    EXPECT_FALSE(server.requestedPaths().contains(linuxDownloadPath));
}

TEST_F(UpdaterServer, ConnectionFailuresAndBadAddressesAreReported)
{
    struct Case
    {
        juce::String address;
        const char* message;
    };
    const Case cases[] = {
        {LocalHttpServer::refusedAddress(), "Could not connect to the server."},
        {"file:///etc/", "The update server address is not valid."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        useServer(c.address);
        makeUpdater().startCheck();
        const auto& dialog = nextDialog();
        EXPECT_EQ(dialog.title, "Check failed!");
        EXPECT_EQ(dialog.message, c.message);
        // Each failure puts the flow back to idle, ready for another check.
        EXPECT_EQ(updater->getState(), UpdateFlow::State::idle);
    }
}

TEST_F(UpdaterServer, StandaloneInstallsAVerifiedDownloadAndThenQuits)
{
    installScript();
    const auto body = payload(200000);
    downloadUpdate(LocalHttpServer::bytes(body), hashOf(body), true);

    const auto scriptArguments = home.folder().getChildFile("script-arguments");
    // The script writes its file and the quit is counted asynchronously, so the test pumps until
    // both have happened.
    ASSERT_TRUE(uitest::pumpUntil([&] { return scriptArguments.existsAsFile() && quits > 0; }))
        << "last dialog: " << dialogs.back().title << " / " << dialogs.back().message << "; quits " << quits;
    EXPECT_EQ(server.requestedPaths(), juce::StringArray({"api/latestversion", "api/download/LinuxInstaller"}));
    EXPECT_EQ(dialogs.size(), 1u) << "a successful update shows nothing more";
    EXPECT_EQ(updater->getState(), UpdateFlow::State::quitting);

    // The script's copy and the download lie together in one private folder.
    juce::StringArray arguments;
    scriptArguments.readLines(arguments);
    // The trailing newline from printf leaves an empty last line, which is dropped here.
    arguments.removeEmptyStrings();
    // printf writes $0 and then each argument, so two lines mean the script ran as the copy with
    // the download as its only argument.
    ASSERT_EQ(arguments.size(), 2);
    const juce::File copy(arguments[0]);
    const juce::File download(arguments[1]);
    EXPECT_EQ(copy.getFileName(), startedScriptName);
    EXPECT_EQ(download.getFileName(), downloadFileName);
    EXPECT_EQ(copy.getParentDirectory(), download.getParentDirectory());
    EXPECT_EQ(download.getParentDirectory().getParentDirectory(), updateDownloadsFolder());
    struct stat info = {};
    ASSERT_EQ(::stat(download.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    // Only the owner may read, write or enter the download folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const auto received = home.folder().getChildFile("script-download");
    // The script may still be copying, so the test waits until the sizes match before comparing
    // the bytes.
    ASSERT_TRUE(uitest::pumpUntil([&] { return received.getSize() == (juce::int64)body.getSize(); }));
    juce::MemoryBlock copied;
    received.loadFileAsData(copied);
    EXPECT_EQ(copied, body);
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdaterServer, PluginNeverQuitsItsHostAndSaysHowToFinish)
{
    installScript();
    const auto body = payload(1000);
    downloadUpdate(LocalHttpServer::bytes(body), hashOf(body), false);

    const auto& dialog = nextDialog();
    EXPECT_EQ(dialog.title, "Update started");
    EXPECT_EQ(dialog.message, "The update is being installed. Restart your host program to finish it.");
    EXPECT_TRUE(uitest::pumpUntil([&] { return home.folder().getChildFile("script-arguments").existsAsFile(); }));
    // Waits past the quit delay, so a delayed quit would have been counted by now.
    uitest::pumpMessages(Updater::quitDelayMs + 300);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(updater->getState(), UpdateFlow::State::idle);
}

TEST_F(UpdaterServer, ReinstallIsAnExplicitChoice)
{
    installScript();
    const auto body = payload(1000);
    server.respond(latestVersionPath, LocalHttpServer::text(versionAnswer("1.1.1", hashOf(body))));
    server.respond(linuxDownloadPath, LocalHttpServer::bytes(body));

    makeUpdater().startCheck();
    EXPECT_EQ(nextDialog().title, "No updates available");
    // Choosing OK on the up-to-date dialog starts no download.
    choose(0);
    EXPECT_EQ(updater->getState(), UpdateFlow::State::idle);

    updater->startCheck();
    EXPECT_EQ(nextDialog().title, "No updates available");
    choose(1);
    EXPECT_EQ(nextDialog().title, "Update started");
    // Two version requests, one for each check, and one download for the reinstall.
    EXPECT_EQ(server.requestedPaths().size(), 3);
}

TEST_F(UpdaterServer, DownloadsThatCannotBeInstalledAreReportedAndRemoved)
{
    const auto body = payload(4096);
    auto cutOff = LocalHttpServer::bytes(body);
    cutOff.truncated = true;
    UpdateRequests::Limits small;
    // The 4096-byte body exceeds this 1024-byte limit, which gives the "too large" case.
    small.downloadBytes = 1024;
    struct Case
    {
        const char* name;
        LocalHttpServer::Response response;
        juce::String sha256;
        bool script;
        UpdateRequests::Limits limits;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {"not found",
         LocalHttpServer::text("missing", 404),
         hashOf(body),
         true,
         {},
         "Download failed - 404",
         "Please download the update from brightmooraudio.com\n(status code)"},
        {"empty",
         LocalHttpServer::text(""),
         hashOf(body),
         true,
         {},
         "Download failed - 200",
         "Please download the update from brightmooraudio.com\n(empty download)"},
        {"cut off",
         cutOff,
         hashOf(body),
         true,
         {},
         "Download failed - 200",
         "Please download the update from brightmooraudio.com\n(download error)"},
        {"too large", LocalHttpServer::bytes(body), hashOf(body), true, small, "Download failed - 200",
         "Please download the update from brightmooraudio.com\n(download too large)"},
        {"wrong checksum",
         LocalHttpServer::bytes(body),
         hashOf(payload(10)),
         true,
         {},
         "Could not verify the update.",
         "The download does not match its checksum and was not installed.\nPlease download the update from "
         "brightmooraudio.com"},
        {"no script",
         LocalHttpServer::bytes(body),
         hashOf(body),
         false,
         {},
         "Could not find update script.",
         "Please install the update from brightmooraudio.com"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto script = getConfigDirectory().getChildFile(updateScriptName);
        // The script is present for every case but the last, so those failures come before the
        // script would run.
        if (c.script)
            installScript();
        else
            script.deleteFile();

        downloadUpdate(c.response, c.sha256, true, c.limits);
        const auto& dialog = nextDialog();
        EXPECT_EQ(dialog.title, c.title);
        EXPECT_EQ(dialog.message, c.message);
        EXPECT_EQ(buttonTexts(dialog), juce::StringArray("OK"));
        EXPECT_EQ(updater->getState(), UpdateFlow::State::idle);
        // Every failure removes the folder made for its download.
        EXPECT_TRUE(downloadFolders().isEmpty());
    }
    // Waits past the quit delay to prove that no failed case quits or runs the script.
    uitest::pumpMessages(Updater::quitDelayMs + 100);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(home.folder().getChildFile("script-arguments").exists());
}

TEST_F(UpdaterServer, ASecondCheckWaitsForTheFirst)
{
    server.respond(latestVersionPath, LocalHttpServer::text(versionAnswer("1.1.1", hashOf(payload(1)))));
    auto& updater = makeUpdater();
    updater.startCheck();
    // The second call comes while the first request is still open.
    updater.startCheck();
    EXPECT_EQ(nextDialog().title, "Update in progress");
    EXPECT_EQ(nextDialog().title, "No updates available");
    // The refused second check sends no request of its own.
    EXPECT_EQ(server.requestedPaths().size(), 1);
}

TEST_F(UpdaterServer, ClosingDuringAStalledRequestReturnsAtOnce)
{
    auto stall = LocalHttpServer::text("");
    stall.stall = true;
    server.respond(latestVersionPath, stall);
    makeUpdater().startCheck();
    ASSERT_TRUE(uitest::pumpUntil([&] { return server.requestedPaths().size() == 1; }));

    const auto start = juce::Time::getMillisecondCounter();
    updater.reset();
    // Destroying the updater must cancel the stalled request rather than wait for a timeout.
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 3000u);
    uitest::pumpMessages(100);
    // The cancelled check must not deliver a dialog afterwards.
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(UpdaterServer, ClosingDuringADownloadLeavesNothingBehind)
{
    auto stall = LocalHttpServer::text("");
    stall.stall = true;
    downloadUpdate(stall, hashOf(payload(10)));
    ASSERT_TRUE(uitest::pumpUntil([&] { return server.requestedPaths().contains(linuxDownloadPath); }));
    // The folder for the stalled download exists while it runs.
    EXPECT_EQ(downloadFolders().size(), 1);

    updater.reset();
    // Destroying the updater removes that folder at once, with no pumping in between.
    EXPECT_TRUE(downloadFolders().isEmpty());
}
