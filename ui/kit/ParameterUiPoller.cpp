/*
 * Keeps one lazily created poller that holds a list of (watch, parameter) pairs. A Watch adds its
 * pair in watch() and removes it in reset() or its destructor. The timer runs only while the list
 * is not empty, and each tick asks every listed parameter to dispatch its pending UI change.
 */
#include "ui/kit/ParameterUiPoller.h"

#include <algorithm>

ParameterUiPoller::Watch::~Watch()
{
    reset();
}

void ParameterUiPoller::Watch::watch(Parameter& parameter)
{
    reset();
    watched = &parameter;
    // getInstance creates the poller on first use, and DeletedAtShutdown deletes it at shutdown.
    getInstance()->add(this, watched);
}

void ParameterUiPoller::Watch::reset()
{
    if (watched == nullptr)
        return;
    watched = nullptr;
    // Once shutdown has deleted the poller, instance is null again, so there is no list left to
    // remove from.
    if (instance != nullptr)
        instance->remove(this);
}

void ParameterUiPoller::pollNow()
{
    if (instance != nullptr)
        instance->timerCallback();
}

ParameterUiPoller::~ParameterUiPoller()
{
    // Nulling instance lets a later reset() or pollNow() see that the poller is gone.
    stopTimer();
    instance = nullptr;
}

ParameterUiPoller* ParameterUiPoller::getInstance()
{
    if (instance == nullptr)
        instance = new ParameterUiPoller();
    return instance;
}

void ParameterUiPoller::add(Watch* owner, Parameter* parameter)
{
    entries.push_back({owner, parameter});
    if (!isTimerRunning())
        startTimer(intervalMs);
}

void ParameterUiPoller::remove(Watch* owner)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(), [owner](const Entry& e) { return e.owner == owner; }),
                  entries.end());
    if (entries.empty())
        stopTimer();
}

void ParameterUiPoller::timerCallback()
{
    // A UI listener may destroy widgets and so change the list: index afresh each step.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].parameter->dispatchPendingUiChange();
}
