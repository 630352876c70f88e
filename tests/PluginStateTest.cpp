/*
 * Tests the state block the processor gives hosts. The block is JUCE binary XML holding a state
 * tree whose currentPreset property joins the preset location with bars and whose one child is the
 * captured patch. The tests cover its layout, exact round trips through a second instance, the
 * splitting of location text, and the rejection of malformed blocks and out-of-range values.
 * makeWithPatch applies a small patch and a name with XML special characters. stateOf and patchOf
 * take the snapshots that are compared, and blockWithXml frames arbitrary text as a block.
 */
#include "engine/PluginState.h"
#include "engine/AudioPluginAudioProcessor.h"
#include "engine/TemporaryFolder.h"
#include "engine/ModuleFactory.h"
#include "support/PatchTestModules.h"
#include "support/StateBlock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class PluginStateBlock : public ::testing::Test
{
  protected:
    PatchTestTypes types;
    // A new folder per test, removed in TearDown.
    const juce::File root = createUniqueTemporaryFolder("MorvaneState");

    void TearDown() override { root.deleteRecursively(); }

    std::unique_ptr<AudioPluginAudioProcessor> make()
    {
        return std::make_unique<AudioPluginAudioProcessor>(root.getChildFile("Presets"),
                                                           root.getChildFile("Resources"));
    }

    // A processor running a small patch: two modules, a chain into the main output, a sidechain.
    std::unique_ptr<AudioPluginAudioProcessor> makeWithPatch()
    {
        auto p = make();
        PresetData data;
        data.components.add(testSourceTree(2, 0.25f));
        data.components.add(testSourceTree(5, -0.5f));
        data.midiComponents.add(testMidiTree(1));
        data.connections.add({2, 5, "Mod.Depth", 1.0f, -0.4f, 3.0f});
        data.connections.add({5, -1, "mainOut", 1.0f, 0.8f, 1.0f});
        data.globalSettings.setProperty("volume", 0.6, nullptr);
        data.globalSettings.setProperty("pan", -0.3, nullptr);
        data.globalSettings.setProperty("keytrackCentre", 55, nullptr);
        data.globalSettings.setProperty("bpm", 97.5, nullptr);
        // Points the sidechain at the main input of module 5; the round-trip test checks that the
        // restored destination's owner has id 5.
        data.globalSettings.setProperty("sidechain", "5.Main", nullptr);
        data.apply(&p->registry, &p->synth);
        // The ampersand and angle brackets check that the name is escaped in the XML and comes
        // back unchanged.
        p->currentPreset = PresetLocation("My Lib", "Pads", "Warm & <Soft>");
        return p;
    }

    static juce::MemoryBlock stateOf(AudioPluginAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation(block);
        return block;
    }

    static juce::ValueTree patchOf(AudioPluginAudioProcessor& p)
    {
        PresetData data;
        data.capture(&p.registry);
        return data.toValueTree();
    }

    static juce::MemoryBlock blockWithXml(const juce::String& xml)
    {
        // Passes the UTF-8 bytes and their count, with no terminating zero.
        return stateBlockHolding(xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    }
};
} // namespace

TEST_F(PluginStateBlock, IsJucesBinaryXmlWithTheStateTree)
{
    auto p = makeWithPatch();
    const auto block = stateOf(*p);
    const auto* bytes = static_cast<const uint8_t*>(block.getData());

    // The framing alone takes 9 bytes: 4 magic bytes, a 4-byte length and the terminating zero.
    ASSERT_GT(block.getSize(), 9u);
    // The magic bytes JUCE's copyXmlToBinary writes at the start of a block.
    const uint8_t magic[] = {0x56, 0x43, 0x32, 0x21};
    EXPECT_EQ(std::memcmp(bytes, magic, 4), 0);
    // The little-endian length counts only the XML text. For example, a 109-byte block holds 100
    // bytes of text.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), static_cast<uint32_t>(block.getSize() - 9));
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    // The text runs from byte 8 up to, but not including, the final zero.
    const juce::String xml =
        juce::String::fromUTF8(reinterpret_cast<const char*>(bytes + 8), static_cast<int>(block.getSize() - 9));
    EXPECT_TRUE(xml.startsWith("<?xml"));
    // The XML must be written on a single line.
    EXPECT_FALSE(xml.containsChar('\n'));
    const auto tree = juce::ValueTree::fromXml(xml);
    EXPECT_TRUE(tree.hasType("MorvaneState"));
    EXPECT_EQ(tree["currentPreset"].toString(), "My Lib|Pads|Warm & <Soft>");
    ASSERT_EQ(tree.getNumChildren(), 1);
    EXPECT_TRUE(tree.getChild(0).isEquivalentTo(patchOf(*p)));
}

