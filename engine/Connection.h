#pragma once

#include <atomic>
#include <functional>
#include <unordered_map>

class Input;
class SynthComponent;

// One audio connection from a module's output into an Input (of a module, or the main output).
// `scale` is atomic: the message thread rescales while the audio thread applies it every sample.
class Connection
{
public:
    SynthComponent* source = nullptr;
    Input* destination = nullptr;
    std::atomic<float> scale { 1.0f };
    float sliderScale = 1.0f;
    float boxScale = 1.0f;
    int nextListenerId = 1;
    std::unordered_map<int, std::function<void(float)>> scaleListeners;

    Connection(SynthComponent* source, Input* destination);
    Connection(const Connection& other);
    Connection& operator=(const Connection& other);

    float getScale() const noexcept { return scale.load(std::memory_order_relaxed); }

    // Stores both factors (a box scale that is not above 0, or NaN, becomes 1) and tells the
    // listeners the new product.
    void setScales(float newSliderScale, float newBoxScale);

    int addScaleListener(std::function<void(float)> callback);
    void removeScaleListener(int id);
};

// A MIDI modulation route: one entry of a module's MidiState into one of its own inputs.
struct MidiConnection
{
    int32_t source = 0;
    int32_t destination = 0;
    float scale = 1.0f;

    bool operator==(const MidiConnection& o) const
    {
        return source == o.source && destination == o.destination && scale == o.scale;
    }
};
