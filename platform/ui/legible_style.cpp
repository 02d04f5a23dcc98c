/*
 * Draws check box outlines and focus rings over the wrapped style, and leaves other primitives to
 * it. Both marks take their colours from the option's palette at each drawing and are tested for a
 * contrast of 3:1, so no colour is kept between paints.
 */
#include "platform/ui/legible_style.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

#include "platform/ui/colors.h"

namespace kestrune {

QColor LegibleStyle::ringColor(const QPalette& palette) {
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    if (contrastRatio(highlight, window) >= 3 && contrastRatio(highlight, base) >= 3) return highlight;
    return palette.color(QPalette::WindowText);
}

void LegibleStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    if (element == PE_IndicatorCheckBox) {
        // The style's own box and tick come first, since drawn later they could cover the outline.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // Non-text contrast: 3:1 against what the box sits on.
        const QColor outline =
            readableOn(option->palette.color(QPalette::Mid), option->palette.color(QPalette::Base), 3);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Focused by the keyboard, the outline is the ring's colour, as wide as the ring.
        const bool focused = (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
        // One pen serves both cases: unfocused it is 1 wide with an inset of 0.5, focused 2 wide
        // with an inset of 1, so the line stays inside the box.
        const qreal pen = focused ? width : 1;
        painter->setPen(QPen(focused ? ringColor(option->palette) : outline, pen));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 2, 2);
        painter->restore();
        return;
    }
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Focus gained by a mouse click alone draws no ring.
    if (!(option->state & State_KeyboardFocusChange)) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ringColor(option->palette), width));
    painter->setBrush(Qt::NoBrush);
    const qreal inset = width / 2;
    painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), 3, 3);
    painter->restore();
}

void installLegibleStyle() {
    // A second call leaves the installed style as it is, so proxies do not pile up.
    if (dynamic_cast<LegibleStyle*>(QApplication::style())) return;
    QApplication::setStyle(new LegibleStyle(QApplication::style()->name()));
}

}  // namespace kestrune
