#pragma once
// The desktop's own style with a focus ring that can be seen: the default one marks a focused check
// box or tool button with a faint tint, which is lost on a light card and on a dark one alike. The ring
// is drawn, as the style's own mark was, only once the keyboard has moved the focus.
#include <QProxyStyle>

namespace kestrune {

class FocusRingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    static constexpr qreal width = 2;
    // The palette's highlight, or its text colour where the highlight stands out too little from the
    // window (under 3:1).
    static QColor ringColor(const QPalette& palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Puts the ring over whatever style the application has; the application owns the style.
void installFocusRing();

}  // namespace kestrune
