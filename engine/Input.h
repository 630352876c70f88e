#pragma once

#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#include <memory>
#include <string>

class SynthComponent;

constexpr int numVoices = 16;
constexpr int numLanes = 17; // 16 voice lanes + the global lane
constexpr int globalLane = 16;

struct StereoValue
{
    float left = 0.0f;
    float right = 0.0f;
};

// One named input of an audio module: the sum, for the current sample, of every signal routed
// into it, in 17 stereo lanes. A merging input adds the global lane to each voice lane when read,
// so a monophonic source modulates every voice.
class Input
{
  public:
    alignas(16) float lanes[numLanes][2] = {};
    // What the owning module sent into this input through its own connections during its current
    // sample: held apart until the module's inputs are cleared, then it becomes the next sample's.
    alignas(16) float selfFeedback[numLanes][2] = {};
    std::string name;
    std::string shortName;
    SynthComponent* owner = nullptr;
    bool mergeMono = false;

    Input(std::string name, std::string shortName, bool mergeMono, SynthComponent* owner);

    float getValue(float base, int voice, int channel) const noexcept
    {
        if (static_cast<unsigned>(voice) > static_cast<unsigned>(globalLane) || static_cast<unsigned>(channel) > 1u)
            return base;
        if (!mergeMono)
            return base + lanes[voice][channel];
        if (voice < globalLane)
            return base + (lanes[voice][channel] + lanes[globalLane][channel]);
        return base + sumLanes(channel);
    }

    float getSum(float base, int channel) const noexcept
    {
        if (static_cast<unsigned>(channel) > 1u)
            return base;
        return base + sumLanes(channel);
    }

    StereoValue getStereoValue(StereoValue base, int voice) const noexcept
    {
        if (static_cast<unsigned>(voice) > static_cast<unsigned>(globalLane))
            return base;
        if (mergeMono && voice < globalLane)
            return {base.left + lanes[voice][0] + lanes[globalLane][0],
                    base.right + lanes[voice][1] + lanes[globalLane][1]};
        return {base.left + lanes[voice][0], base.right + lanes[voice][1]};
    }

    void add(int voice, float left, float right) noexcept
    {
        lanes[voice][0] += left;
        lanes[voice][1] += right;
    }

    // Runs for every input of every module at every sample: plain vector stores, because the
    // compiler's memset of this small block becomes a slow string instruction.
    void clear() noexcept
    {
#if defined(__SSE__)
        float* p = laneData();
        const __m128 zero = _mm_setzero_ps();
        for (int i = 0; i < 32; i += 4)
            _mm_store_ps(p + i, zero);
        _mm_storel_pi(reinterpret_cast<__m64*>(p + 32), zero);
#else
        std::memset(lanes, 0, sizeof(lanes));
#endif
    }

    float* laneData() noexcept
    {
        return &lanes[0][0];
    }
    static constexpr int floatsPerInput = numLanes * 2;

  private:
    float sumLanes(int channel) const noexcept
    {
        float s = 0.0f;
        for (int v = 0; v < numLanes; ++v)
            s += lanes[v][channel];
        return s;
    }
};

std::shared_ptr<Input> makeInput(const char* name, const char* shortName, bool mergeMono, SynthComponent* owner);
