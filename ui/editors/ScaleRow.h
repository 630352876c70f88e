#pragma once

#include "ui/editors/RightClickComponent.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/Slider.h"
#include "ui/kit/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// The multipliers a connection row offers, in box order; item k of a multiplier box has id k.
inline constexpr std::array<int, 15> multiplierValues = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 24, 36, 48};

// The box item of a multiplier: 1 + its position among multiplierValues, or 1 when it is not one.
int multiplierItemId(int multiplier);
// The multiplier of a box item id; 1 for an id outside 1..15.
int multiplierForItemId(int id);

// A scale shown as sign, multiplier and percentage (0..200).
struct ScaleSplit
{
    bool inverted = false;
    int multiplier = 1;
    float percent = 0.0f;
};
// Picks the multiplier that brings the percentage nearest to 100 (the smaller one on a tie);
// magnitudes no multiplier brings to 200 percent or less show as 1x and 200 percent.
ScaleSplit splitScale(float scale);

// A scale typed into a row: an optional minus sign, digits and at most one decimal point, and at
// least one digit; anything else is refused.
std::optional<float> parseScaleText(const juce::String& text);

// A label that draws its text in its own font (the look-and-feel gives every label the editor's
// default size), on as many lines as its height holds, at most `maxLines`. In narrow rows (a
// panel's page) it draws the text smaller rather than cut it off or break a word.
class RowLabel : public FittedLabel
{
  public:
    explicit RowLabel(int maxLines = 3);

    // The font the text is drawn in: the label's own, made smaller until the whole text fits
    // with every word on one line, squeezed to 70 percent of its width at most (down to 7 px).
    juce::Font fittedFont() { return fittedText().font; }
};

// The black content of a scrolling list of connection rows; it owns the rows, in order.
class ConnectionsContainer : public juce::Component
{
  public:
    ~ConnectionsContainer() override { clearRows(); }

    template <typename Row> Row* addRow(std::unique_ptr<Row> row)
    {
        addAndMakeVisible(*row);
        return static_cast<Row*>(rows.add(row.release()));
    }
    // Removes and deletes every row, the last one first.
    void clearRows();

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

  private:
    juce::OwnedArray<juce::Component> rows;
};

// Makes `container` the content of `viewport` (vertical scrolling only) inside the opaque `view`.
void showRowsIn(juce::Component& view, juce::Viewport& viewport, ConnectionsContainer& container);

// Stacks rows of at most 400 x 45 every 50 px, centred, inside the viewport's width, and sizes
// the container to hold them (at least as tall as the viewport).
void layoutConnectionRows(juce::Viewport& viewport, juce::Component& container);

// One connection or MIDI route as a row: a label, the multiplier box, the percentage slider, the
// value, a second label, the invert and delete buttons. The scale is multiplier x percent / 100,
// negated while inverted. Subclasses say where the scale lives (applyToConnection) and fill the
// two labels. The value is also typed: a double-click on it edits the scale as a number.
class ScaleRow : public RightClickComponent
{
  public:
    struct Look
    {
        int rightLabelWeight;         // layout weight of the second label (the others 3, 2, 8, 2)
        bool signedValue;             // the value text shows a minus sign while inverted
        bool deleteHighlightsOnPress; // the delete button fills while held down
    };

    ScaleRow(juce::Colour colour, Look look);
    ~ScaleRow() override;

    // Writes the shown scale into the model.
    virtual void applyToConnection() = 0;
    void updateValueLabel();

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onDelete;
    juce::Colour colour;
    bool inverted = false;
    bool updating = false;
    int multiplier = 1;
    float percent = 100.0f;
    RowLabel leftLabel, rightLabel;
    RowLabel valueLabel{1};
    juce::ComboBox multiplierBox;
    bma::ui::Slider scaleSlider{0.0f, 200.0f, 1.0f, 1.0f, true};
    // The row draws both small buttons itself (paintOverChildren), in its own colour.
    class RowButton : public juce::TextButton
    {
      public:
        using juce::TextButton::TextButton;
        void paintButton(juce::Graphics&, bool, bool) override {}
    };
    RowButton invertButton{"-"};
    RowButton deleteButton{"x"};
    ComponentStyle style;

  protected:
    // Shows `inverted`, `multiplier` and `percent` in the widgets without writing the model.
    void showScale();

  private:
    void applyTypedScale(const juce::String& text);
    void drawSmallButton(juce::Graphics& g, const juce::Button& button, juce::Colour fill, bool darkText);

    Look look;
};
