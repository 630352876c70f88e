/*
 * Takes connections out of the patch and keeps the editor's views in step.
 * removeConnectionFromPatch clears rows first, then detaches through detachConnection, then
 * refreshes every panel.
 */
#include "ui/editors/ConnectionRemoval.h"

#include "engine/ComponentRegistry.h"
#include "ui/editor/MainLayout.h"
#include "ui/panels/Control.h"

#include <algorithm>

void detachConnection(ComponentRegistry& registry, const std::shared_ptr<Connection>& connection)
{
    if (connection == nullptr)
        return;
    const auto source = std::find_if(registry.components.begin(), registry.components.end(),
                                     [&](const auto& m) { return m.get() == connection->source; });
    if (source != registry.components.end())
    {
        const auto& outgoing = (*source)->connections;
        // Only a connection its source still lists has a destination that is sure to exist.
        if (std::any_of(outgoing.begin(), outgoing.end(), [&](const auto& c) { return c == connection; }))
            (*source)->removeConnection(connection.get());
    }
    // The processing order is rebuilt even when nothing was removed.
    registry.rebuildProcessingOrder();
}

void removeConnectionFromPatch(MainLayout& layout, const std::shared_ptr<Connection>& connection, Control* firstPanel)
{
    if (firstPanel != nullptr)
        firstPanel->connectionsView.clearRows();
    const auto panels = layout.getControls();
    for (auto* panel : panels)
        panel->connectionsView.clearRows();

    if (layout.registry != nullptr)
        detachConnection(*layout.registry, connection);

    for (auto* panel : panels)
        panel->refreshAllConnectionViews();
}
