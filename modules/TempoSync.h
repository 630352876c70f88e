#pragma once

#include "engine/Input.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class Synth;
class SynthComponent;

namespace juce
{
class ValueTree;
}

// The 16 tempo divisions shared by the tempo-synced modules and their dials, ordered by length
// (in quarter-note beats, and as texts). A division lasts 60 x beats / bpm seconds and repeats at
// bpm / (60 x beats) Hz.
constexpr int numNoteDivisions = 16;
constexpr int defaultNoteDivision = 8; // "1/4"

inline constexpr std::array<float, numNoteDivisions> noteDivisionBeats{
    1.0f / 8.0f, 1.0f / 6.0f, 1.0f / 4.0f, 1.0f / 3.0f, 3.0f / 8.0f, 1.0f / 2.0f, 2.0f / 3.0f, 3.0f / 4.0f,
    1.0f,        4.0f / 3.0f, 3.0f / 2.0f, 2.0f,        8.0f / 3.0f, 3.0f,        4.0f,        8.0f};

inline constexpr std::array<const char*, numNoteDivisions> noteDivisionNames{
    "1/32", "1/16T", "1/16", "1/8T", "1/16.", "1/8",  "1/4T", "1/8.",
    "1/4",  "1/2T",  "1/4.", "1/2",  "1/1T",  "1/2.", "1/1",  "2/1"};

// Clamps a stored division (kept as it comes, also out of range) to a table index.
int clampNoteDivision(int32_t division) noexcept;

// The tempo the modulation effects follow: the engine's own BPM setting, never the host's;
// 120 without a Synth or for a setting that is not a positive number.
float effectBpm(const Synth* synth) noexcept;

// An LFO rate in Hz: the rate Parameter's value, or the division's repeat rate at `bpm` when synced.
float tempoSyncedRate(bool tempoSynced, int32_t noteDivision, float rateParameter, float bpm) noexcept;

// The tempo fields of a tempo-synced effect, written by panels and saved state on the message
// thread and read by the audio thread every sample.
struct TempoSyncFields
{
    std::atomic<bool> tempoSynced{false};
    std::atomic<int32_t> noteDivision{defaultNoteDivision};

    bool isSynced() const noexcept { return tempoSynced.load(std::memory_order_relaxed); }
    int32_t division() const noexcept { return noteDivision.load(std::memory_order_relaxed); }
};

std::shared_ptr<Input> makeMixInput(bool mergeMono, SynthComponent* owner);
std::shared_ptr<Input> makeFeedbackInput(bool mergeMono, SynthComponent* owner);

// Clamps to [lo, hi]; NaN gives lo, so a bad value can never reach an index or a filter state.
inline float clampFinite(float x, float lo, float hi) noexcept
{
    return x <= hi ? (x >= lo ? x : lo) : (x > hi ? hi : lo);
}

// "tempoSynced" (default 0, true when not 0) and "noteDivision" (default 8, kept as it comes).
void loadTempoFields(const juce::ValueTree& tree, TempoSyncFields& fields);
