#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

// Hosts often load state on a thread with a small stack, where a parser that recurses once per
// level of nesting runs out long before it would on the main thread. Runs `work` on a thread with
// a 256 KiB stack and waits for it to end.
inline void runOnSmallStack(std::function<void()> work)
{
    class Runner : public juce::Thread
    {
      public:
        explicit Runner(std::function<void()> w) : juce::Thread("Small stack", 256 * 1024), work(std::move(w)) {}
        void run() override { work(); }

      private:
        std::function<void()> work;
    };

    Runner runner(std::move(work));
    runner.startThread();
    runner.waitForThreadToExit(-1);
}
