// The reverb's panel (time, levels and stages; the diffuser and network delays on their own pages)
// and its full editor, which adds the all-pass, low-pass and modulation settings.
#include "ui/panels/DigitalReverbControl.h"
#include "modules/DigitalReverb.h"
#include "ui/editors/DigitalReverbFullControls.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

namespace
{
class DigitalReverbPanelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Slot 9 holds the reverb. At 250 × 300 the page area is (0, 22, 250, 243), the same as in
        // the frame tests.
        reverb = rig.place<DigitalReverb>(9);
        panel = rig.panel<DigitalReverbControl>(9);
        ASSERT_NE(panel, nullptr);
        panel->setBounds(0, 0, 250, 300);
    }

    DigitalReverbFullControls* openEditor()
    {
        // The panel's fullEditor is read after the open, and callers assert that it is non-null
        // before using it.
        panel->openFullEditor();
        return panel->fullEditor;
    }

    // The parameters whose listeners belong to the panel, in the order it installs them.
    std::vector<Parameter*> panelParameters()
    {
        // apCutoff and apQ are in this list although the panel has no dials for them, because
        // their listeners belong to the panel. That is why the editor's AP Q dial stops following
        // the module once the panel detaches.
        auto& r = *reverb;
        std::vector<Parameter*> list{&r.time, &r.dryMix, &r.wetMix, &r.diffusionStages};
        for (auto& p : r.diffuserTimes)
            list.push_back(&p);
        for (auto& p : r.fdnTimes)
            list.push_back(&p);
        list.push_back(&r.apCutoff);
        list.push_back(&r.apQ);
        return list;
    }

    static void doubleClick(bma::ui::Dial& dial)
    {
        // The click count of 2 makes this a double-click, the gesture that restores a dial's
        // default.
        dial.mouseDoubleClick(uitest::mouseEvent(dial, {}, juce::ModifierKeys::leftButtonModifier, 2));
    }

    ModulePanelRig rig;
    std::shared_ptr<DigitalReverb> reverb;
    // Null until SetUp assigns it.
    DigitalReverbControl* panel = nullptr;
};

