#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

// The listener of a parameter shown on the panel and on its full editor alike: `show` moves the
// widget of one side (`show(side, value)`, for a panel or an editor with the same member names),
// first the panel's, then the editor's while `editor` names one.
template <typename Panel, typename Editor, typename Show>
std::function<void(float)> onPanelAndEditor(std::shared_ptr<bool> alive, Panel& panel, Editor* const& editor, Show show)
{
    return whileAlive(std::move(alive),
                      [&panel, &editor, show](float value)
                      {
                          show(panel, value);
                          if (editor != nullptr)
                              show(*editor, value);
                      });
}

// What a panel's destructor does with its module's listeners: empties them (`detachFromModule`)
// only while the panel is still the one bound. A panel detached already (moved, or dropped by its
// grid) leaves them alone, since they may be a newer panel's by now.
template <typename Panel> void detachWhileBound(Panel& panel)
{
    if (*panel.alive)
        panel.detachFromModule();
}

// A toggle showing an on/off parameter value, without notifying anyone.
inline void showOnOff(juce::Button& toggle, float value)
{
    toggle.setToggleState(value > 0.5f, juce::dontSendNotification);
}
