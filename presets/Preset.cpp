/*
 * Moves presets between their files and "PRESET" value trees, which hold the id as hex text and
 * have METADATA and PRESET_DATA children. Every read path ends in fromValueTree, which fills in
 * defaults and runs the migrations. When a journal is given, readFromFile writes a migrated file
 * back inside a FileTransaction and keeps the stamp of those bytes. readHeadFromFile reads only as
 * far as the metadata, for listings, and leaves the patch to readPatch, which rereads the whole
 * file when the patch is needed.
 */
#include "presets/Preset.h"

#include "engine/BoundedReader.h"
#include "engine/CheckedFileWriter.h"
#include "presets/FileTransaction.h"
#include "presets/MigrationWriteBack.h"
#include "presets/PresetMigrations.h"

namespace
{
const juce::Identifier presetType{"PRESET"};
const juce::Identifier metadataType{"METADATA"};
const juce::Identifier presetDataType{"PRESET_DATA"};
const juce::Identifier uuidKey{"uuid"};

// The hex text decoded, cut or zero-padded to 16 bytes.
juce::Uuid uuidFromHex(const juce::String& hex)
{
    juce::MemoryBlock bytes;
    bytes.loadFromHexString(hex);
    // Zero-initialised so that short input pads: a hex text of 8 bytes fills the first 8 entries
    // and leaves the other 8 at zero, while 20 bytes are cut to their first 16.
    juce::uint8 raw[16] = {};
    std::memcpy(raw, bytes.getData(), juce::jmin(bytes.getSize(), sizeof(raw)));
    return juce::Uuid(raw);
}
// Whether reading the tree migrated the preset: its stored version is not the one it now has.
bool wasMigrated(const juce::ValueTree& tree, const Preset& preset)
{
    // A tree of another type, or one without METADATA, never counts as migrated, so such a file is
    // never written back.
    const auto metadata = tree.getChildWithName(metadataType);
    return tree.hasType(presetType) && metadata.isValid() &&
           preset.metadata.version != metadata.getProperty("version").toString();
}
} // namespace

juce::ValueTree Preset::toValueTree() const
{
    juce::ValueTree tree(presetType);
    // Written as 32 hex digits with no separators (group size 0), the form uuidFromHex reads back.
    tree.setProperty(uuidKey, juce::String::toHexString(uuid.getRawData(), 16, 0), nullptr);
    tree.appendChild(metadata.toValueTree(), nullptr);
    tree.appendChild(data.toValueTree(), nullptr);
    return tree;
}

Preset Preset::fromValueTree(const juce::ValueTree& tree)
{
    Preset preset;
    // An invalid or foreign tree gives the default preset without running the migrations.
    if (!tree.isValid() || !tree.hasType(presetType))
        return preset;

    preset.uuid = uuidFromHex(tree.getProperty(uuidKey).toString());

    const auto metadata = tree.getChildWithName(metadataType);
    if (metadata.isValid())
        preset.metadata = PresetMetadata::fromValueTree(metadata);

    const auto data = tree.getChildWithName(presetDataType);
    if (data.isValid())
        preset.data = PresetData::fromValueTree(data);

    // Runs last, so the migrations see the stored metadata and patch; wasMigrated then compares
    // the version they leave with the stored one.
    migratePreset(preset);
    return preset;
}

bool Preset::writeToFile(const juce::File& target) const
{
    const auto xml = toValueTree().createXml();
    return xml != nullptr && writeXmlChecked(target, *xml);
}

bool Preset::writeToFile(const juce::File& target, FileTransaction& change, FileStamp* written) const
{
    const auto xml = toValueTree().createXml();
    return xml != nullptr && change.writeXml(target, *xml, written);
}

Preset Preset::readFromFile(const juce::File& file, const juce::File& writeBackJournal)
{
    if (!file.existsAsFile())
        return {};

    // Taken before reading, so the stamp describes the bytes that were actually read unless the
    // write-back below replaces it.
    auto stamp = FileStamp::of(file);
    const auto xml = readBoundedXml(file);
    Preset preset;
    if (xml != nullptr)
    {
        const auto tree = juce::ValueTree::fromXml(*xml);
        preset = fromValueTree(tree);

        // Written back as writeBackMigrated allows; the stamp is then that of the bytes written
        // here, so a save of another instance right after them is read again.
        if (writeBackJournal != juce::File() && wasMigrated(tree, preset))
        {
            FileStamp written;
            if (writeBackMigrated(writeBackJournal.getParentDirectory(), file, stamp,
                                  [&]
                                  {
                                      return FileTransaction::run(writeBackJournal,
                                                                  [&](FileTransaction& change) {
                                                                      return preset.writeToFile(file, change, &written);
                                                                  })
                                          .done;
                                  }))
                stamp = written;
        }
    }
    // Set even when the XML could not be read, so a default preset still tells which file, and
    // which state of it, it stands for.
    preset.file = file;
    preset.stamp = stamp;
    return preset;
}

Preset Preset::readHeadFromFile(const juce::File& file, const juce::File& writeBackJournal)
{
    if (!file.existsAsFile())
        return {};

    const auto stamp = FileStamp::of(file);
    Preset preset;
    if (const auto xml = readBoundedXmlHead(file, metadataType.toString()))
    {
        auto tree = juce::ValueTree::fromXml(*xml);
        // A file that stores its patch before its metadata gives the patch with its head.
        tree.removeChild(tree.getChildWithName(presetDataType), nullptr);
        preset = fromValueTree(tree);

        // Read whole to be written back. Its metadata gives it a name whenever that read succeeds;
        // one that fails (a damaged patch) leaves the head as read.
        if (writeBackJournal != juce::File() && wasMigrated(tree, preset))
            if (auto whole = readFromFile(file, writeBackJournal); whole.metadata.name.isNotEmpty())
            {
                // Emptied so that a head read has the same shape whether or not it was written
                // back; the patch then comes from readPatch.
                whole.data = {};
                return whole;
            }
    }
    preset.file = file;
    preset.stamp = stamp;
    return preset;
}

std::optional<PresetData> Preset::readPatch() const
{
    if (file == juce::File())
        return data;
    const auto xml = file.existsAsFile() ? readBoundedXml(file) : nullptr;
    // Checked before conversion, because fromValueTree would turn any other tree into a default
    // preset rather than fail.
    if (xml == nullptr || !xml->hasTagName(presetType.toString()))
        return std::nullopt;
    return fromValueTree(juce::ValueTree::fromXml(*xml)).data;
}

juce::Uuid Preset::readUuidFromFile(const juce::File& file)
{
    if (!file.existsAsFile())
        return juce::Uuid::null();
    const auto xml = readBoundedXml(file);
    if (xml == nullptr || !xml->hasTagName(presetType.toString()))
        return juce::Uuid::null();
    // The attribute is read straight from the XML, with no migration and no write-back.
    return uuidFromHex(xml->getStringAttribute(uuidKey.toString()));
}
