#pragma once

#include "engine/ModuleFactory.h"
#include "engine/PresetData.h"
#include "engine/SynthComponent.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Builds a patch as saved data: modules by type in slots 1, 2, 3, ..., connections by input
// index, and saved keys set by name. The benchmark and the whole-patch golden renders load what
// it builds through the real processor.
class PatchBuilder
{
  public:
    int add(const std::string& type)
    {
        auto module = createSynthComponent(nullptr, type);
        if (module == nullptr)
            throw std::runtime_error("unknown module type " + type);
        module->id = nextId++;
        modules.push_back(module);
        patch.components.add(module->toValueTree());
        return module->id;
    }

    // Sets a saved key of module `id` (a parameter, the polyphony mode, ...).
    void set(int id, const char* key, const juce::var& value)
    {
        patch.components.getReference(id - 1).setProperty(key, value, nullptr);
    }

    void connect(int source, int destination, size_t inputIndex = 0, float scale = 1.0f)
    {
        ConnectionData c;
        c.sourceId = source;
        c.destinationId = destination;
        c.inputName = moduleWithId(destination).inputs.at(inputIndex)->name;
        c.sliderScale = scale;
        c.scale = scale;
        patch.connections.add(c);
    }

    void toMainOut(int source, float scale = 1.0f)
    {
        ConnectionData c;
        c.sourceId = source;
        c.destinationId = -1;
        c.sliderScale = scale;
        c.scale = scale;
        patch.connections.add(c);
    }

    size_t numInputs(int id) const { return moduleWithId(id).inputs.size(); }

    PresetData patch;

  private:
    const SynthComponent& moduleWithId(int id) const { return *modules.at(static_cast<size_t>(id - 1)); }

    int nextId = 1;
    std::vector<std::shared_ptr<SynthComponent>> modules;
};
