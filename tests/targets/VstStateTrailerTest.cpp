/*
 * Tests splitVstState, which separates the processor's own state from the trailer a VST wrapper
 * appends: a zero 64-bit value, the private data, its 64-bit size and the name "JUCEPrivateData".
 * Helpers build blocks with such a trailer, optionally declaring a wrong size, and split returns
 * pointers into the block. The tests check that a well-formed trailer is found and its ValueTree
 * readable, that a size not fitting the block leaves the whole block as processor state, and that
 * private data is offered only within the bounded reader's depth and size limits.
 */
#include "targets/VstStateTrailer.h"

#include "engine/BoundedReader.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Nineteen bytes, the literal without its terminator, used as the processor's share of every block
// built here.
const juce::MemoryBlock processorState("VC2!processor state", 19);

// Runs `write` on a fresh memory stream and returns everything it wrote.
juce::MemoryBlock bytesOf(const std::function<void(juce::MemoryOutputStream&)>& write)
{
    juce::MemoryOutputStream out;
    write(out);
    return out.getMemoryBlock();
}

// The wrapper's trailer after the processor's state, giving `declaredSize` as the private data's.
juce::MemoryBlock withTrailer(const juce::MemoryBlock& privateData, juce::uint64 declaredSize)
{
    return bytesOf(
        [&](juce::MemoryOutputStream& out)
        {
            out << processorState;
            out.writeInt64(0);
            out << privateData;
            // Writing a size other than the real one lets the tests feed lengths that do not fit
            // the block.
            out.writeInt64(static_cast<juce::int64>(declaredSize));
            out << "JUCEPrivateData";
        });
}

juce::MemoryBlock withTrailer(const juce::MemoryBlock& privateData)
{
    return withTrailer(privateData, privateData.getSize());
}

// Points into `block`, which must outlive the result.
VstStateParts split(const juce::MemoryBlock& block)
{
    // The size is narrowed to int, as splitVstState takes it.
    return splitVstState(block.getData(), static_cast<int>(block.getSize()));
}

// What the wrapper writes: one "Bypass" property.
juce::MemoryBlock wrapperPrivateData(bool bypassed)
{
    juce::ValueTree tree("JUCEPrivateData");
    tree.setProperty("Bypass", bypassed, nullptr);
    return bytesOf([&](juce::MemoryOutputStream& out) { tree.writeToStream(out); });
}

// Trees of type "a" nested `depth` levels, each holding one child and no property.
juce::MemoryBlock nestedTrees(int depth)
{
    // Each level writes a type, a zero property count and one child, except the innermost, which
    // has none; this is the layout ValueTree::writeToStream produces.
    return bytesOf(
        [&](juce::MemoryOutputStream& out)
        {
            for (int level = 1; level <= depth; ++level)
            {
                out.writeString("a");
                out.writeCompressedInt(0);
                out.writeCompressedInt(level < depth ? 1 : 0);
            }
        });
}

// One tree whose property "p" holds arrays nested `depth` levels.
juce::MemoryBlock nestedArrays(int depth)
{
    // Starts from the integer 1 and wraps it in a one-element array `depth` times, so depth 2
    // gives [[1]].
    juce::var value(1);
    for (int level = 0; level < depth; ++level)
        value = juce::Array<juce::var>{value};
    juce::ValueTree tree("JUCEPrivateData");
    tree.setProperty("p", value, nullptr);
    return bytesOf([&](juce::MemoryOutputStream& out) { tree.writeToStream(out); });
}
} // namespace

TEST(VstStateTrailer, SplitsTheWrappersTrailerOffAndOffersItsPrivateData)
{
    for (const bool bypassed : {false, true})
    {
        const auto privateData = wrapperPrivateData(bypassed);
        const auto block = withTrailer(privateData);
        const auto parts = split(block);
        EXPECT_EQ(parts.processorStateSize, processorState.getSize());
        ASSERT_EQ(parts.privateDataSize, privateData.getSize());
        EXPECT_EQ(juce::MemoryBlock(parts.privateData, parts.privateDataSize), privateData);
        EXPECT_EQ(static_cast<bool>(
                      juce::ValueTree::readFromData(parts.privateData, parts.privateDataSize).getProperty("Bypass")),
                  bypassed);
    }

    // No trailer: all of it is the processor's; a trailer without private data is cut off.
    EXPECT_EQ(split(processorState).processorStateSize, processorState.getSize());
    // Empty private data yields no pointer, though its trailer is still taken off the processor's
    // share.
    const auto empty = split(withTrailer({}));
    EXPECT_EQ(empty.processorStateSize, processorState.getSize());
    EXPECT_EQ(empty.privateData, nullptr);
}

