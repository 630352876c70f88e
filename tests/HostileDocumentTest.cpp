/*
 * Feeds each reader of the program's documents, from preset, manifest and module-preset files to
 * the state block, word lists and the update server's answer, with hostile variants of a good
 * document it accepts. hostileXml and hostileJson splice depth, size and name counts on both sides
 * of maxDocumentDepth, maxDocumentBytes and maxDocumentNames into the good text, and add
 * truncated, random and empty bytes. Each Reader's read puts the bytes where the program meets
 * them, runs the real code, reports whether the good content came through and checks that no file
 * it read changed. A second test starts a whole processor over libraries seeded with unreadable
 * files.
 */
#include "JucePrinters.h"
#include "TemporaryHome.h"
#include "engine/AudioPluginAudioProcessor.h"
#include "engine/BoundedReader.h"
#include "presets/FactoryLibraryInstaller.h"
#include "presets/ModulePreset.h"
#include "presets/PresetFolders.h"
#include "presets/PresetImporter.h"
#include "presets/PresetManifest.h"
#include "presets/PresetOptions.h"
#include "support/SmallStack.h"
#include "support/StateBlock.h"
#include "ui/editor/UpdateVersion.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace
{
// A document as a reader meets it, and whether the reader reads it as the good document it was
// made from (otherwise it is skipped as an unreadable file is).
struct Document
{
    const char* name;
    juce::MemoryBlock bytes;
    // True when the reader must read these bytes as the good document they were built from; false
    // when it must skip them as it would an unreadable file.
    bool readable;
};

juce::MemoryBlock bytesOf(const juce::String& text)
{
    // getNumBytesAsUTF8 leaves out the terminating zero, so the block holds exactly the text's
    // bytes and an empty text gives an empty block.
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

juce::String repeated(const char* text, int times)
{
    return juce::String::repeatedString(text, times);
}

juce::String singleLine(const juce::XmlElement& xml)
{
    // Single-line and without an XML header, the text starts with "<" and the root name, which
    // rootNameOf, withChildren and withAttribute rely on.
    return xml.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

juce::String singleLine(const juce::ValueTree& tree)
{
    return singleLine(*tree.createXml());
}

juce::String rootNameOf(const juce::String& document)
{
    // Skips the leading "<" and stops at the first space, slash or ">": for '<LIBRARY_MANIFEST
    // version="1"/>' it gives LIBRARY_MANIFEST.
    return document.substring(1).initialSectionNotContaining(" />");
}

// The document with `children` after the root element's own.
juce::String withChildren(const juce::String& document, const juce::String& children)
{
    // A root with its own closing tag gets the children just before that tag; a self-closing root
    // loses its "/>" and is reopened, so '<A x="1"/>' with '<b/>' becomes '<A x="1"><b/></A>'.
    const auto close = "</" + rootNameOf(document) + ">";
    if (document.endsWith(close))
        return document.dropLastCharacters(close.length()) + children + close;
    return document.dropLastCharacters(2) + ">" + children + close;
}

juce::String withAttribute(const juce::String& document, const juce::String& attribute)
{
    // The index just past the root name, so the attribute becomes the root's first: '<A/>' gives
    // '<A huge="..."/>'.
    const auto nameEnd = 1 + rootNameOf(document).length();
    return document.substring(0, nameEnd) + " " + attribute + document.substring(nameEnd);
}

juce::MemoryBlock noise()
{
    // A fixed seed gives the same 4,096 bytes on every run, so a failure repeats.
    juce::MemoryBlock bytes(4096);
    juce::Random(7).fillBitsRandomly(bytes.getData(), bytes.getSize());
    return bytes;
}

// Elements, or members of an object, of `count` distinct names.
juce::String distinctElements(int count)
{
    juce::String elements;
    for (int i = 0; i < count; ++i)
        elements << "<n" << i << "/>";
    return elements;
}

juce::String objectOfDistinctNames(int count)
{
    juce::StringArray members;
    for (int i = 0; i < count; ++i)
        members.add("\"n" + juce::String(i) + "\": 0");
    return "{" + members.joinIntoString(", ") + "}";
}

juce::MemoryBlock deepVersionOf(const juce::String& good)
{
    // Far deeper than maxDocumentDepth; the start-up test uses it too, for a library manifest and
    // the factory start-up preset.
    return bytesOf(withChildren(good, repeated("<a>", 30000) + repeated("</a>", 30000)));
}

std::vector<Document> hostileXml(const juce::String& good)
{
    // Each limit is probed from both sides: maxDocumentDepth - 1 extra levels and half of
    // maxDocumentNames new names must still read, while 30,000 levels, an attribute of
    // maxDocumentBytes characters and maxDocumentNames new names on top of the good document's own
    // must not. A long run of one repeated name stays readable.
    return {
        {"the good document", bytesOf(good), true},
        {"at the deepest nesting allowed",
         bytesOf(withChildren(good, repeated("<a>", maxDocumentDepth - 1) + repeated("</a>", maxDocumentDepth - 1))),
         true},
        {"nested 30,000 deep", deepVersionOf(good), false},
        {"a huge attribute", bytesOf(withAttribute(good, "huge=\"" + repeated("x", maxDocumentBytes) + "\"")), false},
        {"a long run of siblings", bytesOf(withChildren(good, repeated("<a/>", 50000))), true},
        {"many distinct names", bytesOf(withChildren(good, distinctElements(maxDocumentNames / 2))), true},
        {"more distinct names than allowed", bytesOf(withChildren(good, distinctElements(maxDocumentNames))), false},
        {"truncated", bytesOf(good.substring(0, good.length() / 2)), false},
        {"binary", noise(), false},
        {"empty", {}, false},
    };
}

// `good` is an object; the hostile versions add a member to it.
std::vector<Document> hostileJson(const juce::String& good)
{
    // Drops the good object's final "}" and appends a member named x, so the good text must end in
    // "}": '{"version": "1.2.0"}' with a value of '[[]]' becomes '{"version": "1.2.0", "x":
    // [[]]}'.
    const auto withMember = [&](const juce::String& value)
    { return bytesOf(good.dropLastCharacters(1) + ", \"x\": " + value + "}"); };
    return {
        {"the good document", bytesOf(good), true},
        {"at the deepest nesting allowed",
         withMember(repeated("[", maxDocumentDepth - 1) + repeated("]", maxDocumentDepth - 1)), true},
        {"nested 50,000 deep", withMember(repeated("[", 50000) + repeated("]", 50000)), false},
        {"a huge string", withMember("\"" + repeated("x", maxDocumentBytes) + "\""), false},
        {"a long run of elements", withMember("[" + repeated("0,", 100000) + "0]"), true},
        {"many distinct names", withMember(objectOfDistinctNames(maxDocumentNames / 2)), true},
        {"more distinct names than allowed", withMember(objectOfDistinctNames(maxDocumentNames)), false},
        {"truncated", bytesOf(good.substring(0, good.length() / 2)), false},
        {"binary", noise(), false},
        {"empty", {}, false},
    };
}

juce::File place(const juce::File& file, const juce::MemoryBlock& bytes)
{
    EXPECT_TRUE(file.getParentDirectory().createDirectory());
    // JUCE's FileOutputStream appends to an existing file, so an earlier document is deleted first
    // and the file holds only these bytes.
    file.deleteFile();
    juce::FileOutputStream out(file);
    EXPECT_TRUE(out.openedOk() && out.write(bytes.getData(), bytes.getSize()));
    return file;
}

void expectUntouched(const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock now;
    // The reader must neither repair nor rewrite a file it reads, whatever the bytes.
    EXPECT_TRUE(file.loadFileAsData(now));
    EXPECT_TRUE(now == bytes) << file.getFileName();
}

// Every file below root with its content and modification time.
std::map<juce::String, std::pair<juce::MemoryBlock, juce::int64>> snapshotOf(const juce::File& root)
{
    std::map<juce::String, std::pair<juce::MemoryBlock, juce::int64>> files;
    for (const auto& f : root.findChildFiles(juce::File::findFiles, true, "*"))
    {
        juce::MemoryBlock bytes;
        f.loadFileAsData(bytes);
        // Keyed by the path relative to root; the modification time in milliseconds catches a file
        // rewritten with the same bytes.
        files[f.getRelativePathFrom(root)] = {bytes, f.getLastModificationTime().toMilliseconds()};
    }
    return files;
}

Preset namedPreset(const juce::String& name)
{
    Preset preset;
    preset.metadata.name = name;
    // A fixed UUID, so what readUuidFromFile returns can be compared with it after the trip
    // through the file.
    preset.uuid = juce::Uuid("0123456789abcdef0123456789abcdef");
    return preset;
}

juce::ValueTree compressorState()
{
    // A small Compressor module state: the type key plus one parameter.
    juce::ValueTree state("juce::Component");
    state.setProperty("type", "Compressor", nullptr);
    state.setProperty("threshold", 0.5, nullptr);
    return state;
}

// One way a document reaches the program, with the reader's own good document.
struct Reader
{
    const char* name;
    juce::String good;
    // Selects hostileJson rather than hostileXml to build the variants of good.
    bool isJson;
    // Gives the document to the reader as the program would; true when it was read as the good one.
    std::function<bool(const juce::MemoryBlock&)> read;
};

class HostileDocuments : public ::testing::Test
{
  protected:
    TemporaryHome home;
    const juce::File presets = home.presets();
    const juce::File wordLists{MORVANE_TEST_WORD_LISTS};

    // An empty folder for one document.
    juce::File freshFolder() const
    {
        // Each call deletes the same case folder and makes it again, so no file from an earlier
        // document or reader lingers in it.
        const auto folder = home.folder().getChildFile("case");
        folder.deleteRecursively();
        EXPECT_TRUE(folder.createDirectory());
        return folder;
    }

    std::unique_ptr<AudioPluginAudioProcessor> makeProcessor(const juce::File& root) const
    {
        return std::make_unique<AudioPluginAudioProcessor>(root, wordLists);
    }

    static juce::ValueTree patchOf(AudioPluginAudioProcessor& p)
    {
        // Captures the registry's patch as a tree, so the state-block reader can show a refused
        // block left the patch as it was.
        PresetData data;
        data.capture(&p.registry);
        return data.toValueTree();
    }

    std::vector<Reader> readers() const
    {
        std::vector<Reader> all;
        // The good XML documents are the single-line text of a named preset and of a Compressor
        // module preset; the hostile variants are built from this text.
        const auto goodPreset = singleLine(namedPreset("Good").toValueTree());
        const auto goodModulePreset =
            singleLine(ModulePreset::fromModuleState("Good", "Compressor", compressorState()).toValueTree());

        all.push_back({"preset file", goodPreset, false,
                       [this](const juce::MemoryBlock& doc)
                       {
                           const auto file = place(freshFolder().getChildFile("Good.preset"), doc);
                           // The full reader and readUuidFromFile must agree on whether the
                           // document is readable: a UUID match counts only when the name came
                           // through.
                           const bool read = Preset::readFromFile(file, changeJournalFolder(home.folder())).metadata.name == "Good";
                           EXPECT_EQ(Preset::readUuidFromFile(file) == namedPreset("Good").uuid, read);
                           expectUntouched(file, doc);
                           return read;
                       }});

        // Version 3 lets readVersion returning 3 show that the installer's own reader took the
        // manifest too.
        auto manifest = presetmanifest::forLibrary("Good", "");
        manifest.setProperty("version", 3, nullptr);
        all.push_back({"manifest", singleLine(manifest), false,
                       [this](const juce::MemoryBlock& doc)
                       {
                           const auto folder = freshFolder();
                           const auto file = place(folder.getChildFile("manifest.xml"), doc);
                           const bool read = presetmanifest::readManifest(folder)["name"] == "Good";
                           EXPECT_EQ(FactoryLibraryInstaller::readVersion(folder) == 3, read);
                           expectUntouched(file, doc);
                           return read;
                       }});

        all.push_back({"preset of the shipped factory library", goodPreset, false,
                       [this](const juce::MemoryBlock& doc)
                       {
                           const auto resources = freshFolder().getChildFile("Resources");
                           const auto library = resources.getChildFile("Factory.library");
                           // The library's own manifest is good, so whether install reports
                           // installed depends only on the hostile preset; the installed library
                           // must exist exactly when it does.
                           place(library.getChildFile("manifest.xml"), bytesOf("<LIBRARY_MANIFEST version=\"1\"/>"));
                           const auto file = place(library.getChildFile("Default.bank/Good.preset"), doc);
                           const auto factory = resources.getSiblingFile("Factory");
                           EXPECT_TRUE(factory.createDirectory());
                           const bool read = FactoryLibraryInstaller::install(resources, factory) ==
                                             FactoryLibraryInstaller::Result::installed;
                           EXPECT_EQ(factory.getChildFile("Factory.library").exists(), read);
                           expectUntouched(file, doc);
                           return read;
                       }});

        all.push_back({"module preset", goodModulePreset, false,
                       [](const juce::MemoryBlock& doc)
                       {
                           // This reader uses the shared Compressor module-preset folder rather
                           // than freshFolder, so it deletes its file after listing to leave none
                           // for the next document.
                           const auto folder = modulePresetFolder("Compressor");
                           const auto file = place(folder.getChildFile("Good.mpreset"), doc);
                           ModulePresetList list;
                           list.moduleType = "Compressor";
                           list.load();
                           expectUntouched(file, doc);
                           file.deleteFile();
                           return list.findPreset("Good") != nullptr;
                       }});

        all.push_back({"imported preset", goodPreset, false,
                       [this](const juce::MemoryBlock& doc)
                       {
                           const auto user = presets.getChildFile("User");
                           // The user folder starts empty so a refused import can be shown to have
                           // written nothing there.
                           user.deleteRecursively();
                           PresetStore store;
                           store.initialise(presets.getChildFile("Factory"), user);
                           const auto item = place(freshFolder().getChildFile("Good.preset"), doc);
                           const bool read = PresetImporter(store).importPreset(item, "Imported", "Bank").done;
                           expectUntouched(item, doc);
                           if (!read)
                           {
                               EXPECT_TRUE(user.findChildFiles(juce::File::findFiles, true, "*").isEmpty());
                           }
                           return read;
                       }});

        all.push_back({"imported module preset", goodModulePreset, false,
                       [this](const juce::MemoryBlock& doc)
                       {
                           const auto folder = modulePresetFolder("Compressor");
                           // Emptied first, so Good.mpreset existing afterwards can only come from
                           // this import.
                           folder.deleteRecursively();
                           const auto item = place(freshFolder().getChildFile("Good.mpreset"), doc);
                           PresetStore store;
                           store.initialise(presets.getChildFile("Factory"), presets.getChildFile("User"));
                           const bool read = PresetImporter(store).importModulePreset(item).done;
                           expectUntouched(item, doc);
                           EXPECT_EQ(folder.getChildFile("Good.mpreset").existsAsFile(), read);
                           return read;
                       }});

        const PresetLocation saved("Lib", "Bank", "Good");
        juce::String goodState;
        {
            // The good state comes from a real processor with a volume of 0.6 and the saved
            // location as its current preset; getXmlFromBinary turns the block into the XML the
            // variants are built from.
            auto p = makeProcessor(presets);
            PresetData patch;
            patch.globalSettings.setProperty("volume", 0.6, nullptr);
            patch.apply(&p->registry, &p->synth);
            p->currentPreset = saved;
            juce::MemoryBlock block;
            p->getStateInformation(block);
            goodState =
                singleLine(*juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize())));
        }
        all.push_back({"state block", goodState, false,
                       [this, saved](const juce::MemoryBlock& doc)
                       {
                           const auto block = stateBlockHolding(doc.getData(), doc.getSize());
                           auto p = makeProcessor(presets);
                           const PresetLocation kept("Kept", "Kept", "Kept");
                           // Before loading, the processor gets a different current preset and its
                           // patch is captured, so a refused block is shown to leave both
                           // unchanged.
                           p->currentPreset = kept;
                           const auto patch = patchOf(*p);
                           p->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
                           const bool read = p->currentPreset == saved;
                           if (!read)
                           {
                               EXPECT_EQ(p->currentPreset, kept);
                               EXPECT_TRUE(patchOf(*p).isEquivalentTo(patch));
                           }
                           return read;
                       }});

        all.push_back({"start-up preset", singleLine(namedPreset("Long Flute").toValueTree()), false,
                       [this](const juce::MemoryBlock& doc)
                       {
                           const auto root = freshFolder();
                           const auto file =
                               place(root.getChildFile("Factory/Factory.library/Default.bank/Long Flute.preset"), doc);
                           // Building the processor on this root makes it read the start-up
                           // preset; an unreadable one must leave an empty PresetLocation.
                           const auto p = makeProcessor(root);
                           const bool read = p->currentPreset == PresetLocation("Factory", "Default", "Long Flute");
                           if (!read)
                           {
                               EXPECT_EQ(p->currentPreset, PresetLocation());
                           }
                           expectUntouched(file, doc);
                           return read;
                       }});

        all.push_back({"word list", R"({"categories": ["Bass", "Lead"]})", true,
                       [this](const juce::MemoryBlock& doc)
                       {
                           const auto file = place(freshFolder().getChildFile("categories.json"), doc);
                           juce::StringArray words;
                           const bool read = readJsonStringArray(file, "categories", words);
                           // A partial read counts as failure: read must be true exactly when both
                           // words came through.
                           EXPECT_EQ(read, words == juce::StringArray({"Bass", "Lead"}));
                           return read;
                       }});

        all.push_back({"answer of the update server", R"({"version": "1.2.0"})", true,
                       [](const juce::MemoryBlock& doc)
                       {
                           // The answer is parsed straight from the text; no file is involved.
                           const auto answer = parseLatestVersion(doc.toString());
                           return answer.has_value() && answer->version == "1.2.0";
                       }});
        return all;
    }
};
} // namespace

