/*
 * Copies, rescales and notifies a connection's gain. setScales multiplies the slider and box
 * factors into the atomic scale that the audio thread reads, and marks the patch edited only when
 * a factor changed. It then calls each listener that holds a callable with the product, and
 * listeners are keyed by ids from a per-connection counter.
 */
#include "engine/Connection.h"

#include "engine/SynthComponent.h"

Connection::Connection(SynthComponent* s, Input* d) : source(s), destination(d) {}

// The listener map is copied as well, so the copy calls the same callbacks, and its counter
// continues from the original's.
Connection::Connection(const Connection& other)
    : source(other.source),
      destination(other.destination),
      scale(other.getScale()),
      sliderScale(other.sliderScale),
      boxScale(other.boxScale),
      nextListenerId(other.nextListenerId),
      scaleListeners(other.scaleListeners)
{
}

Connection& Connection::operator=(const Connection& other)
{
    source = other.source;
    destination = other.destination;
    scale.store(other.getScale(), std::memory_order_relaxed);
    sliderScale = other.sliderScale;
    boxScale = other.boxScale;
    nextListenerId = other.nextListenerId;
    scaleListeners = other.scaleListeners;
    return *this;
}

void Connection::setScales(float newSliderScale, float newBoxScale)
{
    const PatchEdit edit(source != nullptr ? source->synth : nullptr);
    // Example: a box scale of 0, -2 or NaN fails the test and becomes 1, so slider 0.5 gives scale
    // 0.5.
    const float newBox = newBoxScale > 0.0f ? newBoxScale : 1.0f;
    // The changed test uses the corrected box value, so passing 0 when boxScale is already 1
    // counts as no change.
    if (newSliderScale != sliderScale || newBox != boxScale)
        edit.changed();
    sliderScale = newSliderScale;
    boxScale = newBox;
    const float s = boxScale * sliderScale;
    scale.store(s, std::memory_order_relaxed);
    for (auto& [id, callback] : scaleListeners)
        if (callback)
            callback(s);
}

int Connection::addScaleListener(std::function<void(float)> callback)
{
    // Ids start at 1 and only increase, so a removed id is not handed out again.
    const int id = nextListenerId++;
    scaleListeners[id] = std::move(callback);
    return id;
}

void Connection::removeScaleListener(int id)
{
    scaleListeners.erase(id);
}
