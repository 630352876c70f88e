#pragma once

#include "support/UiTestSupport.h"
#include "ui/editors/FullControls.h"
#include "ui/panels/Control.h"

#include <gtest/gtest.h>

// Saves each page of a module panel (250 x 300, chosen with its page button as a user would) and
// its full editor (1100 x 750) as PNGs named `name`-page1..3 and `name`-full-editor under artefacts/.
inline void renderPanelPagesAndEditor(Control& panel, const juce::String& name)
{
    SCOPED_TRACE(name.toStdString());
    panel.setBounds(0, 0, 250, 300);
    juce::Component* pages[] = {&panel.page0, &panel.page1, &panel.page2};
    juce::Button* buttons[] = {&panel.topBar.pageButton1, &panel.topBar.pageButton2, &panel.topBar.pageButton3};
    for (int page = 2; page >= 0; --page)
    {
        buttons[page]->triggerClick();
        ASSERT_TRUE(uitest::pumpUntil([&] { return panel.currentPage == pages[page]; }));
        // The other page buttons let go of their toggles in the same message round.
        ASSERT_TRUE(uitest::pumpPostedMessages());
        const auto file =
            uitest::saveArtefact(uitest::snapshot(panel), name + "-page" + juce::String(page + 1) + ".png");
        EXPECT_TRUE(file.existsAsFile());
    }

    panel.openFullEditor();
    ASSERT_NE(panel.fullControls, nullptr);
    panel.fullControls->setSize(1100, 750);
    const auto file = uitest::saveArtefact(uitest::snapshot(*panel.fullControls), name + "-full-editor.png");
    EXPECT_TRUE(file.existsAsFile());
}
