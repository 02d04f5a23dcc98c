#pragma once
// A label in a given font whose text is drawn in the primary or secondary text colour of the palette it
// inherits (so a theme change is followed), or in a fixed colour such as a heat colour, made just dark
// or light enough to read on its card.
#include <optional>

#include "platform/ui/elided_label.h"

namespace kestrune {

enum class TextTone { primary, secondary };

// `color` with its opacity multiplied by `opacity`.
QColor faded(QColor color, double opacity);

class ToneLabel : public ElidedLabel {
public:
    ToneLabel(const QString& text, const QFont& font, TextTone tone = TextTone::primary,
              QWidget* parent = nullptr);

    // A fixed colour instead of the tone; none goes back to the tone.
    void setColor(std::optional<QColor> color);
    // Sets the text only when it differs, so an unchanged value costs no relayout.
    void setTextIfChanged(const QString& text);
    // For a value that changes at every sample: the label keeps a fixed size that only ever grows, so a
    // new value that fits costs a repaint of the label and no relayout of the page. The text keeps to
    // the trailing edge.
    void setSteadyText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();
    // What the text is drawn on: its card's background, or the window's outside a card.
    QColor background(const QPalette& inherited) const;
    bool tabularDigits() const;

    TextTone tone_;
    std::optional<QColor> color_;
    bool applying_ = false;
    mutable QFont tabularFor_;  // the font `tabular_` was found for
    mutable bool tabular_ = false;
};

}  // namespace kestrune
