#include "engine/BoundedReader.h"
#include "engine/CheckedFileWriter.h"
#include "engine/HeadlessRenderer.h"
#include "engine/ModuleFactory.h"
#include "engine/TemporaryFolder.h"
#include "presets/Preset.h"
#include "support/SmallStack.h"
#include "support/StateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <set>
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

// A document of `count` distinct names, each used more than once: the root's, and the others as
// attributes of the root or as children named as their one attribute. Closing tags are no names.
std::string withDistinctNames(int count)
{
    std::string attributes, children;
    for (int i = 1; i < count; ++i)
    {
        const auto name = "n" + std::to_string(i);
        if (i % 2 == 0)
            attributes += " " + name + "=\"\"";
        else
            children += "<" + name + " " + name + "=\"" + name + "\"/>";
    }
    return "<n0" + attributes + ">" + children + children + "</n0>";
}

// A JSON document of `count` distinct member names, in nested objects and with a name used twice,
// beside as many distinct strings in arrays and as values, which are no names.
std::string jsonWithDistinctNames(int count)
{
    std::string strings, members;
    for (int i = 1; i < count; ++i)
    {
        strings += "\"s" + std::to_string(i) + "\",\n ";
        members += "\"m" + std::to_string(i) + "\" : \"v" + std::to_string(i) + "\",\n\t";
    }
    return "{\"m0\": [" + strings + "{" + members + "\"m1\": 0}]}";
}

// The distinct names of elements and attributes in a document.
void collectNames(const juce::XmlElement& xml, std::set<juce::String>& names)
{
    if (xml.isTextElement())
        return;
    names.insert(xml.getTagName());
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        names.insert(xml.getAttributeName(i));
    for (const auto* child : xml.getChildIterator())
        collectNames(*child, names);
}

size_t distinctNamesOf(const juce::XmlElement& xml)
{
    std::set<juce::String> names;
    collectNames(xml, names);
    return names.size();
}

