/*
 * Gives empty audio and MIDI slots their "+" button and module menu. The menu is built once per
 * slot. Its actions go through whileShown, so a chosen action runs only if the slot still exists
 * and its grid still holds it. A chosen module, whether new from the factory or pasted with the
 * clipboard's state, is numbered after the slot and registered with the engine. The layout then
 * replaces the slot with the module's panel, which destroys the slot. An audio slot can also end a
 * pending panel move, handing the move to the registry and a grid rebuild.
 */
#include "ui/editor/EmptySlot.h"

#include "engine/ColourHex.h"
#include "engine/ComponentRegistry.h"
#include "engine/ModuleFactory.h"
#include "ui/editor/MainLayout.h"
#include "ui/editors/ConnectionsView.h"
#include "ui/panels/Control.h"

const std::vector<ModuleMenuGroup>& audioModuleMenuGroups()
{
    // Built once, on first call. The group order must stay generator, filter, effect, utility, and
    // there must be at most four groups: EmptySlot::initialiseComponentMenu pairs them by position
    // with a fixed array of four sub-menus.
    static const std::vector<ModuleMenuGroup> groups{
        {"Generator",
         {{"DC Generator", "DCGenerator"},
          {"Envelope", "Envelope"},
          {"Oscillator", "Oscillator"},
          {"Stereo LFO", "StereoLFO"}}},
        {"Filter", {{"Biquad Filter", "BiquadFilter"}, {"EQ-5", "EQ5"}, {"SV Filter", "StateVariableFilter"}}},
        {"Effect",
         {{"Chorus", "Chorus"},
          {"Clip Distortion", "ClipDistortion"},
          {"Digital Reverb", "DigitalReverb"},
          {"Flanger", "Flanger"},
          {"Phaser", "Phaser"},
          {"Stereo Delay", "StereoDelay"}}},
        {"Utility",
         {{"Amplifier", "Amplifier"},
          {"Binary Converter", "BinaryConverter"},
          {"Compressor", "Compressor"},
          {"Level Detector", "LevelDetector"},
          {"Mixer", "Mixer"}}},
    };
    return groups;
}

const std::vector<ModuleMenuItem>& midiModuleMenuItems()
{
    static const std::vector<ModuleMenuItem> items{{"Transposer", "Transposer"}, {"Tuning Remapper", "TuningRemapper"}};
    return items;
}

namespace
{
// The same entry text heads both slot kinds' menus.
const char* const pasteText = "PASTE";

// Both kinds of slot: a black rounded box, an outline and a large "+" in JUCE's default face.
void paintSlot(juce::Graphics& g, juce::Button& button, juce::Colour outline, float thickness, juce::Colour text)
{
    const float w = (float)button.getWidth();
    const float h = (float)button.getHeight();
    g.setColour(colourFromHexLiteral("#000000"));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 5.0f);
    g.setColour(outline);
    // The outline is inset by half a pixel and its size clamped at zero, so a button smaller than
    // a pixel gets no negative rectangle.
    g.drawRoundedRectangle(0.5f, 0.5f, juce::jmax(w - 1.0f, 0.0f), juce::jmax(h - 1.0f, 0.0f), 5.0f, thickness);
    g.setColour(text);
    g.setFont(juce::Font(40.0f));
    g.drawFittedText(button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred,
                     1);
}

juce::Colour slotTextColour(bool mouseOver, bool pressed)
{
    // Pressed takes precedence over mouse-over.
    if (pressed)
        return colourFromHexLiteral("#00d979");
    return colourFromHexLiteral(mouseOver ? "#00ff8c" : "#ffffff");
}

juce::Colour slotOutline()
{
    return colourFromHexLiteral("#7e859b");
}

// What differs between the two kinds of slot: their grid, clipboard and factory.
bool isShown(const EmptySlot& s)
{
    // True only while the layout's audio grid holds this very object at the slot's number. A stale
    // slot with the same number does not count.
    return s.mainLayout->audioSlotHolds(s.slot, &s);
}
bool isShown(const MidiEmptySlot& s)
{
    return s.mainLayout->midiSlotHolds(s.slot, &s);
}
const juce::ValueTree& clipboardOf(const EmptySlot& s)
{
    return s.mainLayout->clipboard;
}
const juce::ValueTree& clipboardOf(const MidiEmptySlot& s)
{
    return s.mainLayout->midiClipboard;
}
std::shared_ptr<SynthComponent> createModule(const EmptySlot& s, const std::string& type)
{
    // The factory may return null for a type it does not know. Callers pass the result on, and
    // placeModule ignores null.
    return createSynthComponent(s.mainLayout->synth, type);
}
std::shared_ptr<MidiComponent> createModule(const MidiEmptySlot& s, const std::string& type)
{
    return createMidiComponent(s.mainLayout->synth, type);
}

// A menu action runs after the menu has closed; by then its slot may be gone, or replaced in
// its grid (a replaced MIDI slot even stays alive among the layout's items), and then the
// action does nothing.
template <typename Slot> std::function<void()> whileShown(Slot& slot, std::function<void(Slot&)> action)
{
    // The SafePointer becomes null once the slot is deleted, so an action that runs late finds
    // nothing to act on.
    juce::Component::SafePointer<Slot> self(&slot);
    return [self, action]
    {
        if (auto* s = self.getComponent(); s != nullptr && isShown(*s))
            action(*s);
    };
}

