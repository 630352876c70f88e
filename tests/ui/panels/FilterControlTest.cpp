// The panels and full editors of the state-variable and biquad filters: one implementation, two
// sets of mode texts.
#include "modules/BiquadFilter.h"
#include "modules/StateVariableFilter.h"
#include "ui/editors/BiquadFilterFullControls.h"
#include "ui/editors/StateVariableFilterFullControls.h"
#include "ui/panels/BiquadFilterControl.h"
#include "ui/panels/ModulePanelRig.h"
#include "ui/panels/StateVariableFilterControl.h"

#include <gtest/gtest.h>

namespace
{
// Each kind pairs a module with its panel and lists the mode texts in item order. The two lists
// differ from index 5 on ("Bell" against "Low Shelf").
struct SvfKind
{
    using Module = StateVariableFilter;
    using Panel = StateVariableFilterControl;
    static inline const juce::StringArray modes{"Low Pass", "High Pass", "Band Pass", "Notch",
                                                "Peak",     "Bell",      "Low Shelf", "High Shelf"};
};

struct BiquadKind
{
    using Module = BiquadFilter;
    using Panel = BiquadFilterControl;
    static inline const juce::StringArray modes{"Low Pass", "High Pass", "Band Pass",  "Notch",
                                                "Peak",     "Low Shelf", "High Shelf", "All Pass"};
};

// Typed fixture with the filter in slot 7 and the panel sized 250 x 300. Its layout figures hold
// for both kinds.
template <typename Kind> class FilterPanelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        filter = rig.place<typename Kind::Module>(7);
        panel = rig.template panel<typename Kind::Panel>(7);
        ASSERT_NE(panel, nullptr);
        panel->setBounds(0, 0, 250, 300);
    }

    // Item i must have ID i + 1, so mode value v is chosen by ID v + 1. For example, ID 6 gives
    // mode 5.
    juce::StringArray itemTexts(const juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            EXPECT_EQ(box.getItemId(i), i + 1);
            texts.add(box.getItemText(i));
        }
        return texts;
    }

    ModulePanelRig rig;
    std::shared_ptr<typename Kind::Module> filter;
    typename Kind::Panel* panel = nullptr;
};

using FilterKinds = ::testing::Types<SvfKind, BiquadKind>;
// Every test below runs once for the state-variable filter and once for the biquad.
TYPED_TEST_SUITE(FilterPanelTest, FilterKinds);

