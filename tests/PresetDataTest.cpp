/*
 * Tests PresetData's conversion to and from a juce::ValueTree. The tree always holds four child
 * lists in a fixed order, and a round trip through XML text, where every property becomes a
 * string, brings each value back. Copies share nothing, missing or non-finite connection fields
 * take defaults, and range checks sit behind the global-settings getters. Each test builds its
 * input tree by hand or with the two local helpers and reads it back through fromValueTree, so
 * these tests touch no files.
 */
#include <gtest/gtest.h>

#include "JucePrinters.h"

#include "engine/PresetData.h"

#include <map>

namespace
{
// Builds a component node with its type and an int id. After throughXml the id comes back as text,
// so readers must parse it.
juce::ValueTree module(const char* type, int id)
{
    juce::ValueTree tree("juce::Component");
    tree.setProperty("type", type, nullptr);
    tree.setProperty("id", id, nullptr);
    return tree;
}

// The tree as it comes back from a file: every property as text.
juce::ValueTree throughXml(const juce::ValueTree& tree)
{
    // Writing to an XML string and parsing it again turns every var into a string. Values like
    // "0.5" and "-1" then reach fromValueTree as text, as they do when read from a preset file.
    return juce::ValueTree::fromXml(tree.toXmlString());
}
} // namespace

TEST(PresetData, DefaultConvertsToFourEmptyChildrenInOrder)
{
    // A default PresetData still writes all four list children, empty and without properties, so a
    // reader can find each list by name whether or not it has entries.
    const auto tree = PresetData().toValueTree();
    ASSERT_EQ(tree.getType().toString(), "PRESET_DATA");
    ASSERT_EQ(tree.getNumChildren(), 4);
    // The child order is part of the format: components, MIDI components, connections, then global
    // settings.
    const char* expected[] = {"COMPONENTS", "MIDI_COMPONENTS", "CONNECTIONS", "GLOBAL_SETTINGS"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tree.getChild(i).getType().toString(), expected[i]);
        EXPECT_EQ(tree.getChild(i).getNumChildren(), 0);
        EXPECT_EQ(tree.getChild(i).getNumProperties(), 0);
    }
}

TEST(PresetData, RoundTripKeepsOrderAndValuesAndSharesNothing)
{
    PresetData data;
    data.components.add(module("Oscillator", 3));
    data.components.add(module("Envelope", 1));
    data.midiComponents.add(module("Sequencer", 5));
    // Connection fields in aggregate order are source id, destination id, input name, scale,
    // slider scale and box scale. A destination of -1 and a negative slider scale check that
    // negative numbers survive the trip through text.
    data.connections.add({3, -1, "mainOut", 0.5f, -0.25f, 2.0f});
    data.connections.add({1, 3, "Frequency", 1.0f, 1.0f, 1.0f});
    data.globalSettings.setProperty("volume", 0.3, nullptr);
    // A string that starts with digits must come back as the same text, not be read as a number.
    data.globalSettings.setProperty("sidechain", "12.Main", nullptr);

    const auto tree = data.toValueTree();
    // The tree given to fromValueTree has been through text, so every number here was parsed back
    // from a string.
    const auto back = PresetData::fromValueTree(throughXml(tree));

    ASSERT_EQ(back.components.size(), 2);
    EXPECT_EQ(back.components[0]["type"].toString(), "Oscillator");
    EXPECT_EQ(back.components[1]["type"].toString(), "Envelope");
    ASSERT_EQ(back.midiComponents.size(), 1);
    ASSERT_EQ(back.connections.size(), 2);
    EXPECT_EQ(back.connections[0].sourceId, 3);
    EXPECT_EQ(back.connections[0].destinationId, -1);
    EXPECT_EQ(back.connections[0].inputName, "mainOut");
    EXPECT_FLOAT_EQ(back.connections[0].sliderScale, -0.25f);
    EXPECT_FLOAT_EQ(back.connections[0].boxScale, 2.0f);
    EXPECT_EQ(back.connections[1].inputName, "Frequency");
    // The volume came back as the text "0.3". The cast parses it, and the result must equal 0.3 to
    // double precision.
    EXPECT_DOUBLE_EQ(static_cast<double>(back.globalSettings["volume"]), 0.3);
    EXPECT_EQ(back.globalSettings["sidechain"].toString(), "12.Main");

    // Deep copies both ways, and through copying a PresetData.
    data.components.getReference(0).setProperty("type", "Changed", nullptr);
    EXPECT_EQ(tree.getChild(0).getChild(0)["type"].toString(), "Oscillator");
    // fromValueTree and PresetData's copy must both copy deeply. Changes made afterwards to the
    // tree, to a component in source and to source's global settings must not appear in copy.
    auto source = PresetData::fromValueTree(tree);
    const PresetData copy = source;
    tree.getChild(0).getChild(0).setProperty("type", "Changed", nullptr);
    source.components.getReference(1).setProperty("type", "Changed", nullptr);
    source.globalSettings.setProperty("volume", 0.9, nullptr);
    EXPECT_EQ(copy.components[0]["type"].toString(), "Oscillator");
    EXPECT_EQ(copy.components[1]["type"].toString(), "Envelope");
    EXPECT_DOUBLE_EQ(static_cast<double>(copy.globalSettings["volume"]), 0.3);
}

