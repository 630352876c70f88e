#pragma once

#include "engine/MidiComponent.h"
#include "engine/SynthComponent.h"

#include <functional>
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

// Test seam: while an object of this class lives, `type` names a stand-in module (looked up after
// the built-in names), so patch handling can be tested before or apart from the real modules.
// Message thread only.
class ScopedExtraModuleType
{
  public:
    ScopedExtraModuleType(std::string type, std::function<std::shared_ptr<SynthComponent>()> makeAudio);
    ScopedExtraModuleType(std::string type, std::function<std::shared_ptr<MidiComponent>()> makeMidi);
    ~ScopedExtraModuleType();
    ScopedExtraModuleType(const ScopedExtraModuleType&) = delete;
    ScopedExtraModuleType& operator=(const ScopedExtraModuleType&) = delete;

  private:
    size_t index;
};