// Save in one instance, restore in a fresh one, save again: the same block.
TEST_F(PluginStateBlock, RoundTripsThroughASecondInstance)
{
    auto first = makeWithPatch();
    const auto block = stateOf(*first);

    auto second = make();
    second->setStateInformation(block.getData(), static_cast<int>(block.getSize()));

    EXPECT_EQ(second->currentPreset, first->currentPreset);
    EXPECT_TRUE(patchOf(*second).isEquivalentTo(patchOf(*first)));
    EXPECT_EQ(second->synth.activeComponents().size(), 2u);
    EXPECT_EQ(second->synth.activeMidiComponents().size(), 1u);
    ASSERT_NE(second->synth.sidechainDestination.load(), nullptr);
    EXPECT_EQ(second->synth.sidechainDestination.load()->owner->id, 5);
    // The block saved by the second instance must match the first byte for byte.
    EXPECT_EQ(stateOf(*second), block);
}

// Every module type built so far comes back from the state block as it was saved.
TEST_F(PluginStateBlock, EveryBuiltModuleTypeSurvivesASecondInstance)
{
    auto first = make();
    int id = 1;
    // Module types that cannot be built yet return null and are skipped.
    for (const auto& type : audioModuleTypeNames())
    {
        if (auto module = createSynthComponent(&first->synth, type))
        {
            module->id = id++;
            first->registry.addComponent(module);
            // Each module gets a connection to the main output, so connections are saved and
            // compared as well.
            first->registry.connect(*module, first->synth.mainOut);
        }
    }
    // Ids start again at 1, since MIDI modules are numbered apart from audio modules.
    id = 1;
    for (const auto& type : midiModuleTypeNames())
    {
        if (auto module = createMidiComponent(&first->synth, type))
        {
            module->id = id++;
            first->registry.addMidiComponent(module);
        }
    }
    const auto block = stateOf(*first);

    auto second = make();
    second->setStateInformation(block.getData(), static_cast<int>(block.getSize()));

    EXPECT_EQ(second->registry.components.size(), first->registry.components.size());
    EXPECT_EQ(second->registry.midiComponents.size(), first->registry.midiComponents.size());
    EXPECT_TRUE(patchOf(*second).isEquivalentTo(patchOf(*first)));
    EXPECT_EQ(stateOf(*second), block);
}

