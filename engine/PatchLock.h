#pragma once

#include <mutex>

class Synth;

// Serialises the threads other than the audio thread that edit or read the patch model: the
// registry's module lists, every module's connections, routes, name, colour and id, the
// connection scales, the name of the current preset, and the engine's rate and block size, which
// every module reads as it is reset. The message thread takes it around each edit; a host's thread
// takes it to take or restore the state, and to prepare or release the engine. The audio thread
// never takes it, nor does a reset (a host may call one from its audio thread): it reads only
// published snapshots and atomics. Recursive, so an edit may be made of smaller ones (applying a
// patch adds modules and connects them).
using PatchLock = std::recursive_mutex;

// The patch lock of the engine a module belongs to, held for one scope; a module not yet placed
// in an engine is nobody else's, so it needs none.
class PatchEdit
{
  public:
    explicit PatchEdit(Synth* synth);
    ~PatchEdit();
    PatchEdit(const PatchEdit&) = delete;
    PatchEdit& operator=(const PatchEdit&) = delete;

    // The edit changed what the saved state holds (see Synth::patchEdited); an edit that only reads,
    // or sets what was already there, does not call it.
    void changed() const noexcept;

  private:
    Synth* synth;
    PatchLock* lock;
};
