// The standalone program's entry point: JUCE's own, once the settings file that JUCE's standalone
// application is about to read has passed the bounded reader.

#include "targets/SettingsFileCheck.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

// Defined by JUCE's standalone wrapper: makes its application object.
juce::JUCEApplicationBase* juce_CreateApplication();

int main(int argc, char* argv[])
{
    // The file as JUCE's standalone application names it.
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    moveAsideUnreadableSettings(options.getDefaultFile());

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
