/*
 * Derives the Sidechain button's colour and tooltip from the synth's current destination, and
 * builds the popup menu that picks a destination. Menu entries run after the menu has closed. Each
 * one therefore checks again that its module is still registered before it acts, and reports
 * through onChanged.
 */
#include "ui/browser/SidechainMenu.h"

#include "engine/ColourHex.h"
#include "engine/ComponentRegistry.h"
#include "engine/Synth.h"

#include <algorithm>

SidechainButtonState SidechainButtonState::of(Synth* synth, bool clear)
{
    if (!clear && synth != nullptr)
    {
        // The destination is held weakly. Once its input is gone, lock yields null and the default
        // look is returned.
        if (const auto input = synth->sidechainDestinationRef.lock())
        {
            const auto owner = input->owner != nullptr ? input->owner->getDisplayName(false) : std::string();
            // An input with no owner module is labelled as the main output. Otherwise the label is
            // the input's name followed by the owner's display name in brackets.
            return {juce::Colour(0xffff0000), input->owner != nullptr
                                                  ? juce::String::fromUTF8(input->name.c_str()) + " (" +
                                                        juce::String::fromUTF8(owner.c_str()) + ")"
                                                  : juce::String("Main Out")};
        }
    }
    return {colourFromHex("#00d979"), "No sidechain destination"};
}

juce::PopupMenu makeSidechainMenu(Synth& synth, ComponentRegistry& registry, std::function<void()> onChanged)
{
    juce::PopupMenu menu;
    auto* synthPointer = &synth;

    // CLEAR is offered only while the synth's atomic destination pointer is non-null.
    if (synth.sidechainDestination.load() != nullptr)
        menu.addItem("CLEAR",
                     [synthPointer, onChanged]
                     {
                         synthPointer->clearSidechainDestination();
                         if (onChanged)
                             onChanged();
                     });

    // The registry's list is copied before sorting, so its own order is untouched. stable_sort
    // keeps registry order among equal ids.
    auto modules = registry.components;
    std::stable_sort(modules.begin(), modules.end(), [](const auto& a, const auto& b) { return a->id < b->id; });

    // Entries keep plain pointers to the synth and the registry, so both must outlive the menu.
    auto* registryPointer = &registry;
    for (const auto& module : modules)
    {
        juce::PopupMenu inputs;
        for (size_t index = 0; index < module->inputs.size(); ++index)
        {
            inputs.addItem(juce::String::fromUTF8(module->inputs[index]->name.c_str()),
                           [synthPointer, registryPointer, module, index, onChanged]
                           {
                               const auto& live = registryPointer->components;
                               // The module may have been removed, or its input list shortened,
                               // between building the menu and choosing an entry.
                               if (std::find(live.begin(), live.end(), module) == live.end() ||
                                   index >= module->inputs.size())
                                   return;
                               synthPointer->setSidechainDestination(module->inputs[index]);
                               if (onChanged)
                                   onChanged();
                           });
        }
        menu.addSubMenu(juce::String::fromUTF8(module->getDisplayName(false).c_str()), inputs);
    }
    return menu;
}