TYPED_TEST(FilterPanelTest, WidgetsAreBoundWithTheirRangesTextsAndDefaults)
{
    auto& p = *this->panel;
    auto& f = *this->filter;
    const WidgetBinding panelBindings[] = {
        binding("Cutoff", p.cutoffDial, f.cutoff, 999, "Cutoff\n999Hz", 0, 20000, 1, 10000, 20000, 20000),
        binding("Cutoff kHz", p.cutoffDial, f.cutoff, 1000, "Cutoff\n1.0kHz", 0, 20000, 1, 10000, 0, 20),
        binding("Q", p.qDial, f.q, 2.5f, "Q / Res\n2.50", 0, 20, 0.01f, 1, 20, 20),
        binding("Gain", p.gainDial, f.gain, -3.5f, "Gain\n-3.5 dB", -20, 19, 0.1f, 0, 19, 19),
        binding("Order", p.orderDial, f.order, 3, "Order\n36 dB/oct", 1, 4, 1, 1, 4, 4),
    };
    for (const auto& b : panelBindings)
        expectBinding(b);

    // A cutoff below the dial's 20 Hz still shows as it is.
    f.cutoff.setValue(5.0f);
    EXPECT_EQ(textOf(p.cutoffDial), "Cutoff\n5Hz");

    auto* editor = this->rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    auto& e = *editor;
    const WidgetBinding editorBindings[] = {
        binding("Editor Cutoff", e.cutoffDial, f.cutoff, 12000, "Cutoff\n12000 Hz", 0, 20000, 1, 10000, 0, 20),
        binding("Editor Q", e.qDial, f.q, 0.5f, "Q / Res\n0.50", 0, 20, 0.01f, 1, 0, 0.1f),
        binding("Editor Gain", e.gainDial, f.gain, 12, "Gain\n12.0 dB", -20, 19, 0.1f, 0, -20, -20),
        binding("Editor Order", e.orderDial, f.order, 2, "Order\n24 dB/oct", 1, 4, 1, 1, 3, 3),
    };
    for (const auto& b : editorBindings)
        expectBinding(b);
    f.cutoff.setValue(12000.0f);
    // After the editor's rows the panel still follows the module, at 12000 Hz in its kHz form.
    EXPECT_EQ(textOf(p.cutoffDial), "Cutoff\n12.0kHz");

    // Three selectors with the kind's eight modes; a choice in one moves the others, and the
    // parameter is written once.
    for (auto* selector : {&p.modeSelector, &p.modeSelectorPage2, &e.modeSelector})
    {
        EXPECT_EQ(selector->title, "Mode");
        EXPECT_EQ(this->itemTexts(selector->box), TypeParam::modes);
    }
    // The wrapper counts module writes and forwards each one, so a choice that moves the other two
    // selectors must still write once.
    int writes = 0;
    const auto moduleListener = f.mode.listener;
    f.mode.listener = [&](float v)
    {
        ++writes;
        moduleListener(v);
    };
    // ID 6 writes mode 5.0, and page 2 then shows modes[5] for the kind under test.
    p.modeSelector.box.setSelectedId(6, juce::sendNotificationSync);
    EXPECT_EQ(f.mode.getValue(), 5.0f);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(p.modeSelectorPage2.box.getText(), TypeParam::modes[5]);
    EXPECT_EQ(e.modeSelector.box.getSelectedId(), 6);
    e.modeSelector.box.setSelectedId(8, juce::sendNotificationSync);
    EXPECT_EQ(f.mode.getValue(), 7.0f);
    EXPECT_EQ(p.modeSelector.box.getSelectedId(), 8);
    EXPECT_EQ(p.modeSelectorPage2.box.getSelectedId(), 8);
    EXPECT_EQ(writes, 2);
    // The module's own listener is put back before the fixture is torn down.
    f.mode.listener = moduleListener;
}

TYPED_TEST(FilterPanelTest, PagesAndEditorAreLaidOutFromTheirAreas)
{
    auto& p = *this->panel;
    // As with the envelope panel, 57 px of the height go outside the pages, 22 of them above: 300
    // − 57 = 243.
    EXPECT_EQ(p.pageArea, juce::Rectangle<int>(0, 22, 250, 243));
    // Upper half (5, 27, 240, 116): three dials of side 80 centred vertically.
    const int xs[] = {5, 85, 165};
    int i = 0;
    for (auto* dial : {(juce::Component*)&p.cutoffDial, (juce::Component*)&p.qDial, (juce::Component*)&p.gainDial})
    {
        // The dials step by 80 from x 5. Centred in 116 px from y 27, an 80 px dial sits at 27 +
        // (116 − 80)/2 = 45.
        EXPECT_EQ(dial->getBounds(), juce::Rectangle<int>(xs[i++], 45, 80, 80));
    }
    // The selector fills the lower half; its lowest 17 px lie below the page and are clipped.
    EXPECT_EQ(p.modeSelector.getBounds(), juce::Rectangle<int>(5, 143, 240, 117));

    p.showPage(1);
    EXPECT_NEAR(p.orderDial.getWidth(), 110.2, 1); // 0.95 x 116
    // This is the centre of the upper half (5, 27, 240, 116): x 5 + 120 = 125 and y 27 + 58 = 85.
    EXPECT_NEAR(p.orderDial.getBounds().getCentreX(), 125, 1);
    EXPECT_NEAR(p.orderDial.getBounds().getCentreY(), 85, 1);
    EXPECT_EQ(p.modeSelectorPage2.getBounds(), juce::Rectangle<int>(5, 143, 240, 117));

    p.showPage(2);
    EXPECT_EQ(p.currentPage, &p.page2);
    // Page 3 is shown but holds no widgets for these filters.
    EXPECT_EQ(p.page2.getNumChildComponents(), 0);

    auto* editor = this->rig.openEditor(p);
    editor->setSize(1100, 750);
    ASSERT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 350));
    // Four dials of side 156 (0.95 x 165) in one centred row with 4 px on each side.
    const int left = 10 + (1060 - 4 * (156 + 8)) / 2 + 4;
    i = 0;
    for (auto* dial : {(juce::Component*)&editor->cutoffDial, (juce::Component*)&editor->qDial,
                       (juce::Component*)&editor->gainDial, (juce::Component*)&editor->orderDial})
    {
        EXPECT_NEAR(dial->getX(), left + 164 * i++, 2);
        EXPECT_NEAR(dial->getWidth(), 157, 1);
        EXPECT_NEAR(dial->getBounds().getCentreY(), 10 + 165 / 2, 1);
    }
    // The selector fills the section under the 165 px dial row, starting at 10 + 165 = 175.
    EXPECT_EQ(editor->modeSelector.getBounds(), juce::Rectangle<int>(10, 175, 1060, 165));
}

