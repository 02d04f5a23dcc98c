/*
 * Derives fonts from a base font, by default the application's. A role gives a scale and a weight,
 * which roleFont applies to the base size, while systemFont takes its pixel size directly.
 * monospacedDigits measures a font's digits and swaps the font only when their widths differ.
 */
#include "platform/ui/text_role.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>

namespace kestrune {

namespace {

struct RoleStyle {
    double scale;  // relative to the body size
    FontWeight weight;
};

RoleStyle style(TextRole role) {
    switch (role) {
        case TextRole::title2:
            return {1.3, FontWeight::regular};
        case TextRole::headline:
            return {1.0, FontWeight::semibold};
        case TextRole::subheadline:
            return {0.9, FontWeight::regular};
        case TextRole::caption:
            return {0.85, FontWeight::regular};
        case TextRole::footnote:
            return {0.85, FontWeight::regular};
        case TextRole::body:
            break;
    }
    return {1.0, FontWeight::regular};
}

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::semibold:
            return QFont::DemiBold;
        case FontWeight::bold:
            return QFont::Bold;
        case FontWeight::regular:
            break;
    }
    return QFont::Normal;
}

}  // namespace

QFont withWeight(QFont f, FontWeight weight) {
    f.setWeight(qtWeight(weight));
    return f;
}

QFont roleFont(TextRole role) {
    return roleFont(role, QGuiApplication::font());
}

QFont roleFont(TextRole role, const QFont& base) {
    auto s = style(role);
    // Qt reports -1 for the unit a font was not set in, hence the checks for a positive size.
    QFont f = base;
    // An application font may be set in points or in pixels; scale whichever it has.
    if (base.pointSizeF() > 0) {
        f.setPointSizeF(base.pointSizeF() * s.scale);
    } else if (base.pixelSize() > 0) {
        // Pixel sizes are whole and must be above zero: 13 at scale 0.9 is 11.7 and rounds to 12.
        f.setPixelSize(std::max(1, static_cast<int>(base.pixelSize() * s.scale + 0.5)));
    }
    return withWeight(f, s.weight);
}

QFont systemFont(double size, FontWeight weight) {
    QFont f = QGuiApplication::font();
    f.setPixelSize(std::max(1, static_cast<int>(size + 0.5)));
    return withWeight(f, weight);
}

QFont monospacedDigits(const QFont& f) {
    QFontMetricsF metrics(f);
    const double width = metrics.horizontalAdvance(QLatin1Char('0'));
    bool tabular = true;
    // Each digit is measured against the width of 0, and the first that differs ends the loop.
    for (char c = '1'; c <= '9' && tabular; ++c) {
        tabular = metrics.horizontalAdvance(QLatin1Char(c)) == width;
    }
    if (tabular) return f;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Size is copied in the unit the font was set in, as the other one reads -1.
    if (f.pointSizeF() > 0) {
        fixed.setPointSizeF(f.pointSizeF());
    } else {
        fixed.setPixelSize(f.pixelSize());
    }
    // Only size and weight carry over; other traits, such as italics, come from the fixed-pitch
    // font.
    fixed.setWeight(f.weight());
    return fixed;
}

}  // namespace kestrune
