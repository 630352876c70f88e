#include "targets/SettingsFileCheck.h"

#include "TemporaryHome.h"
#include "engine/BoundedReader.h"
#include "engine/TemporaryFolder.h"
#include "support/FolderSnapshot.h"
#include "support/ScopedFileSizeLimit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
juce::String settingsHolding(const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

// The crash reported from outside: 50,000 nested elements inside a VALUE.
juce::String deeplyNestedSettings()
{
    return settingsHolding("  <VALUE name=\"audioSetup\">" + juce::String::repeatedString("<a>", 50000) +
                           juce::String::repeatedString("</a>", 50000) + "</VALUE>\n");
}

// A settings file as the standalone writes it: an audio set-up as a child element, the input
// muted, and a state block.
juce::String goodSettings()
{
    juce::XmlElement state("MorvaneState");
    state.setAttribute("currentPreset", "User|Default|Init");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    return settingsHolding("  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" "
                           "audioOutputDeviceName=\"\" audioInputDeviceName=\"\"/>\n  </VALUE>\n"
                           "  <VALUE name=\"shouldMuteInput\" val=\"1\"/>\n  <VALUE name=\"filterState\" val=\"" +
                           block.toBase64Encoding() + "\"/>\n");
}

// Byte for byte, without File::replaceWithText's change of line endings.
bool write(const juce::File& file, const juce::String& text)
{
    return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText(text, false, false, nullptr);
}

juce::String valueOf(const juce::XmlElement& settings, const juce::String& name)
{
    for (const auto* value : settings.getChildWithTagNameIterator("VALUE"))
        if (value->getStringAttribute("name") == name)
            return value->getStringAttribute("val");
    return {};
}

// The built standalone program, started as a user does, with this process's environment.
class StandaloneProgram
{
  public:
    StandaloneProgram()
    {
        char* argv[] = {const_cast<char*>(MORVANE_STANDALONE), nullptr};
        started = ::posix_spawn(&pid, MORVANE_STANDALONE, nullptr, nullptr, argv, environ) == 0;
    }

    ~StandaloneProgram()
    {
        if (running())
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }

    bool running()
    {
        if (started && !ended && ::waitpid(pid, &status, WNOHANG) == pid)
            ended = true;
        return started && !ended;
    }

    // Whether `condition` came true within the time while the program still ran.
    bool runsUntil(const std::function<bool()>& condition, std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (running() && !condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return running() && condition();
    }

    // Asks the program to quit as Ctrl+C does (JUCE's application quits on SIGINT), and whether it
    // then ended by itself, successfully.
    bool quits()
    {
        if (!running())
            return false;
        ::kill(pid, SIGINT);
        runsUntil([] { return false; }, std::chrono::seconds(60));
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    pid_t pid = 0;
    int status = 0;
    bool started = false;
    bool ended = false;
};

// Starts the standalone program in `home` and asks it to quit once it has built its processor,
// which installs the factory library after the settings file was read. It quits once started, and
// writes its settings file as it does (JUCE saves the state block only when the window closes).
void startAndQuit(const TemporaryHome& home)
{
    StandaloneProgram program;
    const auto factoryLibrary = home.presets().getChildFile("Factory/Factory.library/manifest.xml");
    ASSERT_TRUE(program.runsUntil([&] { return factoryLibrary.existsAsFile(); }, std::chrono::seconds(120)))
        << "the program runs until it has built its processor";
    EXPECT_TRUE(program.quits());
}
// JUCE's standalone saves its settings (the audio set-up, the last state) through its own
// XmlElement::writeTo. On a nearly full disk that save fails whole: the old file stays as it was
// and nothing else is left beside it.
TEST(SettingsFileSave, ASaveCutShortByAFullDiskKeepsTheOldFile)
{
    const auto folder = createUniqueTemporaryFolder("MorvaneSettingsSave");
    juce::PropertiesFile::Options options;
    options.applicationName = "Morvane";
    options.filenameSuffix = ".settings";
    options.folderName = folder.getFullPathName();
    juce::PropertiesFile settings(options);
    settings.setValue("audioSetup", "<DEVICESETUP deviceType=\"ALSA\"/>");
    ASSERT_TRUE(settings.save());
    const auto before = folderSnapshot(folder);
    const auto oldSize = settings.getFile().getSize();

    // Smaller than JUCE's write buffer, so the one write that stops short is the stream's last.
    settings.setValue("filterState", juce::String::repeatedString("0123456789", 800));
    {
        ScopedFileSizeLimit nearlyFull(static_cast<rlim_t>(oldSize) + 2048);
        ASSERT_TRUE(nearlyFull.isActive());
        EXPECT_FALSE(settings.save());
    }
    EXPECT_EQ(changedPaths(before, folderSnapshot(folder)), "");

    EXPECT_TRUE(settings.save()) << "with room again, the same save goes through";
    EXPECT_EQ(juce::PropertiesFile(options).getValue("filterState").length(), 8000);
    folder.deleteRecursively();
}

} // namespace

TEST(SettingsFileCheck, MovesAsideOnlyWhatTheBoundedReaderRefuses)
{
    TemporaryHome home;
    const auto settings = home.folder().getChildFile("Morvane.settings");
    const auto aside = home.folder().getChildFile("Morvane.settings.unreadable");

    EXPECT_EQ(moveAsideUnreadableSettings(settings), juce::File()) << "no file";

    const auto good = goodSettings();
    ASSERT_TRUE(write(settings, good));
    EXPECT_EQ(moveAsideUnreadableSettings(settings), juce::File());
    EXPECT_EQ(settings.loadFileAsString(), good);

    const auto deep = deeplyNestedSettings();
    ASSERT_TRUE(write(settings, deep));
    EXPECT_EQ(moveAsideUnreadableSettings(settings), aside);
    EXPECT_FALSE(settings.exists());
    EXPECT_TRUE(aside.loadFileAsString() == deep);

    // The name is taken by a file moved aside before, which stays as it is.
    const auto damaged = settingsHolding("<VALUE name=\"broken");
    ASSERT_TRUE(write(settings, damaged));
    const auto next = moveAsideUnreadableSettings(settings);
    EXPECT_TRUE(next.getFileName().startsWith("Morvane.settings")) << next.getFileName();
    EXPECT_TRUE(next.getFileName().endsWith(".unreadable")) << next.getFileName();
    EXPECT_NE(next, aside);
    EXPECT_EQ(next.loadFileAsString(), damaged);
    EXPECT_TRUE(aside.loadFileAsString() == deep);
    EXPECT_FALSE(settings.exists());
}

// The real program, started as a user does. Runs on a display of its own.
TEST(StandaloneStart, ADeeplyNestedSettingsFileIsMovedAsideAndTheProgramStartsWithDefaults)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    TemporaryHome home;
    const auto settings = home.folder().getChildFile(".config/Morvane.settings");
    const auto deep = deeplyNestedSettings();
    ASSERT_TRUE(write(settings, deep));

    startAndQuit(home);

    EXPECT_TRUE(settings.getSiblingFile("Morvane.settings.unreadable").loadFileAsString() == deep);
    // Fresh settings, with the input unmuted as at a first start.
    const auto written = readBoundedXml(settings);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(valueOf(*written, "shouldMuteInput"), "0");
}

TEST(StandaloneStart, AGoodSettingsFileIsReadAndKeptAsBefore)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    TemporaryHome home;
    const auto settings = home.folder().getChildFile(".config/Morvane.settings");
    ASSERT_TRUE(write(settings, goodSettings()));

    startAndQuit(home);

    EXPECT_FALSE(settings.getSiblingFile("Morvane.settings.unreadable").exists());
    // The saved choice was read and is written back; a first start would unmute the input.
    const auto written = readBoundedXml(settings);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(valueOf(*written, "shouldMuteInput"), "1");
}
