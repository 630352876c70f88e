#pragma once

#include <functional>
#include <memory>

// A panel's listener on one of its module's parameters: does nothing once the panel's liveness
// flag is false, so a call that reaches a detached or dying panel touches none of its widgets.
inline std::function<void(float)> whileAlive(std::shared_ptr<bool> alive, std::function<void(float)> update)
{
    return [alive = std::move(alive), update = std::move(update)](float value)
    {
        if (*alive)
            update(value);
    };
}
