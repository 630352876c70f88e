/*
 * Helpers for tempo-following modules: they read the synth's tempo with a fallback, turn a note
 * division into a rate in Hz, build Mix and Feedback inputs, and restore tempo settings from a
 * saved tree.
 */
#include "modules/TempoSync.h"

#include "engine/Synth.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>

int clampNoteDivision(int32_t division) noexcept
{
    return division < 0 ? 0 : (division >= numNoteDivisions ? numNoteDivisions - 1 : static_cast<int>(division));
}

float effectBpm(const Synth* synth) noexcept
{
    if (synth == nullptr)
        return 120.0f;
    const float bpm = static_cast<float>(synth->bpm.load(std::memory_order_relaxed));
    // A zero, negative or non-finite tempo falls back to 120 BPM.
    return std::isfinite(bpm) && bpm > 0.0f ? bpm : 120.0f;
}

float tempoSyncedRate(bool tempoSynced, int32_t noteDivision, float rateParameter, float bpm) noexcept
{
    if (!tempoSynced)
        return rateParameter;
    // Hz is beats per second over the division's length in beats; an entry of 0.5 beats at 120 BPM
    // gives 120 / 30 = 4 Hz.
    return bpm / (noteDivisionBeats[static_cast<size_t>(clampNoteDivision(noteDivision))] * 60.0f);
}

std::shared_ptr<Input> makeMixInput(bool mergeMono, SynthComponent* owner)
{
    return makeInput("Mix", "Mix", mergeMono, owner);
}

std::shared_ptr<Input> makeFeedbackInput(bool mergeMono, SynthComponent* owner)
{
    return makeInput("Feedback", "Fdbk", mergeMono, owner);
}

void loadTempoFields(const juce::ValueTree& tree, TempoSyncFields& fields)
{
    fields.tempoSynced.store(static_cast<int>(tree.getProperty("tempoSynced", 0)) != 0);
    // Stored unclamped; clampNoteDivision bounds it when the rate is computed.
    fields.noteDivision.store(static_cast<int>(tree.getProperty("noteDivision", defaultNoteDivision)));
}