TYPED_TEST(FilterPanelTest, PanelAndEditorFollowTheModuleAndEachOther)
{
    auto& p = *this->panel;
    auto& f = *this->filter;
    auto* editor = this->rig.openEditor(p);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(p.fullEditor, editor);
    // The panel keeps the same editor in both its typed and its general pointer.
    EXPECT_EQ(p.fullControls, editor);

    editor->orderDial.setValue(3, juce::sendNotificationSync);
    EXPECT_EQ(textOf(editor->orderDial), "Order\n36 dB/oct");
    EXPECT_EQ(textOf(p.orderDial), "Order\n36 dB/oct");
    p.gainDial.setValue(6, juce::sendNotificationSync);
    EXPECT_EQ(textOf(editor->gainDial), "Gain\n6.0 dB");

    // A module preset reaches both.
    p.saveModulePreset("Dark");
    f.q.setValue(7.0f);
    f.mode.setValue(2.0f);
    p.applyModulePreset("Dark");
    // Applying the preset rolls q 7 back to 1.00 and mode 2 back to ID 1, the first mode, in both
    // the panel and the editor.
    EXPECT_EQ(textOf(p.qDial), "Q / Res\n1.00");
    EXPECT_EQ(textOf(editor->qDial), "Q / Res\n1.00");
    EXPECT_EQ(p.modeSelector.box.getSelectedId(), 1);
    EXPECT_EQ(editor->modeSelector.box.getSelectedId(), 1);

    // A second editor replaces the first; the first leaves the panel's pointers to it.
    auto* second = this->rig.reopenEditor(p);
    EXPECT_EQ(p.fullEditor, second);
    EXPECT_EQ(p.fullControls, second);
    f.cutoff.setValue(300.0f);
    EXPECT_EQ(textOf(second->cutoffDial), "Cutoff\n300 Hz");

    // Detached, nothing reaches the panel any more.
    p.detachFromModule();
    // A second detach must do no harm after the first.
    p.detachFromModule();
    for (auto* parameter : {&f.cutoff, &f.q, &f.gain, &f.order, &f.mode})
        EXPECT_FALSE((bool)parameter->uiListener) << parameter->name;
    f.gain.setValue(-12.0f);
    // The gain dial keeps the 6.0 dB set earlier, because the −12 written after detaching never
    // arrives.
    EXPECT_EQ(textOf(p.gainDial), "Gain\n6.0 dB");
}
} // namespace