// Each way a document reaches the program, on a thread with a small stack as hosts use: what is
// within bounds reads as before, the rest is skipped as an unreadable file is, and no file changes.
TEST_F(HostileDocuments, EachReaderSkipsWhatIsBeyondItsBounds)
{
    for (const auto& reader : readers())
    {
        for (const auto& document : reader.isJson ? hostileJson(reader.good) : hostileXml(reader.good))
        {
            bool read = false;
            runOnSmallStack(
                [&]
                {
                    // The trace is set inside the lambda, so failures raised on the small-stack
                    // thread still name the reader and the document.
                    SCOPED_TRACE(juce::String(reader.name) + ": " + document.name);
                    // On a small stack, a reader whose stack use grows with nesting cannot pass
                    // merely because the test thread's stack is large.
                    read = reader.read(document.bytes);
                });
            EXPECT_EQ(read, document.readable) << reader.name << ": " << document.name;
        }
    }
}

// A start with hostile files in the libraries: the processor starts with the empty patch, the good
// presets are there and no file changes. A hostile preset is listed only when what lies beyond the
// bounds comes after its head (the children nested too deep, and the names too many, which follow
// its patch), and then its patch is refused when a load reads it; the others are skipped.
TEST_F(HostileDocuments, TheProcessorStartsPastHostileFiles)
{
    // A user library Mine with one bank holding two good presets and, below, every unreadable
    // variant of a preset named Hostile.
    const auto user = presets.getChildFile("User");
    const auto bank = user.getChildFile("Mine.library/Bank.bank");
    ASSERT_TRUE(bank.createDirectory());
    ASSERT_TRUE(presetmanifest::writeManifest(bank.getParentDirectory(), presetmanifest::forLibrary("Mine", "")));
    ASSERT_TRUE(namedPreset("Good One").writeToFile(bank.getChildFile("Good One.preset")));
    ASSERT_TRUE(namedPreset("Good Two").writeToFile(bank.getChildFile("Good Two.preset")));
    // The six unreadable variants become Hostile 1 to Hostile 6; the expected list holds Hostile
    // twice, for the two whose excess comes after the head.
    int n = 0;
    for (const auto& document : hostileXml(singleLine(namedPreset("Hostile").toValueTree())))
        if (!document.readable)
            place(bank.getChildFile("Hostile " + juce::String(++n) + ".preset"), document.bytes);
    // A library whose manifest is nested too deep: it must still be listed, as Other rather than
    // the manifest's Named, with no banks.
    place(user.getChildFile("Other.library/manifest.xml"),
          deepVersionOf(singleLine(presetmanifest::forLibrary("Named", ""))));
    // A factory start-up preset too deep to read, so the processor must start with an empty
    // current preset.
    place(presets.getChildFile("Factory/Factory.library/Default.bank/Long Flute.preset"),
          deepVersionOf(singleLine(namedPreset("Long Flute").toValueTree())));
    // Taken after every file is in place, so any later write, creation or deletion under presets
    // shows up.
    const auto before = snapshotOf(presets);

    juce::StringArray names;
    PresetLocation current("", "", "");
    runOnSmallStack(
        [&]
        {
            const auto p = makeProcessor(presets);
            current = p->currentPreset;
            for (const auto& library : p->presetStore.libraries)
                if (!library.isFactory)
                    for (const auto& b : library.banks)
                        for (const auto& preset : b.presets)
                        {
                            names.add(library.name + "|" + b.name + "|" + preset.metadata.name);
                            // Only the good presets give a patch; the two listed hostile presets
                            // must refuse theirs when loaded.
                            EXPECT_EQ(preset.readPatch().has_value(), preset.metadata.name.startsWith("Good"))
                                << preset.file.getFileName();
                        }
            for (const auto& library : p->presetStore.libraries)
                if (!library.isFactory && library.banks.isEmpty())
                    names.add(library.name);
        });

    // Sorted so the comparison does not depend on the order in which the store lists libraries,
    // banks and presets.
    names.sort(false);
    EXPECT_EQ(names, juce::StringArray({"Mine|Bank|Good One", "Mine|Bank|Good Two", "Mine|Bank|Hostile",
                                        "Mine|Bank|Hostile", "Other"}));
    EXPECT_EQ(current, PresetLocation());
    // Starting, listing and loading must not have created, rewritten or removed any file under
    // presets.
    EXPECT_TRUE(snapshotOf(presets) == before);
}
