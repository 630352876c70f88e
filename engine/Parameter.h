#pragma once

#include <atomic>
#include <functional>
#include <string>

class Synth;

// One named, bounded module (or engine) value. The value is atomic so the audio thread reads it
// at any time; `listener` derives the owning module's processing state and runs on the thread
// that sets the value.
//
// `uiListener` belongs to the panel and only ever runs on the message thread: a change made on
// any other thread (the audio thread sets pans, tempo-synced times and step indicators) only
// marks the parameter as changed, and the panel picks that up with dispatchPendingUiChange().
//
// A change made on the message thread is the user's edit of the patch of `engine`, which hears of
// it (Synth::patchEdited); the changes of other threads are the engine's own.
class Parameter
{
public:
    // The panel's callback slot: assigned and emptied on the message thread only.
    class UiListener
    {
    public:
        UiListener& operator=(std::function<void(float)> f);
        UiListener& operator=(std::nullptr_t);
        explicit operator bool() const { return static_cast<bool>(callback); }
        void operator()(float v) const { callback(v); }

    private:
        std::function<void(float)> callback;
    };

    std::string name;
    float min = 0.0f;
    float max = 0.0f;
    float defaultValue = 0.0f;
    std::atomic<float> value { 0.0f };
    std::function<void(float)> listener;
    UiListener uiListener;
    // The engine whose patch holds the value: the one a ScopedParameterEngine named while the value
    // was made (the module factory's, or the Synth's own), else none.
    Synth* engine = nullptr;

    Parameter();
    Parameter(std::string name, float min, float max, float defaultValue);
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;
    Parameter& operator=(Parameter&& other) noexcept;
    ~Parameter() = default;

    float getValue() const noexcept { return value.load(std::memory_order_relaxed); }
    operator float() const noexcept { return getValue(); }

    // Clamps to [min, max] (a non-finite value is ignored), stores -0 as +0 and, when the stored
    // value changed, calls `listener` and then the UI listener (or marks the change for the UI).
    void setValue(float x);

    // Stores the callback and calls it once at once with the current value.
    void setListener(std::function<void(float)> newListener);

    // Message thread: when a change was made elsewhere since the last call, calls the UI
    // listener with the current value. Returns whether it did.
    bool dispatchPendingUiChange();

    // Whether a change made elsewhere still waits for dispatchPendingUiChange.
    bool hasPendingUiChange() const noexcept { return uiChangePending.load(std::memory_order_acquire); }

private:
    std::atomic<bool> uiChangePending { false };
};

// While one lives, the parameters made on the calling thread belong to the patch of `synth`: the
// module factory holds one while it builds a module.
class ScopedParameterEngine
{
  public:
    explicit ScopedParameterEngine(Synth* synth) noexcept;
    ~ScopedParameterEngine();
    ScopedParameterEngine(const ScopedParameterEngine&) = delete;
    ScopedParameterEngine& operator=(const ScopedParameterEngine&) = delete;

  private:
    Synth* previous;
};

// Names the calling thread as the message thread. The processor does so when it is built (hosts
// build it on the message thread, before any audio runs); binding a UI listener does so when
// nothing named it before.
void setUiThread() noexcept;

// True on the message thread once it is named; until then on no thread, so a change made before
// the first UI listener is bound only waits for dispatchPendingUiChange.
bool isUiThread() noexcept;
