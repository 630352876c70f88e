#include "engine/Parameter.h"

#include "engine/Synth.h"

#include <cmath>
#include <thread>

namespace
{
// The message thread, the only one on which UI listeners run. Recorded without a lock, because
// the audio thread asks for it on every parameter change (JUCE's own message-thread query takes
// a lock). Until it is known no thread counts as it, so nothing but the poller reaches the UI.
std::atomic<std::thread::id> uiThread {};

// The engine of the parameters made on this thread now (see ScopedParameterEngine).
thread_local Synth* engineOfNewParameters = nullptr;
} // namespace

ScopedParameterEngine::ScopedParameterEngine(Synth* synth) noexcept : previous(engineOfNewParameters)
{
    engineOfNewParameters = synth;
}

ScopedParameterEngine::~ScopedParameterEngine()
{
    engineOfNewParameters = previous;
}

void setUiThread() noexcept
{
    uiThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

bool isUiThread() noexcept
{
    const auto id = uiThread.load(std::memory_order_relaxed);
    return id != std::thread::id() && id == std::this_thread::get_id();
}

Parameter::UiListener& Parameter::UiListener::operator=(std::function<void(float)> f)
{
    // Panels bound to a bare engine (no processor) name the message thread by binding.
    auto none = std::thread::id();
    if (f)
        uiThread.compare_exchange_strong(none, std::this_thread::get_id(), std::memory_order_relaxed);
    callback = std::move(f);
    return *this;
}

Parameter::UiListener& Parameter::UiListener::operator=(std::nullptr_t)
{
    callback = nullptr;
    return *this;
}

Parameter::Parameter() : engine(engineOfNewParameters) {}

Parameter::Parameter(std::string n, float lo, float hi, float def)
    : name(std::move(n)), min(lo), max(hi), defaultValue(def)
{
    setValue(def);
    // Taking its first value is no edit.
    engine = engineOfNewParameters;
}

Parameter& Parameter::operator=(Parameter&& other) noexcept
{
    name = std::move(other.name);
    min = other.min;
    max = other.max;
    defaultValue = other.defaultValue;
    listener = std::move(other.listener);
    uiListener = std::move(other.uiListener);
    // `engine` stays: a value belongs to the patch of the module it sits in.
    value.store(other.value.load());
    return *this;
}

void Parameter::setValue(float x)
{
    if (!std::isfinite(x))
        return;

    float v = x > max ? max : (x < min ? min : x);
    if (v == 0.0f)
        v = 0.0f;

    const float old = value.exchange(v);
    if (v == old)
        return;

    if (listener)
        listener(v);

    if (isUiThread())
    {
        uiChangePending.store(false, std::memory_order_relaxed);
        if (uiListener)
            uiListener(v);
        if (engine != nullptr)
            engine->patchEdited();
    }
    else
    {
        uiChangePending.store(true, std::memory_order_release);
    }
}

void Parameter::setListener(std::function<void(float)> newListener)
{
    listener = std::move(newListener);
    listener(getValue());
}

bool Parameter::dispatchPendingUiChange()
{
    if (!uiChangePending.exchange(false, std::memory_order_acquire))
        return false;
    if (uiListener)
        uiListener(getValue());
    return true;
}
