#pragma once
// The text roles the views are written against, as fonts derived from the application font, so a user's
// font size or a HiDPI screen scales every role together.
#include <QFont>

namespace kestrune {

enum class TextRole { title2, headline, subheadline, body, caption, footnote };

enum class FontWeight { regular, semibold, bold };

// The role's font, sized relative to `base` (the application font by default).
QFont roleFont(TextRole role);
QFont roleFont(TextRole role, const QFont& base);

// The system font at a size in device-independent pixels, with a weight.
QFont systemFont(double size, FontWeight weight = FontWeight::regular);

// `f` with digits of one width, so numbers that change keep their width. Most UI fonts already draw
// tabular figures; for one that does not, the system's fixed-pitch font of the same size stands in.
QFont monospacedDigits(const QFont& f);

QFont withWeight(QFont f, FontWeight weight);

}  // namespace kestrune
