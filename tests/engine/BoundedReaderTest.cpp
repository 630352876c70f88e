#include "engine/BoundedReader.h"
#include "bench/BenchPatches.h"
#include "engine/HeadlessRenderer.h"
#include "engine/TemporaryFolder.h"
#include "support/SmallStack.h"
#include "support/StateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string repeated(const std::string& text, int times)
{
    std::string result;
    result.reserve(text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

std::string nested(int depth, const std::string& open = "<a>", const std::string& close = "</a>")
{
    return repeated(open, depth) + repeated(close, depth);
}

juce::String describe(const std::unique_ptr<juce::XmlElement>& xml)
{
    return xml != nullptr ? xml->toString() : juce::String("(none)");
}

class BoundedReader : public ::testing::Test
{
  protected:
    const juce::File folder = createUniqueTemporaryFolder("MorvaneBoundedReader");

    void TearDown() override { folder.deleteRecursively(); }

    juce::File write(const std::string& bytes)
    {
        const auto file = folder.getChildFile("document");
        file.deleteFile();
        juce::FileOutputStream out(file);
        EXPECT_TRUE(out.openedOk() && out.write(bytes.data(), bytes.size()));
        return file;
    }

    // The document through the file, text and state-block readers, each beside what JUCE's own
    // reader gives: the same when `asJuce`, nothing when refused. JUCE is asked only for
    // documents it can read without running out of stack.
    void expectXml(const std::string& bytes, bool asJuce)
    {
        const auto file = write(bytes);
        const auto block = stateBlockHolding(bytes.data(), bytes.size());
        const bool isText = juce::CharPointer_UTF8::isValidString(bytes.data(), static_cast<int>(bytes.size()));
        std::vector<std::pair<juce::String, juce::String>> results;
        runOnSmallStack(
            [&]
            {
                results.push_back(
                    {describe(readBoundedXml(file)), asJuce ? describe(juce::parseXML(file)) : juce::String("(none)")});
                results.push_back({describe(boundedXmlFromBinary(block.getData(), static_cast<int>(block.getSize()))),
                                   asJuce ? describe(juce::AudioProcessor::getXmlFromBinary(
                                                block.getData(), static_cast<int>(block.getSize())))
                                          : juce::String("(none)")});
                if (isText)
                {
                    const auto text = juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
                    results.push_back({describe(parseBoundedXml(text)),
                                       asJuce ? describe(juce::parseXML(text)) : juce::String("(none)")});
                }
            });
        for (const auto& [bounded, expected] : results)
            EXPECT_EQ(bounded, expected);
    }

    // The document through the file and text readers, beside what JUCE's parser gives for the
    // file's text: the same when `asJuce`, a failure when refused.
    void expectJson(const std::string& bytes, bool asJuce)
    {
        const auto file = write(bytes);
        std::vector<juce::String> results;
        juce::String expected("(failed)");
        runOnSmallStack(
            [&]
            {
                const auto describeJson = [](const juce::Result& r, const juce::var& v)
                { return r.wasOk() ? juce::JSON::toString(v, true) : juce::String("(failed)"); };
                const auto text = file.loadFileAsString();
                juce::var fromFile, fromText, fromJuce;
                results.push_back(describeJson(readBoundedJson(file, fromFile), fromFile));
                results.push_back(describeJson(parseBoundedJson(text, fromText), fromText));
                if (asJuce)
                    expected = describeJson(juce::JSON::parse(text, fromJuce), fromJuce);
            });
        for (const auto& bounded : results)
            EXPECT_EQ(bounded, expected);
    }
};

struct Case
{
    const char* name;
    std::string bytes;
};
} // namespace

// What looks like markup inside comments, sections, values and text is not nesting, and a
// document up to the depth limit reads exactly as JUCE reads it.
TEST_F(BoundedReader, ReadsDocumentsWithinTheBoundsAsJuceDoes)
{
    const std::string level =
        "<a v=\"<x>\" w='>' y=\"&quot;'\"><!-- <x><x> --><![CDATA[<x><x>]]><e/>&lt;x&gt;&#60;&#x3C;";
    const Case cases[] = {
        {"header, comments and instructions before the root",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- <a><a> -->\n<?pi <a> ?>\n<r>t</r>"},
        {"the deepest document allowed", nested(maxDocumentDepth)},
        {"markup in comments, sections, values and text, as deep as allowed",
         nested(maxDocumentDepth - 1, level, "</a>")},
        {"blanks and comments inside tags", "<r  a = \"1\"\n b='2' <!-- c -->c=\"3\"/>"},
        {"closing tags not matched by name", "<a><b>x</a><c/></b>"},
        {"nothing read after the root", "<r/>" + nested(50000) + "<"},
        {"text in another script", "<r n=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9\">\xE6\x97\xA5</r>"},
        {"a root left open", "<r><a>"},
        {"no root", "just text"},
        {"empty", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectXml(c.bytes, true);
    }
}

// Too deep, too large, or readable by JUCE only through an error recovery that a scan cannot
// follow (each of those hides a deep nesting JUCE would walk into, or would loop for ever).
TEST_F(BoundedReader, RefusesDocumentsBeyondTheBounds)
{
    const auto deep = nested(50000);
    const Case cases[] = {
        {"nested 50,000 deep", deep},
        {"one level too deep", nested(maxDocumentDepth + 1)},
        {"an empty element one level too deep",
         nested(maxDocumentDepth, "<a>", "</a>").insert(static_cast<size_t>(3 * maxDocumentDepth), "<e/>")},
        {"larger than the cap", "<r v=\"" + std::string(maxDocumentBytes, 'x') + "\"/>"},
        {"entities from a document type", "<!DOCTYPE r [<!ENTITY e \"" + deep + "\">]><r>&e;</r>"},
        {"a reference whose name JUCE parses as markup", "<r>&<!--;" + deep + "</r>"},
        {"a reference running past a quote", "<r x=\"&\" ;\">" + deep + "</r>"},
        {"an unquoted attribute value", "<r><b a=x \">" + deep + "</r>"},
        {"an overlong '<'", "<r>" + repeated(std::string("\xC0\xBC") + "a>", 50000) + "</r>"},
        {"a stray continuation byte JUCE reads as '<'", "<r>" + repeated(std::string("\xBC") + "a>", 50000) + "</r>"},
        {"an instruction among the elements", "<r><?x?>text</r>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectXml(c.bytes, false);
    }
}

TEST_F(BoundedReader, ReadsJsonWithinTheBoundsAsJuceDoes)
{
    const Case cases[] = {
        {"strings, numbers and escapes",
         R"({"a": [1, -2, - 3, "x]", 'y[', "\"[{", "\\", -3.5e-2, true, null], "b": {}, "c": "\u005b"})"},
        {"the deepest document allowed", nested(maxDocumentDepth, "[", "]")},
        {"brackets inside strings", "[\"" + repeated("[{", 5000) + "\", '" + repeated("[", 5000) + "']"},
        {"nothing read after the value", "[1] " + repeated("[", 50000)},
        {"a syntax error", "[1, }"},
        {"empty", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectJson(c.bytes, true);
    }
}

TEST_F(BoundedReader, RefusesJsonBeyondTheBounds)
{
    const auto deep = repeated("[", 50000);
    const Case cases[] = {
        {"nested 50,000 deep", deep},
        {"objects nested 50,000 deep", repeated("{\"a\":", 50000)},
        {"one level too deep", nested(maxDocumentDepth + 1, "[", "]")},
        {"larger than the cap", "[\"" + std::string(maxDocumentBytes, 'x') + "\"]"},
        {"a minus sign JUCE reads a quote after", "[-\"1," + deep},
        {"an overlong '['", "[" + repeated("\xC1\x9B", 50000)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectJson(c.bytes, false);
    }
}

// The cap leaves room: every shipped document and the state of a patch filling all 60 slots read
// as JUCE reads them, and the largest is a small part of the cap.
TEST_F(BoundedReader, ShippedDocumentsAndAFullPatchReadAsJuceReadsThem)
{
    const juce::File library(MORVANE_TEST_RESOURCES "/Factory.library");
    const auto files = library.findChildFiles(juce::File::findFiles, true, "*");
    ASSERT_GT(files.size(), 10);
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.getFullPathName());
        EXPECT_EQ(describe(readBoundedXml(file)), describe(juce::parseXML(file)));
        EXPECT_NE(readBoundedXml(file), nullptr);
    }

    HeadlessRenderer renderer;
    renderer.applyPatch(BenchPatches::fullGrid());
    juce::MemoryBlock state;
    renderer.getProcessor().getStateInformation(state);
    const auto size = static_cast<int>(state.getSize());
    EXPECT_EQ(describe(boundedXmlFromBinary(state.getData(), size)),
              describe(juce::AudioProcessor::getXmlFromBinary(state.getData(), size)));
    EXPECT_LT(size, maxDocumentBytes / 10);
}
