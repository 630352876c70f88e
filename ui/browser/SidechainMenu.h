#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ComponentRegistry;
class Synth;

// What the Sidechain button shows: red and the destination's name while the synth feeds an input
// that still exists, else the usual accent and "No sidechain destination".
struct SidechainButtonState
{
    juce::Colour accent;
    juce::String tooltip;

    // `clear` shows no destination whatever the synth holds; a null synth has none.
    static SidechainButtonState of(Synth* synth, bool clear);
};

// The Sidechain button's menu: "CLEAR" while a destination is set, then one sub-menu per audio
// module in id order, titled with its display name and listing its inputs. An entry sets (or
// clears) the destination, then calls onChanged; a module that has left the patch meanwhile is
// not set.
juce::PopupMenu makeSidechainMenu(Synth& synth, ComponentRegistry& registry, std::function<void()> onChanged);
