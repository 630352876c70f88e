#include "ui/editor/UpdateScript.h"

#include "engine/CheckedFileWriter.h"
#include "ui/editor/UpdateSettings.h"

ScriptStart startUpdateScript(const juce::File& script, const juce::File& download, juce::ChildProcess& process)
{
    if (!script.existsAsFile())
        return ScriptStart::missing;

    const auto copy = download.getSiblingFile(startedScriptName);
    if (!copyFileChecked(script, copy))
        return ScriptStart::notCopied;

    // Without stream flags the script writes to /dev/null, so it outlives the program unharmed.
    const juce::StringArray arguments{"/bin/sh", copy.getFullPathName(), download.getFullPathName()};
    return process.start(arguments, 0) ? ScriptStart::started : ScriptStart::notStarted;
}
