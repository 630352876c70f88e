/*
 * Returns empty as soon as any available input is enabled, else the first device's identifier, or
 * empty when there is none.
 */
#include "targets/DefaultMidiInput.h"

juce::String defaultMidiInputToEnable(const juce::Array<juce::MidiDeviceInfo>& available,
                                      const std::function<bool(const juce::String&)>& isEnabled)
{
    for (const auto& device : available)
        if (isEnabled(device.identifier))
            return {};
    return available.isEmpty() ? juce::String() : available.getReference(0).identifier;
}
