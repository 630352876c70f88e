/*
 * Implements the shared frame of a module's full editor. The constructor applies the module's
 * colour style and can give a taller parameter section. resized splits the frame into parameter,
 * connection and bottom sections, then hands the parameter section to the subclass. Connection
 * changes arrive through the strip and through the panel's connectionsChangedCallback, and both
 * rebuild the two lists and refresh the strip. Two flags guard lifetimes: alive, owned here and
 * cleared in the destructor and checked by callbacks that may outlive the editor, and the panel's
 * flag, held weakly and checked before any write to the panel. Free helpers paint a module frame
 * and split bounds into rows.
 */
#include "ui/editors/FullControls.h"

#include "engine/ColourHex.h"
#include "engine/SynthComponent.h"
#include "ui/editor/MainLayout.h"
#include "ui/panels/Control.h"
#include "ui/panels/PanelLayout.h"

// Members start in declaration order, so module is set before style reads module->colour.
FullControls::FullControls(Control* c, std::shared_ptr<SynthComponent> m, bool tallParameterSection)
    : connectionsStrip(c, true), module(std::move(m)), control(c), style(module->colour),
      outgoingConnectionsView(c, true, false), incomingConnectionsView(c, false, false), panelAlive(c->alive)
{
    if (&getLookAndFeel() != &style)
        setLookAndFeel(&style);
    // A tall section gets 400 of the 750 px editor height, leaving 350 for connections, instead of
    // the default 350 and 400.
    if (tallParameterSection)
    {
        parameterSectionHeight = 400;
        connectionsSectionHeight = editorHeight - 400;
    }
}

FullControls::~FullControls()
{
    // The hooks are cleared only if this editor still owns them, so a newer editor's hooks stay in
    // place.
    if (panelIsAlive() && control->fullControls == this)
    {
        control->fullControls = nullptr;
        control->connectionsChangedCallback = nullptr;
    }
    *alive = false;
    // The style member dies with this object, so the component must stop using it first. alive is
    // already false by now, so leftover listeners and callbacks that hold it do nothing.
    setLookAndFeel(nullptr);
}

bool FullControls::panelIsAlive() const
{
    // The lock returns null once the panel's flag is destroyed, and the flag can also be false
    // while the panel detaches.
    const auto flag = panelAlive.lock();
    return flag != nullptr && *flag;
}

void FullControls::paint(juce::Graphics& g)
{
    paintModuleFrame(g, *this, module->colour, 2.0f);
}

void FullControls::resized()
{
    // Everything is placed inside a margin of 10 px on each side, with sizes never below zero.
    const auto inner = juce::Rectangle<int>(margin, margin, juce::jmax(getWidth() - 2 * margin, 0),
                                            juce::jmax(getHeight() - 2 * margin, 0));

    // The bottom row is the strip plus padding, 64 + 2 * 2 = 68 px by default, capped at the inner
    // height.
    const int bottomHeight = juce::jmin(stripHeight + 2 * stripPadding, inner.getHeight());
    bottomSection.setBounds(inner.getX(), inner.getBottom() - bottomHeight, inner.getWidth(), bottomHeight);

    // left is what remains above the bottom row, less a gap of up to 10 px. For a 750 px frame:
    // inner 730, bottom 68, left 652, parameter section 350, connections 302.
    int left = inner.getHeight() - bottomHeight;
    left -= juce::jmin(10, left);
    const int parameterHeight = juce::jmin(parameterSectionHeight, left);
    parameterSection.setBounds(inner.getX(), inner.getY(), inner.getWidth(), parameterHeight);
    connectionsSection.setBounds(inner.getX(), inner.getY() + parameterHeight, inner.getWidth(),
                                 left - parameterHeight);

    // Runs after parameterSection has its final bounds, because subclasses lay out relative to its
    // size.
    layoutParameterControls();

    {
        const int w = bottomSection.getWidth();
        const int h = juce::jmax(bottomSection.getHeight(), 0);
        const int usable = juce::jmax(w - 4, 0);
        // Bypass and Connect share a column of at most 90 px at the right edge, and the strip
        // takes the width to its left less a gap of up to 5 px.
        const int column = juce::jmin(90, usable);
        const int columnX = 2 + usable - column;
        const int bypassHeight = juce::jmin(24, h);
        const int gap = juce::jmin(5, h - bypassHeight);
        bypassButton.setBounds(columnX, 0, column, bypassHeight);
        // Connect sits below Bypass, its height shrinking to whatever the row still has so it
        // stays inside.
        connectButton.setBounds(columnX, bypassHeight + gap, column, juce::jmin(24, h - bypassHeight - gap));
        const int stripWidth = usable - column;
        connectionsStrip.setBounds(2, 0, stripWidth - juce::jmin(5, stripWidth), h);
    }

    {
        const int w = connectionsSection.getWidth();
        const int h = connectionsSection.getHeight();
        const int innerWidth = juce::jmax(w - 20, 0);
        const int half = innerWidth / 2;
        // The lists get the section height less 24 px of padding, or nothing at all when the
        // section is 20 px or less.
        const int columnHeight = h > 20 ? juce::jmax(h - 24, 0) : 0;
        const int titleHeight = juce::jmin(18, columnHeight);
        const int gap = juce::jmin(4, columnHeight - titleHeight);
        const int listHeight = columnHeight - titleHeight - gap;

        const int leftWidth = juce::jmax(half - 4, 0);
        incomingLabel.setBounds(12, 12, leftWidth, titleHeight);
        incomingConnectionsView.setBounds(12, 12 + titleHeight + gap, leftWidth, listHeight);

        const int rightWidth = juce::jmax(innerWidth - half - 4, 0);
        outgoingLabel.setBounds(half + 12, 12, rightWidth, titleHeight);
        outgoingConnectionsView.setBounds(half + 12, 12 + titleHeight + gap, rightWidth, listHeight);
    }

    // Raises the bottom row above its sibling sections and also asks for keyboard focus.
    bottomSection.toFront(true);
}