// Every module type the program has, the audio ones round and round until all 60 slots are full,
// in a chain into the main output: the largest patch, and the richest in names.
PresetData fullPatchOfEveryType()
{
    PresetData patch;
    const auto& audioTypes = audioModuleTypeNames();
    for (int id = 1; id <= 60; ++id)
    {
        const auto module = createSynthComponent(nullptr, audioTypes[static_cast<size_t>(id - 1) % audioTypes.size()]);
        module->id = id;
        patch.components.add(module->toValueTree());
        if (id > 1 && !module->inputs.empty())
        {
            ConnectionData connection;
            connection.sourceId = id - 1;
            connection.destinationId = id;
            connection.inputName = module->inputs.front()->name;
            patch.connections.add(connection);
        }
    }
    ConnectionData output;
    output.sourceId = 60;
    patch.connections.add(output);
    int midiId = 0;
    for (const auto& type : midiModuleTypeNames())
    {
        auto module = createMidiComponent(nullptr, type);
        module->id = ++midiId;
        patch.midiComponents.add(module->toValueTree());
    }
    return patch;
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

// The root of the document as JUCE reads it whole, without its children after the first METADATA.
juce::String headOf(const std::string& document)
{
    auto xml = juce::parseXML(juce::String::fromUTF8(document.data(), static_cast<int>(document.size())));
    if (xml == nullptr)
        return "(none)";
    bool past = false;
    for (auto* child = xml->getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (past)
            xml->removeChildElement(child, true);
        past = past || child->hasTagName("METADATA");
        child = next;
    }
    return xml->toString();
}

// Bytes the process has read so far, through any file.
long long bytesReadSoFar()
{
    for (const auto& line : juce::StringArray::fromLines(juce::File("/proc/self/io").loadFileAsString()))
        if (line.startsWith("rchar:"))
            return line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
    return -1;
}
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
        {"as many distinct names as allowed", withDistinctNames(maxDocumentNames)},
        {"nothing read after the root", "<r/>" + nested(30000) + "<"},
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
    const auto deep = nested(30000);
    const Case cases[] = {
        {"nested 30,000 deep", deep},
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
        {"one distinct name more than allowed", withDistinctNames(maxDocumentNames + 1)},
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
        {"as many distinct member names as allowed", jsonWithDistinctNames(maxDocumentNames)},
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
        {"one distinct member name more than allowed", jsonWithDistinctNames(maxDocumentNames + 1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectJson(c.bytes, false);
    }
}

// The limits leave room: every shipped document, and the state block and preset file of a patch
// filling all 60 slots with every module type, read as JUCE reads them, each far inside the size
// and name limits.
TEST_F(BoundedReader, ShippedDocumentsAndAFullPatchReadAsJuceReadsThem)
{
    const juce::File resources(MORVANE_TEST_RESOURCES);
    const auto files = resources.getChildFile("Factory.library").findChildFiles(juce::File::findFiles, true, "*");
    ASSERT_GT(files.size(), 10);
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.getFullPathName());
        EXPECT_EQ(describe(readBoundedXml(file)), describe(juce::parseXML(file)));
        EXPECT_NE(readBoundedXml(file), nullptr);
    }
    for (const auto* name : {"categories.json", "descriptors.json"})
    {
        SCOPED_TRACE(name);
        juce::var bounded, expected;
        ASSERT_TRUE(readBoundedJson(resources.getChildFile(name), bounded).wasOk());
        ASSERT_TRUE(juce::JSON::parse(resources.getChildFile(name).loadFileAsString(), expected).wasOk());
        EXPECT_EQ(juce::JSON::toString(bounded), juce::JSON::toString(expected));
    }

    HeadlessRenderer renderer;
    auto& processor = renderer.getProcessor();
    renderer.applyPatch(fullPatchOfEveryType());
    ASSERT_EQ(processor.registry.components.size(), 60u);
    ASSERT_EQ(processor.registry.midiComponents.size(), midiModuleTypeNames().size());

    juce::MemoryBlock state;
    processor.getStateInformation(state);
    const auto size = static_cast<int>(state.getSize());
    const auto fromState = boundedXmlFromBinary(state.getData(), size);
    EXPECT_EQ(describe(fromState), describe(juce::AudioProcessor::getXmlFromBinary(state.getData(), size)));
    EXPECT_LT(size, maxDocumentBytes / 4);

    Preset preset;
    preset.metadata.name = "Everything";
    preset.metadata.descriptors = {"Warm", "Bright"};
    preset.data.capture(&processor.registry);
    const auto file = folder.getChildFile("Everything.preset");
    ASSERT_TRUE(preset.writeToFile(file));
    const auto fromFile = readBoundedXml(file);
    EXPECT_EQ(describe(fromFile), describe(juce::parseXML(file)));
    EXPECT_LT(file.getSize(), maxDocumentBytes / 4);

    for (const auto* xml : {fromState.get(), fromFile.get()})
    {
        ASSERT_NE(xml, nullptr);
        EXPECT_LT(distinctNamesOf(*xml), static_cast<size_t>(maxDocumentNames / 4));
    }
}