TEST_F(DigitalReverbPanelTest, WidgetsAreBoundWithTheirRangesTextsAndDefaults)
{
    auto* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    auto& r = *reverb;

    // Panel and editor hold the same dial set, so each case runs against both sides.
    for (auto* dials : {&panel->dials, &editor->dials})
    {
        auto& d = *dials;
        // Time reads in ms below 1 s and in seconds with two decimals from 1 s: 0.99 gives 990ms
        // and 1.0 gives 1.00s. Dry and wet are linear gains: 0.5 gives 20 × log10(0.5) ≈ −6.0 dB,
        // 0.01 gives −40.0 dB, and 0 reads "-inf".
        const WidgetBinding bindings[] = {
            binding("Time ms", d.timeDial, r.time, 0.05f, "Time\n50ms", 0.05f, 20, 0.01f, 1, 20, 20),
            binding("Time below 1 s", d.timeDial, r.time, 0.99f, "Time\n990ms", 0.05f, 20, 0.01f, 1, 0.5f, 0.5f),
            binding("Time s", d.timeDial, r.time, 1.0f, "Time\n1.00s", 0.05f, 20, 0.01f, 1, 2.5f, 2.5f),
            binding("Dry", d.dryDial, r.dryMix, 0.5f, "Dry\n-6.0 dB", 0, 1, 0.01f, 1, 0.25f, 0.25f),
            binding("Wet silent", d.wetDial, r.wetMix, 0.0f, "Wet\n-inf", 0, 1, 0.01f, 0.5f, 1, 1),
            binding("Wet -40", d.wetDial, r.wetMix, 0.01f, "Wet\n-40.0 dB", 0, 1, 0.01f, 0.5f, 0, 0),
            binding("Wet full", d.wetDial, r.wetMix, 1.0f, "Wet\n0.0 dB", 0, 1, 0.01f, 0.5f, 0.3f, 0.3f),
            binding("Stages", d.stagesDial, r.diffusionStages, 4, "Stages\n4", 1, 6, 1, 3, 6, 6),
        };
        for (const auto& b : bindings)
            expectBinding(b);

        // The delays in milliseconds over Parameters in seconds; double-clicks restore the defaults.
        const float diffuserDefaults[] = {3.7f, 5.9f, 8.3f, 11.2f, 14.9f, 18.7f, 23.5f, 27.9f};
        const float fdnDefaults[] = {31, 37, 43, 52, 61, 73, 89, 109};
        for (size_t i = 0; i < 8; ++i)
        {
            for (auto [dial, parameter, max, defaultMs, name] :
                 {std::tuple{d.diffuserTimeDials[i].get(), &r.diffuserTimes[i], 30.0f, diffuserDefaults[i], "D"},
                  std::tuple{d.fdnTimeDials[i].get(), &r.fdnTimes[i], 120.0f, fdnDefaults[i], "F"}})
            {
                SCOPED_TRACE(name + std::to_string(i));
                // Diffuser dials run from 0 to 30 ms and network-delay dials from 0 to 120 ms, in
                // 0.1 steps, while the Parameters hold seconds, so 0.0005 s shows as 0.50ms.
                EXPECT_FLOAT_EQ(dial->getMinimum(), 0.0f);
                EXPECT_FLOAT_EQ(dial->getMaximum(), max);
                EXPECT_FLOAT_EQ(dial->getInterval(), 0.1f);
                parameter->setValue(0.0005f);
                EXPECT_EQ(textOf(*dial), juce::String(name) + juce::String(i) + "\n0.50ms");
                doubleClick(*dial);
                // Structured bindings are captured by copy: C++17 lets no lambda name them.
                EXPECT_TRUE(
                    uitest::pumpUntil([parameter = parameter, defaultMs = defaultMs]
                                      { return std::abs(parameter->getValue() - defaultMs / 1000.0f) < 1e-6f; }));
            }
        }
    }
    r.diffuserTimes[0].setValue(0.0037f);
    // At these values, 3.7 ms keeps one decimal and 12.4 ms shows as 12ms. Moving a dial to 10 ms
    // writes 0.01 s.
    EXPECT_EQ(textOf(*panel->dials.diffuserTimeDials[0]), "D0\n3.7ms");
    r.diffuserTimes[0].setValue(0.0124f);
    EXPECT_EQ(textOf(*panel->dials.diffuserTimeDials[0]), "D0\n12ms");
    panel->dials.diffuserTimeDials[3]->setValue(10.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(r.diffuserTimes[3].getValue(), 0.01f);

    // The editor's own widgets. Positions 0..20000 of the cutoffs stand for 19 + 19981^(p / 20000) Hz.
    const WidgetBinding editorBindings[] = {
        binding("AP Cut", editor->apCutoffDial, r.apCutoff, 999, "AP Cut\n999Hz", 0, 20000, 1, 1000, 20000, 20000),
        binding("AP Cut kHz", editor->apCutoffDial, r.apCutoff, 1000, "AP Cut\n1.0kHz", 0, 20000, 1, 1000, 0, 20),
        binding("AP Q", editor->apQDial, r.apQ, 0.707f, "AP Q\n0.71", 0.1f, 10, 0.01f, 0.707f, 10, 10),
        binding("LP Cut", editor->lpCutoffDial, r.lpCutoff, 5000, "LP Cut\n5.0kHz", 0, 20000, 1, 5000, 0, 20),
    };
    for (const auto& b : editorBindings)
        expectBinding(b);
    expectToggleBinding(editor->modulateToggle, r.modulateDiffuserDelays, "Modulate Diffuser Delays");
}

TEST_F(DigitalReverbPanelTest, PagesAndEditorAreLaidOutFromTheirAreas)
{
    auto& d = panel->dials;
    ASSERT_EQ(panel->pageArea, juce::Rectangle<int>(0, 22, 250, 243));
    const auto expectRow = [](const std::vector<juce::Component*>& row, juce::Rectangle<int> area)
    {
        // Each dial is a square of side min(width / count, 0.95 × height), centred in equal cells
        // across the row and centred vertically in the area.
        const float side = std::min((float)area.getWidth() / (float)row.size(), 0.95f * (float)area.getHeight());
        for (size_t i = 0; i < row.size(); ++i)
        {
            const auto b = row[i]->getBounds();
            EXPECT_NEAR(b.getWidth(), side, 1);
            EXPECT_NEAR(b.getHeight(), side, 1);
            EXPECT_NEAR(b.getCentreX(), area.getX() + area.getWidth() * (2.0 * (double)i + 1) / (2.0 * row.size()), 1);
            EXPECT_NEAR(b.getCentreY(), area.getCentreY(), 1);
        }
    };
    // Page 1 in (5, 27, 240, 233), pages 2 and 3 in (2, 24, 246, 239), each less 20 at the bottom.
    expectRow({&d.timeDial, &d.stagesDial}, {5, 27, 240, 106});
    expectRow({&d.dryDial, &d.wetDial}, {5, 133, 240, 107});
    for (int page : {1, 2})
    {
        panel->showPage(page);
        auto& delays = page == 1 ? d.diffuserTimeDials : d.fdnTimeDials;
        // Pages 2 and 3 split 239 − 20 = 219 into 109 and 110. With four dials to a row, the side
        // is min(246 / 4, 0.95 × 109) = 61.5, so the width limits it.
        expectRow({delays[0].get(), delays[1].get(), delays[2].get(), delays[3].get()}, {2, 24, 246, 109});
        expectRow({delays[4].get(), delays[5].get(), delays[6].get(), delays[7].get()}, {2, 133, 246, 110});
    }
    // Each delay page holds only its own eight dials.
    EXPECT_EQ(panel->page1.getNumChildComponents(), 8);
    EXPECT_EQ(panel->page2.getNumChildComponents(), 8);

    // The editor: rows of 117, 94, 94 and 23 px from y 10 in a section of 1080 x 350.
    auto* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->setSize(1100, 750);
    ASSERT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 350));
    const auto expectGroup = [](const std::vector<juce::Component*>& row, int top, int height, float gap)
    {
        // The side is min(1060 / count, 0.95 × height). The squares and their gaps are centred in
        // 1060 px from x 10, with half a gap before the first square.
        const float side = std::min(1060.0f / (float)row.size(), 0.95f * (float)height);
        const double first = 10 + (1060 - (double)row.size() * (side + gap)) / 2 + gap / 2;
        for (size_t i = 0; i < row.size(); ++i)
        {
            EXPECT_NEAR(row[i]->getX(), first + (side + gap) * (double)i, 1);
            EXPECT_NEAR(row[i]->getWidth(), side, 1);
            EXPECT_NEAR(row[i]->getBounds().getCentreY(), top + height / 2.0, 1);
        }
    };
    auto& e = editor->dials;
    // Seven dials in a 117-px row give a side of min(151.4, 111.15) = 111.15, so the first dial
    // starts at 10 + (1060 − 7 × 116.15) / 2 + 2.5 ≈ 136.
    expectGroup({&e.timeDial, &e.dryDial, &e.wetDial, &e.stagesDial, &editor->apCutoffDial, &editor->apQDial,
                 &editor->lpCutoffDial},
                10, 117, 5);
    std::vector<juce::Component*> diffuser, fdn;
    for (size_t i = 0; i < 8; ++i)
    {
        diffuser.push_back(e.diffuserTimeDials[i].get());
        fdn.push_back(e.fdnTimeDials[i].get());
    }
    // Eight delays in a 94-px row give a side of min(132.5, 89.3) = 89.3. These rows start at y
    // 127 and 221.
    expectGroup(diffuser, 127, 94, 8);
    expectGroup(fdn, 221, 94, 8);
    // The 150 × 23 toggle fills the last row at y 315, centred at 10 + (1060 − 150) / 2 = 465.
    EXPECT_EQ(editor->modulateToggle.getBounds(), juce::Rectangle<int>(465, 315, 150, 23));

    // No room: every row is empty.
    editor->parameterSection.setSize(1080, 20);
    editor->layoutParameterControls();
    EXPECT_EQ(e.timeDial.getHeight(), 0);
    EXPECT_EQ(e.fdnTimeDials[7]->getHeight(), 0);
    EXPECT_EQ(editor->modulateToggle.getHeight(), 0);
}