void FullControls::setupConnectionsView()
{
    for (auto* title : {&outgoingLabel, &incomingLabel})
    {
        title->setFont(juce::Font(13.0f));
        title->setJustificationType(juce::Justification::centredLeft);
    }

    bypassButton.setClickingTogglesState(true);
    // The button shows pressed when the module's bypass value is nonzero.
    bypassButton.setToggleState(module->bypass.getValue() != 0.0f, juce::dontSendNotification);
    // Clicking has already flipped the toggle, so the new state is written to the module as 1 or
    // 0.
    bypassButton.onClick = [this] { module->bypass.setValue(bypassButton.getToggleState() ? 1.0f : 0.0f); };

    connectButton.onClick = [this] { showConnectMenu(); };

    rebuildLists();
}

void FullControls::showConnectMenu()
{
    // The SafePointer becomes null if the editor is deleted while the menu is open.
    juce::Component::SafePointer<FullControls> editor(this);
    control->availableInputsMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&connectButton),
                                                 [editor](int result)
                                                 {
                                                     // A result of 0 means the menu closed without a
                                                     // choice.
                                                     if (result == 0)
                                                         return;
                                                     // The chosen item's own action made the connection; show it once
                                                     // that is done.
                                                     juce::MessageManager::callAsync(
                                                         [editor]
                                                         {
                                                             if (editor == nullptr)
                                                                 return;
                                                             editor->rebuildLists();
                                                             editor->connectionsStrip.refresh();
                                                             editor->repaint();
                                                         });
                                                 });
}

void FullControls::setupConnectionsStrip()
{
    // A change made in the strip also refreshes every panel's connection views, but only while the
    // panel lives.
    connectionsStrip.onConnectionsChanged = [this]
    {
        rebuildLists();
        connectionsStrip.refresh();
        resized();
        if (panelIsAlive())
            control->refreshEveryPanelsConnectionViews();
    };

    const std::weak_ptr<bool> editorAlive = alive;
    // The panel keeps this callback and calls it for changes made elsewhere. The weak flag makes a
    // copy that outlives this editor do nothing.
    control->connectionsChangedCallback = [this, editorAlive]
    {
        const auto flag = editorAlive.lock();
        if (flag == nullptr || !*flag)
            return;
        rebuildLists();
        connectionsStrip.refresh();
        resized();
    };

    // Fills the strip, expands it and does a first layout.
    connectionsStrip.refresh();
    connectionsStrip.expand();
    resized();
}

void FullControls::showSections()
{
    addAndMakeVisible(parameterSection);
    addAndMakeVisible(bottomSection);
    bottomSection.addAndMakeVisible(bypassButton);
    bottomSection.addAndMakeVisible(connectButton);
    bottomSection.addAndMakeVisible(connectionsStrip);
    addAndMakeVisible(connectionsSection);
    connectionsSection.addAndMakeVisible(outgoingLabel);
    connectionsSection.addAndMakeVisible(incomingLabel);
    connectionsSection.addAndMakeVisible(outgoingConnectionsView);
    connectionsSection.addAndMakeVisible(incomingConnectionsView);
}

void FullControls::rebuildLists()
{
    outgoingConnectionsView.rebuildConnectionsLayout();
    incomingConnectionsView.rebuildConnectionsLayout();
}

void FullControls::refreshConnectionViews()
{
    rebuildLists();
    connectionsStrip.refresh();
}

void FullControls::clearConnectionRows()
{
    outgoingConnectionsView.clearRows();
    incomingConnectionsView.clearRows();
}

void paintModuleFrame(juce::Graphics& g, const juce::Component& component, juce::Colour colour, float thickness)
{
    // Fills with black, then draws the outline inset 2 px with 5 px corners.
    g.fillAll(colourFromHex("#000000"));
    g.setColour(colour);
    g.drawRoundedRectangle(2.0f, 2.0f, (float)juce::jmax(component.getWidth() - 4, 0),
                           (float)juce::jmax(component.getHeight() - 4, 0), 5.0f, thickness);
}

juce::Array<juce::Rectangle<int>> splitIntoThirds(juce::Rectangle<int> bounds)
{
    // For example, a height of 100 gives rows of 33, 33 and 34.
    const int third = bounds.getHeight() / 3;
    auto rest = bounds;
    juce::Array<juce::Rectangle<int>> rows;
    rows.add(rest.removeFromTop(third));
    rows.add(rest.removeFromTop(third));
    rows.add(rest);
    return rows;
}

void layoutOrientedSliderRow(juce::Rectangle<int> bounds, juce::Array<juce::Component*> components, bool horizontal,
                             float gap)
{
    if (components.isEmpty())
        return;
    const float maxWidth = horizontal ? 300.0f : 60.0f;
    const float maxHeight = horizontal ? 60.0f : 150.0f;
    // Each slider gets its share of the width, capped. Five vertical sliders in 400 px get min(60,
    // 80) = 60 each.
    const float width = juce::jmin(maxWidth, (float)bounds.getWidth() / (float)components.size());
    const float height = juce::jmin(maxHeight, (float)juce::jmax(bounds.getHeight(), 0));
    layoutFlexRow(bounds, components, gap, width, height);
}