TEST(VstStateTrailer, ATrailerWhoseSizeDoesNotFitTheBlockCountsAsNone)
{
    const auto privateData = wrapperPrivateData(true);
    // The two size fields and the 15-byte name take 31 bytes, so the largest private data that
    // fits is size - 31 and size - 30 is one byte too many.
    const auto size = withTrailer(privateData).getSize();
    // One byte more than fits, four times the block, and sizes that wrap round when subtracted.
    for (const juce::uint64 declared :
         {juce::uint64(size - 30), juce::uint64(size) * 4, (juce::uint64(1) << 46) + 4096, ~juce::uint64(0)})
    {
        const auto block = withTrailer(privateData, declared);
        const auto parts = split(block);
        // A rejected trailer is not cut off: the whole block, trailer included, counts as
        // processor state.
        EXPECT_EQ(parts.processorStateSize, block.getSize()) << declared;
        EXPECT_EQ(parts.privateData, nullptr) << declared;
    }

    // Private data that fills everything before the trailer leaves the processor nothing.
    const auto whole = bytesOf(
        [&](juce::MemoryOutputStream& out)
        {
            out.writeInt64(0);
            out << privateData;
            out.writeInt64(static_cast<juce::int64>(privateData.getSize()));
            out << "JUCEPrivateData";
        });
    // The block starts directly with the zero value, so the split finds the private data and
    // leaves zero bytes for the processor.
    const auto parts = split(whole);
    EXPECT_EQ(parts.processorStateSize, 0u);
    EXPECT_EQ(parts.privateDataSize, privateData.getSize());

    // Shorter than a trailer, though ending in its name.
    const juce::MemoryBlock shortBlock("1234JUCEPrivateData", 19);
    // Nineteen bytes is fewer than the 31 a trailer needs, so the name alone does not make a
    // trailer.
    EXPECT_EQ(split(shortBlock).processorStateSize, shortBlock.getSize());
}

TEST(VstStateTrailer, PrivateDataIsOfferedOnlyWhenReadingItIsSafe)
{
    // A private-data tree header that claims `children` children but holds none of their bytes.
    const auto treeClaiming = [](int children)
    {
        return bytesOf(
            [&](juce::MemoryOutputStream& out)
            {
                out.writeString("JUCEPrivateData");
                out.writeCompressedInt(0);
                out.writeCompressedInt(children);
            });
    };
    // A tree with one property "p" whose value claims `length` bytes, followed by a single byte
    // and no data.
    const auto binaryClaiming = [](int length)
    {
        return bytesOf(
            [&](juce::MemoryOutputStream& out)
            {
                out.writeString("JUCEPrivateData");
                out.writeCompressedInt(1);
                out.writeString("p");
                out.writeCompressedInt(length);
                out.writeByte(8);
            });
    };
    // Dropping the last two bytes leaves a tree that ends before its data does.
    auto truncated = wrapperPrivateData(true);
    truncated.setSize(truncated.getSize() - 2);
    const auto large = bytesOf(
        [&](juce::MemoryOutputStream& out)
        {
            juce::ValueTree tree("JUCEPrivateData");
            // One string of maxPrivateDataBytes characters, so the written tree exceeds the limit
            // while staying one level deep.
            tree.setProperty("p", juce::String::repeatedString("x", static_cast<int>(maxPrivateDataBytes)), nullptr);
            tree.writeToStream(out);
        });

    struct Case
    {
        const char* what;
        juce::MemoryBlock privateData;
        bool offered;
    };
    // Each depth pair sits at the bounded reader's limit: the first of the pair is the deepest
    // still offered, the next level is refused.
    const Case cases[] = {
        {"trees as deep as the bounded reader reads", nestedTrees(maxDocumentDepth + 1), true},
        {"trees one level deeper", nestedTrees(maxDocumentDepth + 2), false},
        {"a megabyte of trees 200,000 deep", nestedTrees(200000), false},
        {"arrays as deep as the bounded reader reads", nestedArrays(maxDocumentDepth - 1), true},
        {"arrays one level deeper", nestedArrays(maxDocumentDepth), false},
        {"shallow but larger than the limit", large, false},
        {"a child count JUCE would reserve room for", treeClaiming(0x7fffffff), false},
        {"a negative child count", treeClaiming(-1), false},
        {"binary data longer than the trailer", binaryClaiming(0x7fffffff), false},
        {"cut short", truncated, false},
        {"no type", juce::MemoryBlock(4, true), false},
    };
    for (const auto& c : cases)
    {
        const auto block = withTrailer(c.privateData);
        const auto parts = split(block);
        // The trailer itself is well formed in every case, so the processor keeps exactly its 19
        // bytes whether or not the private data is offered.
        EXPECT_EQ(parts.processorStateSize, processorState.getSize()) << c.what;
        EXPECT_EQ(parts.privateData != nullptr, c.offered) << c.what;
        if (parts.privateData != nullptr)
        {
            // Any private data that is offered must also parse as a valid tree with JUCE's own
            // reader.
            EXPECT_TRUE(juce::ValueTree::readFromData(parts.privateData, parts.privateDataSize).isValid()) << c.what;
        }
    }
}