TEST(PresetData, ConnectionPropertiesTakeTheirDefaultsWhenMissingOrNotFinite)
{
    // One case gives the text properties of a single CONNECTION and the values fromValueTree
    // should yield for it.
    struct Case
    {
        std::map<juce::String, juce::String> properties;
        int source, destination;
        float scale, slider, box;
    };
    // With nothing set, both ids default to -1 and every scale to 1. When only scale is given,
    // sliderScale follows it while boxScale stays 1. The texts nan, inf and -inf all fall back to
    // 1. A sliderScale of 1e300 lies outside float range and is treated like a non-finite value,
    // so it takes scale's 0.25.
    const Case cases[] = {
        {{}, -1, -1, 1.0f, 1.0f, 1.0f},
        {{{"scale", "0.5"}}, -1, -1, 0.5f, 0.5f, 1.0f},
        {{{"sourceId", "4"}, {"destinationId", "7"}, {"scale", "5"}, {"sliderScale", "0.5"}, {"boxScale", "2"}},
         4,
         7,
         5.0f,
         0.5f,
         2.0f},
        {{{"scale", "nan"}, {"sliderScale", "inf"}, {"boxScale", "-inf"}}, -1, -1, 1.0f, 1.0f, 1.0f},
        {{{"scale", "0.25"}, {"sliderScale", "1e300"}}, -1, -1, 0.25f, 0.25f, 1.0f},
    };

    for (const auto& c : cases)
    {
        // Properties are set as strings, the way a tree parsed from a file holds them.
        juce::ValueTree connection("CONNECTION");
        for (const auto& [key, value] : c.properties)
            connection.setProperty(key, value, nullptr);
        // Only the CONNECTIONS child is given, so this also shows that the other lists may be
        // missing.
        juce::ValueTree data("PRESET_DATA");
        juce::ValueTree list("CONNECTIONS");
        list.appendChild(connection, nullptr);
        data.appendChild(list, nullptr);

        const auto read = PresetData::fromValueTree(data);
        ASSERT_EQ(read.connections.size(), 1);
        const auto& r = read.connections[0];
        // Puts the case's XML into any failure message, so a failing case can be told apart from
        // the rest.
        SCOPED_TRACE(connection.toXmlString());
        EXPECT_EQ(r.sourceId, c.source);
        EXPECT_EQ(r.destinationId, c.destination);
        // No case sets inputName, so an absent name must read as an empty string.
        EXPECT_EQ(r.inputName, "");
        EXPECT_FLOAT_EQ(r.scale, c.scale);
        EXPECT_FLOAT_EQ(r.sliderScale, c.slider);
        EXPECT_FLOAT_EQ(r.boxScale, c.box);
    }
}

