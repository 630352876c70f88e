#pragma once

#include "ui/editor/EmptySlot.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

#include <memory>

// One round of a panel's life while audio renders: the module is set up by `prepare` and placed
// in `slot`, its panel laid out, edited by `edit` (panel, step) on every page with its full
// editor opened (and sometimes reopened), then the panel goes with its module or, every other
// round, only the grid drops it.
template <typename Module, typename Panel, typename Prepare, typename Edit>
void openEditCloseOnce(ModulePanelRig& rig, int slot, int round, Prepare prepare, Edit edit)
{
    auto module = std::make_shared<Module>();
    module->id = slot;
    prepare(*module);
    rig.processor->registry.addComponent(module);
    rig.layout->setAudioSlot(slot, rig.layout->createControl(module, slot));
    auto* panel = rig.panel<Panel>(slot);
    ASSERT_NE(panel, nullptr);
    panel->setBounds(0, 0, 250, 300);
    // Sound through the module, so the audio thread reads what the panel writes.
    rig.processor->registry.connect(*module, rig.processor->synth.mainOut);

    for (int step = 0; step < 4; ++step)
    {
        if (step == 1)
            panel->openFullEditor();
        if (step == 2 && round % 3 == 0)
            rig.reopenEditor(*panel);
        panel->showPage(step % 3);
        edit(*panel, round + step);
        // Lets the parameter poller deliver what the audio thread changed.
        uitest::pumpMessages(3);
    }

    if (round % 2 == 0)
    {
        Control::removeFromGrid(panel);
    }
    else
    {
        panel->detachFromModule();
        rig.layout->setAudioSlot(slot, std::make_shared<EmptySlot>(slot, rig.layout.get()));
        rig.processor->registry.removeComponent(module);
    }
}
