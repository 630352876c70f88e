#pragma once

#include "engine/Parameter.h"
#include "ui/kit/ParameterUiPoller.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <string_view>

namespace bma::ui
{
// A title over a combo box bound to a Parameter that holds the position of the chosen entry in
// a list of enumeration values; the entries' texts come from a text function.
class LabeledSelector : public juce::Component
{
  public:
    LabeledSelector();
    explicit LabeledSelector(juce::String title);
    ~LabeledSelector() override;

    // Adds one item per value (an empty text adds none; ids stay position + 1), selects the
    // parameter's value and writes the chosen position back. Called once, after construction.
    template <typename E, size_t N>
    void setup(const std::array<E, N>& values, std::function<std::string_view(int)> toText, Parameter& parameter)
    {
        for (size_t i = 0; i < N; ++i)
        {
            const auto text = toText((int)values[i]);
            box.addItem(juce::String::fromUTF8(text.data(), (int)text.size()), (int)i + 1);
        }
        box.setSelectedId((int)parameter.getValue() + 1, juce::dontSendNotification);
        box.onChange = [this, &parameter]
        {
            const int id = box.getSelectedId();
            if (id > 0)
                parameter.setValue((float)(id - 1));
        };
        parameterWatch.watch(parameter);
    }

    void resized() override;

    juce::Label titleLabel;
    juce::String title;
    juce::ComboBox box;
    int boxWidth = 150;
    int labelWidth = 150;
    int boxHeight = 25;

  private:
    ParameterUiPoller::Watch parameterWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LabeledSelector)
};
} // namespace bma::ui
