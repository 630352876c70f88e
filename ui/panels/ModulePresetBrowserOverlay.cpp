/*
 * A search-and-list overlay for module presets that only reports choices through the onApply,
 * onSave, onDelete and onClose callbacks. presetNames holds the full list. refilter rebuilds rows
 * from it, always starting with the "No Preset" entry. The ListBoxModel methods draw rows and map
 * clicks to them. A click in a preset row's right-hand delete strip reports a delete; any other
 * click reports an apply. setModuleColour restyles the outlines and the two buttons, and the
 * constructor relies on it for their first styles.
 */
#include "ui/panels/ModulePresetBrowserOverlay.h"

#include "engine/ColourHex.h"
#include "ui/kit/UiFonts.h"
#include "ui/panels/ModulePresetActions.h"

ModulePresetBrowserOverlay::ModulePresetBrowserOverlay()
    : moduleColour(colourFromHex(juce::String(accentColourHex))),
      backgroundColour(colourFromHex(juce::String(backgroundColourHex))),
      textColour(colourFromHex(juce::String(textColourHex)))
{
    // The destructor resets this to nullptr before style, a member, is destroyed.
    setLookAndFeel(&style);

    searchBox.setTextToShowWhenEmpty("Search...", moduleColour.withAlpha(0.5f));
    searchBox.setColour(juce::TextEditor::backgroundColourId, backgroundColour);
    searchBox.setColour(juce::TextEditor::textColourId, textColour);
    searchBox.setFont(defaultUiFont.withHeight(13.0f));
    searchBox.addListener(this);
    addAndMakeVisible(searchBox);

    presetList.setRowHeight(24);
    presetList.setColour(juce::ListBox::backgroundColourId, backgroundColour);
    presetList.setOutlineThickness(1);
    addAndMakeVisible(presetList);

    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible(closeButton);

    saveButton.onClick = [this] { saveClicked(); };
    addAndMakeVisible(saveButton);

    setModuleColour(moduleColour);
    // presetNames is still empty here, so rows holds only the "No Preset" entry.
    refilter({});
}

ModulePresetBrowserOverlay::~ModulePresetBrowserOverlay()
{
    searchBox.removeListener(this);
    // The buttons and the overlay are detached from their styles before those members go away.
    closeButton.setLookAndFeel(nullptr);
    saveButton.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

void ModulePresetBrowserOverlay::setModuleColour(juce::Colour colour)
{
    moduleColour = colour;
    searchBox.setColour(juce::TextEditor::outlineColourId, colour);
    searchBox.setColour(juce::TextEditor::focusedOutlineColourId, colour);
    searchBox.setTextToShowWhenEmpty("Search...", colour.withAlpha((juce::uint8)0x80));
    presetList.setColour(juce::ListBox::outlineColourId, colour);

    // The buttons drop the old styles before they are destroyed.
    auto newClose = std::make_unique<ComponentStyle>(colour);
    auto newSave = std::make_unique<ComponentStyle>(colour);
    closeButton.setLookAndFeel(newClose.get());
    saveButton.setLookAndFeel(newSave.get());
    // The old style is destroyed only by this move, after the button has already switched to the
    // new one.
    closeButtonStyle = std::move(newClose);
    saveButtonStyle = std::move(newSave);

    repaint();
    presetList.repaint();
}

void ModulePresetBrowserOverlay::setPresetNames(const juce::StringArray& names)
{
    presetNames = names;
    // The current search text is reapplied, so a filter the user has typed survives a new list.
    refilter(searchBox.getText());
}

void ModulePresetBrowserOverlay::selectPreset(const juce::String& name)
{
    // The lookup runs in the filtered rows and is case-sensitive. A preset hidden by the filter,
    // or an unknown name, clears the selection instead.
    const int row = rows.indexOf(name);
    if (row < 0)
    {
        presetList.deselectAllRows();
        return;
    }
    presetList.selectRow(row, false, true);
    presetList.scrollToEnsureRowIsOnscreen(row);
}

void ModulePresetBrowserOverlay::refilter(const juce::String& searchText)
{
    // Row 0 is always "No Preset", whatever the filter. For example, names {"Bass", "Lead"} with
    // the search "EA" give rows "No Preset" and "Lead", because containsIgnoreCase ignores case.
    rows.clearQuick();
    rows.add(modulePresetActions::noPreset);
    for (const auto& name : presetNames)
        if (searchText.isEmpty() || name.containsIgnoreCase(searchText))
            rows.add(name);
    presetList.updateContent();
    presetList.repaint();
}

void ModulePresetBrowserOverlay::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor == &searchBox)
        refilter(searchBox.getText());
}

