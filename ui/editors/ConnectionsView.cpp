/*
 * Lists one module's connections as rows in a scrolling container, and lets the selector switch
 * between outgoing and incoming. Each rebuild clears all rows and adds one per current connection.
 * A row's delete action is queued to the message loop, where removeConnectionFromPatch takes the
 * connection out and every panel's views are refreshed.
 */
#include "ui/editors/ConnectionsView.h"

#include "engine/SynthComponent.h"
#include "ui/editor/MainLayout.h"
#include "ui/editors/ConnectionRemoval.h"
#include "ui/panels/Control.h"

ConnectionsView::ConnectionsView(Control* c, bool out, bool selector)
    : control(c), showSelector(selector), outgoing(out)
{
    directionSelector.addItem("Out", 1);
    directionSelector.addItem("In", 2);
    // Set without notification so that building the view does not trigger a rebuild through
    // onChange.
    directionSelector.setSelectedId(outgoing ? 1 : 2, juce::dontSendNotification);
    directionSelector.onChange = [this]
    {
        // Id 1 is "Out" and 2 is "In"; any other selection lists incoming connections.
        outgoing = directionSelector.getSelectedId() == 1;
        rebuildConnectionsLayout();
    };
    if (showSelector)
        addAndMakeVisible(directionSelector);

    showRowsIn(*this, viewport, container);
}

ConnectionsView::~ConnectionsView()
{
    clearRows();
}

void ConnectionsView::clearRows()
{
    container.clearRows();
}

void ConnectionsView::rebuildConnectionsLayout()
{
    clearRows();
    const auto& module = control->module;
    if (module != nullptr)
    {
        if (outgoing)
        {
            for (const auto& connection : module->connections.items())
                addRow(connection);
        }
        else
        {
            // Incoming connections are held weakly, and those already released are skipped.
            for (const auto& entry : module->incomingConnections)
                if (auto connection = entry.lock())
                    addRow(connection);
        }
    }
    layoutRows();
}

void ConnectionsView::addRow(const std::shared_ptr<Connection>& connection)
{
    auto* row = container.addRow(std::make_unique<SingleConnectionView>(connection.get(), outgoing));
    // The removal deletes this very row, so it runs later from the message loop. It holds the
    // connection (and the module) until then; a removal arriving after the editor closed is
    // dropped.
    row->onDelete =
        [layout = juce::Component::SafePointer<MainLayout>(control->mainLayout), module = control->module, connection]
    {
        juce::MessageManager::callAsync(
            [layout, module, connection]
            {
                if (layout != nullptr)
                    removeConnectionFromPatch(*layout, connection);
            });
    };
}

void ConnectionsView::layoutRows()
{
    layoutConnectionRows(viewport, container);
}

void ConnectionsView::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void ConnectionsView::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The selector gets a 30-pixel header, or the whole height on a shorter view. Without a
    // selector, the viewport fills the view.
    const int header = showSelector ? juce::jmin(h, 30) : 0;
    if (showSelector)
        directionSelector.setBounds(5, 5, juce::jmax(0, w - 10), juce::jmax(0, header - 10));
    viewport.setBounds(0, header, w, h - header);
    layoutRows();
}
