// Real windows under Xvfb: the test executable is not a JUCE standalone application, so JUCE
// leaves Xlib's default error handler in place, and that ends the process on the first X error.
// Without a window manager the atoms JUCE names in a new window's properties (WM_PROTOCOLS and
// others) do not exist yet, so every window would end the run. The program runs with JUCE's own
// handler, which ignores such errors; the tests install the same for the whole run.
#include <gtest/gtest.h>

// After gtest: the X headers define macros (None, Bool) that clash with it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
int ignoreXError(::Display*, XErrorEvent*)
{
    return 0;
}

class HeadlessWindows : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        if (juce::XWindowSystem::getInstance()->getDisplay() != nullptr)
            juce::X11Symbols::getInstance()->xSetErrorHandler(ignoreXError);
    }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new HeadlessWindows());
} // namespace
