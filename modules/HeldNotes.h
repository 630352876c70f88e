#pragma once

#include "engine/EventQueue.h"
#include "engine/Input.h"
#include "engine/SynthComponent.h"

#include <cstdint>

// The held-note count of the modulation effects and their LFO retrigger on note-on.
struct HeldNotes
{
    int32_t heldCount = 0;

    // Takes every queued event. `restart(lane)` restarts one lane's LFOs; `restartAll()` all 17.
    // Poly restarts the note's own voice lane, Mono every lane on every note-on, Legato every lane
    // only on the first held note.
    template <typename RestartLane, typename RestartAll>
    void handle(EventQueue& queue, int32_t mode, bool retrigger, RestartLane&& restart,
                RestartAll&& restartAll) noexcept
    {
        MidiEvent e;
        while (queue.tryDequeue(e))
        {
            if (e.type == noteOn)
            {
                const int32_t n = heldCount++;
                if (!retrigger)
                    continue;
                if (mode == Poly)
                {
                    if (e.voiceIndex >= 0 && e.voiceIndex < numVoices)
                        restart(e.voiceIndex);
                }
                else if (mode == Mono || n == 0)
                {
                    restartAll();
                }
            }
            else if (e.type == noteOff && heldCount > 0)
            {
                --heldCount;
            }
        }
    }
};
