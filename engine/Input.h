#pragma once

#include <cstdint>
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
// The engine renders in runs of at most this many samples, each module over a whole run before
// the next (see SynthRenderer).
constexpr int maxRunLength = 64;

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
    // The current sample: what the owning module reads while it computes that sample.
    alignas(16) float lanes[numLanes][2] = {};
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

    // Empties the current sample, with plain vector stores: the compiler's memset of this small
    // block becomes a slow string instruction.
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

    // Contributions for the samples of the current run, one frame per sample, written by the
    // modules that feed this input. Frame `count` (one past the run) holds what arrives at the
    // first sample of the next run: a module's contribution into its own inputs or into a module
    // earlier in the processing order lands one sample late.
    //
    // Frames are not emptied after they are read: a lane keeps a run's values after the run (a
    // leftover lane) until a later run's first writer overwrites it, or a writer that adds, or the
    // owner about to read, zeroes it. In a run, written lanes hold the run's sums in frames
    // 0 .. count, and after prepareForReading every other lane holds zeros.

    // Frame `frame` for a writer that adds into it, in the lanes of `laneMask` (a bit per lane):
    // those lanes hold this run's sum so far in every frame, zeros before the first contribution.
    float* frameForWriting(int frame, bool late, uint32_t laneMask = allLanes) noexcept
    {
        zeroLeftovers(laneMask & ~writtenLanes);
        writtenLanes |= laneMask;
        if (late)
            lateLanes |= laneMask;
        return frameData(frame);
    }

    // For a writer that fills frames 0 .. length - 1 of a run of `length` samples in the lanes of
    // `laneMask`: returns the lanes nothing has been written into yet this run, which it stores
    // into rather than adds to (the others it adds to). Frame `length` is emptied in those lanes,
    // ready for late contributions.
    uint32_t beginWholeRunWrite(uint32_t laneMask, int length) noexcept
    {
        const uint32_t fresh = laneMask & ~writtenLanes;
        writtenLanes |= laneMask;
        float* next = frameData(length);
        for (uint32_t rest = fresh; rest != 0; rest &= rest - 1)
        {
            const int lane = __builtin_ctz(rest);
            next[2 * lane] = 0.0f;
            next[2 * lane + 1] = 0.0f;
        }
        return fresh;
    }

    // Before the owner reads a run: zeroes the leftover lanes, so every lane it reads holds this
    // run's sum or zeros.
    void prepareForReading() noexcept
    {
        zeroLeftovers(leftoverLanes & ~writtenLanes);
    }

    static constexpr uint32_t allLanes = (1u << numLanes) - 1;
    static constexpr uint32_t voiceLanes = allLanes & ~(1u << globalLane);

    // Whether anything was routed into a frame of the current run (frames nobody wrote read as
    // zeros).
    bool isWritten() const noexcept
    {
        return writtenLanes != 0;
    }

    // The lanes that can read as something other than zero in this run: those written; for a
    // merging input also every voice lane when its global lane was written, and its global lane
    // (which reads the sum of all lanes) when anything was written.
    uint32_t lanesReached() const noexcept
    {
        if (!mergeMono || writtenLanes == 0)
            return writtenLanes;
        if ((writtenLanes & (1u << globalLane)) != 0)
            return allLanes;
        return writtenLanes | (1u << globalLane);
    }

    // A frame of the current run, as a module computing the run in its own loop reads it: the lanes
    // as in `lanes`, the global lane not merged.
    const float* frame(int f) const noexcept
    {
        return frames.get() + f * frameStride;
    }

    // What getValue adds to its base, read from frame `f` in a module's own loop: the lane, with
    // the global lane merged in as getValue merges it.
    float read(int f, int voice, int channel) const noexcept
    {
        const float* p = frame(f);
        if (!mergeMono)
            return p[2 * voice + channel];
        if (voice < globalLane)
            return p[2 * voice + channel] + p[2 * globalLane + channel];
        return sumOfLanes(p, channel);
    }

    // One channel's sum of all 17 lanes of a frame, in lane order (what getSum adds to its base).
    static float sumOfLanes(const float* frame, int channel) noexcept
    {
        float s = 0.0f;
        for (int v = 0; v < numLanes; ++v)
            s += frame[2 * v + channel];
        return s;
    }

    // Makes frame `frame` the current sample (after prepareForReading).
    void takeFrame(int frame) noexcept
    {
        if (writtenLanes == 0)
        {
            clear();
            return;
        }
        std::memcpy(laneData(), frameData(frame), sizeof(lanes));
    }

    // End of a run of `count` samples: what was written becomes leftovers, and what arrived late
    // becomes frame 0 of the next run.
    void endRun(int count) noexcept;

    // Empties the current sample and every frame (processing is being prepared).
    void clearAll() noexcept;

    float* frameData(int frame) noexcept
    {
        return frames.get() + frame * frameStride;
    }

    // 36 floats a frame, so every frame starts on a 16-byte boundary.
    static constexpr int frameStride = 36;

  private:
    std::unique_ptr<float[]> frames;
    uint32_t writtenLanes = 0;
    uint32_t lateLanes = 0;
    // Unwritten lanes whose frames may hold what an earlier run left.
    uint32_t leftoverLanes = 0;

    void zeroLeftovers(uint32_t laneMask) noexcept
    {
        if ((laneMask & leftoverLanes) != 0)
            zeroLanes(laneMask & leftoverLanes, 0);
    }
    // Zeroes the lanes of `laneMask` in frames `from` .. maxRunLength; they are no leftovers then.
    void zeroLanes(uint32_t laneMask, int from) noexcept;

    float sumLanes(int channel) const noexcept
    {
        return sumOfLanes(&lanes[0][0], channel);
    }
};

std::shared_ptr<Input> makeInput(const char* name, const char* shortName, bool mergeMono, SynthComponent* owner);
