#pragma once

#include "engine/MidiComponent.h"
#include "engine/SynthComponent.h"

#include <memory>
#include <string>
#include <vector>

// Builds a module from its saved type name (patch loading and paste). The new module has its
// engine set, but no id, no state and no place in the registry yet.
std::shared_ptr<SynthComponent> createSynthComponent(Synth* synth, std::string type);
std::shared_ptr<MidiComponent> createMidiComponent(Synth* synth, std::string type);

// Every type name the factory knows, audio modules first, in lookup order.
const std::vector<std::string>& audioModuleTypeNames();
const std::vector<std::string>& midiModuleTypeNames();
