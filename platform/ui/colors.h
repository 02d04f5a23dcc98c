#pragma once
// The toolkit's named colours. Text and background colours come from the widget's palette, so a dark
// theme is followed without any view knowing about it.
#include <QColor>
#include <QPalette>

#include "core/model/palette.h"

class QWidget;

namespace kestrune {

// A core sRGB colour with its opacity.
QColor toQColor(const Color& color);

QColor primaryText(const QPalette& palette);
// The primary text colour dimmed, for labels that stand back.
QColor secondaryText(const QPalette& palette);
// The background of controls and cards: the palette's base colour.
QColor controlBackground(const QPalette& palette);
// sRGB 0.5 grey.
QColor standardGrey();

// The relative luminance of an opaque colour (0 black to 1 white), and the contrast ratio between two (1 to
// 21), as legibility guidelines define them.
double relativeLuminance(const QColor& color);
double contrastRatio(const QColor& a, const QColor& b);
// `color` as text on `background`: the same hue and saturation, darker on a light background or lighter
// on a dark one, just enough for `ratio` (4.5:1 is what body text needs). Unchanged where it is already
// readable; opaque.
QColor readableOn(const QColor& color, const QColor& background, double ratio = 4.5);

// Draws the widget's text in `color` (labels, buttons, check boxes).
void setTextColor(QWidget& widget, const QColor& color);

}  // namespace kestrune