TEST_F(PluginStateBlock, CurrentPresetTextSplitsAtTheFirstTwoBars)
{
    struct Case
    {
        const char* text;
        PresetLocation expected;
    };
    // Only the first two bars split; further bars stay in the name. Missing parts become empty.
    // "||" gives three empty parts, while empty text gives the default User / Default / Init.
    // Dotted segments are kept exactly as written.
    const Case cases[] = {
        {"Factory|Default|Long Flute", {"Factory", "Default", "Long Flute"}},
        {"Lib|Bank", {"Lib", "Bank", ""}},
        {"Lib", {"Lib", "", ""}},
        {"Lib|Bank|Name|with|bars", {"Lib", "Bank", "Name|with|bars"}},
        {"||", {"", "", ""}},
        {"", {"User", "Default", "Init"}},
        {"../..|../../etc|passwd", {"../..", "../../etc", "passwd"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PluginState::splitLocation(c.text), c.expected);
    }
    // Join does not escape bars, so "A|B|C|D" splits back into "A", "B" and the name "C|D".
    EXPECT_EQ(PluginState::joinLocation({"A", "B", "C|D"}), "A|B|C|D");
}

// A block that names a preset but carries no patch changes the name only.
TEST_F(PluginStateBlock, BlockWithoutPatchChangesOnlyTheCurrentPreset)
{
    auto p = makeWithPatch();
    const auto before = patchOf(*p);
    // The tree has no PRESET_DATA child, so there is no patch to apply.
    const auto block = blockWithXml("<?xml version=\"1.0\"?><MorvaneState currentPreset=\"Lib|Bank\"/>");

    p->setStateInformation(block.getData(), static_cast<int>(block.getSize()));

    // With only one bar, the name part is empty.
    EXPECT_EQ(p->currentPreset, PresetLocation("Lib", "Bank", ""));
    EXPECT_TRUE(patchOf(*p).isEquivalentTo(before));
}

// Malformed blocks are ignored as a whole: the name and the patch stay.
TEST_F(PluginStateBlock, MalformedBlocksChangeNothing)
{
    auto p = makeWithPatch();
    const auto good = stateOf(*p);
    const auto before = patchOf(*p);
    const auto name = p->currentPreset;

    std::vector<std::pair<const char*, juce::MemoryBlock>> blocks;
    blocks.emplace_back("empty", juce::MemoryBlock());
    // Eight bytes hold the magic and the length but no text.
    blocks.emplace_back("eight bytes", juce::MemoryBlock(good.getData(), 8));
    blocks.emplace_back("half", juce::MemoryBlock(good.getData(), good.getSize() / 2));
    auto zeroLength = good;
    // Zeroing bytes 4 to 7 makes the length field 0.
    std::memset(static_cast<char*>(zeroLength.getData()) + 4, 0, 4);
    blocks.emplace_back("zero length", zeroLength);
    auto negativeLength = good;
    // All 0xFF bytes make the length field read as -1 when taken as signed.
    std::memset(static_cast<char*>(negativeLength.getData()) + 4, 0xFF, 4);
    blocks.emplace_back("negative length", negativeLength);
    auto badMagic = good;
    static_cast<char*>(badMagic.getData())[0] = 'X';
    blocks.emplace_back("bad magic", badMagic);
    blocks.emplace_back("other type", blockWithXml("<OtherState currentPreset=\"A|B|C\"><PRESET_DATA/></OtherState>"));
    blocks.emplace_back("not xml", blockWithXml("MorvaneState currentPreset=A|B|C"));
    juce::MemoryBlock noise(4096);
    // A fixed seed keeps the noise the same on every run.
    juce::Random random(42);
    random.fillBitsRandomly(noise.getData(), noise.getSize());
    blocks.emplace_back("noise", noise);
    auto noisyBody = good;
    // Keeps the magic bytes and the length but fills the text with noise.
    random.fillBitsRandomly(static_cast<char*>(noisyBody.getData()) + 8, noisyBody.getSize() - 8);
    blocks.emplace_back("noisy body", noisyBody);

    for (const auto& [label, block] : blocks)
    {
        SCOPED_TRACE(label);
        p->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_EQ(p->currentPreset, name);
        EXPECT_TRUE(patchOf(*p).isEquivalentTo(before));
    }
    // A null pointer with a nonzero size must leave the name as it was.
    p->setStateInformation(nullptr, 100);
    EXPECT_EQ(p->currentPreset, name);
}

// A patch inside a block is outside input like any other: values out of range do not reach the engine.
TEST_F(PluginStateBlock, RestoredPatchIgnoresUnusableGlobalValues)
{
    auto p = makeWithPatch();
    // A block with an empty patch and NaN and infinite volume and pan.
    const auto block =
        blockWithXml("<MorvaneState currentPreset=\"A|B|C\"><PRESET_DATA><COMPONENTS/><MIDI_COMPONENTS/><CONNECTIONS/>"
                     "<GLOBAL_SETTINGS volume=\"nan\" pan=\"inf\"/></PRESET_DATA></MorvaneState>");
    p->setStateInformation(block.getData(), static_cast<int>(block.getSize()));

    EXPECT_EQ(p->currentPreset, PresetLocation("A", "B", "C"));
    // The empty module list shows the patch was applied; only the unusable values were dropped.
    EXPECT_TRUE(p->registry.components.empty());
    // Volume and pan keep the 0.6 and -0.3 set by makeWithPatch.
    EXPECT_FLOAT_EQ(p->synth.masterVolume.getValue(), 0.6f);
    EXPECT_FLOAT_EQ(p->synth.masterPan.getValue(), -0.3f);
}
