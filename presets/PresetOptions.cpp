/*
 * Holds the process-wide category and descriptor lists. They are read from JSON outside the mutex
 * and swapped in under it, so readers see either the old pair of lists or the new one.
 */
#include "presets/PresetOptions.h"

#include "engine/BoundedReader.h"

PresetOptions& PresetOptions::getInstance()
{
    // A function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe.
    static PresetOptions instance;
    return instance;
}

void PresetOptions::load(const juce::File& resourcesDir)
{
    // Reading into locals keeps file access outside the lock. A missing folder swaps in empty
    // lists.
    juce::StringArray newCategories;
    juce::StringArray newDescriptors;
    if (resourcesDir.isDirectory())
    {
        readJsonStringArray(resourcesDir.getChildFile("categories.json"), "categories", newCategories);
        readJsonStringArray(resourcesDir.getChildFile("descriptors.json"), "descriptors", newDescriptors);
    }

    const std::lock_guard<std::mutex> guard(lock);
    categories.swapWith(newCategories);
    descriptors.swapWith(newDescriptors);
}

juce::StringArray PresetOptions::getCategories() const
{
    const std::lock_guard<std::mutex> guard(lock);
    // Returns a copy taken under the lock, so it stays whole across a later load.
    return categories;
}

juce::StringArray PresetOptions::getDescriptors() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return descriptors;
}

bool readJsonStringArray(const juce::File& file, const juce::String& key, juce::StringArray& out)
{
    if (file == juce::File() || !file.existsAsFile())
        return false;

    juce::var parsed;
    if (readBoundedJson(file, parsed).failed())
        return false;

    auto* object = parsed.getDynamicObject();
    if (object == nullptr || !object->hasProperty(key))
        return false;

    const auto* array = object->getProperty(key).getArray();
    if (array == nullptr)
        return false;

    // The output is cleared only after the array is found, so every failure above leaves it
    // unchanged. Non-text elements go through var::toString, so 3 becomes "3".
    out.clear();
    for (const auto& element : *array)
        out.add(element.toString());
    return true;
}
