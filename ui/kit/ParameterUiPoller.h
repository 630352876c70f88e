#pragma once

#include "engine/Parameter.h"

#include <juce_events/juce_events.h>

#include <vector>

// Delivers parameter changes made off the message thread (the audio thread sets some values) to
// the parameters' UI listeners: one shared message-thread timer visits every parameter that a
// live widget is bound to, about 30 times a second. Message thread only.
class ParameterUiPoller : private juce::Timer, private juce::DeletedAtShutdown
{
  public:
    // One widget's binding; the widget holds it as a member, so the parameter is no longer
    // visited once the widget is gone.
    class Watch
    {
      public:
        Watch() = default;
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

        // Starts visiting the parameter (in place of the one watched before).
        void watch(Parameter& parameter);
        void reset();

      private:
        Parameter* watched = nullptr;
    };

    static constexpr int intervalMs = 33;

    // Visits the watched parameters at once (the timer does the same).
    static void pollNow();

  private:
    ParameterUiPoller() = default;
    ~ParameterUiPoller() override;

    static ParameterUiPoller* getInstance();

    void add(Watch* owner, Parameter* parameter);
    void remove(Watch* owner);
    void timerCallback() override;

    struct Entry
    {
        Watch* owner;
        Parameter* parameter;
    };
    std::vector<Entry> entries;

    static inline ParameterUiPoller* instance = nullptr;
};