template <typename Slot> std::function<void()> createAction(Slot& slot, std::string type)
{
    // The type is captured as its own string, so the action does not depend on the menu table
    // after the menu is built.
    return whileShown<Slot>(slot, [type](Slot& s) { s.placeModule(createModule(s, type)); });
}

// "PASTE": a new module of the copied type takes the copied state; an empty clipboard, or a
// type the factory does not know, does nothing.
template <typename Slot> std::function<void()> pasteAction(Slot& slot)
{
    return whileShown<Slot>(slot,
                            [](Slot& s)
                            {
                                // The clipboard is read when the entry is chosen, not when the
                                // menu is built. A menu built once therefore pastes whatever was
                                // copied last.
                                const auto clipboard = clipboardOf(s);
                                const auto type = clipboard.getProperty("type").toString();
                                if (type.isEmpty())
                                    return;
                                auto module = createModule(s, type.toStdString());
                                if (module == nullptr)
                                    return;
                                module->fromValueTree(clipboard);
                                s.placeModule(module);
                            });
}
} // namespace

EmptySlot::EmptySlot(int s, MainLayout* layout) : juce::TextButton(juce::String()), slot(s), mainLayout(layout)
{
    setButtonText("+");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setSize(250, 300);
    initialiseComponentMenu();
}

EmptySlot::~EmptySlot() = default;

void EmptySlot::initialiseComponentMenu()
{
    // PASTE comes first, above the group sub-menus.
    componentMenu.addItem(pasteText, pasteAction(*this));

    juce::PopupMenu* groupMenus[] = {&generatorMenu, &filterMenu, &effectMenu, &utilityMenu};
    const auto& groups = audioModuleMenuGroups();
    for (size_t g = 0; g < groups.size(); ++g)
        for (const auto& item : groups[g].items)
            groupMenus[g]->addItem(item.text, createAction(*this, item.type));

    // addSubMenu takes each sub-menu by value, so the groups are filled in the loop above before
    // they are added here.
    for (size_t g = 0; g < groups.size(); ++g)
        componentMenu.addSubMenu(groups[g].name, *groupMenus[g]);
}

void EmptySlot::placeModule(std::shared_ptr<SynthComponent> module)
{
    if (module == nullptr)
        return;
    // Putting the panel in releases this slot: nothing of it is touched afterwards.
    auto* layout = mainLayout;
    // mainLayout and slot are copied to locals because setAudioSlot destroys this slot. The module
    // is numbered and registered before its panel is created.
    const int target = slot;
    module->id = target;
    layout->registry->addComponent(module);
    layout->setAudioSlot(target, layout->createControl(module, target));
}

void EmptySlot::clicked()
{
    // A slot its grid no longer holds ignores clicks.
    if (!isShown(*this))
        return;
    if (mainLayout->moveMode)
        completeMove();
    else
        componentMenu.showMenuAsync(juce::PopupMenu::Options());
}

void EmptySlot::completeMove()
{
    auto* layout = mainLayout;
    Control* moving = layout->movingControl;
    // Only a panel that is still in the grid is touched.
    if (moving == nullptr || layout->moveFromSlot == -1 || !layout->getControls().contains(moving))
    {
        layout->cancelMove();
        return;
    }

    // The panel is detached from its module and its connection rows cleared before the registry
    // renumbers the module to this slot.
    moving->detachFromModule();
    moving->connectionsView.clearRows();
    layout->registry->moveComponent(*moving->module, slot);
    // Builds every panel anew from the registry and releases this slot; it also ends the move.
    layout->rebuildAudioGrid();
}

void EmptySlot::paintButton(juce::Graphics& g, bool mouseOver, bool pressed)
{
    const auto red = colourFromHexLiteral("#ff0000");
    // A slot marked as a drop target is drawn entirely in the marker colour, whatever the mouse
    // state. Audio slots use a 0.5 outline and MIDI slots 1.0.
    paintSlot(g, *this, markedAsDropTarget ? red : slotOutline(), 0.5f,
              markedAsDropTarget ? red : slotTextColour(mouseOver, pressed));
}

MidiEmptySlot::MidiEmptySlot(int s, MainLayout* layout) : juce::TextButton(juce::String()), slot(s), mainLayout(layout)
{
    setButtonText("+");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // A MIDI slot is four times as wide as an audio slot.
    setSize(1000, 300);
    initialiseComponentMenu();
}

MidiEmptySlot::~MidiEmptySlot() = default;

void MidiEmptySlot::initialiseComponentMenu()
{
    // No sub-menus here: PASTE, then each MIDI module in table order.
    componentMenu.addItem(pasteText, pasteAction(*this));
    for (const auto& item : midiModuleMenuItems())
        componentMenu.addItem(item.text, createAction(*this, item.type));
}

void MidiEmptySlot::placeModule(std::shared_ptr<MidiComponent> module)
{
    if (module == nullptr)
        return;
    // Locals for the same reason as the audio slot: setMidiSlot replaces, and so releases, this
    // slot.
    auto* layout = mainLayout;
    const int target = slot;
    module->id = target;
    layout->registry->addMidiComponent(module);
    layout->setMidiSlot(target, layout->createMidiControl(module, target));
}

void MidiEmptySlot::clicked()
{
    // MIDI slots take no part in panel moves. A click only opens the menu, and only while the grid
    // still holds the slot.
    if (isShown(*this))
        componentMenu.showMenuAsync(juce::PopupMenu::Options());
}

void MidiEmptySlot::paintButton(juce::Graphics& g, bool mouseOver, bool pressed)
{
    paintSlot(g, *this, slotOutline(), 1.0f, slotTextColour(mouseOver, pressed));
}
