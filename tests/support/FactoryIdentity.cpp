/*
 * Builds a module through the factory for a given synth and checks it against the expected
 * identity: owning synth, name, abbreviation, opaque colour as hex, and polyphony mode. Failures
 * are recorded without stopping, and the module is returned for further checks.
 */
#include "support/FactoryIdentity.h"

#include "engine/ColourHex.h"
#include "engine/ModuleFactory.h"

#include <gtest/gtest.h>

std::shared_ptr<SynthComponent> expectFactoryIdentity(Synth& synth, const ModuleIdentity& identity)
{
    auto module = createSynthComponent(&synth, identity.type);
    EXPECT_NE(module, nullptr) << identity.type;
    // Returning here keeps the checks below from dereferencing a null module.
    if (module == nullptr)
        return module;
    EXPECT_EQ(module->synth, &synth);
    EXPECT_EQ(module->name, identity.name);
    EXPECT_EQ(module->abbreviatedName, identity.abbreviatedName);
    EXPECT_EQ(colourToHexString(module->colour), juce::String(identity.colour)) << identity.type;
    EXPECT_TRUE(module->colour.isOpaque()) << identity.type;
    EXPECT_EQ(module->getPolyphonyMode(), identity.mode) << identity.type;
    return module;
}
