#pragma once

#include "ui/editors/ScaleRow.h"

#include <memory>

class SynthComponent;

// One MIDI route of a module as a row: its source, its scale as multiplier x signed percentage,
// the input it feeds, invert and delete. The route is named by its position in the module's
// route list, which is replaced (never edited in place) whenever it changes; the view rebuilds
// its rows after every addition or deletion, so the position stays right while the row exists.
class SingleMidiConnectionView : public ScaleRow
{
  public:
    SingleMidiConnectionView(int routeIndex, std::shared_ptr<SynthComponent> module);
    ~SingleMidiConnectionView() override;

    // Publishes the shown scale as the route's scale.
    void applyToConnection() override;

    juce::Label& sourceLabel = leftLabel;
    juce::Label& inputLabel = rightLabel;
    int routeIndex;
    std::shared_ptr<SynthComponent> module;
};
