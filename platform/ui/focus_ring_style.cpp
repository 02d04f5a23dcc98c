/*
 * Swaps the style's focus mark for a rounded ring and passes other primitives to the wrapped
 * style. The ring's colour is worked out from the palette at each drawing, so a changed theme
 * needs no reset.
 */
#include "platform/ui/focus_ring_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

#include "platform/ui/colors.h"

namespace kestrune {

QColor FocusRingStyle::ringColor(const QPalette& palette) {
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    if (contrastRatio(highlight, window) >= 3 && contrastRatio(highlight, base) >= 3) return highlight;
    return palette.color(QPalette::WindowText);
}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (!(option->state & State_KeyboardFocusChange)) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ringColor(option->palette), width));
    painter->setBrush(Qt::NoBrush);
    // A pen is centred on its path: 2 wide, it needs an inset of 1 to stay inside the rectangle.
    const qreal inset = width / 2;
    painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), 3, 3);
    painter->restore();
}

void installFocusRing() {
    if (dynamic_cast<FocusRingStyle*>(QApplication::style())) return;
    // The base style is made anew from its name, because setStyle may delete the present style
    // object.
    QApplication::setStyle(new FocusRingStyle(QApplication::style()->name()));
}

}  // namespace kestrune
