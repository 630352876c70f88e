#pragma once

#include "ui/editor/UpdateFlow.h"

#include <juce_core/juce_core.h>

// Starts the update script for a verified download: copies script next to the download as
// "morvane_update.sh" and runs the copy with /bin/sh, the download's path as its only argument.
// The arguments go to the process as a list; no shell ever reads a command line. process keeps
// the started script.
ScriptStart startUpdateScript(const juce::File& script, const juce::File& download, juce::ChildProcess& process);
