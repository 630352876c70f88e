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

#include <linux/capability.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A file holding one value as an attribute, given as it is written in the file.
juce::String valueSettings(const juce::String& name, const juce::String& escapedValue)
{
    return settingsHolding("  <VALUE name=\"" + name + "\" val=\"" + escapedValue + "\"/>\n");
}

// 42,000 nested elements, as markup written in an attribute.
juce::String deepMarkup()
{
    return juce::String::repeatedString("&lt;a>", 42000);
}

// The crash reported from outside: a well-formed file whose audio set-up, which JUCE's standalone
// parses as a document of its own, holds 42,000 nested elements.
juce::String deepAudioSetupSettings()
{
    return valueSettings("audioSetup", deepMarkup());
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
    // asUser: a test run as root starts the program without root's power to write where file
    // permissions forbid it, so a read-only folder is read-only to it as to any user.
    enum class Permissions
    {
        asThisProcess,
        asUser
    };

    explicit StandaloneProgram(Permissions permissions = Permissions::asThisProcess)
    {
        char* argv[] = {const_cast<char*>(MORVANE_STANDALONE), nullptr};
        if (permissions == Permissions::asThisProcess)
        {
            started = ::posix_spawn(&pid, MORVANE_STANDALONE, nullptr, nullptr, argv, environ) == 0;
            return;
        }
        pid = ::fork();
        if (pid == 0)
        {
            // Only calls that are safe between fork and exec. Fails harmlessly when not root.
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            ::execve(MORVANE_STANDALONE, argv, environ);
            ::_exit(127);
        }
        started = pid > 0;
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
void startAndQuit(const TemporaryHome& home,
                  StandaloneProgram::Permissions permissions = StandaloneProgram::Permissions::asThisProcess)
{
    StandaloneProgram program(permissions);
    const auto factoryLibrary = home.presets().getChildFile("Factory/Factory.library/manifest.xml");
    ASSERT_TRUE(program.runsUntil([&] { return factoryLibrary.existsAsFile(); }, std::chrono::seconds(120)))
        << "the program runs until it has built its processor";
    EXPECT_TRUE(program.quits());
}

// A folder whose entries nobody but root may change, for the lifetime of the object.
class ScopedReadOnlyFolder
{
  public:
    explicit ScopedReadOnlyFolder(const juce::File& folder) : path(folder.getFullPathName().toStdString())
    {
        ::chmod(path.c_str(), 0555);
    }
    ~ScopedReadOnlyFolder() { ::chmod(path.c_str(), 0755); }

    ScopedReadOnlyFolder(const ScopedReadOnlyFolder&) = delete;
    ScopedReadOnlyFolder& operator=(const ScopedReadOnlyFolder&) = delete;

  private:
    std::string path;
};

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

    EXPECT_TRUE(moveAsideUnreadableSettings(settings)) << "no file";

    const auto good = goodSettings();
    ASSERT_TRUE(write(settings, good));
    EXPECT_TRUE(moveAsideUnreadableSettings(settings));
    EXPECT_EQ(settings.loadFileAsString(), good);

    const auto deep = deeplyNestedSettings();
    ASSERT_TRUE(write(settings, deep));
    EXPECT_TRUE(moveAsideUnreadableSettings(settings));
    EXPECT_FALSE(settings.exists());
    EXPECT_TRUE(aside.loadFileAsString() == deep);

    // The name is taken by a file moved aside before, which stays as it is.
    const auto damaged = settingsHolding("<VALUE name=\"broken");
    ASSERT_TRUE(write(settings, damaged));
    EXPECT_TRUE(moveAsideUnreadableSettings(settings));
    const auto asideFiles = home.folder().findChildFiles(juce::File::findFiles, false, "Morvane.settings*.unreadable");
    ASSERT_EQ(asideFiles.size(), 2);
    const auto next = asideFiles[asideFiles[0] == aside ? 1 : 0];
    EXPECT_EQ(next.loadFileAsString(), damaged);
    EXPECT_TRUE(aside.loadFileAsString() == deep);
    EXPECT_FALSE(settings.exists());
}

// A refused file that cannot be renamed stays as it is, and JUCE must not read it. A name with no
// room left for the suffix makes the rename fail as a read-only folder does, also for root.
TEST(SettingsFileCheck, ARefusedFileThatCannotBeMovedIsNotToBeRead)
{
    TemporaryHome home;
    const auto settings = home.folder().getChildFile(juce::String::repeatedString("M", 240) + ".settings");
    // Written in place: a temporary file beside it would need a longer name still.
    ASSERT_TRUE(settings.appendText(deeplyNestedSettings(), false, false, nullptr));
    const auto before = folderSnapshot(home.folder());

    EXPECT_FALSE(moveAsideUnreadableSettings(settings));
    EXPECT_EQ(changedPaths(before, folderSnapshot(home.folder())), "");
}

// JUCE reads each value of the file as it holds it, and parses it as a document: the audio set-up
// when the program starts, every value when it saves its settings. A value that begins as a
// document must read as one within the bounded reader's limits; any other is plain text.
TEST(SettingsFileCheck, MovesAsideAFileWithAValueJuceWouldParseBeyondTheBounds)
{
    const auto tenLevels = juce::String::repeatedString("&lt;a>", 10) + juce::String::repeatedString("&lt;/a>", 10);
    struct Case
    {
        const char* name;
        juce::String file;
        bool refused;
    };
    const Case cases[] = {
        {"a deep audio set-up", deepAudioSetupSettings(), true},
        {"a deep value of another name", valueSettings("lastStateFile", deepMarkup()), true},
        {"a deep value after whitespace", valueSettings("x", " &#10;" + deepMarkup()), true},
        {"an audio set-up ten deep", valueSettings("audioSetup", tenLevels), false},
        {"text with markup inside", valueSettings("lastStateFile", "/home/me/" + deepMarkup()), false},
        {"a file as the standalone writes it", goodSettings(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TemporaryHome home;
        const auto settings = home.folder().getChildFile("Morvane.settings");
        const auto aside = home.folder().getChildFile("Morvane.settings.unreadable");
        ASSERT_TRUE(write(settings, c.file));

        EXPECT_TRUE(moveAsideUnreadableSettings(settings));
        EXPECT_EQ(aside.existsAsFile(), c.refused);
        EXPECT_TRUE((c.refused ? aside : settings).loadFileAsString() == c.file);
        EXPECT_EQ(settings.existsAsFile(), !c.refused);
    }
}

// The real program, started as a user does. Runs on a display of its own.
TEST(StandaloneStart, ADeeplyNestedSettingsFileIsMovedAsideAndTheProgramStartsWithDefaults)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    const std::pair<const char*, juce::String> files[] = {{"nested elements", deeplyNestedSettings()},
                                                          {"a nested audio set-up", deepAudioSetupSettings()}};
    for (const auto& [name, deep] : files)
    {
        SCOPED_TRACE(name);
        TemporaryHome home;
        const auto settings = home.folder().getChildFile(".config/Morvane.settings");
        ASSERT_TRUE(write(settings, deep));

        startAndQuit(home);

        EXPECT_TRUE(settings.getSiblingFile("Morvane.settings.unreadable").loadFileAsString() == deep);
        // Fresh settings, with the input unmuted as at a first start, and the place of the window
        // that was shown.
        const auto written = readBoundedXml(settings);
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(valueOf(*written, "shouldMuteInput"), "0");
        EXPECT_TRUE(valueOf(*written, "windowX").isNotEmpty());
    }
}

// A refused file in a folder the program may not change stays as it is, and the program starts
// without reading it (JUCE's reader would end it) and writes no settings beside it.
TEST(StandaloneStart, ARefusedSettingsFileInAReadOnlyFolderIsLeftUnreadAndTheProgramStarts)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    TemporaryHome home;
    const auto config = home.folder().getChildFile(".config");
    const auto settings = config.getChildFile("Morvane.settings");
    const auto deep = deeplyNestedSettings();
    ASSERT_TRUE(write(settings, deep));
    // The program's own folder inside stays writable, for the factory library.
    ASSERT_TRUE(config.getChildFile("Morvane").createDirectory());
    {
        ScopedReadOnlyFolder readOnly(config);
        startAndQuit(home, StandaloneProgram::Permissions::asUser);
    }

    EXPECT_TRUE(settings.loadFileAsString() == deep);
    juce::StringArray names;
    for (const auto& entry :
         config.findChildFiles(juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add(entry.getFileName());
    names.sort(false);
    EXPECT_EQ(names.joinIntoString(", "), "Morvane, Morvane.settings");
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
