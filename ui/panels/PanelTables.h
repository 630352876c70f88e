#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace juce
{
class Component;
}
class MainLayout;
class MidiComponent;
class SynthComponent;

// The panel class of each module class, looked up by the module's dynamic class. Each table is
// built once, on first use, and kept for the life of the process.
using AudioPanelMaker = std::function<std::shared_ptr<juce::Component>(const std::shared_ptr<SynthComponent>&, MainLayout*)>;
using MidiPanelMaker = std::function<std::shared_ptr<juce::Component>(const std::shared_ptr<MidiComponent>&, MainLayout*)>;

const std::unordered_map<std::type_index, AudioPanelMaker>& audioPanelTable();
const std::unordered_map<std::type_index, MidiPanelMaker>& midiPanelTable();
