#pragma once

#include "engine/Parameter.h"

#include <cmath>
#include <juce_data_structures/juce_data_structures.h>

// A module's own saved keys hold one Parameter value each, as a double.
inline void saveParameter(juce::ValueTree& tree, const char* key, const Parameter& parameter)
{
    tree.setProperty(key, static_cast<double>(parameter.getValue()), nullptr);
}

// An absent key restores the Parameter's default; so does a value that is not a finite number,
// which the Parameter itself would otherwise ignore, keeping whatever the module held before.
inline void restoreParameter(const juce::ValueTree& tree, const char* key, Parameter& parameter)
{
    const double v = tree.getProperty(key, static_cast<double>(parameter.defaultValue));
    if (!std::isfinite(v))
    {
        parameter.setValue(parameter.defaultValue);
        return;
    }
    const double clamped = v > parameter.max ? parameter.max : (v < parameter.min ? parameter.min : v);
    parameter.setValue(static_cast<float>(clamped));
}

// As restoreParameter, but the value is taken as a float first: one beyond float range restores
// the default rather than the nearest bound.
inline void restoreFloatParameter(const juce::ValueTree& tree, const char* key, Parameter& parameter)
{
    const auto v = static_cast<float>(static_cast<double>(tree.getProperty(key, static_cast<double>(parameter.defaultValue))));
    parameter.setValue(std::isfinite(v) ? v : parameter.defaultValue);
}
