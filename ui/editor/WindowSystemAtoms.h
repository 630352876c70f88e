#pragma once

// JUCE looks the atoms "WM_PROTOCOLS" and "WM_STATE" up only if they already exist on the X
// server, yet names them in requests about every window it makes (the protocols it sets, the
// state it reads to learn whether a window is minimised). On a display where no window manager
// ever ran they do not exist: the requests fail with BadAtom, and a process with no X error handler
// of its own, such as a plain plug-in host, ends. This creates the two atoms, as a window manager
// does, and hands them to JUCE's window system. Message thread, before the first window is made;
// does nothing without an X display.
void createMissingWindowAtoms();
