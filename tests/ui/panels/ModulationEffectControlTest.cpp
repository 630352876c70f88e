// The panels and full editors of the flanger, chorus and phaser: one rate pair (a free rate in Hz
// or a tempo division), the effect's own dials and Retrigger.
#include "modules/Chorus.h"
#include "modules/Flanger.h"
#include "modules/Phaser.h"
#include "ui/editors/ChorusFullControls.h"
#include "ui/editors/FlangerFullControls.h"
#include "ui/editors/PhaserFullControls.h"
#include "ui/panels/ChorusControl.h"
#include "ui/panels/FlangerControl.h"
#include "ui/panels/ModulePanelRig.h"
#include "ui/panels/PhaserControl.h"

#include <gtest/gtest.h>

namespace
{
struct FlangerKind
{
    using Module = Flanger;
    using Panel = FlangerControl;
    using Editor = FlangerFullControls;
    static constexpr int editorMargin = 10;
    static constexpr int upperRowDials = 1;

    // The effect's dials in layout order, on either side.
    template <typename Side> static std::vector<WidgetBinding> bindings(Side& s, Module& m)
    {
        return {binding("Depth", s.dials.depthDial, m.depth, 0.2f, "Depth\n20%", 0, 1, 0.01f, 0.2f, 1, 1),
                binding("Fdbk", s.dials.feedbackDial, m.feedback, 0.7f, "Fdbk\n70%", 0, 1, 0.01f, 0.2f, 0.35f, 0.35f),
                binding("Mix", s.dials.mixDial, m.mix, 0.05f, "Mix\n5%", 0, 1, 0.01f, 0.5f, 0, 0)};
    }
    template <typename Side> static std::vector<juce::Component*> dials(Side& s)
    {
        return {&s.dials.depthDial, &s.dials.feedbackDial, &s.dials.mixDial};
    }
    static std::vector<Parameter*> parameters(Module& m)
    {
        return {&m.rate, &m.depth, &m.feedback, &m.mix, &m.retrigger};
    }
};

struct ChorusKind
{
    using Module = Chorus;
    using Panel = ChorusControl;
    using Editor = ChorusFullControls;
    static constexpr int editorMargin = 8;
    static constexpr int upperRowDials = 1;

    template <typename Side> static std::vector<WidgetBinding> bindings(Side& s, Module& m)
    {
        return {binding("Depth", s.dials.depthDial, m.depth, 0.2f, "Depth\n20%", 0, 1, 0.01f, 0.2f, 0.6f, 0.6f),
                binding("Mix", s.dials.mixDial, m.mix, 1.0f, "Mix\n100%", 0, 1, 0.01f, 0.5f, 0.25f, 0.25f),
                binding("Voices", s.dials.voicesDial, m.voices, 3, "Voices\n3", 1, 4, 1, 2, 4, 4)};
    }
    template <typename Side> static std::vector<juce::Component*> dials(Side& s)
    {
        return {&s.dials.depthDial, &s.dials.mixDial, &s.dials.voicesDial};
    }
    static std::vector<Parameter*> parameters(Module& m)
    {
        return {&m.rate, &m.depth, &m.mix, &m.voices, &m.retrigger};
    }
};

struct PhaserKind
{
    using Module = Phaser;
    using Panel = PhaserControl;
    using Editor = PhaserFullControls;
    static constexpr int editorMargin = 10;
    static constexpr int upperRowDials = 2;

