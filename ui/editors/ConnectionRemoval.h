#pragma once

#include <memory>

class ComponentRegistry;
class Connection;
class Control;
class MainLayout;

// Takes a connection out of the patch (its source's outgoing list and its destination's
// incoming list) and rebuilds the processing order. The source is looked up among the
// registry's modules by address: a connection whose source already left the patch is out of it
// already, and its modules, which may have been released, are never touched.
void detachConnection(ComponentRegistry& registry, const std::shared_ptr<Connection>& connection);

// Removes a connection from the editor's patch: first deletes the rows of `firstPanel`'s list
// (when given) and of every panel's list, so no row goes on showing it, then detaches it, then
// refreshes every panel's strip and lists and their full editors.
void removeConnectionFromPatch(MainLayout& layout, const std::shared_ptr<Connection>& connection,
                               Control* firstPanel = nullptr);