void ModulePresetBrowserOverlay::saveClicked()
{
    // The trimmed search text is the name to save, so "  Pad " saves as "Pad", and blank text does
    // nothing.
    const auto name = searchBox.getText().trim();
    if (name.isNotEmpty() && onSave)
        onSave(name);
}

void ModulePresetBrowserOverlay::resized()
{
    auto inner = getLocalBounds().reduced(8);
    inner.setSize(juce::jmax(getWidth() - 16, 0), juce::jmax(getHeight() - 16, 0));

    // Each strip is capped by what is left, so on a narrow overlay the close button gets space
    // first, then save, then the search box. For example, a 60-pixel overlay leaves 44 pixels
    // inside: close 22, gap 4, save 18, and nothing for the search box.
    auto top = inner.removeFromTop(juce::jmin(22, inner.getHeight()));
    closeButton.setBounds(top.removeFromRight(juce::jmin(22, top.getWidth())));
    top.removeFromRight(juce::jmin(4, top.getWidth()));
    saveButton.setBounds(top.removeFromRight(juce::jmin(50, top.getWidth())));
    top.removeFromRight(juce::jmin(4, top.getWidth()));
    searchBox.setBounds(top);

    // A 4-pixel gap separates the top strip from the list, which takes the rest.
    inner.removeFromTop(juce::jmin(4, inner.getHeight()));
    presetList.setBounds(inner);
}

void ModulePresetBrowserOverlay::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(bounds, 6.0f);
    g.setColour(moduleColour);
    // The border is inset half a pixel so that the 1.5-pixel stroke stays within the bounds.
    g.drawRoundedRectangle(bounds.reduced(0.5f), 6.0f, 1.5f);
}

int ModulePresetBrowserOverlay::getNumRows()
{
    return rows.size();
}

void ModulePresetBrowserOverlay::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // Rows outside the current rows array draw nothing.
    if (!juce::isPositiveAndBelow(row, rows.size()))
        return;

    // Row 0 is the "No Preset" entry. It is dimmed when not selected and gets no delete mark.
    const bool isNoPreset = row == 0;
    if (selected)
    {
        g.fillAll(moduleColour.withAlpha((juce::uint8)0x40));
        g.setColour(moduleColour);
    }
    else
    {
        g.setColour(isNoPreset ? moduleColour.withAlpha((juce::uint8)0x80) : textColour);
    }

    g.setFont(defaultUiFont.withHeight(13.0f));
    // The name stops 30 pixels short of the right edge, leaving room for the X; longer names end
    // in an ellipsis.
    g.drawText(rows[row], 6, 0, juce::jmax(width - 30, 0), height, juce::Justification::centredLeft, true);

    if (!isNoPreset)
    {
        g.setColour(selected ? moduleColour : textColour.withAlpha((juce::uint8)0xBF));
        // The X is drawn inside the 18-pixel strip that rowClicked treats as the delete area.
        g.drawText("X", width - deleteAreaWidth, 0, 14, height, juce::Justification::centred, false);
    }
}

void ModulePresetBrowserOverlay::listBoxItemClicked(int row, const juce::MouseEvent& event)
{
    // The event is converted to list coordinates because rowClicked compares x with the list's
    // width.
    const auto inList = event.getEventRelativeTo(&presetList);
    rowClicked(row, juce::roundToInt(inList.position.x));
}

void ModulePresetBrowserOverlay::rowClicked(int row, int x)
{
    if (!juce::isPositiveAndBelow(row, rows.size()))
        return;

    const auto name = rows[row];
    // Row 0 never deletes. For example, in a 200-pixel-wide list, x from 182 to 199 deletes and x
    // 181 applies.
    if (row != 0 && x >= presetList.getWidth() - deleteAreaWidth)
    {
        if (onDelete)
            onDelete(name);
    }
    else if (onApply)
    {
        // Clicking "No Preset" is reported as an apply of that name.
        onApply(name);
    }
}
