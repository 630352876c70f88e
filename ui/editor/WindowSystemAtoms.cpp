#include "ui/editor/WindowSystemAtoms.h"

// The X headers come with JUCE's window system only on request; they define macros (None, Bool)
// that clash with other headers, so this file includes nothing else.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

void createMissingWindowAtoms()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem->getDisplay();
    if (display == nullptr)
        return;

    using Atoms = juce::XWindowSystemUtilities::Atoms;
    // The window system's own, writable atoms, which it hands out read-only.
    auto& atoms = const_cast<Atoms&>(windowSystem->getAtoms());
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (atoms.protocols == None)
        atoms.protocols = Atoms::getCreating(display, "WM_PROTOCOLS");
    if (atoms.state == None)
        atoms.state = Atoms::getCreating(display, "WM_STATE");
#endif
}
