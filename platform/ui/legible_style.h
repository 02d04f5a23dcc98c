#pragma once
// The desktop's own style with the marks a user must see made plain, in light and dark themes alike:
// a focus ring instead of a faint tint on a focused check box or tool button (drawn, as the style's own
// mark was, only once the keyboard has moved the focus), and a check box's outline that stands out
// from its card (under a dark theme the default one, a shade darker than the window, vanished).
#include <QProxyStyle>

namespace kestrune {

class LegibleStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    static constexpr qreal width = 2;  // of the focus ring
    // The palette's highlight, or its text colour where the highlight stands out too little from the
    // window (under 3:1).
    static QColor ringColor(const QPalette& palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Puts these over whatever style the application has; the application owns the style.
void installLegibleStyle();

}  // namespace kestrune
