#include "engine/ModuleFactory.h"
#include "support/PatchTestModules.h"

#include <gtest/gtest.h>

#include <cstdint>

// Every type name whose module exists creates that module, tied to the given engine but not yet
// placed, and the module saves itself under the same name. Names whose module has not been built
// yet are skipped, so this test covers each module as it lands.
TEST(ModuleFactory, EveryBuiltTypeRoundTripsItsSavedTypeName)
{
    Synth synth;
    const auto check = [&synth](const std::string& type, auto module)
    {
        if (module == nullptr)
            return;
        SCOPED_TRACE(type);
        EXPECT_EQ(module->synth, &synth);
        EXPECT_EQ(module->id, -1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(module.get()) % 64, 0u);
        EXPECT_EQ(module->toValueTree().getProperty("type").toString().toStdString(), type);
    };
    for (const auto& type : audioModuleTypeNames())
        check(type, createSynthComponent(&synth, type));
    for (const auto& type : midiModuleTypeNames())
        check(type, createMidiComponent(&synth, type));
}

TEST(ModuleFactory, KnowsTheTwentyOneTypeNames)
{
    EXPECT_EQ(audioModuleTypeNames().size(), 18u);
    EXPECT_EQ(midiModuleTypeNames().size(), 3u);
    EXPECT_EQ(audioModuleTypeNames().front(), "Oscillator");
    EXPECT_EQ(midiModuleTypeNames().back(), "Sequencer");
}

// Names are whole, case-sensitive and of one kind only.
TEST(ModuleFactory, LookupIsExactAndOfOneKind)
{
    Synth synth;
    for (const char* type : {"", "oscillator", "OSCILLATOR", " Oscillator", "Oscillator ", "Osc", "EQ", "EQ55",
                             "Transposer", "Sequencer", "sequencer"})
        EXPECT_EQ(createSynthComponent(&synth, type), nullptr) << type;
    for (const char* type : {"", "transposer", "Transposer ", "Oscillator", "EQ5", "Envelope", "SEQUENCER"})
        EXPECT_EQ(createMidiComponent(&synth, type), nullptr) << type;
}

TEST(ModuleFactory, ExtraTypesExistOnlyWhileRegisteredAndOnlyForTheirKind)
{
    Synth synth;
    {
        PatchTestTypes types;
        auto source = createSynthComponent(&synth, "TestSource");
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->synth, &synth);
        EXPECT_NE(createMidiComponent(&synth, "TestMidi"), nullptr);
        EXPECT_EQ(createMidiComponent(&synth, "TestSource"), nullptr);
        EXPECT_EQ(createSynthComponent(&synth, "TestMidi"), nullptr);
        EXPECT_EQ(createSynthComponent(&synth, "testsource"), nullptr);
    }
    EXPECT_EQ(createSynthComponent(&synth, "TestSource"), nullptr);
    EXPECT_EQ(createMidiComponent(&synth, "TestMidi"), nullptr);
}
