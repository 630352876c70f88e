#pragma once

#include "ui/kit/FittedLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace bma::ui
{
// A label that runs a callback on a double-click instead of starting an edit; its text shrinks
// to fit like every kit label's.
class Label : public FittedLabel
{
  public:
    Label();
    ~Label() override;

    std::function<void()> onDoubleClick;

    void mouseDoubleClick(const juce::MouseEvent& event) override;
};
} // namespace bma::ui