    template <typename Side> static std::vector<WidgetBinding> bindings(Side& s, Module& m)
    {
        return {
            binding("Depth", s.dials.depthDial, m.depth, 0.33f, "Depth\n33%", 0, 1, 0.01f, 0.5f, 0.1f, 0.1f),
            // Positions 0..5000 stand for 99 + 4901^(p / 5000) Hz.
            binding("Freq", s.dials.frequencyDial, m.frequency, 999, "Freq\n999 Hz", 0, 5000, 10, 1000, 5000, 5000),
            binding("Freq kHz", s.dials.frequencyDial, m.frequency, 1000, "Freq\n1.0 kHz", 0, 5000, 10, 1000, 0, 100),
            binding("Fdbk", s.dials.feedbackDial, m.feedback, 0.7f, "Fdbk\n70%", 0, 1, 0.01f, 0.7f, 0, 0),
            binding("Mix", s.dials.mixDial, m.mix, 0.5f, "Mix\n50%", 0, 1, 0.01f, 0.5f, 1, 1),
            binding("Spread", s.dials.spreadDial, m.phaseSpread, 0.25f, "Spread\n25%", 0, 1, 0.01f, 0.25f, 0.8f, 0.8f)};
    }
    template <typename Side> static std::vector<juce::Component*> dials(Side& s)
    {
        return {&s.dials.depthDial, &s.dials.frequencyDial, &s.dials.feedbackDial, &s.dials.mixDial,
                &s.dials.spreadDial};
    }
    static std::vector<Parameter*> parameters(Module& m)
    {
        return {&m.rate, &m.depth, &m.frequency, &m.feedback, &m.mix, &m.phaseSpread, &m.retrigger};
    }
};

template <typename Kind> class ModulationEffectPanelTest : public ::testing::Test
{
  protected:
    using Editor = typename Kind::Editor;

    void SetUp() override
    {
        effect = rig.place<typename Kind::Module>(5);
        panel = rig.template panel<typename Kind::Panel>(5);
        ASSERT_NE(panel, nullptr);
        panel->setBounds(0, 0, 250, 300);
    }

    Editor* openEditor()
    {
        panel->openFullEditor();
        return dynamic_cast<Editor*>(panel->fullEditor);
    }

    bool synced() const { return effect->tempo.isSynced(); }
    int division() const { return (int)effect->tempo.division(); }
    // Which of a side's two rate dials shows: the free one, the division one, never both.
    static bool showsDivision(const RatePair& pair)
    {
        EXPECT_NE(pair.rateDial.isVisible(), pair.syncDial.isVisible());
        return pair.syncDial.isVisible();
    }

    ModulePanelRig rig;
    std::shared_ptr<typename Kind::Module> effect;
    typename Kind::Panel* panel = nullptr;
};

using EffectKinds = ::testing::Types<FlangerKind, ChorusKind, PhaserKind>;
TYPED_TEST_SUITE(ModulationEffectPanelTest, EffectKinds);

TYPED_TEST(ModulationEffectPanelTest, WidgetsAreBoundWithTheirRangesTextsAndDefaults)
{
    auto& p = *this->panel;
    auto& m = *this->effect;
    auto* editor = this->openEditor();
    ASSERT_NE(editor, nullptr);

    // The rate reads 0.01..10 Hz over positions 0..10; both sides restore its default, 1 Hz.
    for (RatePair* pair : {&p.ratePair, &editor->ratePair})
    {
        const WidgetBinding rate[] = {
            binding("Rate", pair->rateDial, m.rate, 0.5f, "Rate\n0.50 Hz", 0, 10, 0.01f, 1, 10, 10),
            binding("Rate from 1 Hz", pair->rateDial, m.rate, 2.5f, "Rate\n2.5 Hz", 0, 10, 0.01f, 1, 0, 0.01f),
        };
        for (const auto& b : rate)
            expectBinding(b);
        EXPECT_FLOAT_EQ(pair->syncDial.getMinimum(), 0.0f);
        EXPECT_FLOAT_EQ(pair->syncDial.getMaximum(), 15.0f);
    }

    for (const auto& b : TypeParam::bindings(p, m))
        expectBinding(b);
    for (const auto& b : TypeParam::bindings(*editor, m))
        expectBinding(b);
    expectToggleBinding(p.retriggerToggle, m.retrigger, "Retrigger");
    expectToggleBinding(editor->retriggerToggle, m.retrigger, "Retrigger");

    // A retrigger value from a module preset switches both toggles by 0.5, sending nothing back.
    int writes = 0;
    const auto moduleListener = m.retrigger.listener;
    m.retrigger.listener = [&](float v)
    {
        ++writes;
        if (moduleListener)
            moduleListener(v);
    };
    m.retrigger.setValue(0.6f);
    EXPECT_TRUE(p.retriggerToggle.getToggleState());
    EXPECT_TRUE(editor->retriggerToggle.getToggleState());
    m.retrigger.setValue(0.4f);
    EXPECT_FALSE(p.retriggerToggle.getToggleState());
    EXPECT_FALSE(editor->retriggerToggle.getToggleState());
    EXPECT_EQ(writes, 2);
    m.retrigger.listener = moduleListener;
}

TYPED_TEST(ModulationEffectPanelTest, PagesAndEditorAreLaidOutFromTheirAreas)
{
    auto& p = *this->panel;
    ASSERT_EQ(p.pageArea, juce::Rectangle<int>(0, 22, 250, 243));

    // Page 1: (5, 27, 240, 233) less 20 at the bottom, rows of 106 and 107.
    std::vector<juce::Component*> upper{&p.ratePair.rateDial}, lower;
    const auto dials = TypeParam::dials(p);
    for (size_t i = 0; i < dials.size(); ++i)
        ((int)i < TypeParam::upperRowDials ? upper : lower).push_back(dials[i]);
    const auto expectRow = [](const std::vector<juce::Component*>& row, int top, int height)
    {
        const float side = std::min(240.0f / (float)row.size(), 0.95f * (float)height);
        for (size_t i = 0; i < row.size(); ++i)
        {
            const auto b = row[i]->getBounds();
            EXPECT_NEAR(b.getWidth(), side, 1);
            EXPECT_NEAR(b.getHeight(), side, 1);
            // Equal space around each dial.
            EXPECT_NEAR(b.getCentreX(), 5 + 240.0 * (2 * i + 1) / (2 * row.size()), 1);
            EXPECT_NEAR(b.getCentreY(), top + height / 2.0, 1);
        }
    };
    expectRow(upper, 27, 106);
    expectRow(lower, 133, 107);
    EXPECT_EQ(p.ratePair.syncDial.getBounds(), p.ratePair.rateDial.getBounds());

    p.showPage(1);
    EXPECT_EQ(p.retriggerToggle.getBounds(), juce::Rectangle<int>(10, 32, 230, 25));
    EXPECT_EQ(p.page1.getNumChildComponents(), 1);
    p.showPage(2);
    EXPECT_EQ(p.page2.getNumChildComponents(), 0);

    // The editor: one centred row of squares of side 0.95 x 140 with 4 px on each side.
    auto* editor = this->openEditor();
    ASSERT_NE(editor, nullptr);
    editor->setSize(1100, 750);
    ASSERT_EQ(editor->parameterSection.getBounds(), juce::Rectangle<int>(10, 10, 1080, 350));
    const int margin = TypeParam::editorMargin;
    const int rowWidth = 1080 - 2 * margin;
    std::vector<juce::Component*> row{&editor->ratePair.rateDial};
    for (auto* dial : TypeParam::dials(*editor))
        row.push_back(dial);
    const double first = margin + (rowWidth - (double)row.size() * (133 + 8)) / 2 + 4;
    for (size_t i = 0; i < row.size(); ++i)
    {
        EXPECT_NEAR(row[i]->getX(), first + 141.0 * (double)i, 1);
        EXPECT_NEAR(row[i]->getWidth(), 133, 1);
        EXPECT_NEAR(row[i]->getBounds().getCentreY(), margin + 70, 1);
    }
    EXPECT_EQ(editor->ratePair.syncDial.getBounds(), editor->ratePair.rateDial.getBounds());
    EXPECT_EQ(editor->retriggerToggle.getBounds(),
              juce::Rectangle<int>((rowWidth - 160) / 2, 140 + margin + 35, 160, 30));

    // A section too narrow for the row: Retrigger starts left of it.
    editor->parameterSection.setSize(2 * margin - 4, 350);
    editor->layoutParameterControls();
    EXPECT_EQ(editor->retriggerToggle.getX(), -80);
}

TYPED_TEST(ModulationEffectPanelTest, RateSwitchesBetweenFreeAndTempoDivisionAtTheBpmSetting)
{
    auto& p = *this->panel;
    auto& m = *this->effect;
    auto& pair = p.ratePair;
    EXPECT_FALSE(this->showsDivision(pair));
    EXPECT_EQ(textOf(pair.rateDial), "Rate\n1.0 Hz");

    // 1 Hz at 120 BPM lasts two beats: "1/2", exactly, so unmarked. The rate stays.
    rightClick(pair.rateDial);
    EXPECT_TRUE(this->synced());
    EXPECT_EQ(this->division(), 11);
    EXPECT_TRUE(this->showsDivision(pair));
    EXPECT_EQ(textOf(pair.syncDial), "Rate\n1/2");
    EXPECT_FLOAT_EQ(m.rate.getValue(), 1.0f);

    // Back to free, still at 1 Hz.
    rightClick(pair.syncDial);
    EXPECT_FALSE(this->synced());
    EXPECT_FALSE(this->showsDivision(pair));
    EXPECT_FLOAT_EQ(m.rate.getValue(), 1.0f);

    // 0.9 Hz is nearest to "1/2" but not on it; choosing "1/1" writes its rate and clears the mark.
    pair.rateDial.setValueFromModel(0.9f);
    m.rate.setValue(0.9f);
    rightClick(pair.rateDial);
    EXPECT_EQ(textOf(pair.syncDial), "Rate\n1/2*");
    pair.syncDial.setValue(14, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(m.rate.getValue(), 0.5f);
    EXPECT_EQ(this->division(), 14);
    EXPECT_EQ(textOf(pair.syncDial), "Rate\n1/1");
    EXPECT_EQ(textOf(pair.rateDial), "Rate\n0.50 Hz");
    // 1.3 Hz lies nearest to "1/4." (1.333 Hz).
    rightClick(pair.syncDial);
    m.rate.setValue(1.3f);
    rightClick(pair.rateDial);
    EXPECT_EQ(this->division(), 10);
    EXPECT_EQ(textOf(pair.syncDial), "Rate\n1/4.*");
    EXPECT_FLOAT_EQ(m.rate.getValue(), 1.3f);
    // "1/4" at 120 BPM repeats at 2 Hz; the hidden rate dial follows.
    pair.syncDial.setValue(8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(m.rate.getValue(), 2.0f);
    EXPECT_EQ(textOf(pair.rateDial), "Rate\n2.0 Hz");

    // The effects follow the BPM setting, never the host's tempo.
    rightClick(pair.syncDial);
    m.rate.setValue(1.0f);
    this->rig.setHostTempo(150.0);
    this->rig.processor->synth.bpm = 90.0;
    rightClick(pair.rateDial);
    EXPECT_EQ(this->division(), 10); // 1 s is 1.5 beats at 90 BPM
    EXPECT_EQ(textOf(pair.syncDial), "Rate\n1/4.");
    pair.syncDial.setValue(14, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(m.rate.getValue(), 90.0f / 240.0f);
    // A BPM setting of 0 counts as 120.
    this->rig.processor->synth.bpm = 0.0;
    pair.syncDial.setValue(8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(m.rate.getValue(), 2.0f);
}

TYPED_TEST(ModulationEffectPanelTest, DoubleClicksRestoreTheDefaultRateAndItsDivision)
{
    auto& m = *this->effect;
    auto* editor = this->openEditor();
    ASSERT_NE(editor, nullptr);
    this->rig.processor->synth.bpm = 60.0;

    // The division of the default 1 Hz at the tempo of the dial's making, 120 BPM: "1/2".
    for (RatePair* pair : {&this->panel->ratePair, &editor->ratePair})
    {
        m.rate.setValue(3.0f);
        this->effect->tempo.noteDivision = 0;
        EXPECT_FLOAT_EQ(pair->syncDial.getDefaultValue(), 11.0f);
        pair->syncDial.mouseDoubleClick(uitest::mouseEvent(pair->syncDial, {}, {}, 2));
        EXPECT_TRUE(uitest::pumpUntil([&] { return this->division() == 11; }));
        EXPECT_TRUE(this->synced());
        EXPECT_FLOAT_EQ(m.rate.getValue(), 0.5f); // "1/2" at 60 BPM

        pair->rateDial.mouseDoubleClick(uitest::mouseEvent(pair->rateDial, {}, {}, 2));
        EXPECT_TRUE(uitest::pumpUntil([&] { return std::abs(m.rate.getValue() - 1.0f) < 1e-3f; }));
    }
}

TYPED_TEST(ModulationEffectPanelTest, PanelAndEditorSwitchAndFollowTogether)
{
    auto& p = *this->panel;
    auto& m = *this->effect;

    // Opened while synced, the editor shows its division dial.
    m.tempo.tempoSynced = true;
    m.tempo.noteDivision = 5;
    auto* editor = this->openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(p.fullControls, editor);
    editor->setSize(1100, 750);
    EXPECT_TRUE(this->showsDivision(editor->ratePair));
    EXPECT_EQ(textOf(editor->ratePair.syncDial), "Rate\n1/8*");

    // A switch on either side switches both.
    rightClick(p.ratePair.syncDial);
    EXPECT_FALSE(this->showsDivision(editor->ratePair));
    EXPECT_FALSE(this->showsDivision(p.ratePair));
    rightClick(editor->ratePair.rateDial);
    EXPECT_TRUE(this->synced());
    EXPECT_TRUE(this->showsDivision(p.ratePair));
    EXPECT_EQ(textOf(p.ratePair.syncDial), "Rate\n1/2");

    // A division chosen in the editor moves the panel's dials.
    editor->ratePair.syncDial.setValue(8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(m.rate.getValue(), 2.0f);
    EXPECT_EQ(textOf(p.ratePair.syncDial), "Rate\n1/4");
    EXPECT_EQ(textOf(p.ratePair.rateDial), "Rate\n2.0 Hz");
    EXPECT_EQ(textOf(editor->ratePair.rateDial), "Rate\n2.0 Hz");

    // Every dial turned on one side shows on the other.
    const auto panelDials = TypeParam::bindings(p, m);
    const auto editorDials = TypeParam::bindings(*editor, m);
    for (size_t i = 0; i < panelDials.size(); ++i)
    {
        SCOPED_TRACE(panelDials[i].name);
        panelDials[i].widget->setValue(panelDials[i].widgetValue, juce::sendNotificationSync);
        EXPECT_EQ(editorDials[i].text(), panelDials[i].text());
        editorDials[i].widget->setValue(panelDials[i].min, juce::sendNotificationSync);
        EXPECT_EQ(panelDials[i].text(), editorDials[i].text());
    }
    p.retriggerToggle.triggerClick();
    EXPECT_TRUE(uitest::pumpUntil([&] { return editor->retriggerToggle.getToggleState(); }));

    // A module preset reaches both; its mode shows on the panel at its next layout.
    p.saveModulePreset("Slow");
    rightClick(p.ratePair.syncDial);
    m.rate.setValue(7.0f);
    p.applyModulePreset("Slow");
    EXPECT_FLOAT_EQ(m.rate.getValue(), 2.0f);
    EXPECT_TRUE(this->synced());
    EXPECT_EQ(textOf(editor->ratePair.rateDial), "Rate\n2.0 Hz");
    EXPECT_EQ(textOf(p.ratePair.syncDial), "Rate\n1/4");
    p.resized();
    EXPECT_TRUE(this->showsDivision(p.ratePair));

    // A second editor replaces the first; the first leaves the panel's pointers to it.
    this->rig.reopenEditor(p);
    auto* second = dynamic_cast<typename TypeParam::Editor*>(p.fullEditor);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(p.fullControls, second);
    m.rate.setValue(0.25f);
    EXPECT_EQ(textOf(second->ratePair.rateDial), "Rate\n0.25 Hz");
}

TYPED_TEST(ModulationEffectPanelTest, DetachingSilencesEveryListenerOfThePanel)
{
    auto& p = *this->panel;
    auto& m = *this->effect;
    p.detachFromModule();
    EXPECT_FALSE(*p.alive);
    for (auto* parameter : TypeParam::parameters(m))
    {
        EXPECT_FALSE((bool)parameter->uiListener) << parameter->name;
        parameter->setValue(parameter->max);
    }
    EXPECT_EQ(textOf(p.ratePair.rateDial), "Rate\n1.0 Hz");
    EXPECT_FALSE(p.retriggerToggle.getToggleState());

    // The module's next panel is made before the grid drops this one: dropping it leaves the new
    // panel's listeners in place.
    this->rig.layout->setAudioSlot(5, this->rig.layout->createControl(this->effect, 5));
    for (auto* parameter : TypeParam::parameters(m))
        EXPECT_TRUE((bool)parameter->uiListener) << parameter->name;
}

TYPED_TEST(ModulationEffectPanelTest, StoredDivisionIsClampedToTheTableBeforeUse)
{
    // A patch may hold any number; the module keeps it, the panel reads the nearest table end.
    auto tree = this->effect->toValueTree();
    tree.setProperty("tempoSynced", 1, nullptr);
    tree.setProperty("noteDivision", 99, nullptr);
    this->effect->fromValueTree(tree);
    ASSERT_EQ(this->effect->tempo.division(), 99);
    this->panel->detachFromModule();

    this->rig.layout->setAudioSlot(5, this->rig.layout->createControl(this->effect, 5));
    auto* reopened = this->rig.template panel<typename TypeParam::Panel>(5);
    ASSERT_NE(reopened, nullptr);
    reopened->setBounds(0, 0, 250, 300);
    EXPECT_TRUE(this->showsDivision(reopened->ratePair));
    // "2/1" repeats at 0.25 Hz at 120 BPM, not at the rate's 1 Hz.
    EXPECT_EQ(textOf(reopened->ratePair.syncDial), "Rate\n2/1*");
    this->effect->rate.setValue(0.25f);
    EXPECT_EQ(textOf(reopened->ratePair.syncDial), "Rate\n2/1");

    tree.setProperty("noteDivision", -7, nullptr);
    this->effect->fromValueTree(tree);
    this->effect->rate.setValue(16.0f);
    reopened->ratePair.syncDial.setValueFromModel(0.0f);
    EXPECT_EQ(textOf(reopened->ratePair.syncDial), "Rate\n1/32*"); // 1/32 is 16 Hz, the rate only 10
}

TEST(ModulationEffectPanel, ADivisionFasterThanTheRateRangeKeepsTheRateClamped)
{
    ModulePanelRig rig;
    auto flanger = rig.place<Flanger>(3);
    auto* panel = rig.panel<FlangerControl>(3);
    ASSERT_NE(panel, nullptr);
    panel->openFullEditor();
    auto* editor = panel->fullEditor;
    ASSERT_NE(editor, nullptr);

    // "1/32" at 120 BPM is 16 Hz: the module runs at it, the rate stops at 10 Hz, and the
    // panel's division dial moves to the division nearest to 10 Hz, marked.
    panel->ratePair.syncDial.setValue(0, juce::sendNotificationSync);
    EXPECT_EQ(flanger->tempo.division(), 0);
    EXPECT_FLOAT_EQ(flanger->rate.getValue(), 10.0f);
    EXPECT_FLOAT_EQ(flanger->getTempoSyncedRate(), 16.0f);
    EXPECT_EQ(textOf(panel->ratePair.syncDial), "Rate\n1/16T*");
    EXPECT_EQ(textOf(panel->ratePair.rateDial), "Rate\n10.0 Hz");
    EXPECT_EQ(textOf(editor->ratePair.syncDial), "Rate\n1/32*");
    EXPECT_EQ(textOf(editor->ratePair.rateDial), "Rate\n10.0 Hz");
}

TEST(ModulationEffectPanel, WithoutASynthTheTempoIs120)
{
    Chorus chorus;
    ASSERT_EQ(chorus.synth, nullptr);
    const SyncedRate rate{chorus, chorus.rate, chorus.tempo};
    EXPECT_FLOAT_EQ(rate.bpm(), 120.0f);
    EXPECT_FLOAT_EQ(rate.rateOf(8), 2.0f);
    EXPECT_EQ(rate.nearestDivision(1.0f), 11);
}
} // namespace
