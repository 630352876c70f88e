#pragma once

#include "TemporaryHome.h"
#include "engine/ColourHex.h"
#include "engine/HeadlessRenderer.h"
#include "modules/Amplifier.h"
#include "modules/DCGenerator.h"
#include "ui/editor/MainLayout.h"
#include "ui/editors/FullControls.h"
#include "ui/panels/Control.h"

#include <memory>
#include <string>

// A panel of the frame with no widgets of its own: enough to host the connection editors.
class BarePanel : public Control
{
  public:
    using Control::Control;
    juce::Component* createFullControls() override { return nullptr; }
};

// A real processor (rendered headless), its registry and an editor grid, for the connection
// editors. Modules are added straight to the registry and take their id from the caller.
struct ConnectionEditorRig
{
    TemporaryHome home;
    HeadlessRenderer renderer;
    AudioPluginAudioProcessor& processor = renderer.getProcessor();
    ComponentRegistry& registry = processor.registry;
    MainLayout layout{processor};

    template <typename Module = DCGenerator> std::shared_ptr<Module> add(int id, const char* colourHex = "#d0a192")
    {
        auto module = std::make_shared<Module>();
        module->id = id;
        module->colour = colourFromHex(colourHex);
        registry.addComponent(module);
        return module;
    }

    std::shared_ptr<Connection> connect(SynthComponent& from, SynthComponent& to, size_t input = 0)
    {
        return registry.connect(from, to.inputs.at(input));
    }

    std::shared_ptr<Connection> connectToMainOut(SynthComponent& from)
    {
        return registry.connect(from, processor.synth.mainOut);
    }

    std::unique_ptr<BarePanel> panelFor(std::shared_ptr<SynthComponent> module)
    {
        return std::make_unique<BarePanel>(std::move(module), &layout);
    }

    // Panels placed in the grid, so the editors' removals reach them.
    std::shared_ptr<BarePanel> placePanel(std::shared_ptr<SynthComponent> module)
    {
        const int slot = module->id;
        auto panel = std::make_shared<BarePanel>(std::move(module), &layout);
        layout.setAudioSlot(slot, panel);
        return panel;
    }
};

// A full editor with nothing in its parameter section: the frame's lists and strip.
class BareEditor : public FullControls
{
  public:
    explicit BareEditor(Control* panel) : FullControls(panel, panel->module, false)
    {
        setupConnectionsView();
        setupConnectionsStrip();
        showSections();
        panel->fullControls = this;
    }
    void layoutParameterControls() override {}
};
