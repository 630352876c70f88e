/*
 * Provides the smallest panel and full editor the frame accepts, and a rig that builds a processor
 * over a temporary folder and puts ConstantSource modules with these panels into grid slots. The
 * rig's constructor fills any empty audio grid with EmptySlot items, so `place` always has a slot
 * to replace. FrameTestControl counts its layouts and the editors it builds. Its detach only
 * writes false through `alive`, so tests can watch what the surrounding frame does with a panel
 * without any module wiring.
 */
#pragma once

#include "TemporaryHome.h"
#include "engine/AudioPluginAudioProcessor.h"
#include "engine/TemporaryFolder.h"
#include "support/TestModules.h"
#include "ui/editor/EmptySlot.h"
#include "ui/editor/MainLayout.h"
#include "ui/editors/FullControls.h"
#include "ui/panels/Control.h"

#include <memory>

// A module's editor as small as the frame allows: one label in the parameter section.
class FrameTestFullControls : public FullControls
{
  public:
    FrameTestFullControls(Control* panel, std::shared_ptr<SynthComponent> m, bool tall = false)
        : FullControls(panel, std::move(m), tall)
    {
        parameterLabel.setText("Parameters", juce::dontSendNotification);
        setupConnectionsView();
        setupConnectionsStrip();
        // The connections view and strip are set up before the sections are shown, and the label
        // joins the parameter section last.
        showSections();
        parameterSection.addAndMakeVisible(parameterLabel);
    }

    // The label takes the whole parameter section, leaving the frame's layout as the only thing
    // under test.
    void layoutParameterControls() override { parameterLabel.setBounds(parameterSection.getLocalBounds()); }

    juce::Label parameterLabel;
};

// A module's panel as small as the frame allows: one label on each page.
class FrameTestControl : public Control
{
  public:
    FrameTestControl(std::shared_ptr<SynthComponent> m, MainLayout* layout) : Control(std::move(m), layout)
    {
        for (int i = 0; i < 3; ++i)
        {
            pageLabels[i].setText("Page " + juce::String(i + 1), juce::dontSendNotification);
            pageLabels[i].setJustificationType(juce::Justification::centred);
        }
        page0.addAndMakeVisible(pageLabels[0]);
        page1.addAndMakeVisible(pageLabels[1]);
        page2.addAndMakeVisible(pageLabels[2]);
        // currentPage must be set before showPage, because resized returns early while it is null.
        currentPage = &page0;
        showPage(0);
    }

    ~FrameTestControl() override { FrameTestControl::detachFromModule(); }

    // Only clears the shared flag, so nothing here unbinds from the module.
    void detachFromModule() override { *alive = false; }

    void resized() override
    {
        Control::resized();
        // Every call is counted, including those that return early with no page set.
        ++layouts;
        if (currentPage == nullptr)
            return;
        currentPage->setBounds(pageArea);
        for (auto& label : pageLabels)
            label.setBounds(pageArea);
    }

    // Stores the new editor in both pointers and counts each build, so tests can see whether the
    // frame built a second editor.
    juce::Component* createFullControls() override
    {
        auto* editor = new FrameTestFullControls(this, module);
        fullEditor = editor;
        fullControls = editor;
        ++editorsBuilt;
        return editor;
    }

    juce::Label pageLabels[3];
    FrameTestFullControls* fullEditor = nullptr;
    int layouts = 0;
    int editorsBuilt = 0;
};

// A processor on temporary folders, its editor's grid with 60 slots, and a way to put modules
// with test panels into slots.
class PanelFrameRig
{
  public:
    PanelFrameRig()
    {
        processor =
            std::make_unique<AudioPluginAudioProcessor>(root.getChildFile("Presets"), root.getChildFile("Resources"));
        layout = std::make_unique<MainLayout>(*processor);
        // Slots 1 to numAudioSlots are filled only when the layout came up with an empty grid.
        if (layout->audioGrid.items.empty())
            for (int slot = 1; slot <= MainLayout::numAudioSlots; ++slot)
                layout->audioGrid.addItem(std::make_shared<EmptySlot>(slot, layout.get()));
    }

    ~PanelFrameRig()
    {
        // The layout was built over *processor, so it goes first, then the processor, then the
        // temporary folder.
        layout.reset();
        processor.reset();
        root.deleteRecursively();
    }

    // A module with `inputs` inputs named "In 0", "In 1", ... placed in `slot` with a test panel.
    std::shared_ptr<ConstantSource> place(int slot, const std::string& name, int inputs = 1)
    {
        // Each module gets 1.0 as its constant value and the slot number as its id before it is
        // registered and given its panel.
        auto module = std::make_shared<ConstantSource>(1.0f, inputs);
        module->name = name;
        module->colour = juce::Colour(0xff3fa7ff);
        module->id = slot;
        registry().addComponent(module);
        layout->setAudioSlot(slot, std::make_shared<FrameTestControl>(module, layout.get()));
        return module;
    }

    FrameTestControl* panel(int slot) const
    {
        // Slots are counted from 1, so slot 1 is items[0]. Returns null when the slot holds a
        // different kind of panel.
        return dynamic_cast<FrameTestControl*>(layout->audioGrid.items[(size_t)slot - 1].get());
    }

    ComponentRegistry& registry() { return processor->registry; }

    TemporaryHome home;
    // Both members are initialised in declaration order, before the constructor body uses `root`.
    juce::File root = createUniqueTemporaryFolder("MorvaneFrame");
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    std::unique_ptr<MainLayout> layout;
};