TEST(PresetData, MissingChildrenGiveEmptyListsAndAValidEmptyGlobalSettingsTree)
{
    // A root with no children still yields a valid GLOBAL_SETTINGS tree with no properties, so
    // callers can set properties on it without checking validity first.
    const auto data = PresetData::fromValueTree(juce::ValueTree("PRESET_DATA"));
    EXPECT_TRUE(data.components.isEmpty());
    EXPECT_TRUE(data.midiComponents.isEmpty());
    EXPECT_TRUE(data.connections.isEmpty());
    EXPECT_TRUE(data.globalSettings.isValid());
    EXPECT_EQ(data.globalSettings.getType().toString(), "GLOBAL_SETTINGS");
    EXPECT_EQ(data.globalSettings.getNumProperties(), 0);
}

TEST(PresetData, GlobalSettingsAreUsedOnlyWithinTheirSafeRanges)
{
    struct Case
    {
        // Each case gives the key and its text, whether the matching getter returns a value, and
        // whether the property is still in globalSettings after reading.
        const char* key;
        const char* text;
        bool usable;
        bool keptInTree;
    };
    // There are two kinds of rejection. A non-finite volume, pan or bpm is removed from the tree
    // on reading. A finite bpm outside 10 to 280, or a keytrackCentre outside 0 to 127, stays in
    // the tree, and only its getter returns nothing. A keytrackCentre of "nan" is also kept.
    // Volume 7 is accepted, so no upper volume bound is tested here.
    const Case cases[] = {
        {"volume", "0.3", true, true},
        {"volume", "nan", false, false},
        {"volume", "inf", false, false},
        {"volume", "7", true, true},
        {"pan", "-inf", false, false},
        {"pan", "-1", true, true},
        {"bpm", "120", true, true},
        {"bpm", "10", true, true},
        {"bpm", "280", true, true},
        {"bpm", "9.9", false, true},
        {"bpm", "1000", false, true},
        {"bpm", "nan", false, false},
        {"keytrackCentre", "60", true, true},
        {"keytrackCentre", "0", true, true},
        {"keytrackCentre", "127", true, true},
        {"keytrackCentre", "128", false, true},
        {"keytrackCentre", "-1", false, true},
        {"keytrackCentre", "nan", false, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.key) + "=" + c.text);
        juce::ValueTree tree("PRESET_DATA");
        juce::ValueTree settings("GLOBAL_SETTINGS");
        settings.setProperty(c.key, c.text, nullptr);
        tree.appendChild(settings, nullptr);

        const auto data = PresetData::fromValueTree(tree);
        EXPECT_EQ(data.globalSettings.hasProperty(c.key), c.keptInTree);

        const juce::String key(c.key);
        // Picks the getter that matches the case's key. Any key other than volume, pan or bpm
        // falls through to keytrackCentre.
        const bool usable = key == "volume" ? data.getVolume().has_value()
                            : key == "pan"  ? data.getPan().has_value()
                            : key == "bpm"  ? data.getBpm().has_value()
                                            : data.getKeytrackCentre().has_value();
        EXPECT_EQ(usable, c.usable);
    }

    juce::ValueTree tree("PRESET_DATA");
    juce::ValueTree settings("GLOBAL_SETTINGS");
    // "90.5" shows that bpm keeps its fraction, and "48" shows that keytrackCentre compares as the
    // integer 48. With no volume set, getVolume gives an empty optional.
    settings.setProperty("keytrackCentre", "48", nullptr);
    settings.setProperty("bpm", "90.5", nullptr);
    tree.appendChild(settings, nullptr);
    const auto data = PresetData::fromValueTree(tree);
    EXPECT_EQ(data.getKeytrackCentre(), 48);
    EXPECT_EQ(data.getBpm(), 90.5);
    EXPECT_FALSE(data.getVolume().has_value());
}