TEST_F(DigitalReverbPanelTest, PanelAndEditorFollowTheModuleAndEachOther)
{
    auto& r = *reverb;
    auto* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // Opening the editor also points the panel's fullControls at it.
    EXPECT_EQ(panel->fullControls, editor);

    // A panel dial move reaches the editor's dial through the module. An editor dial set in ms
    // writes seconds (50 becomes 0.05), and the panel shows the new value.
    panel->dials.timeDial.setValue(2.0, juce::sendNotificationSync);
    EXPECT_EQ(textOf(editor->dials.timeDial), "Time\n2.00s");
    editor->dials.fdnTimeDials[5]->setValue(50.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(r.fdnTimes[5].getValue(), 0.05f);
    EXPECT_EQ(textOf(*panel->dials.fdnTimeDials[5]), "F5\n50ms");

    // A module preset moves the panel's dials and the editor's, the ones only the editor shows
    // included.
    panel->saveModulePreset("Hall");
    // Values set after saving show on both sides first. Applying "Hall" brings back the saved
    // values, including the editor-only dials and the toggle.
    r.fdnTimes[2].setValue(0.1f);
    r.apQ.setValue(4.0f);
    r.apCutoff.setValue(300.0f);
    r.lpCutoff.setValue(800.0f);
    r.modulateDiffuserDelays.setValue(0.0f);
    EXPECT_EQ(textOf(*panel->dials.fdnTimeDials[2]), "F2\n100ms");
    EXPECT_EQ(textOf(*editor->dials.fdnTimeDials[2]), "F2\n100ms");
    EXPECT_EQ(textOf(editor->apQDial), "AP Q\n4.00");
    EXPECT_EQ(textOf(editor->apCutoffDial), "AP Cut\n300Hz");
    EXPECT_EQ(textOf(editor->lpCutoffDial), "LP Cut\n800Hz");
    EXPECT_FALSE(editor->modulateToggle.getToggleState());
    panel->applyModulePreset("Hall");
    EXPECT_EQ(textOf(*panel->dials.fdnTimeDials[2]), "F2\n43ms");
    EXPECT_EQ(textOf(editor->apQDial), "AP Q\n0.71");
    EXPECT_EQ(textOf(editor->lpCutoffDial), "LP Cut\n5.0kHz");
    EXPECT_TRUE(editor->modulateToggle.getToggleState());

    // A new editor takes over the panel's pointer and the low-pass listener; the old one is gone.
    panel->fullControlsWindow.closeButtonPressed();
    panel->openFullEditor();
    auto* second = panel->fullEditor;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(panel->fullControls, second);
    r.lpCutoff.setValue(12000.0f);
    r.apCutoff.setValue(2500.0f);
    EXPECT_EQ(textOf(second->lpCutoffDial), "LP Cut\n12.0kHz");
    EXPECT_EQ(textOf(second->apCutoffDial), "AP Cut\n2.5kHz");

    // Detached, the panel's listeners are silent; the editor's own two stay.
    panel->detachFromModule();
    // Every panel-owned parameter loses its listener on detach, while lpCutoff and the modulation
    // toggle keep theirs.
    for (auto* parameter : panelParameters())
        EXPECT_FALSE((bool)parameter->uiListener) << parameter->name;
    EXPECT_TRUE((bool)r.lpCutoff.uiListener);
    EXPECT_TRUE((bool)r.modulateDiffuserDelays.uiListener);
    r.time.setValue(7.0f);
    r.apQ.setValue(9.0f);
    // A time of 7 leaves the panel at 2.00s. An apQ of 9 leaves the editor at 0.71, because AP Q
    // reached the editor only through the panel's listener.
    EXPECT_EQ(textOf(panel->dials.timeDial), "Time\n2.00s");
    EXPECT_EQ(textOf(second->apQDial), "AP Q\n0.71");
}

TEST_F(DigitalReverbPanelTest, ShowingAPageLaysOutOnlyItsDials)
{
    auto& d = panel->dials;
    // showPage(1) lays out only the diffuser dials, so the network delays keep their earlier
    // bounds until showPage(2).
    const auto before = d.fdnTimeDials[0]->getBounds();
    panel->showPage(1);
    EXPECT_EQ(d.fdnTimeDials[0]->getBounds(), before);
    EXPECT_FALSE(d.diffuserTimeDials[0]->getBounds().isEmpty());
    panel->showPage(2);
    EXPECT_FALSE(d.fdnTimeDials[0]->getBounds().isEmpty());
}
} // namespace
