#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Opens a panel's full-editor window ("F" on an audio panel, "Full" on a MIDI panel). A hidden
// window gets a new editor from createEditor, owned as its content, and its first size (width x
// 750, centred) and limits again; an open one is only brought to the front. The window joins the
// desktop when it first opens, not with its panel: a full grid would otherwise hold dozens of
// hidden top-level windows.
void openFullEditorWindow(juce::DocumentWindow& window, int width,
                          const std::function<juce::Component*()>& createEditor);