// A head reads as the whole document's root up to its first METADATA child, wherever that ends;
// without one, the whole document; and damage after the head does not keep the head from reading.
TEST_F(BoundedReader, AHeadReadsAsTheDocumentUpToItsMetadata)
{
    Preset preset;
    preset.metadata.name = "Written";
    preset.metadata.descriptors = {"Warm", "Bright"};
    preset.data.components.add(fullPatchOfEveryType().components.getFirst());
    const auto written = xmlFileBytes(*preset.toValueTree().createXml());
    const std::string head = "<PRESET uuid=\"01\"><METADATA name=\"a\"><x/></METADATA>";
    const std::string good = head + "<PRESET_DATA><GLOBAL_SETTINGS volume=\"1\"/></PRESET_DATA></PRESET>";

    const std::pair<Case, std::string> heads[] = {
        {{"a preset as the program writes it",
          std::string(static_cast<const char*>(written.getData()), written.getSize())},
         {}},
        {{"header, comments and a closing tag", "<?xml version=\"1.0\"?>\n<!-- <a> -->" + good}, {}},
        {{"the patch before the metadata",
          "<PRESET><PRESET_DATA><GLOBAL_SETTINGS volume=\"1\"/></PRESET_DATA><METADATA name=\"a\"/><B/></PRESET>"},
         {}},
        {{"a METADATA further down is no head",
          "<PRESET><X><METADATA name=\"deep\"/></X><METADATA name=\"a\"/><Y/></PRESET>"},
         {}},
        {{"no metadata", "<PRESET uuid=\"01\"><PRESET_DATA/></PRESET>"}, {}},
        {{"a byte-order mark", "\xEF\xBB\xBF" + good}, good},
        {{"a head past the first kilobytes",
          "<PRESET><METADATA description=\"" + std::string(20000, 'd') + "\"/><B/></PRESET>"},
         {}},
        {{"nested 30,000 deep after the head", head + nested(30000) + "</PRESET>"}, good},
        {{"more names than allowed after the head", head + withDistinctNames(maxDocumentNames + 1) + "</PRESET>"},
         good},
        {{"cut short after the head", head + "<PRESET_DATA><GLOB"}, good},
        {{"a zero byte after the head", head + std::string(1, '\0') + "</PRESET>"}, good},
        {{"a stray byte after the head", head + "\xBC</PRESET>"}, good},
    };
    for (const auto& [c, whole] : heads)
    {
        SCOPED_TRACE(c.name);
        const auto file = write(c.bytes);
        runOnSmallStack(
            [&]
            { EXPECT_EQ(describe(readBoundedXmlHead(file, "METADATA")), headOf(whole.empty() ? c.bytes : whole)); });
    }
}

// What the whole read would refuse within the head is refused, and so is a file larger than a
// document may be, wherever its head ends.
TEST_F(BoundedReader, AHeadIsRefusedAsTheWholeReadRefusesIt)
{
    const Case cases[] = {
        {"nested too deep in the metadata", "<PRESET><METADATA>" + nested(maxDocumentDepth) + "</METADATA></PRESET>"},
        {"cut short in the metadata", "<PRESET uuid=\"01\"><METADATA name=\"a\" auth"},
        {"an unquoted value in the metadata", "<PRESET><METADATA name=a/></PRESET>"},
        {"an overlong '<' in the metadata", "<PRESET><METADATA name=\"\xC0\xBC\"/></PRESET>"},
        {"a zero byte in the metadata", "<PRESET><METADATA name=\"a" + std::string(1, '\0') + "\"/></PRESET>"},
        {"larger than the cap",
         "<PRESET><METADATA name=\"a\"/><D v=\"" + std::string(maxDocumentBytes, 'x') + "\"/></PRESET>"},
        {"a document type", "<!DOCTYPE r><PRESET><METADATA/></PRESET>"},
        {"no root", "just text"},
        {"two bytes", "<a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = write(c.bytes);
        runOnSmallStack([&] { EXPECT_EQ(readBoundedXmlHead(file, "METADATA"), nullptr); });
    }
    EXPECT_EQ(readBoundedXmlHead(folder.getChildFile("missing"), "METADATA"), nullptr);
}

// A list of thousands of presets reads each one's head: the file's first few kilobytes, not all
// of it.
TEST_F(BoundedReader, AHeadIsReadWithoutTheRestOfTheFile)
{
    const auto file = write("<PRESET uuid=\"01\"><METADATA name=\"a\"/><PRESET_DATA v=\"" +
                            std::string(maxDocumentBytes - 100, 'x') + "\"/></PRESET>");
    const auto before = bytesReadSoFar();
    ASSERT_NE(readBoundedXmlHead(file, "METADATA"), nullptr);
    EXPECT_LT(bytesReadSoFar() - before, 16 * 1024);
}
