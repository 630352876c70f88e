#pragma once

#include <memory>
#include <string>
#include <vector>

class ComponentRegistry;
class Connection;
class SynthComponent;

// What a panel's connect menu offers: "Main Out", then one section per audio module of the patch
// in ascending id (slot) order, each listing that module's inputs by their long names. Plain
// data, so the menu's contents are checked without a window.
struct ConnectMenuContents
{
    struct InputItem
    {
        std::string text;
        std::weak_ptr<SynthComponent> destination;
        int inputIndex = 0;
    };

    struct ModuleSection
    {
        std::string title;
        std::vector<InputItem> inputs;
    };

    static constexpr const char* mainOutText = "Main Out";
    std::vector<ModuleSection> modules;

    static ConnectMenuContents build(const ComponentRegistry& registry);
};

// Connects source's output to input `inputIndex` of `destination` and publishes the new
// processing order. Does nothing (returns null) when either module has left the patch since the
// menu was built, or the input no longer exists.
std::shared_ptr<Connection> connectToModuleInput(ComponentRegistry& registry, SynthComponent& source,
                                                 const std::weak_ptr<SynthComponent>& destination, int inputIndex);

// Connects source's output to the synth's main output; null when source has left the patch.
std::shared_ptr<Connection> connectToMainOut(ComponentRegistry& registry, SynthComponent& source);
