/*
 * Turns the registry's component list into plain menu data and carries out the two connect actions
 * behind that menu. build copies the component list, orders the copy by id, and gives each module
 * a section with one item per input. Each item holds a weak reference to its module and the
 * input's index, so a later click can find the input again. Both connect functions check again at
 * click time that the modules are still in the registry before they call its connect.
 */
#include "ui/panels/ConnectMenu.h"

#include "engine/ComponentRegistry.h"

#include <algorithm>

namespace
{
// Matching is by address: a module counts as in the patch only while the registry still holds a
// pointer to that very object.
bool inPatch(const ComponentRegistry& registry, const SynthComponent* module)
{
    return std::any_of(registry.components.begin(), registry.components.end(),
                       [module](const auto& c) { return c.get() == module; });
}
} // namespace

ConnectMenuContents ConnectMenuContents::build(const ComponentRegistry& registry)
{
    auto modules = registry.components;
    // Sorting a copy leaves the registry's own order untouched, and stable_sort keeps registry
    // order among modules with equal ids.
    std::stable_sort(modules.begin(), modules.end(), [](const auto& a, const auto& b) { return a->id < b->id; });

    ConnectMenuContents contents;
    for (const auto& module : modules)
    {
        ModuleSection section;
        section.title = module->getDisplayName(false);
        for (size_t i = 0; i < module->inputs.size(); ++i)
            section.inputs.push_back({module->inputs[i]->name, module, static_cast<int>(i)});
        contents.modules.push_back(std::move(section));
    }
    return contents;
}

std::shared_ptr<Connection> connectToModuleInput(ComponentRegistry& registry, SynthComponent& source,
                                                 const std::weak_ptr<SynthComponent>& destination, int inputIndex)
{
    const auto target = destination.lock();
    // The index check covers inputs that have gone since the menu was built: index 3 on a module
    // now holding 3 inputs fails because 3 >= 3.
    if (target == nullptr || !inPatch(registry, &source) || !inPatch(registry, target.get()) || inputIndex < 0 ||
        static_cast<size_t>(inputIndex) >= target->inputs.size())
        return nullptr;
    return registry.connect(source, target->inputs[static_cast<size_t>(inputIndex)]);
}

std::shared_ptr<Connection> connectToMainOut(ComponentRegistry& registry, SynthComponent& source)
{
    if (registry.synth == nullptr || registry.synth->mainOut == nullptr || !inPatch(registry, &source))
        return nullptr;
    return registry.connect(source, registry.synth->mainOut);
}
