#pragma once

#include "engine/Synth.h"
#include "engine/SynthComponent.h"

#include <memory>

// What the factory must give a module type: its display name, abbreviation, opaque colour (as
// "rrggbb") and starting polyphony mode.
struct ModuleIdentity
{
    const char* type;
    const char* name;
    const char* abbreviatedName;
    const char* colour;
    int32_t mode;
};

// Builds the type through the factory for `synth` and expects its identity; returns the module
// (nullptr, with a failure recorded, when the factory does not know the type).
std::shared_ptr<SynthComponent> expectFactoryIdentity(Synth& synth, const ModuleIdentity& identity);
