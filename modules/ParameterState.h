#pragma once

#include "engine/Parameter.h"

#include <juce_data_structures/juce_data_structures.h>

// A Parameter's value as a double under `key`.
inline void saveParameter(juce::ValueTree& tree, const char* key, const Parameter& p)
{
    tree.setProperty(key, static_cast<double>(p.getValue()), nullptr);
}

// Reads `key` through Parameter::setValue; an absent key restores the Parameter's default.
inline void loadParameter(const juce::ValueTree& tree, const char* key, Parameter& p)
{
    p.setValue(static_cast<float>(static_cast<double>(tree.getProperty(key, static_cast<double>(p.defaultValue)))));
}
