#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace bma::ui
{
// A Label that runs a callback on a double-click instead of starting an edit.
class Label : public juce::Label
{
  public:
    Label();
    ~Label() override;

    std::function<void()> onDoubleClick;

    void mouseDoubleClick(const juce::MouseEvent& event) override;
};
} // namespace bma::ui
